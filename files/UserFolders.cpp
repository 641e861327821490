#include "UserFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace pekarun {

namespace {

// The XDG base-directory rules call a relative path in these variables
// invalid, to be ignored; QStandardPaths returns it as it is, and the player's
// files would then follow the folder the game was started from.
QString userFolder(QStandardPaths::StandardLocation location, const char *variable, const QString &fallback)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isRelativePath(value))
        return QDir::homePath() + fallback;
    return QStandardPaths::writableLocation(location);
}

} // namespace

QString userDataFolder()
{
    return userFolder(QStandardPaths::GenericDataLocation, "XDG_DATA_HOME", QStringLiteral("/.local/share"));
}

QString userConfigFolder()
{
    return userFolder(QStandardPaths::GenericConfigLocation, "XDG_CONFIG_HOME", QStringLiteral("/.config"));
}

} // namespace pekarun
