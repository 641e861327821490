/*
 * Checks the two CSV files a session leaves behind: one file of trials per session, and a
 * summary.csv to which every session adds a row. The expected bytes are spelled out for a fixed
 * session, including the byte order mark, the quoting, the line ends and the empty fields. The
 * trials file is replaced as a whole, while the summary grows under a file lock. That lock is
 * tried with two helper processes writing at once, with a holder that does not let go, and with a
 * path that is no regular file.
 */
#include "FileNamePart.h"
#include "LockedAppend.h"
#include "SummaryCsv.h"
#include "TrialsCsv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pekarun;

namespace {

// A session with nothing left to the clock or the machine, so rows can be compared byte for byte.
// The comma and the quotes in the participant force CSV quoting.
SessionInfo sessionInfo()
{
    SessionInfo info;
    info.participant = QStringLiteral("山田, \"花子\"");
    info.session = 2;
    info.sessionId = QStringLiteral("6f1c2c4e-0000-4000-8000-000000000001");
    info.protocol.words = WordScript::Hiragana;
    info.seed = 4242;
    info.palette = InkPalette::ColorVision;
    // The fixed offset of 9 * 3600 seconds gives +09:00 in the file whatever time zone the test
    // runs in.
    info.startedLocal = QDateTime(QDate(2024, 5, 7), QTime(9, 5, 3), Qt::OffsetFromUTC, 9 * 3600);
    info.programVersion = QStringLiteral("1.0");
    return info;
}

// Splits at line feeds and drops the one empty piece after the last of them. The carriage returns
// stay, so "a\r\nb\r\n" gives "a\r" and "b\r", and callers can check the line ends.
QList<QByteArray> lines(const QByteArray &text)
{
    QList<QByteArray> result = text.split('\n');
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

// A file that cannot be opened reads as empty, which then fails the caller's comparison.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestSessionFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void trialsFileHasItsColumns();
    void trialRowsSayWhatHappened();
    void fileNameOfTheTrials_data();
    void fileNameOfTheTrials();
    void trialsFileIsWrittenWhole();
    void summaryHeaderOnlyInANewFile();
    void summaryRowHoldsEveryEffect();
    void twoMachinesAppendingLoseNoRow();
    void appendGivesUpWhenTheLockStaysTaken();
    void appendRefusesAFifo();
};

void TestSessionFiles::trialsFileHasItsColumns()
{
    // Without any outcome the text is still a complete header.
    const QByteArray text = trialsCsv(sessionInfo(), {});
    QCOMPARE(text, QByteArray("\xEF\xBB\xBF"
                              "participant,session,session_id,protocol,words,seed,block,trial,practice,condition,word,"
                              "ink,response,correct,rt_ms,timed_out,excluded,palette,started_local,program_version\r\n"));
}

// A right answer, a wrong one, a time-out and an anticipation, practice and
// not, with a participant id a CSV must quote.
void TestSessionFiles::trialRowsSayWhatHappened()
{
    // The values are practice, block, trial number, condition, word and ink. The word index
    // depends on the condition: 4 is はさみ for the neutral trial and きいろ for the congruent one
    // below.
    const Trial practice{true, 0, 1, Condition::Congruent, 1, 1};
    const Trial incongruent{false, 1, 1, Condition::Incongruent, 0, 3};
    const Trial neutral{false, 2, 2, Condition::Neutral, 4, 2};
    const Trial anticipated{false, 2, 3, Condition::Congruent, 4, 4};
    const QList<TrialOutcome> outcomes{{practice, 1, 612.25},
                                       {incongruent, 0, 701.0},
                                       {neutral, std::nullopt, std::nullopt},
                                       {anticipated, 4, 120.0}};
    const QList<QByteArray> rows = lines(trialsCsv(sessionInfo(), outcomes));
    QCOMPARE(rows.size(), 5);
    // The participant is put in quotes and each quote inside is doubled, so the comma does not
    // start a new field.
    const QByteArray leading = "\"山田, \"\"花子\"\"\",2,6f1c2c4e-0000-4000-8000-000000000001,stroop-kanji,hiragana,4242,";
    const QByteArray trailing = ",color_vision,2024-05-07T09:05:03+09:00,1.0\r";
    // 612.25 is written as 612.3: one decimal, with the half rounded up.
    QCOMPARE(rows[1], leading + "0,1,1,congruent,あか,red,red,1,612.3,0," + trailing);
    QCOMPARE(rows[2], leading + "1,1,0,incongruent,くろ,green,black,0,701.0,0," + trailing);
    // A time-out leaves response and time empty, counts as not correct and sets timed_out, but is
    // not an exclusion.
    QCOMPARE(rows[3], leading + "2,2,0,neutral,はさみ,blue,,0,,1," + trailing);
    // The answer is still marked correct; only the excluded column tells that 120 ms was too early
    // to count.
    QCOMPARE(rows[4], leading + "2,3,0,congruent,きいろ,yellow,yellow,1,120.0,0,anticipation" + trailing);
}

void TestSessionFiles::fileNameOfTheTrials_data()
{
    QTest::addColumn<QString>("participant");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "s01" << "s01_2_20240507-090503_trials.csv";
    QTest::newRow("Japanese") << "山田花子" << "山田花子_2_20240507-090503_trials.csv";
    // Slashes become underscores, so the name cannot lead out of the folder. The leading dot is
    // replaced too, while later dots stay.
    QTest::newRow("a path") << "../../etc/x" << "_._.._etc_x_2_20240507-090503_trials.csv";
    QTest::newRow("blanks and a colon") << "3年 A:1" << "3年_A_1_2_20240507-090503_trials.csv";
    QTest::newRow("too long") << QString(50, u'x') << QString(MaxFileNamePartLength, u'x') + "_2_20240507-090503_trials.csv";
    // The first character takes two UTF-16 units in a QString; they must stay together and count
    // as a letter.
    QTest::newRow("beyond the BMP") << "𠮷野" << "𠮷野_2_20240507-090503_trials.csv";
}

void TestSessionFiles::fileNameOfTheTrials()
{
    QFETCH(QString, participant);
    QFETCH(QString, expected);
    SessionInfo info = sessionInfo();
    info.participant = participant;
    QCOMPARE(trialsFileName(info), expected);
    // The cleaned name must also pass the check for names, so the two functions agree on what is
    // allowed.
    QVERIFY(isFileNamePart(toFileNamePart(participant)));
}

// The folder is made; a file of the same name is replaced by the whole new one.
void TestSessionFiles::trialsFileIsWrittenWhole()
{
    QTemporaryDir folder;
    const QString into = folder.filePath(QStringLiteral("class/3"));
    const QList<TrialOutcome> outcomes{{Trial{false, 1, 1, Condition::Congruent, 2, 2}, 2, 500.0}};
    const SavedFile first = saveTrialsFile(into, sessionInfo(), outcomes);
    QCOMPARE(first.error, std::nullopt);
    QCOMPARE(QFileInfo(first.path).dir().path(), into);
    QCOMPARE(readAll(first.path), trialsCsv(sessionInfo(), outcomes));
    // The same session gives the same name. The second text is shorter, so any rest of the first
    // would show up after the header.
    const SavedFile second = saveTrialsFile(into, sessionInfo(), {});
    QCOMPARE(second.path, first.path);
    QCOMPARE(readAll(first.path), trialsCsv(sessionInfo(), {}));
    // Hidden files are listed as well, so a temporary file left over from writing would be
    // noticed.
    QCOMPARE(QDir(into).entryList(QDir::Files | QDir::Hidden), QStringList{trialsFileName(sessionInfo())});
}

void TestSessionFiles::summaryHeaderOnlyInANewFile()
{
    QTemporaryDir folder;
    const SessionInfo info = sessionInfo();
    QCOMPARE(appendSummary(folder.path(), info, SessionSummary(), false), std::nullopt);
    QCOMPARE(appendSummary(folder.path(), info, SessionSummary(), true), std::nullopt);
    const QByteArray text = readAll(folder.filePath(QStringLiteral("summary.csv")));
    // One header, then both rows in the order they were appended; they differ only in the stopped
    // flag.
    QCOMPARE(text, summaryHeader() + summaryRow(info, SessionSummary(), false) + summaryRow(info, SessionSummary(), true));
    QVERIFY(text.startsWith("\xEF\xBB\xBFparticipant,session,session_id,protocol,words,started_local,stopped,"
                            "n_congruent,n_incongruent,n_neutral,median_congruent_ms,"));
}

// Every effect has its three columns; one the session could not give is empty.
void TestSessionFiles::summaryRowHoldsEveryEffect()
{
    SessionSummary summary;
    // The accuracy of 47 / 48 is 0.97917 and is expected as 0.9792, four decimals. The neutral
    // condition is left untouched, so its median has to come out empty.
    summary.conditions[size_t(Condition::Congruent)] = {48, 47, 1, 0, 47, 600, 612.5, 47.0 / 48};
    summary.conditions[size_t(Condition::Incongruent)] = {24, 22, 0, 1, 22, 680, 690, 22.0 / 23};
    summary.effects = {{Condition::Incongruent, Condition::Congruent, MedianDifference{80, {41.25, 118.75}}, 0},
                       {Condition::Incongruent, Condition::Neutral, std::nullopt, 5},
                       {Condition::Neutral, Condition::Congruent, std::nullopt, 5}};
    const QStringList columns = summaryColumns();
    const QList<QByteArray> fields = summaryRow(sessionInfo(), summary, false).trimmed().split(',');
    // The participant's quoted comma makes one field two here.
    QCOMPARE(fields.size(), columns.size() + 1);
    // Finds a field by its column name. The added 1 makes up for the participant's split field and
    // holds for every column after the participant.
    const auto field = [&](const char *column) { return QString::fromUtf8(fields.at(columns.indexOf(QLatin1String(column)) + 1)); };
    QCOMPARE(field("n_congruent"), "48");
    QCOMPARE(field("median_incongruent_ms"), "680.0");
    QCOMPARE(field("accuracy_congruent"), "0.9792");
    QCOMPARE(field("timeouts_congruent"), "1");
    QCOMPARE(field("excluded_incongruent"), "1");
    QCOMPARE(field("median_neutral_ms"), "");
    QCOMPARE(field("effect_incongruent_minus_congruent_ms"), "80.0");
    QCOMPARE(field("effect_incongruent_minus_congruent_low_ms"), "41.3");
    QCOMPARE(field("effect_incongruent_minus_congruent_high_ms"), "118.8");
    QCOMPARE(field("effect_incongruent_minus_neutral_ms"), "");
    QCOMPARE(field("effect_neutral_minus_congruent_high_ms"), "");
}

// Thirty machines save into one shared folder: two processes appending at once
// stand for them, and no row may be lost, doubled or torn.
void TestSessionFiles::twoMachinesAppendingLoseNoRow()
{
    constexpr int Rows = 200;
    QTemporaryDir folder;
    QList<QProcess *> machines;
    // Both processes are started before either is waited for, so that their appends overlap. The
    // tags hold no comma, which lets the rows be split plainly below.
    for (const QString &tag : {QStringLiteral("a"), QStringLiteral("b")}) {
        auto *machine = new QProcess(this);
        machine->start(QStringLiteral(SUMMARY_APPEND_HELPER), {folder.path(), tag, QString::number(Rows)});
        machines << machine;
    }
    for (QProcess *machine : machines) {
        QVERIFY(machine->waitForFinished(120000));
        QCOMPARE(machine->exitStatus(), QProcess::NormalExit);
        // The helper ends with 1 as soon as one append fails, so 0 means that all its rows were
        // reported as written.
        QCOMPARE(machine->exitCode(), 0);
    }
    const QList<QByteArray> rows = lines(readAll(folder.filePath(QStringLiteral("summary.csv"))));
    // 401 lines: one header, although either process may have found the file new, and 200 rows
    // from each.
    QCOMPARE(rows.size(), 1 + 2 * Rows);
    QCOMPARE(rows[0] + '\n', summaryHeader());
    const qsizetype columns = summaryColumns().size();
    QSet<QByteArray> seen;
    for (qsizetype index = 1; index < rows.size(); ++index) {
        const QList<QByteArray> fields = rows[index].split(',');
        QCOMPARE(fields.size(), columns);
        QVERIFY(rows[index].endsWith('\r'));
        // Tag and row number identify a row. A doubled row would fall together with its twin here
        // and leave the set short of 400.
        seen.insert(fields[0] + ' ' + fields[1]);
    }
    QCOMPARE(seen.size(), 2 * Rows);
}

// Another machine holding the lock past the patience given: nothing is added,
// and the reason says the file stayed busy.
void TestSessionFiles::appendGivesUpWhenTheLockStaysTaken()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("summary.csv"));
    // An flock lock belongs to the opened file and not to the process, so this descriptor shuts
    // out the one appendUnderLock opens, although both are in the same process.
    const int holder = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(holder >= 0);
    QCOMPARE(::flock(holder, LOCK_EX), 0);
    const std::optional<QString> error = appendUnderLock(path, "header\n", "row\n", std::chrono::milliseconds(50));
    ::close(holder);
    QVERIFY(error);
    QVERIFY2(error->contains(QStringLiteral("待っても空きませんでした")), qPrintable(*error));
    // Not even the header may be written before the lock is held.
    QCOMPARE(QFileInfo(path).size(), 0);
    // The file exists by now but is empty, and it still gets its header: what counts is the size,
    // not whether the file was there.
    QCOMPARE(appendUnderLock(path, "header\n", "row\n"), std::nullopt);
    QCOMPARE(readAll(path), QByteArray("header\nrow\n"));
}

void TestSessionFiles::appendRefusesAFifo()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("summary.csv"));
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // Nobody reads from this FIFO, so a plain blocking open for writing would hang. The call has
    // to come back with an error.
    QVERIFY(appendUnderLock(path, "header\n", "row\n"));
}

QTEST_MAIN(TestSessionFiles)
#include "tst_measurefiles.moc"
