/*
 * Checks what a separate helper program reads from and writes to a score file when its path is a
 * device, a link, a huge file or another user's file. A table of rows gives a shell script that
 * prepares the folder, the user the program runs as, and the expected results. For each row a root
 * script sets up the files, the program reports its read and its write, and a second root script
 * shows what the file became. Rows share nothing, as each starts in a new temporary folder.
 */
#include "ScoreTestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace pekarun::test;

namespace {

// The groups are dropped as well as the user: setpriv is started by root, and root's supplementary
// groups would otherwise still grant access.
const QStringList AsNobody{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                           QStringLiteral("--clear-groups")};
// Here users is the sole supplementary group, so access to a root:users folder comes from its
// group bits alone.
const QStringList AsNobodyInUsers{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                  QStringLiteral("--groups=users")};
// The whole score file after the helper's write, 18 bytes, where the old text has 20.
const QByteArray Written("[mode11]\r\nname=a\r\n");

// Far below what reading a huge file whole would take, far above what the program needs.
constexpr int MemoryLimitKiB = 1024 * 1024;

} // namespace

class TestScoreFileKinds : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void eachKindOfFileGivesWhatItMust_data();
    void eachKindOfFileGivesWhatItMust();

private:
    QString run(const QString &script);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestScoreFileKinds::initTestCase()
{
    // A skip here skips every row, not just this function. Root is needed for chown in the setup
    // scripts and for setpriv to change user.
    if (geteuid() != 0)
        QSKIP("making files of other users needs root");
}

void TestScoreFileKinds::init()
{
    // Runs before each row, and the assignment deletes the previous row's folder with all its
    // files.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // QTemporaryDir makes a folder that its owner alone can enter, so without this the rows run as
    // nobody could not reach their files.
    QVERIFY(openToOtherUsers(m_dir->path(), QStringLiteral(SCOREFILE_KIND_HELPER)));
}

// Runs a shell script as root in the test folder, with old printing a score file.
QString TestScoreFileKinds::run(const QString &script)
{
    return runScript(m_dir->path(), QStringLiteral("old() { printf '[mode11]\\r\\nname=old\\r\\n'; }\n") + script);
}

void TestScoreFileKinds::eachKindOfFileGivesWhatItMust_data()
{
    // The rows below must stream their values in this order and with these types.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("writer"); // setpriv's options; empty: root
    QTest::addColumn<QString>("read");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("check");    // a script whose output shows what the file is after the write
    QTest::addColumn<QString>("expected");

    const QString dataFile = QStringLiteral("Data.dat");
    const QString root;
    const QString writtenText = QString::fromLatin1(Written);
    // Must stay the same as what the scripts' old function prints.
    const QString oldText = QStringLiteral("[mode11]\r\nname=old\r\n");

    // Nothing that is not a regular file is ever opened to be read or replaced.
    QTest::newRow("FIFO") << "mkfifo Data.dat" << dataFile << QStringList() << "---" << false
                          << "stat -c %F Data.dat" << "fifo\n";
    // Reading /dev/zero never reaches an end. The first stat describes the link itself and the one
    // with -L its target, so both must have survived.
    QTest::newRow("link to a character device")
        << "ln -s /dev/zero Data.dat" << dataFile << QStringList() << "---" << false
        << "stat -c %F Data.dat; stat -L -c %F Data.dat" << "symbolic link\ncharacter special file\n";
    QTest::newRow("folder") << "mkdir Data.dat" << dataFile << QStringList() << "---" << false
                            << "stat -c %F Data.dat" << "directory\n";
    QTest::newRow("loop of links") << "ln -s loop Data.dat; ln -s Data.dat loop" << dataFile << QStringList()
                                   << "---" << false << "stat -c %F Data.dat" << "symbolic link\n";

    // No score file is that big: neither read nor written, whatever it begins with.
    QTest::newRow("huge sparse file") << "old > Data.dat; truncate -s 3G Data.dat" << dataFile << QStringList() << "---"
                                      << false << "stat -c %s Data.dat" << "3221225472\n";
    // 64 MiB is 64 * 1024 * 1024 = 67108864 bytes, so this is the smallest size refused.
    QTest::newRow("one byte over 64 MiB") << "old > Data.dat; truncate -s 67108865 Data.dat" << dataFile
                                          << QStringList() << "---" << false << "stat -c %s Data.dat" << "67108865\n";
    // The largest size accepted. Replacing old by a shortens the file by two bytes, 67108864 to
    // 67108862, so the zero bytes after the section are kept.
    QTest::newRow("64 MiB") << "old > Data.dat; truncate -s 67108864 Data.dat" << dataFile << QStringList() << "old"
                            << true << "stat -c %s Data.dat" << "67108862\n";

    // Links are written through and stay links.
    QTest::newRow("dangling link") << "mkdir real game; ln -s ../real/scores.ini game/Data.dat" << "game/Data.dat"
                                   << QStringList() << "---" << true << "stat -c %F game/Data.dat; cat real/scores.ini"
                                   << "symbolic link\n" + writtenText;
    QTest::newRow("link to a file in another folder")
        << "mkdir real; old > real/scores.ini; chmod 640 real/scores.ini; ln -s real/scores.ini Data.dat" << dataFile
        << QStringList() << "old" << true << "stat -c %F Data.dat; stat -c %a real/scores.ini; cat real/scores.ini"
        << "symbolic link\n640\n" + writtenText;
    // A new file renamed over Data.dat would leave a link count of 1 and the old text in
    // other.dat.
    QTest::newRow("hard link") << "old > Data.dat; ln Data.dat other.dat" << dataFile << QStringList() << "old" << true
                               << "stat -c %h Data.dat; cat other.dat" << "2\n" + writtenText;

    // Owner, group and mode stay, and every player who may write the file can register.
    QTest::newRow("another player's file in a group-shared folder")
        << "mkdir shared; chown root:users shared; chmod 2775 shared; old > shared/Data.dat;"
           "chown daemon:users shared/Data.dat; chmod 664 shared/Data.dat"
        << "shared/Data.dat" << AsNobodyInUsers << "old" << true << "stat -c %U:%G:%a shared/Data.dat; cat shared/Data.dat"
        << "daemon:users:664\n" + writtenText;
    // In a sticky folder nobody may not rename over or remove daemon's file, but mode 666 still
    // lets it write into the existing one.
    QTest::newRow("another player's 0666 file in a sticky folder")
        << "mkdir sticky; chmod 1777 sticky; old > sticky/Data.dat; chown daemon:daemon sticky/Data.dat;"
           "chmod 666 sticky/Data.dat"
        << "sticky/Data.dat" << AsNobody << "old" << true << "stat -c %U:%G:%a sticky/Data.dat; cat sticky/Data.dat"
        << "daemon:daemon:666\n" + writtenText;
    QTest::newRow("root writing a player's file")
        << "mkdir home; chown daemon:daemon home; old > home/Data.dat; chown daemon:daemon home/Data.dat;"
           "chmod 640 home/Data.dat"
        << "home/Data.dat" << QStringList() << "old" << true << "stat -c %U:%G:%a home/Data.dat; cat home/Data.dat"
        << "daemon:daemon:640\n" + writtenText;
    // In a sticky world-writable folder a link is followed only where the kernel follows it
    // (fs.protected_symlinks): never to write a file the player could not even read through it.
    const bool kernelGuardsLinks = fileBytes(QStringLiteral("/proc/sys/fs/protected_symlinks")).trimmed() != "0";
    // The %1 is the link's owner; chown -h changes the link and not the file it points to, which
    // stays nobody's with mode 600.
    const QString linkInStickyFolder = QStringLiteral(
        "mkdir home sticky; chmod 1777 sticky; old > home/Data.dat; chown -R nobody:nogroup home;"
        "chmod 600 home/Data.dat; ln -s ../home/Data.dat sticky/Data.dat; chown -h %1 sticky/Data.dat");
    // With the guard on, the kernel refuses because the link belongs to daemon, who is neither the
    // follower nor the folder's owner. The file behind it is nobody's own, so the link alone
    // decides the result.
    QTest::newRow("another user's link in a sticky folder to the player's file")
        << linkInStickyFolder.arg(QStringLiteral("daemon")) << "sticky/Data.dat" << AsNobody
        << (kernelGuardsLinks ? "---" : "old") << !kernelGuardsLinks << "cat home/Data.dat"
        << (kernelGuardsLinks ? oldText : writtenText);
    // The follower owns the link, so the kernel setting makes no difference and the expected
    // values are fixed.
    QTest::newRow("the player's own link in a sticky folder")
        << linkInStickyFolder.arg(QStringLiteral("nobody")) << "sticky/Data.dat" << AsNobody << "old" << true
        << "stat -c %F sticky/Data.dat; cat home/Data.dat" << "symbolic link\n" + writtenText;
    // nobody owns home and could create the file there, so a refusal can come from the link alone.
    // The fallback echo tells a missing file from an empty one.
    QTest::newRow("another user's dangling link in a sticky folder")
        << "mkdir home sticky; chmod 1777 sticky; chown nobody home; ln -s ../home/Data.dat sticky/Data.dat;"
           "chown -h daemon sticky/Data.dat"
        << "sticky/Data.dat" << AsNobody << "---" << !kernelGuardsLinks << "cat home/Data.dat 2>/dev/null || echo none"
        << (kernelGuardsLinks ? QStringLiteral("none\n") : writtenText);

    // Writers take turns under a lock on the folder; one that cannot take part never writes.
    QTest::newRow("a folder the writer cannot read")
        << "mkdir drop; old > drop/Data.dat; chmod 666 drop/Data.dat; chmod 733 drop" << "drop/Data.dat" << AsNobody
        << "old" << false << "cat drop/Data.dat" << oldText;
}

void TestScoreFileKinds::eachKindOfFileGivesWhatItMust()
{
    QFETCH(QString, setup);
    QFETCH(QString, file);
    QFETCH(QStringList, writer);
    QFETCH(QString, read);
    QFETCH(bool, written);
    QFETCH(QString, check);
    QFETCH(QString, expected);

    // A setup script must print nothing.
    QCOMPARE(run(setup), QString());
    // The shell takes the helper's path as $0 and the rest as $@. ulimit -v counts in KiB, so the
    // limit is 1 GiB, and exec keeps the process id, so a kill reaches the helper and not a
    // waiting shell.
    const QString limited = QStringLiteral("ulimit -v %1; exec \"$0\" \"$@\"").arg(MemoryLimitKiB);
    QStringList arguments{QStringLiteral("sh"), QStringLiteral("-c"), limited, m_dir->filePath(QStringLiteral("helper")),
                          m_dir->filePath(file), QStringLiteral("a")};
    QProcess helper;
    // start takes the list by reference, so it sees the arguments without the sh that takeFirst
    // removed. setpriv instead gets the full list after its options.
    if (writer.isEmpty())
        helper.start(arguments.takeFirst(), arguments);
    else
        helper.start(QStringLiteral("setpriv"), writer + arguments);
    // Opening a FIFO with no writer would block for good, so the wait has a limit, and a hung
    // helper is killed before the check fails.
    const bool finished = helper.waitForFinished(30000);
    if (!finished)
        helper.kill();
    QVERIFY2(finished, "the program hung on the file");
    // A refused write is still a normal exit with code 0; it is told apart by the output below.
    QVERIFY2(helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == 0,
             helper.readAllStandardError().constData());

    // The message names the path as it was given, even where that is a link to another file.
    const QString outcome = written ? QStringLiteral("wrote\n")
                                    : QStringLiteral("refused ") + writeFailedMessage(m_dir->filePath(file)) + u'\n';
    QCOMPARE(QString::fromUtf8(helper.readAllStandardOutput()), QStringLiteral("read ") + read + u'\n' + outcome);
    QCOMPARE(run(check), expected);
    // Searches the subfolders too, since a temporary file could be left beside a link's target,
    // such as in real.
    QCOMPARE(run(QStringLiteral("find . -name '*.tmp'")), QString());
}

QTEST_GUILESS_MAIN(TestScoreFileKinds)
#include "tst_scorefilekinds.moc"
