/*
 * Puts a history database into bad conditions (damaged bytes, missing permissions, a full disk, a
 * writer killed midway) and checks what survives. The file is written by a separate helper
 * program, so a test can run it as another user, inside its own mount, or kill it. A test prepares
 * the folder, starts the helper, turns its printed lines into a HelperRun through parse(), and
 * compares that with the bytes and file names on disk or with SQL read back. A new temporary
 * folder is made for every test and data row, and its permissions are restored before it is
 * removed.
 */
#include "HistoryTestSupport.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <unistd.h>

using namespace pekarun;
using namespace pekarun::test;

namespace {

// Rounds of starting and killing the writer. The closing check of that test scales with it: with
// 120 rounds, more than 60 games must be in the file.
constexpr int Kills = 120;

// One way to spoil the history or its surroundings. Each value needs a case in the test's switch,
// which sets it up, and a data row, which says what the program must make of it.
enum class Fault {
    NotSqlite,
    DamagedPage,
    DamagedHeader,
    NewerVersion,
    NegativeVersion,
    FolderAtPath,
    ReadOnlyFolder,
    ReadOnlyFolderWithHistory,
    OtherUsersHistory,
    OtherUsersJournal,
};

// What one or more helper runs printed. The numbers start at -1, so a helper that died before
// printing a line is not mistaken for one that reported 0.
struct HelperRun {
    int access = -1;
    QString problem;
    QString notice;
    int read = -1;    ///< games readable when opened
    int waiting = -1; ///< games a keeper still holds
    QStringList results; ///< "stored N" or "failed N", in order
    QString output;
};

// Reads the output line by line, with the first word as the key. Lines with no known key go to
// results in order, which is how "integrity ok" and "games 50,50" get there as well. When a key
// comes twice, as it can when a script runs the helper twice, the later value wins.
HelperRun parse(const QString &output)
{
    HelperRun run;
    run.output = output;
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Everything after the first space, so a message that has spaces in it stays whole.
        const QString value = line.section(QLatin1Char(' '), 1);
        if (line.startsWith(QLatin1String("access ")))
            run.access = value.toInt();
        else if (line.startsWith(QLatin1String("problem ")))
            run.problem = value;
        else if (line.startsWith(QLatin1String("notice ")))
            run.notice = value;
        else if (line.startsWith(QLatin1String("read ")))
            run.read = value.toInt();
        else if (line.startsWith(QLatin1String("waiting ")))
            run.waiting = value.toInt();
        else
            run.results << line;
    }
    return run;
}

} // namespace

class TestHistoryFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls init() before and cleanup() after each test function, and again for each data
    // row, so no row sees the files of another.
    void init();
    void cleanup();
    void faultyFileNeverStopsTheGamesThatFollow_data();
    void faultyFileNeverStopsTheGamesThatFollow();
    void fullDiskKeepsEveryEarlierGameWhole();
    void gamesWaitThroughAFullDiskAtTheFirstOpen();
    void killedWriterLosesOnlyTheGameBeingWritten();

private:
    // One level below the temporary folder, with the helper's copy beside it: making this folder
    // read-only or mounting over it leaves the helper within reach.
    QString folder() const { return m_dir->filePath(QStringLiteral("pekarun")); }
    QString path() const { return folder() + QStringLiteral("/history.sqlite"); }
    QString helperAnyoneCanRun();
    HelperRun runHelper(const QStringList &arguments, bool asNobody);
    // How a script ended. finished stays false when unshare could not be started or ran past the
    // time limit; a script ended by a signal counts as finished, with no exit code of its own.
    struct ScriptRun {
        bool finished = false;
        int exitCode = -1; ///< -1 when it did not end by itself
        QString output;
    };
    ScriptRun runInOwnMountNamespace(const QString &script, const QString &helper);
    void makeHistory(int games);

    std::unique_ptr<QTemporaryDir> m_dir;
};

// script run by sh in a mount namespace of its own, with the folder as $1 and the
// helper as $2; a script exits with 3 when it cannot mount there.
TestHistoryFaults::ScriptRun TestHistoryFaults::runInOwnMountNamespace(const QString &script, const QString &helper)
{
    QProcess process;
    // The second "sh" becomes $0 of the script, which makes the folder $1 and the helper $2. What
    // the script mounts is seen only in its own namespace and goes away with it, so there is
    // nothing to unmount afterwards.
    process.start(QStringLiteral("unshare"),
                  {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"), folder(), helper});
    if (!process.waitForFinished(120000))
        return {};
    if (process.exitStatus() != QProcess::NormalExit)
        return {true, -1, {}};
    return {true, process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
}

void TestHistoryFaults::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(folder()));
}

void TestHistoryFaults::cleanup()
{
    // Must come before the reset: some rows leave the folder at mode 555, and an ordinary user
    // cannot delete files from a folder without write permission.
    QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+rwx"), m_dir->path()});
    m_dir.reset();
}

QString TestHistoryFaults::helperAnyoneCanRun()
{
    // Copied once per temporary folder and reused by later calls in the same test. The copy lies
    // where "nobody" can get at it, even if the build folder is closed to others. An empty result
    // means the copy failed.
    const QString helper = m_dir->filePath(QStringLiteral("history_write_helper"));
    if (!QFileInfo::exists(helper) && !QFile::copy(QStringLiteral(HISTORY_WRITE_HELPER), helper))
        return {};
    // QTemporaryDir opens its folder to the owner alone. Others need to pass through it to reach
    // both the helper and the history folder.
    QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                             | QFileDevice::ReadOther | QFileDevice::ExeOther);
    return helper;
}

// Root ignores permission bits: a check that must fail for want of them runs as "nobody".
HelperRun TestHistoryFaults::runHelper(const QStringList &arguments, bool asNobody)
{
    QProcess process;
    const QString helper = helperAnyoneCanRun();
    // Clearing the groups matters as much as changing the user: a supplementary group kept from
    // root could still grant access to the files.
    if (asNobody && geteuid() == 0)
        process.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                                             QStringLiteral("--clear-groups"), helper}
                                                     + arguments);
    else
        process.start(helper, arguments);
    // A failed run is only warned about here. The caller still gets whatever was printed, and its
    // checks fail on the values left at -1 or on missing result lines.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qWarning() << "helper:" << process.readAllStandardError();
    return parse(QString::fromUtf8(process.readAllStandardOutput()));
}

// Stores games numbered from 1, so makeHistory(3) gives 1, 2 and 3. Tests that add games later use
// numbers well away from these.
void TestHistoryFaults::makeHistory(int games)
{
    const HelperRun run = runHelper({path(), QStringLiteral("1"), QString::number(games)}, false);
    QCOMPARE(run.results.size(), games);
    // SQLite removes the journal when the last connection closes properly. With none left, all the
    // games are in the main file, so damage done to that file really hits them.
    QVERIFY(!QFileInfo::exists(path() + QStringLiteral("-wal")));
}

// The rows fall into two groups. Either the file is unusable, is kept aside and a new one takes
// the games (Writable, 0 read), or it stays where it is, byte for byte, and new games fail. So a
// row has either a keptAsideAs or untouched set, not both.
void TestHistoryFaults::faultyFileNeverStopsTheGamesThatFollow_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("access");         // HistoryState::Access
    QTest::addColumn<QString>("problem");    // a part of the reason given; empty: none
    QTest::addColumn<QString>("keptAsideAs"); // the kind in the name of the file kept aside
    QTest::addColumn<bool>("untouched");
    QTest::addColumn<int>("read"); // games shown

    using Access = HistoryState::Access;
    QTest::newRow("not an SQLite file") << Fault::NotSqlite << int(Access::Writable) << "" << "not-sqlite" << false << 0;
    QTest::newRow("a damaged page") << Fault::DamagedPage << int(Access::Writable) << "" << "damaged" << false << 0;
    QTest::newRow("a damaged header") << Fault::DamagedHeader << int(Access::Writable) << "" << "damaged" << false << 0;
    QTest::newRow("a newer version") << Fault::NewerVersion << int(Access::ReadOnly) << "版 99" << "" << true << 2;
    QTest::newRow("a version below zero") << Fault::NegativeVersion << int(Access::ReadOnly) << "版 -1" << "" << true << 2;
    QTest::newRow("a folder where the file belongs") << Fault::FolderAtPath << int(Access::Unavailable) << "ふつうのファイルではありません"
                                                     << "" << true << 0;
    QTest::newRow("read-only folder") << Fault::ReadOnlyFolder << int(Access::Unavailable) << "ファイルを開けません" << ""
                                      << true << 0;
    // No shared memory can be made beside the file: it is read as it is on disk.
    QTest::newRow("read-only folder with a history") << Fault::ReadOnlyFolderWithHistory << int(Access::ReadOnly)
                                                     << "書き込む権限がありません" << "" << true << 2;
    QTest::newRow("a history of another user") << Fault::OtherUsersHistory << int(Access::ReadOnly) << "書き込む権限がありません"
                                               << "" << true << 2;
    // The third game is only in the journal, which the player may read but not write.
    QTest::newRow("a journal of another user") << Fault::OtherUsersJournal << int(Access::ReadOnly)
                                               << "history.sqlite-wal に書き込む権限がありません" << "" << true << 3;
}

// Whatever is wrong with the file, the program gets a state that says why, the
// file is never deleted, and whatever can be written still is.
void TestHistoryFaults::faultyFileNeverStopsTheGamesThatFollow()
{
    QFETCH(Fault, fault);
    QFETCH(int, access);
    QFETCH(QString, problem);
    QFETCH(QString, keptAsideAs);
    QFETCH(bool, untouched);
    QFETCH(int, read);

    bool asNobody = false;
    switch (fault) {
    // The braces of these cases close the QFile, which puts its buffered bytes on disk before the
    // snapshots below and the helper read them.
    case Fault::NotSqlite: {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[mode11]\r\nname=a\r\nscore=100\r\n");
        break;
    }
    case Fault::DamagedPage:
    case Fault::DamagedHeader: {
        makeHistory(3);
        QFile file(path());
        // ReadWrite keeps the existing content; WriteOnly alone would truncate the file.
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Page 2 holds the first table's root; bytes 16 on say how pages are laid out.
        QVERIFY(file.seek(fault == Fault::DamagedPage ? 4096 : 16));
        // The page case overwrites bytes 4096 to 8191. The header case overwrites 16 to 99, the
        // rest of the 100-byte header, and spares the 16-byte signature in front: the file still
        // presents itself as SQLite and must be classed as "damaged", not "not-sqlite".
        file.write(QByteArray(fault == Fault::DamagedPage ? 4096 : 84, '\xA5'));
        break;
    }
    case Fault::NewerVersion:
    case Fault::NegativeVersion: {
        makeHistory(2);
        const QString version = fault == Fault::NewerVersion ? QStringLiteral("99") : QStringLiteral("-1");
        // The second statement reads the version back, so a change that did not take fails here
        // and not in a later check.
        QCOMPARE(sqlOn(path(), {QStringLiteral("PRAGMA user_version = ") + version, QStringLiteral("PRAGMA user_version")}), version);
        break;
    }
    case Fault::FolderAtPath:
        QVERIFY(QDir().mkdir(path()));
        break;
    case Fault::ReadOnlyFolderWithHistory:
        // The games have to be written before the folder is closed; the shared step below then
        // takes the write permission away.
        makeHistory(2);
        [[fallthrough]];
    case Fault::ReadOnlyFolder:
        QCOMPARE(QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("555"), folder()}), 0);
        asNobody = true;
        break;
    case Fault::OtherUsersJournal:
        makeHistory(2);
        // With "abandon" the helper leaves the journal and the shared memory file behind, as the
        // next check confirms, so game 3 stays out of the main file.
        QVERIFY(runHelper({path(), QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("abandon")}, false).results
                == QStringList{QStringLiteral("stored 3")});
        QVERIFY(QFileInfo::exists(path() + QStringLiteral("-wal")) && QFileInfo::exists(path() + QStringLiteral("-shm")));
        // The main file and the folder are opened to everyone, which leaves the journal as the one
        // thing "nobody" may not write. The expected message therefore names history.sqlite-wal.
        QVERIFY(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther
                                                   | QFileDevice::WriteOther));
        QCOMPARE(QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("777"), folder()}), 0);
        asNobody = true;
        break;
    case Fault::OtherUsersHistory:
        makeHistory(2);
        // The folder is open to all, so the refusal has to come from the permissions of the file
        // itself.
        QCOMPARE(QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("777"), folder()}), 0);
        asNobody = true;
        break;
    }
    // Taken after the fault is in place and before the helper runs: "unchanged" means unchanged
    // from the faulty state.
    const QByteArray journalBefore = fileBytes(path() + QStringLiteral("-wal"));
    const QByteArray before = fileBytes(path());
    QStringList filesBefore = QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // Merely reading can create or remove these two, so they are left out of both lists of names.
    filesBefore.removeOne(QStringLiteral("history.sqlite-shm"));
    filesBefore.removeOne(QStringLiteral("history.sqlite-wal"));

    // Tries to add games 100 and 101, numbers makeHistory() does not use, so they can be told from
    // the old ones.
    const HelperRun run = runHelper({path(), QStringLiteral("100"), QStringLiteral("2")}, asNobody);
    QCOMPARE(run.access, access);
    QCOMPARE(run.read, read);
    if (problem.isEmpty())
        QVERIFY2(run.problem.isEmpty(), qPrintable(run.problem));
    else
        QVERIFY2(run.problem.contains(problem), qPrintable(run.output));
    const bool writable = access == int(HistoryState::Access::Writable);
    const QString verb = writable ? QStringLiteral("stored") : QStringLiteral("failed");
    QCOMPARE(run.results, QStringList({verb + QStringLiteral(" 100"), verb + QStringLiteral(" 101")}));

    if (untouched) {
        QCOMPARE(fileBytes(path()), before);
        // Here the third game exists only in the journal, so that file must be as untouched as the
        // main one.
        if (fault == Fault::OtherUsersJournal)
            QCOMPARE(fileBytes(path() + QStringLiteral("-wal")), journalBefore);
        QStringList filesAfter = QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        filesAfter.removeOne(QStringLiteral("history.sqlite-shm")); // a reader's shared memory, no data
        filesAfter.removeOne(QStringLiteral("history.sqlite-wal"));
        QCOMPARE(filesAfter, filesBefore);
    }
    if (!keptAsideAs.isEmpty()) {
        // The journal, if any, goes with the file.
        QStringList aside = QDir(folder()).entryList({QStringLiteral("history.sqlite.") + keptAsideAs + QStringLiteral("-*")},
                                                     QDir::Files);
        // The pattern also matches a journal or shared memory file moved along with the history;
        // only the history itself is counted.
        aside.removeIf([](const QString &name) { return name.endsWith(QLatin1String("-wal")) || name.endsWith(QLatin1String("-shm")); });
        QCOMPARE(aside.size(), 1);
        QVERIFY(QRegularExpression(QStringLiteral("^history\\.sqlite\\.[a-z-]+-\\d{8}T\\d{6}Z$")).match(aside[0]).hasMatch());
        // The file is set aside exactly as it was found, damage included, and the notice must give
        // its name so that the player can find it.
        QCOMPARE(fileBytes(folder() + QLatin1Char('/') + aside[0]), before);
        QVERIFY2(run.notice.contains(aside[0]), qPrintable(run.notice));
        // The new file holds just the two games of this run, with nothing carried over from the
        // old one.
        QCOMPARE(sqlOn(path(), {QStringLiteral("SELECT group_concat(run_game) FROM games")}), QStringLiteral("100,101"));
    }
}

// The helper runs in a mount namespace of its own on a 256 KiB file system, which
// fills after a few games.
void TestHistoryFaults::fullDiskKeepsEveryEarlierGameWhole()
{
    if (geteuid() != 0)
        QSKIP("mounting a small file system needs root");
    const QString helper = helperAnyoneCanRun();
    QVERIFY(!helper.isEmpty());
    // Exit 3 means the mount failed and leads to a skip; exit 4 means the writing helper failed
    // and fails the test. The check runs as a second process, so it sees what is really in the
    // file. Both runs print to the same output.
    const QString script = QStringLiteral("mount -t tmpfs -o size=256k tmpfs \"$1\" || exit 3\n"
                                          "\"$2\" \"$1/history.sqlite\" 1 40 || exit 4\n"
                                          "\"$2\" \"$1/history.sqlite\" check\n");
    const ScriptRun ended = runInOwnMountNamespace(script, helper);
    QVERIFY(ended.finished);
    if (ended.exitCode == -1 || ended.exitCode == 3)
        QSKIP("no mount namespace here");
    QCOMPARE(ended.exitCode, 0);
    const HelperRun run = parse(ended.output);
    QCOMPARE(run.access, int(HistoryState::Access::Writable));
    QVERIFY2(run.problem.contains(QStringLiteral("ディスクがいっぱい")), qPrintable(run.output));
    const QStringList stored = run.results.filter(QStringLiteral("stored "));
    // At least one game must fit and the last of the 40 must not. Otherwise the disk did not fill
    // partway and the rest would prove nothing.
    QVERIFY2(!stored.isEmpty() && run.results.contains(QStringLiteral("failed 40")), qPrintable(run.output));
    QVERIFY(run.results.contains(QStringLiteral("integrity ok")));
    QStringList wholeGames;
    // One 50 for each game reported as stored: after three, the last line must be "games
    // 50,50,50". A game cut short would show another number, and a leftover of a failed one an
    // extra entry.
    for (int i = 0; i < stored.size(); ++i)
        wholeGames << QStringLiteral("50");
    QCOMPARE(run.results.last(), QStringLiteral("games ") + wholeGames.join(QLatin1Char(',')));
}

// The first game of a run ends on a full disk: it waits, and goes into the
// history with the next game once there is room.
void TestHistoryFaults::gamesWaitThroughAFullDiskAtTheFirstOpen()
{
    if (geteuid() != 0)
        QSKIP("mounting a small file system needs root");
    const QString helper = helperAnyoneCanRun();
    QVERIFY(!helper.isEmpty());
    // dd has no count, so it writes until the disk is full and ends with an error. That is why its
    // exit status is not tested and its messages are dropped.
    const QString script = QStringLiteral("mount -t tmpfs -o size=256k tmpfs \"$1\" || exit 3\n"
                                          "dd if=/dev/zero of=\"$1/filler\" bs=4k 2>/dev/null\n"
                                          "\"$2\" \"$1/history.sqlite\" keep \"$1/filler\" || exit 4\n"
                                          "\"$2\" \"$1/history.sqlite\" check\n");
    const ScriptRun ended = runInOwnMountNamespace(script, helper);
    QVERIFY(ended.finished);
    if (ended.exitCode == -1 || ended.exitCode == 3)
        QSKIP("no mount namespace here");
    QCOMPARE(ended.exitCode, 0);
    const QString &output = ended.output;
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Splits the output into what was reported on the full disk and what came after; the marker
    // line itself goes into neither half.
    const qsizetype removed = lines.indexOf(QStringLiteral("removed 1"));
    // Rejects both -1, no such line, and 0, nothing reported before it.
    QVERIFY2(removed > 0, qPrintable(output));
    const HelperRun beforeRoom = parse(lines.mid(0, removed).join(QLatin1Char('\n')));
    QVERIFY2(beforeRoom.access != int(HistoryState::Access::Writable), qPrintable(output));
    QVERIFY2(beforeRoom.problem.contains(QStringLiteral("ディスクがいっぱい")), qPrintable(output));
    QCOMPARE(beforeRoom.waiting, 1);
    const HelperRun afterRoom = parse(lines.mid(removed + 1).join(QLatin1Char('\n')));
    QCOMPARE(afterRoom.access, int(HistoryState::Access::Writable));
    QCOMPARE(afterRoom.waiting, 0);
    QVERIFY(afterRoom.results.contains(QStringLiteral("integrity ok")));
    // Two entries: the game that had to wait and the one that followed it.
    QCOMPARE(afterRoom.results.last(), QStringLiteral("games 1,1"));
}

// The child writes games without end and is killed at a random moment: every
// game it reported is there, whole, and the file passes SQLite's own check.
void TestHistoryFaults::killedWriterLosesOnlyTheGameBeingWritten()
{
    // The seed is part of the failure messages. Using it again repeats the same delays, though not
    // the exact instruction at which the child dies.
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator moments(seed);
    // Makes sure there is a history with one game before the first kill, even if that child dies
    // before it gets to write. This is also why reported and lastCount start from game 1.
    makeHistory(1);
    QSet<int> reported{1};
    int lastCount = 1;
    for (int run = 0; run < Kills; ++run) {
        QProcess child;
        // Gives each round its own range: 1000 on for the first, 120000 on for the last. Numbers
        // stay distinct as long as a child stores fewer than 1000 games before it is killed.
        const int first = (run + 1) * 1000;
        child.start(QStringLiteral(HISTORY_WRITE_HELPER), {path(), QString::number(first), QStringLiteral("0")});
        QVERIFY(child.waitForStarted());
        // Between 5 ms and just under 60 ms, so that kills can fall during start-up, opening or
        // writing.
        QThread::usleep(moments.bounded(5000, 60000));
        // On Unix this is SIGKILL, which the child cannot catch, so it gets no chance to finish a
        // transaction or close the file.
        child.kill();
        // Once the child is gone its locks are released and its output is complete; only then is
        // the database opened.
        QVERIFY(child.waitForFinished());
        for (const QString &line : QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("stored ")))
                reported << line.mid(7).toInt();
            QVERIFY2(!line.startsWith(QLatin1String("failed")), qPrintable(line));
        }
        const QString context = QStringLiteral("run %1, seed %2").arg(run).arg(seed);
        QCOMPARE(sqlOn(path(), {QStringLiteral("PRAGMA integrity_check")}), QStringLiteral("ok"));
        // The LEFT JOIN keeps a game that has no answers and counts it as 0, giving for instance
        // "1000:0", which fails the check for ":50". An inner join would hide such a game.
        const QString stored = sqlOn(path(), {QStringLiteral("SELECT group_concat(run_game || ':' || n) FROM (SELECT g.run_game, count(a.question) AS n"
                                                             " FROM games g LEFT JOIN answers a ON a.game_id = g.id GROUP BY g.id)")});
        QSet<int> present;
        for (const QString &game : stored.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            QVERIFY2(game.endsWith(QLatin1String(":50")), qPrintable(context + QStringLiteral(": ") + game));
            present << game.section(QLatin1Char(':'), 0, 0).toInt();
        }
        // A superset is enough: a game may be committed just before the kill without its "stored"
        // line getting out.
        QVERIFY2(present.contains(reported), qPrintable(context));
        // Also guards the games that were never reported: once seen in the file, they must not get
        // lost in a later round.
        QVERIFY2(present.size() >= lastCount, qPrintable(context));
        lastCount = int(present.size());
    }
    qInfo("%d kills, %d games stored, %lld reported before the kill (seed %u)", Kills, lastCount, qint64(reported.size()), seed);
    // If most children were killed before storing anything, the rounds would pass without testing
    // much.
    QVERIFY(lastCount > Kills / 2);
}

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestHistoryFaults)
#include "tst_historyfaults.moc"
