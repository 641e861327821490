/*
 * Checks which title a score earns, when a score enters a table, what unlocks the advanced mode
 * and which bytes a registration leaves on disk. Before every row a new empty folder is made;
 * tests that need a starting file write it there, call the ranking functions on its path, and
 * compare the return value, the rows read back through ScoreFile or the raw bytes. The helpers
 * build files in the layout a registration writes. One of them repeats a registration as separate
 * writes and serves as the yardstick for the single write that EntryRanking makes.
 */
#include "Ranking.h"
#include "ScoreFile.h"
#include "ScoreTestSupport.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace pekarun;
using namespace pekarun::test;

namespace {

// One "name|rank|score|time" row per place, as the ranking window would read them.
QStringList tableRows(const QString &path, AnswerStyle style)
{
    // The defaults are the same "---" and 0 that a registration writes for an empty place, so a
    // missing section and a written empty one both give "---|---|0|0". Tests that must tell the
    // two apart compare bytes instead.
    const ScoreFile file(path);
    QStringList rows;
    for (int place = 1; place <= 5; ++place) {
        const QString section = sectionName(style, place);
        rows << QStringList{file.ReadString(section, QStringLiteral("name"), QStringLiteral("---")),
                            file.ReadString(section, QStringLiteral("rank"), QStringLiteral("---")),
                            QString::number(file.ReadInteger(section, QStringLiteral("score"), 0)),
                            QString::number(file.ReadInteger(section, QStringLiteral("time"), 0))}
                    .join(u'|');
    }
    return rows;
}

// One section in the key order and with the CR LF line ends that a registration uses for a section
// it adds. The byte comparisons below depend on this order.
QByteArray entry(const QByteArray &section, const QByteArray &name, const QByteArray &rank, const QByteArray &score,
                 const QByteArray &time)
{
    return "[" + section + "]\r\nname=" + name + "\r\nrank=" + rank + "\r\nscore=" + score + "\r\ntime=" + time + "\r\n";
}

// Scores fall by 100 from place to place and each row has its own name and time, so a row that was
// moved, lost or mixed with its neighbour shows up in the comparison.
const QByteArray FullWordsTable = entry("mode11", "a", "E", "500", "1") + entry("mode12", "b", "E", "400", "2")
    + entry("mode13", "c", "E", "300", "3") + entry("mode14", "d", "E", "200", "4") + entry("mode15", "e", "E", "100", "5");

// The ranking rules as separate writes, each read and made on the file at once.
int registerKeyByKey(const QString &path, AnswerStyle style, const QString &name, qint32 score, qint32 time)
{
    ScoreFile file(path);
    // Five is also the answer when the score beats no place, so the last row is then overwritten.
    int place = 5;
    for (int n = 1; n <= 5; ++n) {
        // Strictly less, so a tie goes below the older entry: with 500, 400, 300 in the table, a
        // new 300 passes over the third place and stops at the fourth.
        if (file.ReadInteger(sectionName(style, n), QStringLiteral("score"), 0) < score) {
            place = n;
            break;
        }
    }
    // Runs from the bottom up, because each row must be copied before the one above it is written
    // over it. For place 3 it copies 4 to 5, then 3 to 4; for place 5 it copies nothing. The old
    // fifth row is lost.
    for (int n = 4; n >= place; --n) {
        const QString from = sectionName(style, n);
        const QString to = sectionName(style, n + 1);
        for (const char *key : {"name", "rank"})
            file.WriteString(to, QLatin1String(key), file.ReadString(from, QLatin1String(key), QStringLiteral("---")));
        for (const char *key : {"score", "time"})
            file.WriteInteger(to, QLatin1String(key), file.ReadInteger(from, QLatin1String(key), 0));
    }
    // Comes after the moves, since the row at this place has to be copied down before the new
    // entry replaces it.
    const QString entry = sectionName(style, place);
    file.WriteString(entry, QStringLiteral("name"), name);
    file.WriteString(entry, QStringLiteral("rank"), RankTitle(score));
    file.WriteInteger(entry, QStringLiteral("score"), score);
    file.WriteInteger(entry, QStringLiteral("time"), time);
    return place;
}

} // namespace

// Lets QTest columns and QFETCH carry an AnswerStyle. The macro has to stand outside any
// namespace, hence the qualified name.
Q_DECLARE_METATYPE(pekarun::AnswerStyle)

class TestRanking : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and again for every data row. The slots ending
    // in _data fill the rows for the slot of the same name.
    void init();
    void rankTitleGradesEveryThreshold_data();
    void rankTitleGradesEveryThreshold();
    void qualifiesOnlyAboveTheFifthPlace_data();
    void qualifiesOnlyAboveTheFifthPlace();
    void advancedModeNeedsBothBestScores_data();
    void advancedModeNeedsBothBestScores();
    void firstRegistrationWritesPlacesFiveToTwoThenOne_data();
    void firstRegistrationWritesPlacesFiveToTwoThenOne();
    void entryMovesLowerPlacesDownAndTiesGoBelow_data();
    void entryMovesLowerPlacesDownAndTiesGoBelow();
    void movedEntriesKeepTextAndBecomePlainDecimal();
    void movedNameEndsAtItsNul();
    void registersIntoAWindowsWrittenFile();
    void nameWithALineBreakChangesNothing_data();
    void nameWithALineBreakChangesNothing();
    void failedWriteStopsTheRegistration();
    void oneWriteGivesTheBytesOfTheKeyByKeyWrites_data();
    void oneWriteGivesTheBytesOfTheKeyByKeyWrites();

private:
    // Only names the path. No file is there until a test writes one, which the "no file" rows
    // count on.
    QString dataFile() const { return m_dir->filePath(QStringLiteral("Data.dat")); }

    // Owns the folder of the current row. Replacing or destroying it deletes the folder with its
    // files, so no row sees the scores of an earlier one.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestRanking::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestRanking::rankTitleGradesEveryThreshold_data()
{
    QTest::addColumn<qint32>("score");
    QTest::addColumn<QString>("title");

    // Each threshold stands beside the score one below it, so a limit that moves by one point, or
    // a comparison that turns from "at least" into "above", fails a row. The two ends of qint32
    // guard against overflow.
    const std::pair<qint32, const char16_t *> edges[] = {
        {std::numeric_limits<qint32>::max(), u"神"},
        {6000, u"神"}, {5999, u"超人"},
        {5900, u"超人"}, {5899, u"達人"},
        {5500, u"達人"}, {5499, u"殿堂入り"},
        {5000, u"殿堂入り"}, {4999, u"S"},
        {4000, u"S"}, {3999, u"AA"},
        {3000, u"AA"}, {2999, u"A"},
        {2900, u"A"}, {2899, u"B"},
        {2500, u"B"}, {2499, u"C"},
        {1800, u"C"}, {1799, u"D"},
        {1000, u"D"}, {999, u"E"},
        {0, u"E"}, {-200, u"E"}, {-5000, u"E"},
        {std::numeric_limits<qint32>::min(), u"E"},
    };
    for (const auto &[score, title] : edges)
        QTest::addRow("%d", score) << score << QString::fromUtf16(title);
}

void TestRanking::rankTitleGradesEveryThreshold()
{
    QFETCH(qint32, score);
    QFETCH(QString, title);
    QCOMPARE(RankTitle(score), title);
}

void TestRanking::qualifiesOnlyAboveTheFifthPlace_data()
{
    QTest::addColumn<QByteArray>("fileText"); // a null array: no file
    QTest::addColumn<AnswerStyle>("style");
    QTest::addColumn<qint32>("score");
    QTest::addColumn<bool>("qualifies");

    const auto words = AnswerStyle::Words;
    const auto swatches = AnswerStyle::Swatches;
    // A missing file reads as a fifth score of 0, and the new score must be above it: 1 qualifies,
    // 0 does not.
    QTest::newRow("no file, 1") << QByteArray() << words << 1 << true;
    QTest::newRow("no file, 0") << QByteArray() << words << 0 << false;
    QTest::newRow("no file, negative") << QByteArray() << swatches << -100 << false;
    QTest::newRow("equal to the fifth") << QByteArray("[mode15]\r\nscore=100\r\n") << words << 100 << false;
    QTest::newRow("one above the fifth") << QByteArray("[mode15]\r\nscore=100\r\n") << words << 101 << true;
    // $64 is hexadecimal 100, so a new 100 only ties. Read as text that is no number it would
    // count as 0, and 100 would wrongly qualify.
    QTest::newRow("hex fifth") << QByteArray("[mode15]\r\nscore=$64\r\n") << words << 100 << false;
    QTest::newRow("fifth that is no number counts as 0") << QByteArray("[mode15]\r\nscore=abc\r\n") << words << 1 << true;
    QTest::newRow("negative fifth") << QByteArray("[mode15]\r\nscore=-300\r\n") << words << -299 << true;
    QTest::newRow("Words reads its own table") << QByteArray("[mode25]\r\nscore=1000\r\n") << words << 1 << true;
    QTest::newRow("Swatches reads its own table") << QByteArray("[mode25]\r\nscore=1000\r\n") << swatches << 1 << false;
    // The fifth place is missing and counts as 0, so a score of 1 qualifies although the fourth
    // place holds 2000.
    QTest::newRow("only the fifth place counts")
        << QByteArray("[mode11]\r\nscore=3000\r\n[mode14]\r\nscore=2000\r\n") << words << 1 << true;
}

void TestRanking::qualifiesOnlyAboveTheFifthPlace()
{
    QFETCH(QByteArray, fileText);
    QFETCH(AnswerStyle, style);
    QFETCH(qint32, score);
    QFETCH(bool, qualifies);

    // Tests for null, not for empty, because a null array is the mark for leaving the file out.
    if (!fileText.isNull())
        writeFileBytes(dataFile(), fileText);
    QCOMPARE(Qualifies(dataFile(), style, score), qualifies);
}

void TestRanking::advancedModeNeedsBothBestScores_data()
{
    QTest::addColumn<QByteArray>("fileText"); // a null array: no file
    QTest::addColumn<bool>("unlocked");

    QTest::newRow("no file") << QByteArray() << false;
    QTest::newRow("2500 and 2500") << QByteArray("[mode11]\r\nscore=2500\r\n[mode21]\r\nscore=2500\r\n") << true;
    QTest::newRow("2500 and 2499") << QByteArray("[mode11]\r\nscore=2500\r\n[mode21]\r\nscore=2499\r\n") << false;
    QTest::newRow("2499 and 2500") << QByteArray("[mode11]\r\nscore=2499\r\n[mode21]\r\nscore=2500\r\n") << false;
    QTest::newRow("6000 and missing") << QByteArray("[mode11]\r\nscore=6000\r\n") << false;
    // Both spellings of hexadecimal are read: 9C4 is 9 * 256 + 12 * 16 + 4 = 2500, exactly the
    // score needed.
    QTest::newRow("hex scores") << QByteArray("[mode11]\r\nscore=$9C4\r\n[mode21]\r\nscore=0x9c4\r\n") << true;
    // The 3000 in mode12 does not help, since the best score is taken from the first place and not
    // searched for in the table.
    QTest::newRow("only first places count")
        << QByteArray("[mode11]\r\nscore=0\r\n[mode12]\r\nscore=3000\r\n[mode21]\r\nscore=3000\r\n") << false;
}

void TestRanking::advancedModeNeedsBothBestScores()
{
    QFETCH(QByteArray, fileText);
    QFETCH(bool, unlocked);

    if (!fileText.isNull())
        writeFileBytes(dataFile(), fileText);
    QCOMPARE(AdvancedUnlocked(dataFile()), unlocked);
}

void TestRanking::firstRegistrationWritesPlacesFiveToTwoThenOne_data()
{
    QTest::addColumn<AnswerStyle>("style");
    QTest::addColumn<QByteArray>("prefix");

    QTest::newRow("Words") << AnswerStyle::Words << QByteArray("mode1");
    QTest::newRow("Swatches") << AnswerStyle::Swatches << QByteArray("mode2");
}

// The section order of the new file shows the order of the writes.
void TestRanking::firstRegistrationWritesPlacesFiveToTwoThenOne()
{
    QFETCH(AnswerStyle, style);
    QFETCH(QByteArray, prefix);

    // Every place of the missing file reads as 0, so 1234 takes the first place and four empty
    // rows are moved down before it is written.
    QCOMPARE(EntryRanking(dataFile(), style, QStringLiteral("ソ表"), 1234, 75), 1);

    // Sections are added at the end of the file as they are first written: the moves create places
    // 5, 4, 3 and 2, and the entry itself creates place 1 last. The moved rows hold the defaults,
    // written out in full.
    QByteArray expected;
    for (const char *place : {"5", "4", "3", "2"})
        expected += entry(prefix + place, "---", "---", "0", "0");
    expected += entry(prefix + "1", So + Hyo, "D", "1234", "75");
    QCOMPARE(fileBytes(dataFile()), expected);
}

void TestRanking::entryMovesLowerPlacesDownAndTiesGoBelow_data()
{
    QTest::addColumn<qint32>("score");
    QTest::addColumn<int>("place");
    QTest::addColumn<QStringList>("table");

    const QString a = QStringLiteral("a|E|500|1");
    const QString b = QStringLiteral("b|E|400|2");
    const QString c = QStringLiteral("c|E|300|3");
    const QString d = QStringLiteral("d|E|200|4");
    const QString e = QStringLiteral("e|E|100|5");
    const auto newEntry = [](qint32 score) { return QStringLiteral("new|%1|%2|60").arg(RankTitle(score)).arg(score); };

    QTest::newRow("above all") << 2900 << 1 << QStringList{newEntry(2900), a, b, c, d};
    // 500 and 400 are not below 350 but 300 is, so the entry takes place 3, c and d move down one,
    // and e drops out.
    QTest::newRow("between") << 350 << 3 << QStringList{a, b, newEntry(350), c, d};
    QTest::newRow("equal to the first goes below it") << 500 << 2 << QStringList{a, newEntry(500), b, c, d};
    QTest::newRow("equal to the third goes below it") << 300 << 4 << QStringList{a, b, c, newEntry(300), d};
    QTest::newRow("above the fifth only") << 101 << 5 << QStringList{a, b, c, d, newEntry(101)};
    // The file may have changed since the game qualified: the fifth place is overwritten.
    QTest::newRow("equal to the fifth") << 100 << 5 << QStringList{a, b, c, d, newEntry(100)};
    QTest::newRow("below all") << -5000 << 5 << QStringList{a, b, c, d, newEntry(-5000)};
}

void TestRanking::entryMovesLowerPlacesDownAndTiesGoBelow()
{
    QFETCH(qint32, score);
    QFETCH(int, place);
    QFETCH(QStringList, table);

    // A row of the other table stands last in the file. As the five Words sections exist already,
    // nothing has to be added after it, and the file must still end with these very bytes.
    const QByteArray otherTable = entry("mode21", "z", "AA", "3000", "99");
    writeFileBytes(dataFile(), FullWordsTable + otherTable);

    QCOMPARE(EntryRanking(dataFile(), AnswerStyle::Words, QStringLiteral("new"), score, 60), place);
    QCOMPARE(tableRows(dataFile(), AnswerStyle::Words), table);
    QVERIFY(fileBytes(dataFile()).endsWith(otherTable));
}

void TestRanking::movedEntriesKeepTextAndBecomePlainDecimal()
{
    // The first two rows hold hexadecimal numbers, quotes, a score that is no number, a comment
    // and a key in another case, to show what a move rewrites and what it leaves.
    writeFileBytes(dataFile(),
                   "[mode11]\r\nname=" + So + Hyo + "\r\nrank=\"A\"\r\nscore=0x1F\r\ntime=$10\r\n"
                   "[mode12]\r\n; hand note\r\nName=b\r\nrank=B\r\nscore=abc\r\ntime=7\r\n"
                   "[Options]\r\nsound=off\r\n");

    QCOMPARE(EntryRanking(dataFile(), AnswerStyle::Words, QStringLiteral("new"), 1000, 60), 1);

    // Moving a row reads its values and writes them plainly: 0x1F becomes 31, $10 becomes 16, "A"
    // loses its quotes and abc becomes 0. The target section keeps its comment and its spelling
    // "Name". Places 5, 4 and 3 had no section, so they are added after [Options] in the order
    // they are written.
    QCOMPARE(fileBytes(dataFile()),
             QByteArray("[mode11]\r\nname=new\r\nrank=D\r\nscore=1000\r\ntime=60\r\n"
                        "[mode12]\r\n; hand note\r\nName=" + So + Hyo + "\r\nrank=A\r\nscore=31\r\ntime=16\r\n"
                        "[Options]\r\nsound=off\r\n"
                        + entry("mode15", "---", "---", "0", "0") + entry("mode14", "---", "---", "0", "0")
                        + entry("mode13", "b", "B", "0", "7")));
}

// A NUL in a stored name must not stop every later registration above it.
void TestRanking::movedNameEndsAtItsNul()
{
    // QByteArrayLiteral takes its length from the literal, so the NUL and the text after it really
    // reach the file.
    writeFileBytes(dataFile(), entry("mode11", QByteArrayLiteral("a\0junk"), "E", "500", "1"));

    // The new 600 pushes the damaged row to place 2, which means its name is read and written
    // again. A value with a NUL in it is refused on writing, so the name must already end at the
    // NUL when it is read.
    QCOMPARE(EntryRanking(dataFile(), AnswerStyle::Words, QStringLiteral("new"), 600, 60), 1);

    QCOMPARE(tableRows(dataFile(), AnswerStyle::Words).mid(0, 2),
             QStringList({QStringLiteral("new|E|600|60"), QStringLiteral("a|E|500|1")}));
}

void TestRanking::registersIntoAWindowsWrittenFile()
{
    const QByteArray fixture = fileBytes(QStringLiteral(FIXTURES_DIR "/windows-data.dat"));
    // fileBytes gives an empty array when it cannot open a file, so a fixture that is not found
    // stops the test here.
    QVERIFY(!fixture.isEmpty());
    writeFileBytes(dataFile(), fixture);

    QCOMPARE(EntryRanking(dataFile(), AnswerStyle::Words, QStringLiteral("ペカ"), 5500, 61), 1);

    QCOMPARE(tableRows(dataFile(), AnswerStyle::Words),
             QStringList({QStringLiteral("ペカ|達人|5500|61"), QStringLiteral("ソ表|殿堂入り|5020|75"),
                          QStringLiteral("ﾍﾟｶﾙﾝ|AA|3000|80"), QStringLiteral("---|---|0|0"),
                          QStringLiteral("---|---|0|0")}));
    // Everything from the hand-edited comment to the end of the fixture must survive as one
    // unbroken run of bytes. contains, unlike endsWith, allows for sections added after it.
    const QByteArray untouchedPart = fixture.sliced(fixture.indexOf("\r\n; hand-edited"));
    QVERIFY(fileBytes(dataFile()).contains(untouchedPart));
    QVERIFY(fileBytes(dataFile()).contains("name=" + So + Hyo + "\r\nrank="));
}

void TestRanking::nameWithALineBreakChangesNothing_data()
{
    QTest::addColumn<QString>("name");

    // Were the line break written as it is, the rest of the name would become a score line of its
    // own in the file.
    QTest::newRow("CRLF and a forged score") << "x\r\nscore=99999";
    QTest::newRow("LF") << "x\nscore=99999";
    QTest::newRow("CR") << "x\rscore=99999";
    QTest::newRow("NUL") << QString(QStringLiteral("x") + QChar(u'\0') + QStringLiteral("score=99999"));
}

void TestRanking::nameWithALineBreakChangesNothing()
{
    QFETCH(QString, name);

    // A score of 450 belongs at place 2, so three rows would have moved before the name was
    // reached. The file must still match byte for byte afterwards, so a refused name must not
    // leave a half-moved table.
    writeFileBytes(dataFile(), FullWordsTable);
    try {
        EntryRanking(dataFile(), AnswerStyle::Words, name, 450, 60);
        QFAIL("the entry was registered");
    } catch (const EIniFileException &error) {
        QCOMPARE(QString::fromUtf8(error.what()), writeFailedMessage(dataFile()));
    }
    QCOMPARE(fileBytes(dataFile()), FullWordsTable);
}

void TestRanking::failedWriteStopsTheRegistration()
{
    // The folder "missing" is never made, so the file cannot be created there. The error has to
    // name the full path that was passed in.
    const QString path = m_dir->filePath(QStringLiteral("missing/Data.dat"));
    try {
        EntryRanking(path, AnswerStyle::Swatches, QStringLiteral("a"), 100, 60);
        QFAIL("the entry was registered");
    } catch (const EIniFileException &error) {
        QCOMPARE(QString::fromUtf8(error.what()), writeFailedMessage(path));
    }
    QVERIFY(!QFileInfo::exists(path));
}

void TestRanking::oneWriteGivesTheBytesOfTheKeyByKeyWrites_data()
{
    QTest::addColumn<QByteArray>("before"); // a null array: no file
    QTest::addColumn<AnswerStyle>("style");
    QTest::addColumn<qint32>("score");

    const QByteArray windowsFile = fileBytes(QStringLiteral(FIXTURES_DIR "/windows-data.dat"));
    // Mixes LF with CR LF, has a header in capitals and a padded key, and ends without a line
    // break. For a score of 20 the abc of place 1 counts as 0, so the entry goes first and the 31
    // of place 2 moves to place 3.
    const QByteArray oddFile = "; notes\n[MODE12]\n Name = b \nscore=0x1F\n\n[mode11]\nscore=abc\n[mode13]\r\ntime=$10";
    QTest::newRow("no file") << QByteArray() << AnswerStyle::Swatches << 100;
    QTest::newRow("full table, first place") << FullWordsTable << AnswerStyle::Words << 900;
    QTest::newRow("full table, third place") << FullWordsTable << AnswerStyle::Words << 350;
    QTest::newRow("full table, fifth place overwritten") << FullWordsTable << AnswerStyle::Words << -10;
    QTest::newRow("Windows file") << windowsFile << AnswerStyle::Words << 5100;
    QTest::newRow("Windows file, other table") << windowsFile << AnswerStyle::Swatches << 2000;
    QTest::newRow("odd spellings, hex and missing keys") << oddFile << AnswerStyle::Words << 20;
}

// The ranking rules read and write key by key; a registration makes all of it one write,
// which must leave the very bytes the separate writes would have left.
void TestRanking::oneWriteGivesTheBytesOfTheKeyByKeyWrites()
{
    QFETCH(QByteArray, before);
    QFETCH(AnswerStyle, style);
    QFETCH(qint32, score);

    // A second file with the same starting bytes takes the separate writes. Both files must also
    // agree on being absent, so neither is made when the row has no text.
    const QString keyByKey = m_dir->filePath(QStringLiteral("KeyByKey.dat"));
    if (!before.isNull()) {
        writeFileBytes(dataFile(), before);
        writeFileBytes(keyByKey, before);
    }
    const int place = EntryRanking(dataFile(), style, QStringLiteral("ソ表"), score, 61);
    QCOMPARE(place, registerKeyByKey(keyByKey, style, QStringLiteral("ソ表"), score, 61));
    QCOMPARE(fileBytes(dataFile()), fileBytes(keyByKey));
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file has to be
// included because the class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TestRanking)
#include "tst_ranking.moc"
