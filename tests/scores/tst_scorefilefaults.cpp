#include "Ranking.h"
#include "RegistrationSequence.h"
#include "ScoreFile.h"
#include "ScoreTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <array>

using namespace pekarun;
using namespace pekarun::test;

namespace {

constexpr int Kills = 200;
const std::array<QString, 4> EntryKeys{QStringLiteral("name"), QStringLiteral("rank"), QStringLiteral("score"),
                                       QStringLiteral("time")};

// Large enough that a write which is not atomic would be seen half done.
QByteArray notesSection(int lines)
{
    QByteArray text("[notes]\r\n");
    for (int line = 0; line < lines; ++line)
        text += "; hand-written note " + QByteArray::number(line) + "\r\n";
    return text;
}

QString helperProgram()
{
    return QStringLiteral(REGISTRATION_LOOP_HELPER);
}

// Every file that the writes of one registration produce, in order, from the file
// before it to the file after it. The order of the writes is the one the ranking
// rules fix: the entries that move down, from the fourth place up, key by key, then
// the new entry.
void statesOfRegistration(const QString &scratch, const Registration &entry, QList<QByteArray> &states)
{
    const QString afterPath = scratch + QStringLiteral(".after");
    QVERIFY(QFile::remove(afterPath) || !QFileInfo::exists(afterPath));
    QVERIFY(QFile::copy(scratch, afterPath));
    const int place = EntryRanking(afterPath, entry.style, entry.name, entry.score, entry.time);
    const ScoreFile after(afterPath);

    QList<QString> writtenSections;
    for (int n = 4; n >= place; --n)
        writtenSections << sectionName(entry.style, n + 1);
    writtenSections << sectionName(entry.style, place);

    ScoreFile replay(scratch);
    states = {fileBytes(scratch)};
    for (const QString &section : writtenSections) {
        for (const QString &key : EntryKeys) {
            replay.WriteString(section, key, after.ReadString(section, key, QString()));
            states << fileBytes(scratch);
        }
    }
    QCOMPARE(states.last(), fileBytes(afterPath));
}

} // namespace

class TestScoreFileFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void killedRegistrationLeavesAWholeFileAndNoTemporaryFile();
    void twoProgramsRegisteringAtOnceNeverTearTheFile();

private:
    QString dataFile() const { return m_dir->filePath(QStringLiteral("Data.dat")); }
    QStringList temporaryFiles() const;
    qint64 microsecondsPerRegistration(const QString &scratch);

    std::unique_ptr<QTemporaryDir> m_dir;
};

// The kills are of processes, not of the machine: flushes to the disk only slow the
// test down, so its files live in memory where there is room.
void TestScoreFileFaults::init()
{
    const QString memory = QStringLiteral("/dev/shm");
    m_dir = QFileInfo(memory).isWritable() ? std::make_unique<QTemporaryDir>(memory + QStringLiteral("/pekarun-XXXXXX"))
                                           : std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QStringList TestScoreFileFaults::temporaryFiles() const
{
    QStringList names = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.removeOne(QStringLiteral("Data.dat"));
    return names;
}

qint64 TestScoreFileFaults::microsecondsPerRegistration(const QString &scratch)
{
    constexpr int Rounds = 5;
    QElapsedTimer timer;
    // The first one also pays for loading the code page tables.
    for (int index = 0; index <= Rounds; ++index) {
        if (index == 1)
            timer.start();
        const Registration entry = registrationOf(0, index);
        EntryRanking(scratch, entry.style, entry.name, entry.score, entry.time);
    }
    return std::max<qint64>(timer.nsecsElapsed() / 1000 / Rounds, 100);
}

// The child is killed at a random moment of its registrations: before, during or
// after a write, or between the writes of one registration. Every file it can leave
// is worked out by replaying its registrations in another folder.
void TestScoreFileFaults::killedRegistrationLeavesAWholeFileAndNoTemporaryFile()
{
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("replay")));
    const QString scratch = m_dir->filePath(QStringLiteral("replay/Data.dat"));
    writeFileBytes(scratch, notesSection(2000));
    const qint64 killWindow = 3 * microsecondsPerRegistration(scratch);
    writeFileBytes(dataFile(), notesSection(2000));

    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator moments(seed);
    QByteArray current = fileBytes(dataFile());
    QStringList unremovedLeftovers;
    int leftovers = 0;
    int registrations = 0;
    for (int run = 0; run < Kills; ++run) {
        QProcess child;
        child.start(helperProgram(), {dataFile(), QString::number(run), QStringLiteral("0")});
        QVERIFY(child.waitForReadyRead(30000));
        QThread::usleep(moments.bounded(killWindow));
        child.kill();
        QVERIFY(child.waitForFinished(30000));
        QVERIFY2(child.exitStatus() == QProcess::CrashExit, child.readAllStandardError().constData());
        const int finished = int(child.readAllStandardOutput().count('\n')) - 1;
        registrations += finished;

        writeFileBytes(scratch, current);
        for (int index = 0; index < finished; ++index) {
            const Registration entry = registrationOf(quint32(run), index);
            EntryRanking(scratch, entry.style, entry.name, entry.score, entry.time);
        }
        QList<QByteArray> states;
        statesOfRegistration(scratch, registrationOf(quint32(run), finished), states);
        if (QTest::currentTestFailed())
            return;
        const QByteArray left = fileBytes(dataFile());
        QVERIFY2(states.contains(left), qPrintable(QStringLiteral("kill %1 (random seed %2), after %3 registrations: "
                                                                  "a file of %4 bytes that no write produced")
                                                       .arg(run).arg(seed).arg(finished).arg(left.size())));

        const QStringList now = temporaryFiles();
        if (left != current) {
            for (const QString &name : unremovedLeftovers)
                QVERIFY2(!now.contains(name), qPrintable(name + QStringLiteral(" outlived the next write")));
            unremovedLeftovers.clear();
        }
        for (const QString &name : now) {
            if (!unremovedLeftovers.contains(name)) {
                unremovedLeftovers << name;
                ++leftovers;
            }
        }
        current = left;
    }

    const Registration last = registrationOf(0, 0);
    EntryRanking(dataFile(), last.style, last.name, last.score, last.time);
    QCOMPARE(temporaryFiles(), QStringList());
    qInfo("survived %d kills (random seed %u) in %d finished registrations; %d killed writers left a temporary "
          "file, each removed by the next write",
          Kills, seed, registrations, leftovers);
}

// Both programs write the same sections, and the file is read between and during
// their writes: every file read must be the whole output of one write, whoever made it.
void TestScoreFileFaults::twoProgramsRegisteringAtOnceNeverTearTheFile()
{
    QByteArray tables;
    QString pattern = QStringLiteral("\\A");
    for (const AnswerStyle style : {AnswerStyle::Words, AnswerStyle::Swatches}) {
        for (int place = 1; place <= 5; ++place) {
            const QString header = QLatin1Char('[') + sectionName(style, place) + QStringLiteral("]\r\n");
            tables += header.toLatin1() + "name=---\r\nrank=---\r\nscore=0\r\ntime=0\r\n";
            pattern += QRegularExpression::escape(header)
                + QStringLiteral("name=[^\\r\\n]*\\r\\nrank=[^\\r\\n]*\\r\\nscore=-?[0-9]+\\r\\ntime=-?[0-9]+\\r\\n");
        }
    }
    const QRegularExpression wholeTables(pattern + QStringLiteral("\\z"));
    const QByteArray notes = notesSection(8000);
    writeFileBytes(dataFile(), tables + notes);

    std::array<QProcess, 2> writers;
    for (std::size_t n = 0; n < writers.size(); ++n)
        writers[n].start(helperProgram(), {dataFile(), QString::number(n + 1), QStringLiteral("40")});
    const auto writing = [&writers] {
        bool any = false;
        for (QProcess &writer : writers)
            any = (writer.state() != QProcess::NotRunning && !writer.waitForFinished(1)) || any;
        return any;
    };
    int filesRead = 0;
    while (writing()) {
        const QByteArray file = fileBytes(dataFile());
        QVERIFY2(file.endsWith(notes), qPrintable(QStringLiteral("a cut file of %1 bytes").arg(file.size())));
        const QString tablePart = QString::fromUtf8(file.first(file.size() - notes.size()));
        QVERIFY2(wholeTables.match(tablePart).hasMatch(), qPrintable(tablePart));
        ++filesRead;
    }
    for (QProcess &writer : writers) {
        QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
        QVERIFY2(writer.exitCode() == 0, writer.readAllStandardError().constData());
    }
    QCOMPARE(temporaryFiles(), QStringList());
    qInfo("read the file %d times while two programs made 40 registrations each", filesRead);
}

QTEST_GUILESS_MAIN(TestScoreFileFaults)
#include "tst_scorefilefaults.moc"
