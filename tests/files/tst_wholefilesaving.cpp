/*
 * Checks that saveWholeFile returns nothing after a save and the reason as text after a refusal.
 * One test puts a different kind of object at the path in each row and looks at it before and
 * after the call. The other runs a helper program on a tiny file system mounted for it.
 */
#include "WholeFileSaving.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace pekarun;

class TestWholeFileSaving : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void whatIsThereDecidesTheSave_data();
    void whatIsThereDecidesTheSave();
    void fullDiskSaysSoAndLeavesNoFile();
};

namespace {

enum class Target { Nothing, RegularFile, Fifo, Device, LinkToFifo };

} // namespace

void TestWholeFileSaving::whatIsThereDecidesTheSave_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("saved");
    QTest::newRow("nothing") << int(Target::Nothing) << true;
    QTest::newRow("a regular file") << int(Target::RegularFile) << true;
    QTest::newRow("a FIFO") << int(Target::Fifo) << false;
    QTest::newRow("a device node") << int(Target::Device) << false;
    QTest::newRow("a link to a FIFO") << int(Target::LinkToFifo) << false;
}

// A file chosen in a save dialog after "replace?" may be a FIFO or, for root, a
// system device: it is refused with its reason and stays what it was.
void TestWholeFileSaving::whatIsThereDecidesTheSave()
{
    QFETCH(int, target);
    QFETCH(bool, saved);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("results.csv"));
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    const QByteArray native = QFile::encodeName(path);
    switch (Target(target)) {
    case Target::Nothing:
        break;
    case Target::RegularFile: {
        // The closing brace destroys the QFile, which writes out its buffer and closes it before
        // saveWholeFile looks at the path.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("old\n") == 4);
        break;
    }
    case Target::Fifo:
        QCOMPARE(mkfifo(native.constData(), 0600), 0);
        break;
    case Target::Device:
        if (geteuid() != 0)
            QSKIP("making a device node needs root");
        QCOMPARE(mknod(native.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        break;
    case Target::LinkToFifo:
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(QFile::link(fifo, path));
        break;
    }
    // lstat does not follow links, so in the link row the link itself is compared later. With
    // nothing at the path it fails and leaves the zeros, which that row never reads.
    struct stat before {};
    ::lstat(native.constData(), &before);

    const std::optional<QString> failure = saveWholeFile(path, "game,outcome\n");

    QCOMPARE(!failure, saved);
    if (saved) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("game,outcome\n"));
        return;
    }
    QVERIFY2(failure->contains(QStringLiteral("ふつうのファイルではない")), qPrintable(*failure));
    struct stat after {};
    QCOMPARE(::lstat(native.constData(), &after), 0);
    // A new file renamed over the old object would have another inode number.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    if (Target(target) == Target::LinkToFifo)
        QVERIFY(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
    // QDir::System brings FIFOs and device nodes into the list. The link row has two entries, the
    // link and its FIFO.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System).size(), Target(target) == Target::LinkToFifo ? 2 : 1);
}

// On a full disk the reason shown is the disk's, and no cut file is left.
void TestWholeFileSaving::fullDiskSaysSoAndLeavesNoFile()
{
    QTemporaryDir dir;
    // 200000 bytes cannot fit in 64k, so the save must fail. Exit code 3, a refused mount, skips
    // the test; 4, a failed helper, fails it.
    const QString script = QStringLiteral("mount -t tmpfs -o size=64k none \"$1\" || exit 3\n"
                                          "\"$2\" \"$1/results.csv\" 200000 || exit 4\n"
                                          "ls -A \"$1\"\n");
    QProcess process;
    process.start(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                                              QStringLiteral("sh"), dir.path(), QStringLiteral(WHOLE_FILE_HELPER)});
    QVERIFY(process.waitForFinished(60000));
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() == 3 || process.error() == QProcess::FailedToStart)
        QSKIP("no mount namespace here");
    QCOMPARE(process.exitCode(), 0);
    const QString output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    // The helper prints the reason, and ls -A would add a line for each file left, hidden ones
    // too, so equality also shows that the folder is empty.
    QCOMPARE(output, qt_error_string(ENOSPC));
}

QTEST_GUILESS_MAIN(TestWholeFileSaving)
#include "tst_wholefilesaving.moc"
