#include "MeasurementLaunch.h"

#include "MeasurementDialog.h"
#include "Unit1.h"
#include "UserFolders.h"

#include <QFileInfo>
#include <QSettings>

namespace pekarun {

// The same file, key and guard as the main window's: QSettings would wait on a
// FIFO there and read any size whole.
InkPalette savedInkPalette()
{
    constexpr qint64 MaxSettingsBytes = 64 * 1024;
    const QString path = userConfigFolder() + QStringLiteral("/Pekarun.conf");
    const QFileInfo file(path);
    if (!file.exists() || !file.isFile() || file.size() > MaxSettingsBytes)
        return InkPalette::Design;
    const QSettings settings(path, QSettings::IniFormat);
    return settings.value(QStringLiteral("ColorVisionPalette"), false).toBool() ? InkPalette::ColorVision
                                                                                 : InkPalette::Design;
}

void offerMeasurement(TForm1 &form)
{
    QObject::connect(&form, &TForm1::measurementRequested, &form, [&form](InkPalette palette) {
        MeasurementDialog dialog(palette, &form);
        dialog.exec();
    });
}

} // namespace pekarun
