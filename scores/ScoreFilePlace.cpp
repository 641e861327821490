#include "ScoreFilePlace.h"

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

// As the score file's writer would find it through links: a regular file it may
// write, or a folder where it may make or replace one.
bool canBeWritten(const QString &dataFile)
{
    const QString target = linkTarget(dataFile);
    const QFileInfo info(target);
    return (info.isFile() && mayWrite(target)) || mayWrite(info.path());
}

} // namespace

QString chooseDataFile(const QString &programFolder, const QString &userDataFolder)
{
    const QString beside = QDir(programFolder).filePath(ScoreFileName);
    if (canBeWritten(beside))
        return beside;

    const QString own = QDir(userDataFolder).filePath(QStringLiteral("pekarun/") + ScoreFileName);
    QByteArray tables;
    if (!QFileInfo(own).exists() && !QFileInfo(own).isSymLink()
        && readRegularFile(beside, tables) == ReadResult::Read && QDir().mkpath(QFileInfo(own).path())) {
        QFile copy(own);
        if (copy.open(QIODevice::WriteOnly | QIODevice::NewOnly) && copy.write(tables) != tables.size())
            copy.remove(); // a cut copy would hide the tables for good; without one they are read again next time
    }
    return own;
}

} // namespace pekarun
