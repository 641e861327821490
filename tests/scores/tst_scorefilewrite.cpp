/*
 * Runs ScoreFile's writes against real files and compares the resulting bytes, modification times,
 * folder listings and error messages with what each case expects. Test methods that have a _data
 * partner run once per row, and each run gets a fresh temporary folder that is torn down
 * afterwards. Most cases call ScoreFile directly. Those that depend on permission bits or on a
 * special file system start a separate helper program, whose exit status and output stand in for
 * the exception. Refused writes are checked from two sides: the error names the file, and the
 * earlier contents are still there.
 */
#include "RegularFile.h"
#include "ScoreFile.h"
#include "ScoreTestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <unistd.h>

using namespace pekarun;
using namespace pekarun::test;

class TestScoreFileWrite : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void writeChangesOnlyItsOwnLine_data();
    void writeChangesOnlyItsOwnLine();
    void writeIntegerWritesPlainDecimal_data();
    void writeIntegerWritesPlainDecimal();
    void writingTheStoredValueLeavesTheFileUntouched_data();
    void writingTheStoredValueLeavesTheFileUntouched();
    void textThatWouldBreakALineIsRefused_data();
    void textThatWouldBreakALineIsRefused();
    void failedWriteRaisesAndKeepsWhatIsThere_data();
    void failedWriteRaisesAndKeepsWhatIsThere();
    void permissionBitsDecideAsForAnyUser_data();
    void permissionBitsDecideAsForAnyUser();
    void fullDiskLeavesTheFileAsItWasUntilThereIsRoom();
    void writeRemovesOnlyTheTemporaryFilesOfKilledWriters_data();
    void writeRemovesOnlyTheTemporaryFilesOfKilledWriters();
    void writeThatWouldPassTheSizeLimitIsRefused_data();
    void writeThatWouldPassTheSizeLimitIsRefused();
    void inPlaceWriteWorksWhereTheFileSystemCannotReserveRoom_data();
    void inPlaceWriteWorksWhereTheFileSystemCannotReserveRoom();
    void fileAnotherProgramChangesDuringTheWriteIsLeftAsItLeftIt_data();
    void fileAnotherProgramChangesDuringTheWriteIsLeftAsItLeftIt();

private:
    // The path is built from the current folder, so it is valid only between init and cleanup.
    // Nothing is created here, and a test that wants an existing file must write it first.
    QString dataFile() const { return m_dir->filePath(QStringLiteral("Data.dat")); }
    QString copyHelperWhereAnyoneCanRunIt();

    // Held by pointer so that cleanup can restore permissions first and then delete the folder at
    // a chosen moment. It is null between runs.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test calls this before each data row, not once per test method, so a file left by one row
// cannot change the result of the next.
void TestScoreFileWrite::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestScoreFileWrite::cleanup()
{
    // Folders made read-only by a test would keep a non-root user from removing them.
    QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+rwx"), m_dir->path()});
    // Destroying the object removes the folder with its contents, which is why the chmod has to
    // come first.
    m_dir.reset();
}

void TestScoreFileWrite::writeChangesOnlyItsOwnLine_data()
{
    // Null and empty arrays mean different things in this column: QByteArray() leaves the file
    // out, while QByteArray("") makes a file of zero bytes. Both must end up with a section line
    // and a key line, ended by CR LF.
    QTest::addColumn<QByteArray>("before"); // a null array: no file
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("new file") << QByteArray() << "mode11" << "name" << "a" << QByteArray("[mode11]\r\nname=a\r\n");
    QTest::newRow("empty file") << QByteArray("") << "a" << "z" << "3" << QByteArray("[a]\r\nz=3\r\n");
    QTest::newRow("new key at the end of its section")
        << QByteArray("[mode11]\r\nname=a\r\n[mode12]\r\nname=b\r\n") << "mode11" << "rank" << "B"
        << QByteArray("[mode11]\r\nname=a\r\nrank=B\r\n[mode12]\r\nname=b\r\n");
    // A new key goes after the last line of its section that is not blank, so the two blank lines
    // still separate the sections afterwards.
    QTest::newRow("new key before the blank lines that close a section")
        << QByteArray("[a]\r\nx=1\r\n\r\n\r\n[b]\r\n") << "a" << "z" << "3"
        << QByteArray("[a]\r\nx=1\r\nz=3\r\n\r\n\r\n[b]\r\n");
    QTest::newRow("new key in an empty section") << QByteArray("[a]\r\n[b]\r\n") << "a" << "z" << "3"
                                                 << QByteArray("[a]\r\nz=3\r\n[b]\r\n");
    // Section names match without regard to case, so [A] is a second copy of [a]. The new key must
    // land in the first copy, before the line [A].
    QTest::newRow("new key in the first copy of a section")
        << QByteArray("[a]\r\nx=1\r\n[A]\r\ny=2\r\n") << "a" << "z" << "3"
        << QByteArray("[a]\r\nx=1\r\nz=3\r\n[A]\r\ny=2\r\n");
    QTest::newRow("new section at the end") << QByteArray("[a]\r\nx=1\r\n\r\n") << "b" << "y" << "2"
                                            << QByteArray("[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n");
    // The last line has to be ended before anything is appended. Without the added CR LF the
    // result would read x=1[b], which changes the value of x and loses the section.
    QTest::newRow("new section after a last line without line break")
        << QByteArray("[a]\r\nx=1") << "b" << "y" << "2" << QByteArray("[a]\r\nx=1\r\n[b]\r\ny=2\r\n");
    QTest::newRow("new key after a last line without line break")
        << QByteArray("[a]\r\nx=1") << "a" << "z" << "3" << QByteArray("[a]\r\nx=1\r\nz=3\r\n");

    // Only the part from the blanks before the equals sign to the end of the line is rewritten.
    // The indent and the spelling Name stay, the blanks around the old value go, and the line
    // keeps its bare LF instead of getting CR LF.
    QTest::newRow("value replaced in place, key spelling and line end kept")
        << QByteArray("[MODE11]\n  Name = old \nscore=1\n") << "mode11" << "name" << "new"
        << QByteArray("[MODE11]\n  Name=new\nscore=1\n");
    QTest::newRow("value replaced on CR-only lines") << QByteArray("[a]\rx=1\ry=2\r") << "a" << "x" << "5"
                                                     << QByteArray("[a]\rx=5\ry=2\r");
    QTest::newRow("value replaced on a last line without line break") << QByteArray("[a]\r\nx=1") << "a" << "x" << "5"
                                                                      << QByteArray("[a]\r\nx=5");
    QTest::newRow("only the first of two equal keys replaced")
        << QByteArray("[a]\r\nx=1\r\nX=2\r\n") << "a" << "x" << "5" << QByteArray("[a]\r\nx=5\r\nX=2\r\n");
    // A line holding just x, with no equals sign, already counts as the key. It is the one that
    // receives =5, and the later x=1 stays as it is.
    QTest::newRow("first key without value gets one") << QByteArray("[a]\r\nx\r\nx=1\r\n") << "a" << "x" << "5"
                                                       << QByteArray("[a]\r\nx=5\r\nx=1\r\n");

    // These lines mix CR, LF and CR LF endings with bytes that are not valid text. The last one,
    // [broken, lacks its closing bracket and so starts no section, which means that the name line
    // the row adds after it still belongs to [mode11].
    const QByteArray unknownLines = "; comment\r\n\r\n[Options]\rSound=on\n[mode11]\r\n\x80\xFF junk \x83\r\n[broken\r\n";
    QTest::newRow("unknown lines kept byte for byte")
        << QByteArray(unknownLines + "name=old\r\n[mode11]\r\nname=second\r\n;end") << "mode11" << "name" << "new"
        << QByteArray(unknownLines + "name=new\r\n[mode11]\r\nname=second\r\n;end");
    // In code page 932 the second byte of a double-byte character can equal an ASCII backslash or
    // closing bracket. If the 0x5D byte ending the second line were taken for a bracket, that line
    // would open a new section, and name=a would no longer be found under the first one.
    QTest::newRow("0x5C and 0x5D second bytes are no brackets")
        << QByteArray("[" + So + Hyo + "]\r\n[" + Zo + "\r\nname=a\r\n") << QStringLiteral("ソ表") << "name" << "b"
        << QByteArray("[" + So + Hyo + "]\r\n[" + Zo + "\r\nname=b\r\n");

    // The control character 0x1A counts as a blank at the start of a value, but the trailing space
    // is kept. The literal is split in two because the a after \x1A would otherwise be read as
    // another hex digit.
    QTest::newRow("leading blanks of the value dropped")
        << QByteArray("[a]\r\n") << "a" << "name" << QStringLiteral(" \t\x1A" "a b ") << QByteArray("[a]\r\nname=a b \r\n");
    QTest::newRow("names and value in code page 932")
        << QByteArray() << QStringLiteral("表") << QStringLiteral("ソ") << QStringLiteral("ゾﾍﾟｶﾙﾝ")
        << QByteArray("[" + Hyo + "]\r\n" + So + "=" + Zo + "\xcd\xdf\xb6\xd9\xdd\r\n");
    QTest::newRow("control characters written straight")
        << QByteArray() << "a" << "name" << QStringLiteral("a\x1A\x1C\x7F") << QByteArray("[a]\r\nname=a\x1A\x1C\x7F\r\n");
    // Replacement goes by UTF-16 unit, not by visible character. The emoji is a surrogate pair and
    // gives two question marks, so four unsupported characters become five, followed by the one
    // character that the code page does hold.
    QTest::newRow("what code page 932 cannot hold becomes ?")
        << QByteArray() << "a" << "name" << QStringLiteral("é€😀¥ソ") << QByteArray("[a]\r\nname=?????" + So + "\r\n");
    // The byte order mark at the start selects the encoding for the new text too, so é survives
    // here although the row above turns it into a question mark.
    QTest::newRow("UTF-8 file stays UTF-8")
        << QByteArray("\xEF\xBB\xBF[a]\r\n") << "a" << "name" << QStringLiteral("ソ表é")
        << QByteArray("\xEF\xBB\xBF[a]\r\nname=ソ表é\r\n");
}

void TestScoreFileWrite::writeChangesOnlyItsOwnLine()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);

    // The test is for null, not for empty, because the empty-file row must still create its file.
    if (!before.isNull())
        writeFileBytes(dataFile(), before);
    ScoreFile file(dataFile());
    file.WriteString(section, key, value);
    QCOMPARE(fileBytes(dataFile()), after);
}

void TestScoreFileWrite::writeIntegerWritesPlainDecimal_data()
{
    QTest::addColumn<qint32>("value");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("zero") << 0 << QByteArray("0");
    QTest::newRow("negative") << -5000 << QByteArray("-5000");
    QTest::newRow("largest") << std::numeric_limits<qint32>::max() << QByteArray("2147483647");
    QTest::newRow("smallest") << std::numeric_limits<qint32>::min() << QByteArray("-2147483648");
}

void TestScoreFileWrite::writeIntegerWritesPlainDecimal()
{
    QFETCH(qint32, value);
    QFETCH(QByteArray, text);

    // The old value is in the $ notation for hexadecimal, so the test also shows that a write does
    // not carry on the notation it finds.
    writeFileBytes(dataFile(), "[a]\r\nscore=$1F\r\n");
    ScoreFile file(dataFile());
    file.WriteInteger(QStringLiteral("a"), QStringLiteral("score"), value);
    QCOMPARE(fileBytes(dataFile()), QByteArray("[a]\r\nscore=" + text + "\r\n"));
    // The default of 77 matches none of the rows, so a read that failed to parse the number and
    // fell back to its default would be noticed.
    QCOMPARE(file.ReadInteger(QStringLiteral("a"), QStringLiteral("score"), 77), value);
}

void TestScoreFileWrite::writingTheStoredValueLeavesTheFileUntouched_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("value");

    QTest::newRow("same value") << QByteArray("[mode11]\r\nname=a\r\n") << "a";
    QTest::newRow("same value, other spelling and blanks around it") << QByteArray("[MODE11]\n Name = a \n") << "a";
    // The leading blanks are dropped before the comparison with the stored value. Comparing the
    // raw text would find a difference and rewrite the file with the bytes it already has.
    QTest::newRow("same value once its leading blanks are dropped") << QByteArray("[mode11]\r\nname=a\r\n") << "  a";
    QTest::newRow("same quoted value") << QByteArray("[mode11]\r\nname=\"a\"\r\n") << "\"a\"";
    QTest::newRow("same double-byte value") << QByteArray("[mode11]\r\nname=" + So + Hyo + "\r\n") << QStringLiteral("ソ表");
}

void TestScoreFileWrite::writingTheStoredValueLeavesTheFileUntouched()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, value);

    writeFileBytes(dataFile(), before);
    // Comparing bytes cannot tell an untouched file from one rewritten with the same contents. A
    // modification time far in the past can, since a rewrite would move it to the present.
    const QDateTime longAgo(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    {
        // Qt sets file times only through an open file. ReadWrite without Truncate keeps the
        // contents, and the inner block closes the file before ScoreFile works on it.
        QFile file(dataFile());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
    }

    ScoreFile(dataFile()).WriteString(QStringLiteral("mode11"), QStringLiteral("name"), value);
    QCOMPARE(fileBytes(dataFile()), before);
    QCOMPARE(QFileInfo(dataFile()).lastModified(), longAgo);
}

void TestScoreFileWrite::textThatWouldBreakALineIsRefused_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    // Written as given, this value would become two lines, name=x and score=99999, and the second
    // would be read back as a real score. The key and section rows further down try the same
    // through the other two parts of a line.
    QTest::newRow("a name that forges a score") << "mode11" << "name" << "x\r\nscore=99999";
    QTest::newRow("LF in a value") << "mode11" << "name" << "x\nscore=99999";
    QTest::newRow("CR in a value") << "mode11" << "name" << "x\rscore=99999";
    QTest::newRow("NUL in a value") << "mode11" << "name" << QString(QStringLiteral("x") + QChar(u'\0') + QStringLiteral("y"));
    QTest::newRow("line break in a key") << "mode11" << "name=x\r\nscore" << "99999";
    QTest::newRow("line break in a section") << "mode11]\r\n[mode12" << "score" << "99999";
}

void TestScoreFileWrite::textThatWouldBreakALineIsRefused()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);

    // The first attempt runs with no file on disk, so a refused write must not leave even an empty
    // file behind. The second repeats it with an existing file, whose bytes must stay the same.
    ScoreFile file(dataFile());
    QVERIFY_THROWS_EXCEPTION(EIniFileException, file.WriteString(section, key, value));
    QVERIFY(!QFileInfo::exists(dataFile()));

    const QByteArray before("[mode11]\r\nname=a\r\nscore=100\r\n");
    writeFileBytes(dataFile(), before);
    try {
        file.WriteString(section, key, value);
        QFAIL("the write was made");
    } catch (const EIniFileException &error) {
        QCOMPARE(QString::fromUtf8(error.what()), writeFailedMessage(dataFile()));
    }
    QCOMPARE(fileBytes(dataFile()), before);
}

void TestScoreFileWrite::failedWriteRaisesAndKeepsWhatIsThere_data()
{
    QTest::addColumn<QString>("target");      // relative to the test folder
    QTest::addColumn<QString>("plainFile");   // made beforehand, when not empty
    QTest::addColumn<QString>("folder");      // made beforehand, when not empty

    // Each row blocks the path in a different way: its folder does not exist, its parent is a file
    // and cannot hold entries, or the name is already taken by a folder. The writer must neither
    // create what is missing nor remove what is in the way.
    QTest::newRow("missing folder") << "missing/Data.dat" << "" << "";
    QTest::newRow("parent is a regular file") << "plain/Data.dat" << "plain" << "";
    QTest::newRow("a folder in the file's place") << "Data.dat" << "" << "Data.dat";
}

void TestScoreFileWrite::failedWriteRaisesAndKeepsWhatIsThere()
{
    QFETCH(QString, target);
    QFETCH(QString, plainFile);
    QFETCH(QString, folder);

    const QByteArray plainBytes("[mode11]\r\nscore=100\r\n");
    if (!plainFile.isEmpty())
        writeFileBytes(m_dir->filePath(plainFile), plainBytes);
    if (!folder.isEmpty())
        QVERIFY(QDir(m_dir->path()).mkdir(folder));

    const QString path = m_dir->filePath(target);
    // The object is made outside the try block, so constructing it for an unusable path must not
    // raise. The error is expected from the write itself.
    ScoreFile file(path);
    try {
        file.WriteInteger(QStringLiteral("mode11"), QStringLiteral("score"), 200);
        QFAIL("the write was made");
    } catch (const EIniFileException &error) {
        QCOMPARE(QString::fromUtf8(error.what()), writeFailedMessage(path));
    }
    if (!plainFile.isEmpty())
        QCOMPARE(fileBytes(m_dir->filePath(plainFile)), plainBytes);
    if (!folder.isEmpty())
        QVERIFY(QFileInfo(m_dir->filePath(folder)).isDir());
    // Holds for each row: whatever the obstacle was, no regular file may have appeared at the
    // target path.
    QVERIFY(!QFileInfo(path).isFile());
}

// Puts the helper into the test folder and opens that folder to other users, since a temporary
// folder starts out closed to everyone but its owner. Others may enter and read but not create
// files there. Returns an empty string when the copy fails, which callers must check before using
// the path.
QString TestScoreFileWrite::copyHelperWhereAnyoneCanRunIt()
{
    const QString helper = m_dir->filePath(QStringLiteral("scorefile_write_helper"));
    if (!QFile::copy(QStringLiteral(SCOREFILE_WRITE_HELPER), helper))
        return {};
    QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                             | QFileDevice::ReadOther | QFileDevice::ExeOther);
    return helper;
}

void TestScoreFileWrite::permissionBitsDecideAsForAnyUser_data()
{
    QTest::addColumn<QString>("folderMode");
    QTest::addColumn<QString>("fileMode"); // empty: no file
    QTest::addColumn<bool>("written");
    QTest::addColumn<QByteArray>("expected");

    // The new value is shorter than the old one, 1 byte against 11, so a write in place must also
    // cut the file by 10 bytes. Otherwise the end of the old text would remain after the last
    // line.
    const QByteArray before("[mode11]\r\nname=longer name\r\nscore=100\r\n");
    const QByteArray written("[mode11]\r\nname=a\r\nscore=100\r\n");
    // Replacing a file by renaming needs write permission on the folder alone, so the system would
    // allow it here. The row demands that the file's own read-only mode is respected all the same.
    QTest::newRow("read-only file in a writable folder") << "777" << "444" << false << before;
    QTest::newRow("read-only file in a read-only folder") << "555" << "444" << false << before;
    QTest::newRow("unreadable file is never replaced by a fresh one") << "777" << "222" << false << before;
    QTest::newRow("no file in a read-only folder") << "555" << "" << false << QByteArray();
    // No temporary file can be created in this folder, so the change has to go straight into the
    // existing file.
    QTest::newRow("writable file in a read-only folder is written in place") << "555" << "666" << true << written;
    QTest::newRow("writable file in a writable folder") << "777" << "666" << true << written;
}

// Root ignores permission bits, so the write is made by a helper process started as
// "nobody" when the test runs as root.
void TestScoreFileWrite::permissionBitsDecideAsForAnyUser()
{
    QFETCH(QString, folderMode);
    QFETCH(QString, fileMode);
    QFETCH(bool, written);
    QFETCH(QByteArray, expected);

    const QString helper = copyHelperWhereAnyoneCanRunIt();
    QVERIFY(!helper.isEmpty());
    const QString folder = m_dir->filePath(QStringLiteral("scores"));
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/Data.dat");
    if (!fileMode.isEmpty()) {
        writeFileBytes(path, "[mode11]\r\nname=longer name\r\nscore=100\r\n");
        QCOMPARE(QProcess::execute(QStringLiteral("chmod"), {fileMode, path}), 0);
    }
    // The folder's mode is set last, because a folder with mode 555 would keep a non-root user
    // from creating the data file in it.
    QCOMPARE(QProcess::execute(QStringLiteral("chmod"), {folderMode, folder}), 0);

    const QStringList writeArguments{path, QStringLiteral("mode11"), QStringLiteral("name"), QStringLiteral("a")};
    QProcess process;
    if (geteuid() == 0) {
        process.start(QStringLiteral("setpriv"),
                      QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                  QStringLiteral("--clear-groups"), helper}
                          + writeArguments);
    } else {
        process.start(helper, writeArguments);
    }
    QVERIFY(process.waitForFinished(-1));
    // Status 2 is kept apart from a refused write, and the helper's error output is shown for it.
    // The statuses the test accepts are 0 for a write made and 1 for one refused, the latter with
    // the exception's message on standard output.
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() != 2,
             process.readAllStandardError().constData());

    QCOMPARE(process.exitCode(), written ? 0 : 1);
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()), written ? QString() : writeFailedMessage(path));
    QCOMPARE(fileBytes(path), expected);
    // Hidden entries are listed as well, so that a leftover temporary file is noticed whatever its
    // name looks like.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
             fileMode.isEmpty() ? QStringList() : QStringList{QStringLiteral("Data.dat")});
}

// On a full disk QSaveFile commits a cut file unless every step is checked. The
// helper runs in a mount namespace of its own with a tiny file system.
void TestScoreFileWrite::fullDiskLeavesTheFileAsItWasUntilThereIsRoom()
{
    if (geteuid() != 0)
        QSKIP("mounting a small file system needs root");
    const QString helper = copyHelperWhereAnyoneCanRunIt();
    QVERIFY(!helper.isEmpty());
    const QByteArray before("[mode11]\r\nname=a\r\nscore=100\r\n");
    writeFileBytes(m_dir->filePath(QStringLiteral("before.dat")), before);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("disk")));

    // The mount is visible only inside the namespace and goes away with it, so the script copies
    // each state of the data file out to the test folder. Status 3 is reserved for a failed mount.
    // The second write's output is discarded, which leaves the first write's message as the one
    // the test reads.
    const QString script = QStringLiteral(
        "mount -t tmpfs -o size=64k tmpfs \"$1/disk\" || exit 3\n"
        "cp \"$1/before.dat\" \"$1/disk/Data.dat\"\n"
        "\"$2\" \"$1/disk/Data.dat\" mode11 name \"$3\"\n"
        "status=$?\n"
        "cp \"$1/disk/Data.dat\" \"$1/after.dat\"\n"
        "ls -A \"$1/disk\" > \"$1/listing\"\n"
        "dd if=/dev/zero of=\"$1/disk/filler\" bs=4096 2>/dev/null\n"
        "\"$2\" \"$1/disk/Data.dat\" mode11 name b > /dev/null\n"
        "full=$?\n"
        "cp \"$1/disk/Data.dat\" \"$1/after-full.dat\"\n"
        "rm \"$1/disk/filler\"\n"
        "\"$2\" \"$1/disk/Data.dat\" mode11 name b\n"
        "room=$?\n"
        "cp \"$1/disk/Data.dat\" \"$1/after-room.dat\"\n"
        "ls -A \"$1/disk\" > \"$1/listing-room\"\n"
        "echo $full $room > \"$1/later-statuses\"\n"
        "exit $status\n");
    QProcess process;
    // After the script, sh takes the next argument as $0, so the folder, the helper and the long
    // value arrive as $1, $2 and $3. The value's 100000 bytes cannot fit on a disk of 64k, which
    // is 65536 bytes.
    process.start(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                                              QStringLiteral("sh"), m_dir->path(), helper, QString(100000, u'x')});
    QVERIFY(process.waitForFinished(-1));
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() == 3 || process.error() == QProcess::FailedToStart)
        QSKIP("no mount namespace here");

    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()),
             writeFailedMessage(m_dir->filePath(QStringLiteral("disk/Data.dat"))));
    QCOMPARE(fileBytes(m_dir->filePath(QStringLiteral("after.dat"))), before);
    // A single name in the listing shows that the failed write also removed its partly written
    // temporary file, which would otherwise keep the small disk full.
    QCOMPARE(fileBytes(m_dir->filePath(QStringLiteral("listing"))), QByteArray("Data.dat\n"));

    // A disk filled by another file refuses even a short write; once the room is back,
    // the same write is made.
    QCOMPARE(fileBytes(m_dir->filePath(QStringLiteral("later-statuses"))), QByteArray("1 0\n"));
    QCOMPARE(fileBytes(m_dir->filePath(QStringLiteral("after-full.dat"))), before);
    QCOMPARE(fileBytes(m_dir->filePath(QStringLiteral("after-room.dat"))),
             QByteArray("[mode11]\r\nname=b\r\nscore=100\r\n"));
    QCOMPARE(fileBytes(m_dir->filePath(QStringLiteral("listing-room"))), QByteArray("Data.dat\n"));
}

void TestScoreFileWrite::writeRemovesOnlyTheTemporaryFilesOfKilledWriters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("removed");

    // The names that may be deleted consist of the data file's name, a dot, six letters or digits,
    // and .tmp. The other rows each miss one part of that pattern, and deleting any of them would
    // destroy a file that is not the writer's.
    QTest::newRow("a killed writer's temporary file") << "Data.dat.aZ09bY.tmp" << true;
    QTest::newRow("a user's backup") << "Data.dat.backup" << false;
    QTest::newRow("a user's backup ending in .tmp") << "Data.dat.old.tmp" << false;
    QTest::newRow("seven random characters") << "Data.dat.aZ09bYx.tmp" << false;
    QTest::newRow("not a random character") << "Data.dat.aZ-9bY.tmp" << false;
    QTest::newRow("another file's temporary file") << "Other.dat.aZ09bY.tmp" << false;
}

void TestScoreFileWrite::writeRemovesOnlyTheTemporaryFilesOfKilledWriters()
{
    QFETCH(QString, name);
    QFETCH(bool, removed);

    writeFileBytes(dataFile(), "[mode11]\r\nname=a\r\n");
    // The leftover is given cut contents, as from a writer stopped halfway. The next successful
    // write must take its text from the data file and not from this one.
    writeFileBytes(m_dir->filePath(name), "[mode11]\r\nname=cut");
    ScoreFile(dataFile()).WriteString(QStringLiteral("mode11"), QStringLiteral("name"), QStringLiteral("b"));
    QCOMPARE(fileBytes(dataFile()), QByteArray("[mode11]\r\nname=b\r\n"));
    QCOMPARE(QFileInfo::exists(m_dir->filePath(name)), !removed);
}

void TestScoreFileWrite::writeThatWouldPassTheSizeLimitIsRefused_data()
{
    QTest::addColumn<bool>("utf16");
    QTest::addColumn<int>("over"); // bytes past the limit that the write would leave

    QTest::newRow("one byte past the limit") << false << 1;
    QTest::newRow("up to the limit") << false << 0;
    // The limit is on the file's bytes, twice those of the text it is read as.
    QTest::newRow("UTF-16 file, one character past the limit") << true << 2;
    QTest::newRow("UTF-16 file, up to the limit") << true << 0;
}

// The reader refuses a file past the limit: a write that made one would lose both tables.
void TestScoreFileWrite::writeThatWouldPassTheSizeLimitIsRefused()
{
    QFETCH(bool, utf16);
    QFETCH(int, over);

    // The file starts 10 bytes below the limit, and the row's value then fills that gap exactly or
    // passes it by the bytes in over.
    constexpr qsizetype Room = 10;
    const int unitSize = utf16 ? 2 : 1;
    const QByteArray mark = utf16 ? QByteArray("\xFF\xFE") : QByteArray();
    const QByteArray head("[mode11]\r\nname=a\r\n;");
    // Works in characters: the bytes left after the mark are divided by the unit size, then the
    // head and the closing CR LF are taken off. For UTF-16 the division must leave no remainder,
    // which the size comparison below confirms.
    const qsizetype padding = (MaxScoreFileBytes - Room - mark.size()) / unitSize - head.size() - 2;
    const QByteArray text = head + QByteArray(padding, 'x') + "\r\n";
    const QString units = QString::fromLatin1(text); // little-endian, as the machine holds it
    const QByteArray before
        = mark + (utf16 ? QByteArray(reinterpret_cast<const char *>(units.utf16()), units.size() * 2) : text);
    QCOMPARE(before.size(), MaxScoreFileBytes - Room);
    writeFileBytes(dataFile(), before);

    // The leading 1 makes up for the stored a that is replaced. With one-byte text and over 1, the
    // value has 12 characters and the file grows by 11 bytes, one too many. In UTF-16 with over 2,
    // it has 7 characters and adds 6 units, which is 12 bytes and two too many.
    const QString value(1 + (Room + over) / unitSize, u'v');
    ScoreFile file(dataFile());
    if (over > 0) {
        try {
            file.WriteString(QStringLiteral("mode11"), QStringLiteral("name"), value);
            QFAIL("the write was made");
        } catch (const EIniFileException &error) {
            QCOMPARE(QString::fromUtf8(error.what()), writeFailedMessage(dataFile()));
        }
        QVERIFY(fileBytes(dataFile()) == before);
        // Reading through the same object shows that the refused value was not kept in memory
        // either.
        QCOMPARE(file.ReadString(QStringLiteral("mode11"), QStringLiteral("name"), QString()), QStringLiteral("a"));
    } else {
        file.WriteString(QStringLiteral("mode11"), QStringLiteral("name"), value);
        QCOMPARE(QFileInfo(dataFile()).size(), MaxScoreFileBytes);
        QCOMPARE(file.ReadString(QStringLiteral("mode11"), QStringLiteral("name"), QString()), value);
    }
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("Data.dat")});
}

void TestScoreFileWrite::inPlaceWriteWorksWhereTheFileSystemCannotReserveRoom_data()
{
    QTest::addColumn<QString>("value");

    // The file starts at 5028 bytes. The long value takes it to 9028, so room is needed at the
    // end, and the short one takes it to 29, so the rest must be cut off.
    QTest::newRow("the file grows") << QString(9000, u'x');
    QTest::newRow("the file shrinks") << QStringLiteral("a");
}

// ramfs has no fallocate, as network and FUSE file systems often do not. A second
// hard link makes the writer write in place. The file is larger than a block, so that
// glibc's emulation of posix_fallocate would have to read it.
void TestScoreFileWrite::inPlaceWriteWorksWhereTheFileSystemCannotReserveRoom()
{
    QFETCH(QString, value);

    if (geteuid() != 0)
        QSKIP("mounting a file system needs root");
    const QString helper = copyHelperWhereAnyoneCanRunIt();
    QVERIFY(!helper.isEmpty());
    const QByteArray before("[mode11]\r\nname=" + QByteArray(5000, 'y') + "\r\nscore=100\r\n");
    writeFileBytes(m_dir->filePath(QStringLiteral("before.dat")), before);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("disk")));

    // The result is copied from other.dat, the second link, and not from the name that was
    // written. Had the writer replaced Data.dat by renaming, the two names would have come apart
    // and other.dat would still hold the old text.
    const QString script = QStringLiteral(
        "mount -t ramfs ramfs \"$1/disk\" || exit 3\n"
        "cp \"$1/before.dat\" \"$1/disk/Data.dat\"\n"
        "ln \"$1/disk/Data.dat\" \"$1/disk/other.dat\"\n"
        "status=0\n"
        "\"$2\" \"$1/disk/Data.dat\" mode11 name \"$3\" || status=$?\n"
        "cp \"$1/disk/other.dat\" \"$1/after.dat\"\n"
        "ls -A \"$1/disk\" > \"$1/listing\"\n"
        "exit $status\n");
    QProcess process;
    process.start(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                                              QStringLiteral("sh"), m_dir->path(), helper, value});
    QVERIFY(process.waitForFinished(-1));
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() == 3 || process.error() == QProcess::FailedToStart)
        QSKIP("no mount namespace or ramfs here");

    QVERIFY2(process.exitCode() == 0, process.readAllStandardOutput().constData());
    QCOMPARE(fileBytes(m_dir->filePath(QStringLiteral("after.dat"))),
             QByteArray("[mode11]\r\nname=" + value.toLatin1() + "\r\nscore=100\r\n"));
    QCOMPARE(fileBytes(m_dir->filePath(QStringLiteral("listing"))), QByteArray("Data.dat\nother.dat\n"));
}

void TestScoreFileWrite::fileAnotherProgramChangesDuringTheWriteIsLeftAsItLeftIt_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("change");

    // A Windows file is edited as it is read, a UTF-16 one as a whole copy in memory.
    for (const char *fixture : {"windows-data.dat", "utf16le-data.dat"}) {
        for (const char *change : {"rewritten in place", "cut shorter", "grown", "replaced by another file"})
            QTest::addRow("%s, %s", fixture, change) << fixture << change;
    }
}

// Another program, which takes no writer's turn, must lose nothing, nor see its bytes
// mixed with the registration's.
void TestScoreFileWrite::fileAnotherProgramChangesDuringTheWriteIsLeftAsItLeftIt()
{
    QFETCH(QString, fixture);
    QFETCH(QString, change);

    const QByteArray before = fileBytes(QStringLiteral(FIXTURES_DIR "/") + fixture);
    QVERIFY(!before.isEmpty());
    writeFileBytes(dataFile(), before);
    // Timestamps may be as coarse as a clock tick: an older one shows a rewrite at once.
    QFile old(dataFile());
    QVERIFY(old.open(QIODevice::ReadWrite));
    QVERIFY(old.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    old.close();

    QByteArray theirs = before;
    // Plays the other program and records in theirs what it left on disk, which is what the final
    // comparison expects. Rewriting keeps the length and the first two bytes, so the size alone
    // does not give the change away. Opening with Truncate keeps the same file under the name,
    // while the renamed case puts a different file there.
    const auto changeAsAnotherProgram = [&] {
        if (change == QLatin1String("rewritten in place"))
            std::reverse(theirs.begin() + 2, theirs.end());
        else if (change == QLatin1String("cut shorter"))
            theirs.chop(theirs.size() / 2);
        else
            theirs += QByteArray(theirs.size(), ';');
        const bool renamed = change == QLatin1String("replaced by another file");
        const QString path = renamed ? dataFile() + QStringLiteral(".new") : dataFile();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
        QCOMPARE(file.write(theirs), theirs.size());
        file.close();
        if (renamed)
            QCOMPARE(std::rename(QFile::encodeName(path).constData(), QFile::encodeName(dataFile()).constData()), 0);
    };
    ScoreFile file(dataFile());
    try {
        // The callback receives the stored values and returns the settings to write. Making the
        // change inside it places the change after the call has begun and before its write,
        // without threads or timing.
        file.ReadAndWriteStrings({{QStringLiteral("mode11"), QStringLiteral("name")}},
                                 [&](const std::vector<std::optional<QString>> &) {
                                     changeAsAnotherProgram();
                                     return std::vector<ScoreFile::Setting>{
                                         {QStringLiteral("mode11"), QStringLiteral("name"), QStringLiteral("mine")}};
                                 });
        QFAIL("the write was made");
    } catch (const EIniFileException &error) {
        QCOMPARE(QString::fromUtf8(error.what()), writeFailedMessage(dataFile()));
    }
    QCOMPARE(fileBytes(dataFile()), theirs);
    // Neither the writer's temporary file nor the .new file of the simulated program may remain,
    // since the rename used up the latter.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("Data.dat")});
}

// Supplies a main function with an application object but no GUI, so the tests run without a
// display. The moc file is included below because the Q_OBJECT class is declared in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestScoreFileWrite)
#include "tst_scorefilewrite.moc"
