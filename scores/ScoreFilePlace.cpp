#include "ScoreFilePlace.h"

#include "FileReplacement.h"
#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace pekarun {

namespace {

bool mayWrite(const QString &path)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0;
}

// As the score file's writer would find it through links: a folder it can lock,
// holding a regular file it may write, or where it may make or replace one.
bool canBeWritten(const QString &dataFile)
{
    const std::optional<QString> target = linkTarget(dataFile);
    if (!target)
        return false;
    const QFileInfo info(*target);
    return WriterLock::canBeTaken(info.path()) && ((info.isFile() && mayWrite(*target)) || mayWrite(info.path()));
}

bool isMissing(const QString &path)
{
    const QFileInfo info(path);
    return !info.exists() && !info.isSymLink();
}

} // namespace

QString chooseDataFile(const QString &programFolder, const QString &userDataFolder)
{
    const QString beside = QDir(programFolder).filePath(ScoreFileName);
    if (canBeWritten(beside))
        return beside;

    const QString own = QDir(userDataFolder).filePath(QStringLiteral("pekarun/") + ScoreFileName);
    const QString ownFolder = QFileInfo(own).path();
    QByteArray tables;
    if (isMissing(own) && readRegularFile(beside, tables) == ReadResult::Read && QDir().mkpath(ownFolder)) {
        // Whole or absent: a cut copy would hide the tables for good, where a missing
        // one is made again at the next start.
        const WriterLock lock(ownFolder, WriterPatience);
        if (lock.held() && isMissing(own))
            replaceFileContents(own, tables);
    }
    return own;
}

} // namespace pekarun
