/*
 * Checks what ScoreFile's ReadString and ReadInteger return for exact file bytes. Each data
 * function lays out rows of bytes and expected results, and its test function stores the bytes
 * through writeFile and looks the entry up. The text rows are read both by a plain ScoreFile and
 * by a Snapshot, which must agree. All tests share one temporary folder and writeFile reuses one
 * name in it, so each call replaces the file the previous one left. The last table reads a stored
 * fixture instead.
 */
#include "ScoreFile.h"
#include "ScoreTestSupport.h"

#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace pekarun;
using namespace pekarun::test;

namespace {

// Differs from each stored value in the tables, so a missing entry can be told from an empty one.
const QString Default = QStringLiteral("<default>");

QByteArray repeated(char byte, qsizetype count)
{
    return QByteArray(count, byte);
}

} // namespace

class TestScoreFileRead : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void readStringFollowsTheProfileRules_data();
    void readStringFollowsTheProfileRules();
    void readIntegerConvertsAsTheRunTimeLibrary_data();
    void readIntegerConvertsAsTheRunTimeLibrary();
    void missingOrUnreadableFileReadsAsDefaults_data();
    void missingOrUnreadableFileReadsAsDefaults();
    void readsAWindowsWrittenFile_data();
    void readsAWindowsWrittenFile();
    void snapshotIsOneReadingOfTheFile();

private:
    QString writeFile(const QByteArray &bytes);

    // Made with the test object and kept for all rows, so a Data.dat stays there until the next
    // writeFile.
    QTemporaryDir m_dir;
};

void TestScoreFileRead::initTestCase()
{
    // A failure here stops the run before any test writes into a folder that does not exist.
    QVERIFY(m_dir.isValid());
}

// Returns the same path at each call. snapshotIsOneReadingOfTheFile depends on this: its second
// call changes the file that both of its readers were opened on.
QString TestScoreFileRead::writeFile(const QByteArray &bytes)
{
    const QString path = m_dir.filePath(QStringLiteral("Data.dat"));
    writeFileBytes(path, bytes);
    return path;
}

// Every row reads section "mode11" (or the row's section), key "name", with the default "<default>".
void TestScoreFileRead::readStringFollowsTheProfileRules_data()
{
    QTest::addColumn<QByteArray>("fileText");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QString m = QStringLiteral("mode11");
    const QString name = QStringLiteral("name");

    QTest::newRow("CRLF lines") << QByteArray("[mode11]\r\nname=a\r\n") << m << name << "a";
    QTest::newRow("LF lines") << QByteArray("[mode11]\nname=a\n") << m << name << "a";
    QTest::newRow("CR lines") << QByteArray("[mode11]\rname=a\r") << m << name << "a";
    // CR and LF each end a line on their own, in any mix; the LF CR pair here only adds an empty
    // line.
    QTest::newRow("mixed line ends") << QByteArray("[x]\n\r[mode11]\rscore=1\r\nname=a\n") << m << name << "a";
    QTest::newRow("no final line break") << QByteArray("[mode11]\r\nname=a") << m << name << "a";
    QTest::newRow("missing key") << QByteArray("[mode11]\r\nrank=a\r\n") << m << name << Default;
    QTest::newRow("missing section") << QByteArray("[mode12]\r\nname=a\r\n") << m << name << Default;
    // An entry above the first section header belongs to no section, even when the wanted section
    // follows.
    QTest::newRow("key before any section") << QByteArray("name=a\r\n[mode11]\r\n") << m << name << Default;

    // Space, tab, vertical tab, form feed and 0x1A all count as blanks: before and inside the
    // brackets, around the key and around the value.
    QTest::newRow("blanks around everything")
        << QByteArray(" \t[ \v mode11 \x1A]\r\n \f name\t\x1A = \v a \t\x1A\r\n") << m << name << "a";
    QTest::newRow("inner spaces kept") << QByteArray("[mode11]\r\nname= a  b \r\n") << m << name << "a  b";
    // The bytes 81 40 are the full-width space, which is text and not a blank. The literal is
    // split before the letter a because a hex escape would take it as another digit.
    QTest::newRow("full-width space kept")
        << QByteArray("[mode11]\r\nname=\x81\x40" "a\x81\x40\r\n") << m << name << QStringLiteral("　a　");
    QTest::newRow("full-width space in a key is part of it")
        << QByteArray("[mode11]\r\n\x81\x40name=a\r\n") << m << name << Default;

    // The name ends at the last bracket, not the first: "[mode11]x]" is section "mode11]x".
    QTest::newRow("section name runs to the last bracket")
        << QByteArray("[mode11]x]\r\nname=a\r\n") << QStringLiteral("mode11]x") << name << "a";
    QTest::newRow("text after the last bracket ignored")
        << QByteArray("[mode11] ; best\r\nname=a\r\n") << m << name << "a";
    // Without a closing bracket the line opens no section, so the name below it still belongs to
    // mode11.
    QTest::newRow("bracket line without closing bracket is no section")
        << QByteArray("[mode11]\r\n[mode12\r\nname=a\r\n") << m << name << "a";
    // The second byte of ゾ is 0x5D, the code of the closing bracket. A search by single bytes
    // would wrongly open a section here and lose the name.
    QTest::newRow("closing bracket as second byte is no bracket")
        << QByteArray("[mode11]\r\n[" + Zo + "\r\nname=a\r\n") << m << name << "a";
    // The first 0x5D belongs to ゾ and the one after it is the real bracket, so the search has to
    // step over whole characters.
    QTest::newRow("section named with 0x5C and 0x5D second bytes")
        << QByteArray("[" + So + Hyo + Zo + "]\r\nname=a\r\n") << QStringLiteral("ソ表ゾ") << name << "a";

    QTest::newRow("ASCII case ignored") << QByteArray("[MoDe11]\r\nNAME=a\r\n") << m << name << "a";
    // ア is 83 41 and ヂ is 83 61: folding the second byte would make them equal.
    QTest::newRow("second byte never folded")
        << QByteArray("[mode11]\r\n\x83\x41=a\r\n") << m << QStringLiteral("ヂ") << Default;
    QTest::newRow("double-byte key") << QByteArray("[mode11]\r\n\x83\x41=a\r\n") << m << QStringLiteral("ア") << "a";
    QTest::newRow("full-width letters are not ASCII")
        << QByteArray("[mode11]\r\n\x82\x60=a\r\n") << m << QStringLiteral("ａ") << Default;

    // The headers differ only in case and so name the same section; the upper one answers.
    QTest::newRow("first section wins") << QByteArray("[mode11]\r\nname=a\r\n[MODE11]\r\nname=b\r\n") << m << name << "a";
    // The look-up stays in the first copy of a section. It does not go on to a later copy when the
    // key is missing, so the result is the default and not "b".
    QTest::newRow("key only in a later copy of the section")
        << QByteArray("[mode11]\r\nrank=a\r\n[mode11]\r\nname=b\r\n") << m << name << Default;
    QTest::newRow("first key wins") << QByteArray("[mode11]\r\nname=a\r\nName=b\r\n") << m << name << "a";
    QTest::newRow("key of the next section not taken")
        << QByteArray("[mode11]\r\n[mode12]\r\nname=b\r\n") << m << name << Default;

    // Only the first equals sign separates: the key is "name" and the value "a=b".
    QTest::newRow("split at the first equals sign") << QByteArray("[mode11]\r\nname=a=b\r\n") << m << name << "a=b";
    QTest::newRow("semicolon starts a key, not a comment")
        << QByteArray("[mode11]\r\n;a=1\r\n") << m << QStringLiteral(";a") << "1";
    QTest::newRow("semicolon in a value is text") << QByteArray("[mode11]\r\nd=4 ;x\r\n") << m << QStringLiteral("d") << "4 ;x";
    // A key without an equals sign counts as missing and gives the default, while the next row's
    // "name=" is present and gives empty text.
    QTest::newRow("line without equals sign has no value") << QByteArray("[mode11]\r\nname\r\n") << m << name << Default;
    QTest::newRow("empty value is empty text") << QByteArray("[mode11]\r\nname=\r\n") << m << name << "";
    QTest::newRow("blank value is empty text") << QByteArray("[mode11]\r\nname= \t \r\n") << m << name << "";

    // Blanks outside the quotes are trimmed first, then one pair of like quotes is removed, and
    // the blanks within it stay.
    QTest::newRow("double quotes removed") << QByteArray("[mode11]\r\nname=\" a \"\r\n") << m << name << " a ";
    QTest::newRow("single quotes removed") << QByteArray("[mode11]\r\nname='a'\r\n") << m << name << "a";
    QTest::newRow("two quotes give empty text") << QByteArray("[mode11]\r\nname=\"\"\r\n") << m << name << "";
    // A single quote character cannot be both the opening and the closing one.
    QTest::newRow("one quote stays") << QByteArray("[mode11]\r\nname=\"\r\n") << m << name << "\"";
    QTest::newRow("unlike quotes stay") << QByteArray("[mode11]\r\nname=\"a'\r\n") << m << name << "\"a'";
    QTest::newRow("quote on one side stays") << QByteArray("[mode11]\r\nname=\"a\r\n") << m << name << "\"a";

    // A value holds at most 2047 bytes. The rows around this limit count bytes of the file's
    // encoding, not characters.
    QTest::newRow("value of 2047 bytes whole")
        << QByteArray("[mode11]\r\nname=" + repeated('a', 2047) + "\r\n") << m << name << QString(2047, u'a');
    QTest::newRow("value cut to 2047 bytes")
        << QByteArray("[mode11]\r\nname=" + repeated('a', 3000) + "\r\n") << m << name << QString(2047, u'a');
    // 2046 letters and a two-byte ソ make 2048 bytes. Cutting at 2047 would leave half a character,
    // so the whole ソ goes and 2046 letters remain.
    QTest::newRow("cut after a whole double-byte character")
        << QByteArray("[mode11]\r\nname=" + repeated('a', 2046) + So + "\r\n") << m << name << QString(2046, u'a');
    // 2045 letters and the two bytes of ソ make exactly 2047, so nothing is cut.
    QTest::newRow("double-byte character that fits")
        << QByteArray("[mode11]\r\nname=" + repeated('a', 2045) + So + "\r\n") << m << name
        << QString(2045, u'a') + QStringLiteral("ソ");
    // With its quotes the value is 2049 bytes. Cutting first would lose the closing quote and
    // leave the opening one in the text; removing the quotes first leaves exactly 2047.
    QTest::newRow("cut after quotes are removed")
        << QByteArray("[mode11]\r\nname=\"" + repeated('a', 2047) + "\"\r\n") << m << name << QString(2047, u'a');

    QTest::newRow("Shift-JIS text") << QByteArray("[mode11]\r\nname=" + So + Hyo + "\r\n") << m << name << QStringLiteral("ソ表");
    // Half-width katakana take one byte each, so these five bytes are five characters.
    QTest::newRow("half-width katakana")
        << QByteArray("[mode11]\r\nname=\xcd\xdf\xb6\xd9\xdd\r\n") << m << name << QStringLiteral("ﾍﾟｶﾙﾝ");
    // 0x1A is a blank only at the ends of a value; between letters it is kept like the other
    // control bytes. The literal is split because b, c and d would be read as hex digits.
    QTest::newRow("control bytes read straight")
        << QByteArray("[mode11]\r\nname=a\x1A" "b\x1C" "c\x7F" "d\r\n") << m << name << QStringLiteral("a\x1A" "b\x1C" "c\x7F" "d");
    // Each of the five bytes still gives one character of its own: U+0080, then four from the
    // private use area.
    QTest::newRow("bytes code page 932 leaves unassigned")
        << QByteArray("[mode11]\r\nname=\x80\xA0\xFD\xFE\xFF\r\n") << m << name << QStringLiteral("\u0080\uF8F0\uF8F1\uF8F2\uF8F3");
    // The unassigned pair becomes one ・ and both its bytes are used up, so the ソ after it is read
    // from its proper first byte.
    QTest::newRow("unassigned double-byte code does not spoil what follows")
        << QByteArray("[mode11]\r\nname=\x85\x40" + So + "\r\n") << m << name << QStringLiteral("・ソ");
    QTest::newRow("lone lead byte") << QByteArray("[mode11]\r\nname=a\x83\r\n") << m << name << QStringLiteral("a・");
    // The lead byte must not take the CR as its second byte: the line would then run on and the
    // value would swallow "rank=b".
    QTest::newRow("lone lead byte before a CR") << QByteArray("[mode11]\rname=a\x83\rrank=b\r") << m << name << QStringLiteral("a・");
    QTest::newRow("lone lead byte at the end of a section line")
        << QByteArray("[mode11]\x83\r\nname=a\r\n") << m << name << "a";
    QTest::newRow("lone lead byte at the end of the file") << QByteArray("[mode11]\r\nname=a\x83") << m << name << QStringLiteral("a・");

    // QByteArrayLiteral keeps the bytes after a NUL; a QByteArray made from a plain C string would
    // stop there and the row would test a shorter file.
    QTest::newRow("NUL ends a value") << QByteArrayLiteral("[mode11]\r\nname=a\0b\r\n") << m << name << "a";
    QTest::newRow("NUL first in a value gives empty text") << QByteArrayLiteral("[mode11]\r\nname=\0b\r\n") << m << name << "";
    // A NUL cuts a value short but not the line or the file, so the entry below is still found.
    QTest::newRow("NUL ends no line") << QByteArrayLiteral("[mode11]\0\r\nname=a\r\n") << m << name << "a";
    QTest::newRow("line of NULs inside a section") << QByteArrayLiteral("[mode11]\r\n\0\0\r\nname=a\r\n") << m << name << "a";
    QTest::newRow("CRs only") << QByteArray("\r\r\r") << m << name << Default;

    // These three bytes at the start mark the file as UTF-8. The Japanese literals in the rows
    // below are UTF-8 bytes from this source.
    const QByteArray bom("\xEF\xBB\xBF");
    QTest::newRow("UTF-8 file") << QByteArray(bom + "[mode11]\r\nname=ソ表\r\n") << m << name << QStringLiteral("ソ表");
    QTest::newRow("UTF-8 file with CR lines") << QByteArray(bom + "[mode11]\rname=ソ\r") << m << name << QStringLiteral("ソ");
    QTest::newRow("UTF-8 section and key")
        << QByteArray(bom + "[表]\r\nソ=a\r\n") << QStringLiteral("表") << QStringLiteral("ソ") << "a";
    // In UTF-8 あ takes three bytes, so 2045 letters and あ make 2048 and the character is dropped
    // whole. Two-byte ソ in the Shift-JIS row above still fits after as many letters.
    QTest::newRow("UTF-8 cut after a whole character")
        << QByteArray(bom + "[mode11]\r\nname=" + repeated('a', 2045) + "あ\r\n") << m << name << QString(2045, u'a');
}

void TestScoreFileRead::readStringFollowsTheProfileRules()
{
    QFETCH(QByteArray, fileText);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    const QString path = writeFile(fileText);
    const ScoreFile file(path);
    QCOMPARE(file.ReadString(section, key, Default), expected);
    // The by-path reader and the snapshot must follow the same rules, so each row is asked of
    // both.
    QCOMPARE(ScoreFile::Snapshot(path).ReadString(section, key, Default), expected);
}

void TestScoreFileRead::readIntegerConvertsAsTheRunTimeLibrary_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<qint32>("expected");

    // Marks text that is no valid number. The test function passes its own literal 77 as the
    // default, so the two must stay equal, and no row may store a real 77.
    const qint32 def = 77;
    QTest::newRow("decimal") << QByteArray("31") << 31;
    QTest::newRow("leading zeros") << QByteArray("007") << 7;
    QTest::newRow("negative") << QByteArray("-5000") << -5000;
    QTest::newRow("plus sign") << QByteArray("+5") << 5;
    QTest::newRow("largest") << QByteArray("2147483647") << std::numeric_limits<qint32>::max();
    QTest::newRow("smallest") << QByteArray("-2147483648") << std::numeric_limits<qint32>::min();
    // A decimal outside the 32-bit range gives the default; it is neither wrapped round nor held
    // at the limit.
    QTest::newRow("above range") << QByteArray("2147483648") << def;
    QTest::newRow("below range") << QByteArray("-2147483649") << def;
    QTest::newRow("far above range") << QByteArray("99999999999999999999") << def;
    QTest::newRow("dollar hex") << QByteArray("$1F") << 31;
    QTest::newRow("x hex") << QByteArray("x1F") << 31;
    QTest::newRow("X hex") << QByteArray("X1f") << 31;
    QTest::newRow("0x hex") << QByteArray("0x1F") << 31;
    QTest::newRow("0X hex") << QByteArray("0Xff") << 255;
    // Hex digits give the 32-bit pattern, so eight F digits are -1, although the same number in
    // decimal would be out of range.
    QTest::newRow("eight F digits") << QByteArray("$FFFFFFFF") << -1;
    QTest::newRow("top bit pattern") << QByteArray("0x80000000") << std::numeric_limits<qint32>::min();
    // Nine digits are accepted here because only one is significant. The next row has nine
    // significant digits, more than 32 bits can hold.
    QTest::newRow("zeros are not significant digits") << QByteArray("$000000001") << 1;
    QTest::newRow("nine hex digits") << QByteArray("$100000000") << def;
    QTest::newRow("hex prefix alone") << QByteArray("$") << def;
    QTest::newRow("0x alone") << QByteArray("0x") << def;
    QTest::newRow("sign before hex") << QByteArray("-$1F") << def;
    QTest::newRow("hex without prefix") << QByteArray("1F") << def;
    QTest::newRow("not a hex digit") << QByteArray("$1G") << def;
    QTest::newRow("letters") << QByteArray("abc") << def;
    QTest::newRow("character after the number") << QByteArray("12a") << def;
    QTest::newRow("empty") << QByteArray("") << def;
    QTest::newRow("sign alone") << QByteArray("-") << def;
    QTest::newRow("blank after the sign") << QByteArray("- 5") << def;
    // The quotes shield the blank from trimming, so the conversion itself meets it. It skips
    // blanks before the number but refuses one after it, as the next row shows.
    QTest::newRow("leading blank inside quotes skipped") << QByteArray("\" 5\"") << 5;
    QTest::newRow("trailing blank inside quotes") << QByteArray("\"5 \"") << def;
    QTest::newRow("full-width digits") << QByteArray("\x82\x54") << def;
}

void TestScoreFileRead::readIntegerConvertsAsTheRunTimeLibrary()
{
    QFETCH(QByteArray, stored);
    QFETCH(qint32, expected);

    const ScoreFile file(writeFile("[mode11]\r\nscore=" + stored + "\r\n"));
    QCOMPARE(file.ReadInteger(QStringLiteral("mode11"), QStringLiteral("score"), 77), expected);
}

void TestScoreFileRead::missingOrUnreadableFileReadsAsDefaults_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("no file") << m_dir.filePath(QStringLiteral("none.dat"));
    QTest::newRow("no folder") << m_dir.filePath(QStringLiteral("none/Data.dat"));
    // The path exists but cannot be read as a file, which must look the same to the caller as no
    // file at all.
    QTest::newRow("a folder in its place") << m_dir.path();
}

void TestScoreFileRead::missingOrUnreadableFileReadsAsDefaults()
{
    QFETCH(QString, path);

    const ScoreFile file(path);
    QCOMPARE(file.ReadString(QStringLiteral("mode11"), QStringLiteral("name"), QStringLiteral("---")), QStringLiteral("---"));
    QCOMPARE(file.ReadInteger(QStringLiteral("mode11"), QStringLiteral("score"), 0), 0);
    // Taking a snapshot of a path that cannot be read must also succeed and then answer with the
    // caller's defaults.
    const ScoreFile snapshot = ScoreFile::Snapshot(path);
    QCOMPARE(snapshot.ReadString(QStringLiteral("mode11"), QStringLiteral("name"), QStringLiteral("---")), QStringLiteral("---"));
    QCOMPARE(snapshot.ReadInteger(QStringLiteral("mode11"), QStringLiteral("score"), 0), 0);
}

// A snapshot is one reading: its look-ups give the file as it was read, while
// a ScoreFile reads the file again at each look-up and sees every change.
void TestScoreFileRead::snapshotIsOneReadingOfTheFile()
{
    const QString path = writeFile("[mode11]\r\nname=first\r\nscore=2600\r\n[mode21]\r\nscore=2400\r\n");
    const ScoreFile byKey(path);
    const ScoreFile snapshot = ScoreFile::Snapshot(path);
    // Only mode21 is looked up before the change. The mode11 look-ups below come first after it,
    // so they prove that the snapshot took in the whole file and not just the sections already
    // asked for.
    QCOMPARE(snapshot.ReadInteger(QStringLiteral("mode21"), QStringLiteral("score"), 0), 2400);
    writeFile("[mode11]\r\nname=second\r\nscore=100\r\n[mode21]\r\nscore=2700\r\n");
    QCOMPARE(byKey.ReadString(QStringLiteral("mode11"), QStringLiteral("name"), Default), QStringLiteral("second"));
    QCOMPARE(snapshot.ReadString(QStringLiteral("mode11"), QStringLiteral("name"), Default), QStringLiteral("first"));
    QCOMPARE(snapshot.ReadInteger(QStringLiteral("mode11"), QStringLiteral("score"), 0), 2600);
    QCOMPARE(snapshot.ReadInteger(QStringLiteral("mode21"), QStringLiteral("score"), 0), 2400);
}

void TestScoreFileRead::readsAWindowsWrittenFile_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<qint32>("expectedInteger");

    // Text that is no number gives the integer default, so -1 stands for "not a number" in this
    // table.
    QTest::newRow("name with 0x5C second bytes") << "mode11" << "name" << QStringLiteral("ソ表") << -1;
    QTest::newRow("rank") << "mode11" << "rank" << QStringLiteral("殿堂入り") << -1;
    QTest::newRow("decimal score") << "mode11" << "score" << "5020" << 5020;
    QTest::newRow("half-width name") << "mode12" << "name" << QStringLiteral("ﾍﾟｶﾙﾝ") << -1;
    // The same entry is read as text and as a number: "$BB8" is 11 * 256 + 11 * 16 + 8 = 3000.
    QTest::newRow("hex score") << "mode12" << "score" << "$BB8" << 3000;
    // The trailing full-width space belongs to the name and must come back with it.
    QTest::newRow("hand-edited key spelling and blanks") << "mode21" << "name" << QStringLiteral("表示　") << -1;
    QTest::newRow("quoted rank") << "mode21" << "rank" << QStringLiteral("神") << -1;
    // 0x1770 is 4096 + 7 * 256 + 7 * 16 = 6000.
    QTest::newRow("0x score") << "mode21" << "score" << "0x1770" << 6000;
    QTest::newRow("absent entry") << "mode22" << "name" << Default << -1;
}

void TestScoreFileRead::readsAWindowsWrittenFile()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expectedText);
    QFETCH(qint32, expectedInteger);

    // The fixture is read in place, so this test must not write through the ScoreFile.
    const ScoreFile file(QStringLiteral(FIXTURES_DIR "/windows-data.dat"));
    QCOMPARE(file.ReadString(section, key, Default), expectedText);
    QCOMPARE(file.ReadInteger(section, key, -1), expectedInteger);
}

QTEST_GUILESS_MAIN(TestScoreFileRead)
#include "tst_scorefileread.moc"
