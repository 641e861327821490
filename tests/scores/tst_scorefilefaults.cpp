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
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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

QString tableRow(const RankingEntry &entry)
{
    return QStringList{entry.name, entry.rank, QString::number(entry.score), QString::number(entry.time)}.join(u'|');
}

qint32 rowScore(const QString &row)
{
    return row.section(u'|', 2, 2).toInt();
}

// The table after one registration made as a single step, by the ranking rules.
QStringList registered(QStringList table, const Registration &entry)
{
    qsizetype place = 4;
    for (qsizetype n = 0; n < 5; ++n) {
        if (rowScore(table[n]) < entry.score) {
            place = n;
            break;
        }
    }
    table.insert(place, tableRow({entry.name, RankTitle(entry.score), entry.score, entry.time}));
    table.removeLast();
    return table;
}

// Every table that two programs' registrations can leave when each registration is one
// step: all interleavings that keep each program's own order. A table is at most five
// entries, so the tables after i and j registrations are few.
QSet<QStringList> tablesOfEveryInterleaving(const QStringList &initial, const QList<Registration> &first,
                                            const QList<Registration> &second)
{
    std::vector<QSet<QStringList>> afterSecond(std::size_t(second.size()) + 1);
    afterSecond[0] = {initial};
    for (qsizetype j = 1; j <= second.size(); ++j) {
        for (const QStringList &table : afterSecond[std::size_t(j) - 1])
            afterSecond[std::size_t(j)].insert(registered(table, second[j - 1]));
    }
    for (const Registration &entry : first) {
        std::vector<QSet<QStringList>> next(afterSecond.size());
        for (std::size_t j = 0; j < next.size(); ++j) {
            for (const QStringList &table : afterSecond[j])
                next[j].insert(registered(table, entry));
            if (j > 0) {
                for (const QStringList &table : next[j - 1])
                    next[j].insert(registered(table, second[qsizetype(j) - 1]));
            }
        }
        afterSecond = std::move(next);
    }
    return afterSecond.back();
}

QStringList readTable(const QString &path, AnswerStyle style)
{
    const ScoreFile file(path);
    QStringList rows;
    for (int place = 1; place <= 5; ++place)
        rows << tableRow(ReadRankingEntry(file, style, place));
    return rows;
}

QString helperProgram()
{
    return QStringLiteral(REGISTRATION_LOOP_HELPER);
}

// Every file that the ranking rules' writes of one registration would produce one
// after another, from the file before it to the file after it: the entries that
// move down, from the fourth place up, key by key, then the new entry. The last one
// must be what the registration wrote at once.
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
    void twoProgramsRegisteringAtOnceLoseNoEntry();
    void anotherWritersTurnThatDoesNotEndFailsTheRegistration();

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
        // A registration is one write: the file is as it was before it, or after it.
        QVERIFY2(left == states.first() || left == states.last(),
                 qPrintable(QStringLiteral("kill %1 (random seed %2), after %3 registrations: "
                                           "a file of %4 bytes that is neither before nor after a registration")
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

// Each program registers 20 entries while the other does. Whatever the order in which
// their turns came, the tables must be those of some order of the 40 registrations,
// each made whole: no entry written over by a program that read the file before it.
void TestScoreFileFaults::twoProgramsRegisteringAtOnceLoseNoEntry()
{
    constexpr int Registrations = 20;
    const std::array<quint32, 2> seeds{11, 12};
    QByteArray initial;
    for (const AnswerStyle style : {AnswerStyle::Words, AnswerStyle::Swatches}) {
        for (int place = 1; place <= 5; ++place) {
            initial += "[" + sectionName(style, place).toLatin1() + "]\r\nname=first" + QByteArray::number(place)
                + "\r\nrank=E\r\nscore=" + QByteArray::number(4000 - 1800 * place) + "\r\ntime=" + QByteArray::number(place)
                + "\r\n";
        }
    }
    writeFileBytes(dataFile(), initial + notesSection(2000));
    const QStringList initialWords = readTable(dataFile(), AnswerStyle::Words);
    const QStringList initialSwatches = readTable(dataFile(), AnswerStyle::Swatches);

    std::array<QProcess, 2> programs;
    for (std::size_t n = 0; n < programs.size(); ++n)
        programs[n].start(helperProgram(), {dataFile(), QString::number(seeds[n]), QString::number(Registrations)});
    for (QProcess &program : programs) {
        QVERIFY(program.waitForFinished(120000));
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
                 program.readAllStandardError().constData());
        QCOMPARE(program.readAllStandardOutput().count('\n'), Registrations + 1);
    }

    for (const AnswerStyle style : {AnswerStyle::Words, AnswerStyle::Swatches}) {
        std::array<QList<Registration>, 2> ofStyle;
        for (std::size_t n = 0; n < seeds.size(); ++n) {
            for (int index = 0; index < Registrations; ++index) {
                const Registration entry = registrationOf(seeds[n], index);
                if (entry.style == style)
                    ofStyle[n] << entry;
            }
        }
        const QSet<QStringList> possible = tablesOfEveryInterleaving(
            style == AnswerStyle::Words ? initialWords : initialSwatches, ofStyle[0], ofStyle[1]);
        const QStringList table = readTable(dataFile(), style);
        QVERIFY2(possible.contains(table), qPrintable(table.join(u'\n')));
    }
    QVERIFY(fileBytes(dataFile()).endsWith(notesSection(2000)));
    QCOMPARE(temporaryFiles(), QStringList());
}

// Another copy of the game stopped in the middle of its write holds the folder's lock
// for good: the registration gives up with the error, writes nothing, and succeeds once
// the lock is free.
void TestScoreFileFaults::anotherWritersTurnThatDoesNotEndFailsTheRegistration()
{
    const QByteArray before = notesSection(10);
    writeFileBytes(dataFile(), before);
    const int folder = ::open(QFile::encodeName(m_dir->path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(folder >= 0);
    QCOMPARE(::flock(folder, LOCK_EX), 0);

    QElapsedTimer waited;
    waited.start();
    try {
        EntryRanking(dataFile(), AnswerStyle::Words, QStringLiteral("a"), 100, 60);
        QFAIL("registered while another writer held the lock");
    } catch (const EIniFileException &error) {
        QCOMPARE(QString::fromUtf8(error.what()), writeFailedMessage(dataFile()));
    }
    qInfo("gave up after %lld ms", waited.elapsed());
    QCOMPARE(fileBytes(dataFile()), before);

    ::close(folder);
    QCOMPARE(EntryRanking(dataFile(), AnswerStyle::Words, QStringLiteral("a"), 100, 60), 1);
    QCOMPARE(ScoreFile(dataFile()).ReadInteger(QStringLiteral("mode11"), QStringLiteral("score"), 0), 100);
}

QTEST_GUILESS_MAIN(TestScoreFileFaults)
#include "tst_scorefilefaults.moc"
