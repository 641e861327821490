#include "InkPaletteSetting.h"

#include "UserFolders.h"

#include <QFileInfo>
#include <QSettings>

#include <optional>

namespace pekarun {

namespace {

const QString ColorVisionKey = QStringLiteral("ColorVisionPalette");

// QSettings opens its file blocking, so a FIFO there would hang the start, and reads
// it whole, however big: anything there but a regular file of a settings file's size
// leaves the settings unread and unsaved.
std::optional<QSettings> programSettings()
{
    constexpr qint64 MaxSettingsBytes = 64 * 1024;
    const QString path = userConfigFolder() + QStringLiteral("/Pekarun.conf");
    const QFileInfo file(path);
    if (file.exists() && (!file.isFile() || file.size() > MaxSettingsBytes))
        return std::nullopt;
    return std::optional<QSettings>(std::in_place, path, QSettings::IniFormat);
}

} // namespace

InkPalette savedInkPalette()
{
    const auto settings = programSettings();
    return settings && settings->value(ColorVisionKey, false).toBool() ? InkPalette::ColorVision : InkPalette::Design;
}

void saveInkPalette(InkPalette palette)
{
    if (auto settings = programSettings())
        settings->setValue(ColorVisionKey, palette == InkPalette::ColorVision);
}

} // namespace pekarun
