/*
 * Checks which Data.dat an unprivileged player is given under different folder permissions, and
 * what gets copied there. Root builds bin and home with shell commands in a temporary folder, then
 * a helper runs as nobody, receives both paths and prints the file it chose. The tests compare
 * that path, then the contents, owner or absence of home/pekarun. One test walks a table of
 * permission layouts; the other fills the player's disk, runs the helper, frees the space and runs
 * it again.
 */
#include "ScoreTestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace pekarun::test;

class TestScoreFilePlace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void installedCopiesKeepScoresInThePlayersFolder_data();
    void installedCopiesKeepScoresInThePlayersFolder();
    void copyOnAFullDiskIsMadeOnceThereIsRoom();

private:
    QString run(const QString &script);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestScoreFilePlace::initTestCase()
{
    // The chown, setpriv and mount commands below need root, and a skip here skips the whole
    // class.
    if (geteuid() != 0)
        QSKIP("a folder the player cannot write needs another user");
}

void TestScoreFilePlace::init()
{
    // Runs before each data row too: the setup's mkdir needs a folder without an earlier bin or
    // home.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // QTemporaryDir gives access to its owner alone, so without this nobody could not start the
    // helper or reach bin and home.
    QVERIFY(openToOtherUsers(m_dir->path(), QStringLiteral(SCOREFILE_PLACE_HELPER)));
}

QString TestScoreFilePlace::run(const QString &script)
{
    return runScript(m_dir->path(), script);
}

void TestScoreFilePlace::installedCopiesKeepScoresInThePlayersFolder_data()
{
    QTest::addColumn<QString>("setup"); // run as root in the test folder: the program is in bin, the player's data in home
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("playersFile"); // what home/pekarun/Data.dat then holds; "none" when it is missing

    // Rows append their own commands straight after the last semicolon. bin stays root's unless a
    // row hands it over.
    const QString program = QStringLiteral("mkdir bin home; chown nobody home;");
    // The doubled backslashes reach the shell's printf, which turns them into the CR and LF that
    // tablesText holds.
    const QString tables = QStringLiteral("printf '[mode11]\\r\\nscore=100\\r\\n' > bin/Data.dat;");
    const QString tablesText = QStringLiteral("[mode11]\r\nscore=100\r\n");

    // Run from a folder of the player's, as the README says: beside the program, as always.
    QTest::newRow("the player's folder") << program + "chown nobody bin" << "bin/Data.dat" << "none";
    QTest::newRow("a writable Data.dat in a read-only folder")
        << program + tables + "chmod 666 bin/Data.dat" << "bin/Data.dat" << "none";
    // The file stays root's here, but the owner of a folder can replace a file he cannot write.
    QTest::newRow("a read-only Data.dat in the player's folder")
        << program + tables + "chown nobody bin" << "bin/Data.dat" << "none";
    // The writer takes its turn by opening the folder: one the player cannot read is no place.
    QTest::newRow("a writable Data.dat in a folder the player cannot read")
        << program + tables + "chmod 666 bin/Data.dat; chmod 733 bin" << "home/pekarun/Data.dat" << tablesText;
    // Mode 333 takes the read right from the owner as well. With no shipped file there is nothing
    // to copy, hence "none".
    QTest::newRow("the player's folder that the player cannot read")
        << program + "chown nobody bin; chmod 333 bin" << "home/pekarun/Data.dat" << "none";
    // Installed: the folder is made when the first score is saved.
    QTest::newRow("installed") << program << "home/pekarun/Data.dat" << "none";
    QTest::newRow("installed with a read-only Data.dat")
        << program + tables << "home/pekarun/Data.dat" << tablesText;
    // The chown comes last because root has just made the folder and file. "mine" must survive
    // instead of giving way to the shipped tables.
    QTest::newRow("installed with a read-only Data.dat, the player's file kept")
        << program + tables + "mkdir home/pekarun; printf 'mine' > home/pekarun/Data.dat; chown -R nobody home"
        << "home/pekarun/Data.dat" << "mine";
}

void TestScoreFilePlace::installedCopiesKeepScoresInThePlayersFolder()
{
    QFETCH(QString, setup);
    QFETCH(QString, chosen);
    QFETCH(QString, playersFile);

    QCOMPARE(run(setup), QString());
    QProcess helper;
    // Clearing the groups keeps root's extra ones from opening folders to nobody.
    helper.start(QStringLiteral("setpriv"),
                 {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"), QStringLiteral("--clear-groups"),
                  m_dir->filePath(QStringLiteral("helper")), m_dir->filePath(QStringLiteral("bin")),
                  m_dir->filePath(QStringLiteral("home"))});
    QVERIFY(helper.waitForFinished(30000));
    QVERIFY2(helper.exitCode() == 0, helper.readAllStandardError().constData());
    QCOMPARE(QString::fromLocal8Bit(helper.readAllStandardOutput()), m_dir->filePath(chosen) + u'\n');
    QCOMPARE(run(QStringLiteral("cat home/pekarun/Data.dat 2>/dev/null || printf none")), playersFile);
    // Choosing a place must not create home/pekarun when no tables are copied; a copy must belong
    // to the player.
    if (playersFile == QStringLiteral("none"))
        QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("home/pekarun"))));
    else
        QCOMPARE(run(QStringLiteral("stat -c %U home/pekarun/Data.dat")), QStringLiteral("nobody\n"));
}

// A cut copy would hide the shipped tables for good. The player's folder is a tiny,
// full file system in a mount namespace of the test's own.
void TestScoreFilePlace::copyOnAFullDiskIsMadeOnceThereIsRoom()
{
    const QString tables = QStringLiteral("[mode11]\r\nname=shipped\r\nscore=100\r\n");
    // The inner shell mounts a 64k disk on home that only its own namespace sees, so results are
    // handed over in files beside it. dd writes until the disk is full. A failed mount exits with
    // 3, which the last line echoes. The tables text becomes a printf format in single quotes, so
    // it must hold no percent sign or quote.
    const QString script = QStringLiteral(
        "mkdir bin home; printf '%1' > bin/Data.dat\n"
        "unshare -m sh -c '\n"
        "  mount -t tmpfs -o size=64k tmpfs home || exit 3\n"
        "  chown nobody home\n"
        "  dd if=/dev/zero of=home/filler bs=4096 2>/dev/null || true\n"
        "  player() { setpriv --reuid=nobody --regid=nogroup --clear-groups ./helper \"$PWD/bin\" \"$PWD/home\"; }\n"
        "  player > chosen-full\n"
        "  ls -A home/pekarun > listing-full\n"
        "  rm home/filler\n"
        "  player > chosen-room\n"
        "  cat home/pekarun/Data.dat > copy-room\n"
        "' || echo $?\n")
                               .arg(QString(tables).replace(QStringLiteral("\r\n"), QStringLiteral("\\r\\n")));
    const QString outcome = run(script);
    if (outcome == QStringLiteral("3\n"))
        QSKIP("no mount namespace here");
    // Empty output also means the inner script's last command, the cat of the finished copy,
    // succeeded.
    QCOMPARE(outcome, QString());

    const QString chosen = m_dir->filePath(QStringLiteral("home/pekarun/Data.dat")) + u'\n';
    QCOMPARE(QString::fromLocal8Bit(fileBytes(m_dir->filePath(QStringLiteral("chosen-full")))), chosen);
    // ls -A lists dot files too, so neither a cut Data.dat nor a hidden leftover may remain.
    QCOMPARE(fileBytes(m_dir->filePath(QStringLiteral("listing-full"))), QByteArray());
    QCOMPARE(QString::fromLocal8Bit(fileBytes(m_dir->filePath(QStringLiteral("chosen-room")))), chosen);
    QCOMPARE(QString::fromUtf8(fileBytes(m_dir->filePath(QStringLiteral("copy-room")))), tables);
}

QTEST_GUILESS_MAIN(TestScoreFilePlace)
#include "tst_scorefileplace.moc"
