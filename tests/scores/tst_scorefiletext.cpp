/*
 * Checks how text passes between the program and Data.dat in code page 932, UTF-8 and UTF-16, down
 * to the exact bytes. A test usually stores prepared bytes, changes them through ScoreFile or
 * EntryRanking, then compares the whole file and reads the entry back. The utf16 helper builds
 * both the input and the expected bytes, so they do not depend on the code under test. Each row
 * starts in a new folder without a Data.dat. The last test counts conversions of a UTF-16 file to
 * see that repeated look-ups share one reading.
 */
#include "FileText.h"
#include "Ranking.h"
#include "ScoreFile.h"
#include "ScoreTestSupport.h"
#include "Utf16File.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace pekarun;
using namespace pekarun::test;

namespace {

const QString Default = QStringLiteral("<default>");
const QByteArray Utf8Mark("\xEF\xBB\xBF");

enum class ByteOrder { LittleEndian, BigEndian };

// UTF-16 bytes copied unit by unit from the QString, lone surrogates and all.
QByteArray utf16(QStringView text, ByteOrder order, bool withMark = true)
{
    // The mark is added as an ordinary unit, so the loop writes it in the chosen order too: FF FE
    // for little-endian, FE FF for big-endian.
    QString units = withMark ? QString(QChar(0xFEFF)) : QString();
    units += text;
    QByteArray bytes;
    for (const QChar unit : std::as_const(units)) {
        // For 表, U+8868, high is 88 and low is 68: big-endian stores 88 68, little-endian 68 88.
        const char high = char(unit.unicode() >> 8);
        const char low = char(unit.unicode() & 0xFF);
        bytes += order == ByteOrder::BigEndian ? high : low;
        bytes += order == ByteOrder::BigEndian ? low : high;
    }
    return bytes;
}

} // namespace

class TestScoreFileText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void jisFormsAreStoredAsCodePage932_data();
    void jisFormsAreStoredAsCodePage932();
    void requestedNamesAreReadWithoutTheirBlanks_data();
    void requestedNamesAreReadWithoutTheirBlanks();
    void requestedNamesAreWrittenWithoutTheirBlanks_data();
    void requestedNamesAreWrittenWithoutTheirBlanks();
    void utf16FileIsReadOnlyWithItsMark_data();
    void utf16FileIsReadOnlyWithItsMark();
    void utf16FileIsWrittenInItsOwnForm_data();
    void utf16FileIsWrittenInItsOwnForm();
    void registersIntoAUtf16File_data();
    void registersIntoAUtf16File();
    void movedEntryKeepsItsUtf16Units_data();
    void movedEntryKeepsItsUtf16Units();
    void lookUpsOfOneReadingConvertTheFileOnce();

private:
    // Follows m_dir, so the path is valid only after init and differs from row to row.
    QString dataFile() const { return m_dir->filePath(QStringLiteral("Data.dat")); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestScoreFileText::init()
{
    // Replacing the pointer deletes the previous row's folder. The rows that expect a new file to
    // be created rely on starting without one.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Linux input methods give the JIS forms, Windows the code page 932 ones: both must store
// the same bytes, and a name of six of them is as long as six other full-width characters.
void TestScoreFileText::jisFormsAreStoredAsCodePage932_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("readBack");
    // The rows write qsizetype(12) and not 12 because QTest requires the type of the data to match
    // the column exactly.
    QTest::addColumn<qsizetype>("bytesOfSix");

    // Two characters share one code: U+301C is stored as 81 60, and 81 60 reads back as U+FF5E.
    // The typed and the returned text therefore differ although nothing was lost in the file.
    QTest::newRow("wave dash") << QStringLiteral("\u301C") << QByteArray("\x81\x60") << QStringLiteral("\uFF5E") << qsizetype(12);
    QTest::newRow("minus sign") << QStringLiteral("\u2212") << QByteArray("\x81\x7C") << QStringLiteral("\uFF0D") << qsizetype(12);
    QTest::newRow("em dash") << QStringLiteral("\u2014") << QByteArray("\x81\x5C") << QStringLiteral("\u2015") << qsizetype(12);
    QTest::newRow("double vertical line")
        << QStringLiteral("\u2016") << QByteArray("\x81\x61") << QStringLiteral("\u2225") << qsizetype(12);
    QTest::newRow("cent sign") << QStringLiteral("\u00A2") << QByteArray("\x81\x91") << QStringLiteral("\uFFE0") << qsizetype(12);
    QTest::newRow("pound sign") << QStringLiteral("\u00A3") << QByteArray("\x81\x92") << QStringLiteral("\uFFE1") << qsizetype(12);
    QTest::newRow("not sign") << QStringLiteral("\u00AC") << QByteArray("\x81\xCA") << QStringLiteral("\uFFE2") << qsizetype(12);
    // The Windows form goes to the same two bytes as the wave dash above and comes back unchanged.
    QTest::newRow("code page 932 form itself")
        << QStringLiteral("\uFF5E") << QByteArray("\x81\x60") << QStringLiteral("\uFF5E") << qsizetype(12);
    // A character the code page lacks becomes a single question mark, so six of them take 6 bytes
    // and not 12.
    QTest::newRow("no form at all") << QStringLiteral("한") << QByteArray("?") << QStringLiteral("?") << qsizetype(6);
}

void TestScoreFileText::jisFormsAreStoredAsCodePage932()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, stored);
    QFETCH(QString, readBack);
    QFETCH(qsizetype, bytesOfSix);

    ScoreFile file(dataFile());
    file.WriteString(QStringLiteral("mode11"), QStringLiteral("name"), typed);
    // There was no file before, so this also fixes the form of a new one: no mark, CRLF lines and
    // code page 932 text.
    QCOMPARE(fileBytes(dataFile()), "[mode11]\r\nname=" + stored + "\r\n");
    QCOMPARE(file.ReadString(QStringLiteral("mode11"), QStringLiteral("name"), Default), readBack);
    // The length is measured on the encoded bytes, where a full-width character counts as two.
    QCOMPARE(encodeFileText(typed.repeated(6), FileEncoding::Ansi).size(), bytesOfSix);
}

void TestScoreFileText::requestedNamesAreReadWithoutTheirBlanks_data()
{
    QTest::addColumn<QByteArray>("fileText");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QByteArray plain("[mode11]\r\nname=a\r\n");
    QTest::newRow("spaces around the section") << plain << " mode11 " << "name" << "a";
    QTest::newRow("tab before the section") << plain << "\tmode11" << "name" << "a";
    QTest::newRow("spaces and tab around the key") << plain << "mode11" << " name\t" << "a";
    // The requested names lose the same blanks as the names in a file: space, tab, vertical tab,
    // form feed and 0x1A.
    QTest::newRow("every blank") << plain << "\v\f mode11\x1A" << "\t\x1A" "name\v\f" << "a";
    // Both sides are trimmed before they are compared, so different padding in the request and the
    // file does not matter.
    QTest::newRow("blanks asked for and in the file")
        << QByteArray("[ mode11\t]\r\n\tname = a\r\n") << "\tmode11 " << " name " << "a";
    // Only the ends are trimmed; "mode 11" stays another name than "mode11".
    QTest::newRow("inner blank kept") << plain << "mode 11" << "name" << Default;
    // U+3000 is part of the name, as it is when it stands in the file.
    QTest::newRow("full-width space is no blank") << plain << "\u3000mode11" << "name" << Default;
    QTest::newRow("UTF-8 file") << QByteArray(Utf8Mark + plain) << "\tmode11 " << " name" << "a";
}

void TestScoreFileText::requestedNamesAreReadWithoutTheirBlanks()
{
    QFETCH(QByteArray, fileText);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    writeFileBytes(dataFile(), fileText);
    QCOMPARE(ScoreFile(dataFile()).ReadString(section, key, Default), expected);
}

// Every row writes "b" and must read it back under the plain names "mode11" and "name".
void TestScoreFileText::requestedNamesAreWrittenWithoutTheirBlanks_data()
{
    QTest::addColumn<QByteArray>("before"); // empty: no file
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("after");

    // The rank line is there to show that replacing a value leaves the neighbouring line alone.
    const QByteArray entry("[mode11]\r\nname=a\r\nrank=E\r\n");
    const QByteArray updated("[mode11]\r\nname=b\r\nrank=E\r\n");
    QTest::newRow("update through a padded key") << entry << "mode11" << " name " << updated;
    QTest::newRow("update through a padded section") << entry << "\tmode11\t" << "name" << updated;
    QTest::newRow("update through both") << entry << "\x1A mode11" << "name\v" << updated;
    // The section line keeps its blanks because it is not rewritten. The entry keeps the blank
    // before its key but loses those around the equals sign: " name = a" becomes " name=b".
    QTest::newRow("update where the file has blanks too")
        << QByteArray("[ mode11 ]\r\n name = a\r\n") << " mode11" << "\tname" << QByteArray("[ mode11 ]\r\n name=b\r\n");

    // The missing key has to go at the end of its own section, ahead of [mode12]. At the end of
    // the file it would belong to mode12.
    const QByteArray otherKey("[mode11]\r\nrank=E\r\n[mode12]\r\nrank=S\r\n");
    const QByteArray keyAdded("[mode11]\r\nrank=E\r\nname=b\r\n[mode12]\r\nrank=S\r\n");
    QTest::newRow("key added through a padded key") << otherKey << "mode11" << "\tname " << keyAdded;
    QTest::newRow("key added through a padded section") << otherKey << " mode11 " << "name" << keyAdded;

    // New section and key lines carry the trimmed names, not the padding of the request.
    const QByteArray newEntry("[mode11]\r\nname=b\r\n");
    QTest::newRow("new file under padded names") << QByteArray() << " mode11\t" << "\tname " << newEntry;
    QTest::newRow("new section under a padded name")
        << QByteArray("[mode12]\r\nrank=S\r\n") << "\tmode11" << " name" << QByteArray("[mode12]\r\nrank=S\r\n" + newEntry);
}

void TestScoreFileText::requestedNamesAreWrittenWithoutTheirBlanks()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QByteArray, after);

    // An empty column stands for a missing file, so nothing is written and WriteString has to
    // create it.
    if (!before.isEmpty())
        writeFileBytes(dataFile(), before);
    ScoreFile file(dataFile());
    file.WriteString(section, key, QStringLiteral("b"));
    QCOMPARE(fileBytes(dataFile()), after);
    // The padded request and the plain names must lead to the same entry; otherwise a score saved
    // one way could not be found the other way.
    QCOMPARE(file.ReadString(QStringLiteral("mode11"), QStringLiteral("name"), Default), QStringLiteral("b"));
}

void TestScoreFileText::utf16FileIsReadOnlyWithItsMark_data()
{
    QTest::addColumn<QByteArray>("fileBytes");
    QTest::addColumn<QString>("expected");

    // The same text in either byte order must give the same name, with its last character as it
    // was stored and not in its code page 932 form.
    const QString text = QStringLiteral("[mode11]\r\nname=ペカ〜\r\n");
    QTest::newRow("little-endian") << utf16(text, ByteOrder::LittleEndian) << QStringLiteral("ペカ〜");
    QTest::newRow("big-endian") << utf16(text, ByteOrder::BigEndian) << QStringLiteral("ペカ〜");
    QTest::newRow("CR lines") << utf16(u"[mode11]\rname=表\r", ByteOrder::LittleEndian) << QStringLiteral("表");
    // U+20BB7 is the pair D842 DFB7, two units that must be joined again into one character.
    QTest::newRow("outside the basic plane")
        << utf16(u"[mode11]\r\nname=\U00020BB7\r\n", ByteOrder::LittleEndian) << QStringLiteral("\U00020BB7");
    // The extra byte is half a unit. It must neither spoil the value before it nor add a character
    // to it.
    QTest::newRow("odd last byte ignored")
        << QByteArray(utf16(u"[mode11]\r\nname=a", ByteOrder::LittleEndian) + 'x') << QStringLiteral("a");
    // Without the mark the bytes are not taken for UTF-16, so no section is found in either order.
    QTest::newRow("no mark, little-endian") << utf16(text, ByteOrder::LittleEndian, false) << Default;
    QTest::newRow("no mark, big-endian") << utf16(text, ByteOrder::BigEndian, false) << Default;
}

void TestScoreFileText::utf16FileIsReadOnlyWithItsMark()
{
    // The local hides the fileBytes helper of the same name within this function.
    QFETCH(QByteArray, fileBytes);
    QFETCH(QString, expected);

    writeFileBytes(dataFile(), fileBytes);
    QCOMPARE(ScoreFile(dataFile()).ReadString(QStringLiteral("mode11"), QStringLiteral("name"), Default), expected);
}

// Every row writes "name" of "mode11".
void TestScoreFileText::utf16FileIsWrittenInItsOwnForm_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    // Both orders run through the same two cases, so a file must keep its order when a value is
    // replaced and when a section is added.
    for (const ByteOrder order : {ByteOrder::LittleEndian, ByteOrder::BigEndian}) {
        const char *const orderName = order == ByteOrder::LittleEndian ? "little-endian" : "big-endian";
        QTest::addRow("%s, value replaced", orderName)
            << utf16(u"[設定]\r\n音=なし\r\n[mode11]\r\nname=a\r\nrank=E\r\n", order) << QStringLiteral("ペカ")
            << utf16(u"[設定]\r\n音=なし\r\n[mode11]\r\nname=ペカ\r\nrank=E\r\n", order);
        QTest::addRow("%s, section added", orderName)
            << utf16(u"[設定]\r\n音=なし\r\n", order) << QStringLiteral("ペカ")
            << utf16(u"[設定]\r\n音=なし\r\n[mode11]\r\nname=ペカ\r\n", order);
    }
    const auto le = [](QStringView text) { return utf16(text, ByteOrder::LittleEndian); };
    // The unfinished last line gets a CRLF before the new section, and the new lines end in CRLF
    // although the line above ends in LF. Existing line ends are not converted.
    QTest::newRow("last line without a line break ended by CRLF")
        << le(u"[設定]\n音=なし") << QStringLiteral("a") << le(u"[設定]\n音=なし\r\n[mode11]\r\nname=a\r\n");
    // A replaced line keeps the line end it had, here LF.
    QTest::newRow("LF lines kept") << le(u"[mode11]\nname=a\nrank=E\n") << QStringLiteral("b") << le(u"[mode11]\nname=b\nrank=E\n");
    // le(u"") is just the two bytes of the mark. They are enough to make the new entry UTF-16.
    QTest::newRow("mark alone") << le(u"") << QStringLiteral("a") << le(u"[mode11]\r\nname=a\r\n");
    // In a code page 932 file this character would come back as U+FF5E; UTF-16 can hold it, so it
    // is stored and read back unchanged.
    QTest::newRow("JIS form kept, as Unicode holds it")
        << le(u"") << QStringLiteral("\u301C") << le(u"[mode11]\r\nname=\u301C\r\n");
    QTest::newRow("outside the basic plane")
        << le(u"[mode11]\r\nname=a\r\n") << QStringLiteral("\U00020BB7") << le(u"[mode11]\r\nname=\U00020BB7\r\n");
    // Half pairs are not valid text, and converting the whole file there and back could replace
    // them. Lines the write does not concern must keep their units.
    QTest::newRow("lone surrogates in other lines kept")
        << le(u"[x]\r\na=\xD800\r\nb=\xDC00z\r\n[mode11]\r\nname=a\r\n") << QStringLiteral("b")
        << le(u"[x]\r\na=\xD800\r\nb=\xDC00z\r\n[mode11]\r\nname=b\r\n");
    // The odd byte belongs to no unit, so the new value goes before it and it stays at the end of
    // the file.
    QTest::newRow("odd last byte stays last") << QByteArray(le(u"[mode11]\r\nname=a") + 'x') << QStringLiteral("b")
                                              << QByteArray(le(u"[mode11]\r\nname=b") + 'x');
    // The same holds when text is added: the line break and the new section are put between the
    // last whole unit and the odd byte.
    QTest::newRow("odd last byte stays last after a new section")
        << QByteArray(le(u"[x]\r\na=1") + 'x') << QStringLiteral("b") << QByteArray(le(u"[x]\r\na=1\r\n[mode11]\r\nname=b\r\n") + 'x');
}

void TestScoreFileText::utf16FileIsWrittenInItsOwnForm()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);

    writeFileBytes(dataFile(), before);
    ScoreFile file(dataFile());
    file.WriteString(QStringLiteral("mode11"), QStringLiteral("name"), value);
    QCOMPARE(fileBytes(dataFile()), after);
    // UTF-16 can hold each value in the table, so what is read back equals what was written,
    // unlike in the code page 932 test.
    QCOMPARE(file.ReadString(QStringLiteral("mode11"), QStringLiteral("name"), Default), value);
}

// Made on Windows' terms: UTF-16 with its mark, CRLF lines, Japanese text, a blank line,
// a comment, and a section of another program with a character outside the basic plane.
void TestScoreFileText::registersIntoAUtf16File_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("expectedFile");
    QTest::newRow("little-endian") << "utf16le-data.dat" << "utf16le-data-registered.dat";
    QTest::newRow("big-endian") << "utf16be-data.dat" << "utf16be-data-registered.dat";
}

void TestScoreFileText::registersIntoAUtf16File()
{
    QFETCH(QString, fixture);
    QFETCH(QString, expectedFile);

    const QByteArray before = fileBytes(QStringLiteral(FIXTURES_DIR "/") + fixture);
    const QByteArray expected = fileBytes(QStringLiteral(FIXTURES_DIR "/") + expectedFile);
    // Stops with a clear cause when a fixture has no content, before the look-ups below fail
    // because of it.
    QVERIFY(!before.isEmpty() && !expected.isEmpty());
    // The registration works on a copy, so the fixture stays as it was for the next run.
    writeFileBytes(dataFile(), before);

    const ScoreFile file(dataFile());
    // These look-ups check the starting state through the same ScoreFile code: place 2 holds 3000
    // before the new score arrives.
    QCOMPARE(ReadRankingEntry(file, AnswerStyle::Words, 1).name, QStringLiteral("ソ表"));
    QCOMPARE(ReadRankingEntry(file, AnswerStyle::Words, 1).rank, QStringLiteral("殿堂入り"));
    QCOMPARE(ReadRankingEntry(file, AnswerStyle::Words, 2).name, QStringLiteral("ﾍﾟｶﾙﾝ"));
    QCOMPARE(ReadRankingEntry(file, AnswerStyle::Words, 2).score, 3000);
    QCOMPARE(file.ReadString(QStringLiteral("設定"), QStringLiteral("メモ"), Default), QStringLiteral("\U00020BB7野家"));

    // 4000 beats the 3000 of place 2 but not place 1, so the call returns 2, the place taken.
    QCOMPARE(EntryRanking(dataFile(), AnswerStyle::Words, QStringLiteral("ペカルン"), 4000, 61), 2);

    // Comparing the whole file also covers the blank line, the comment and the other program's
    // section, which must come through the registration byte for byte.
    QCOMPARE(fileBytes(dataFile()), expected);
}

void TestScoreFileText::movedEntryKeepsItsUtf16Units_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<ByteOrder>("order");

    // A lone surrogate is half of a pair and valid text only with its partner. The rows place one
    // in the middle, at the end, in the wrong order and alone.
    QTest::newRow("lone high surrogate") << QStringLiteral("a\xD800z") << ByteOrder::LittleEndian;
    QTest::newRow("lone low surrogate last") << QStringLiteral("a\xDC00") << ByteOrder::LittleEndian;
    QTest::newRow("low before high") << QStringLiteral("\xDC00\xD800") << ByteOrder::LittleEndian;
    QTest::newRow("big-endian lone high surrogate") << QStringLiteral("\xDBFF") << ByteOrder::BigEndian;
    QTest::newRow("pair outside the basic plane") << QStringLiteral("\U00020BB7") << ByteOrder::LittleEndian;
}

// The program never changed the name it moves down a place: it keeps its units.
void TestScoreFileText::movedEntryKeepsItsUtf16Units()
{
    QFETCH(QString, name);
    QFETCH(ByteOrder, order);

    // One string serves as the old first place and, under another section name, as the expected
    // second place, so the two cannot drift apart.
    const QString entry = QStringLiteral("name=") + name + QStringLiteral("\r\nrank=E\r\nscore=500\r\ntime=1\r\n");
    writeFileBytes(dataFile(), utf16(QStringLiteral("[mode11]\r\n") + entry, order));

    // 600 beats the stored 500, so the new entry takes mode11 and the old one moves to mode12.
    QCOMPARE(EntryRanking(dataFile(), AnswerStyle::Words, QStringLiteral("new"), 600, 60), 1);

    // Built without the mark because the entry now stands inside the file. The bytes are searched
    // first, since a reading alone could hide a unit changed on the way in and back on the way
    // out.
    QVERIFY(fileBytes(dataFile()).contains(utf16(QStringLiteral("[mode12]\r\n") + entry, order, false)));
    QCOMPARE(ScoreFile(dataFile()).ReadString(QStringLiteral("mode12"), QStringLiteral("name"), Default), name);
}

// The ranking window makes its 40 look-ups on one ScoreFile: a UTF-16 file is converted
// once for them, and again only when the file has changed.
void TestScoreFileText::lookUpsOfOneReadingConvertTheFileOnce()
{
    writeFileBytes(dataFile(), utf16(u"[mode11]\r\nname=a\r\nscore=500\r\n[mode21]\r\nname=b\r\n", ByteOrder::LittleEndian));
    const ScoreFile file(dataFile());
    // The counter keeps running over the whole program and earlier tests have added to it, so only
    // differences from this value mean anything.
    const quint64 before = Utf16File::conversions();
    for (const AnswerStyle style : {AnswerStyle::Words, AnswerStyle::Swatches}) {
        // Places without a section are asked for as well: a look-up that finds nothing must not
        // cause another conversion either.
        for (int place = 1; place <= 5; ++place)
            ReadRankingEntry(file, style, place);
    }
    QCOMPARE(ReadRankingEntry(file, AnswerStyle::Swatches, 1).name, QStringLiteral("b"));
    // The ten entries of the loop and the one after it together cost a single conversion.
    QCOMPARE(Utf16File::conversions() - before, 1u);

    writeFileBytes(dataFile(), utf16(u"[mode11]\r\nname=c\r\n", ByteOrder::LittleEndian));
    QCOMPARE(ReadRankingEntry(file, AnswerStyle::Words, 1).name, QStringLiteral("c"));
    // The new file has no score, so 0 shows that the 500 of the earlier reading is gone and not
    // mixed with the new name.
    QCOMPARE(ReadRankingEntry(file, AnswerStyle::Words, 1).score, 0);
    // Two entries were read after the change, yet the count rises by one only, from 1 to 2.
    QCOMPARE(Utf16File::conversions() - before, 2u);
}

QTEST_GUILESS_MAIN(TestScoreFileText)
#include "tst_scorefiletext.moc"
