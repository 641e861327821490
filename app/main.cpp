#include "Application.h"
#include "DesignLook.h"
#include "ScoreFilePlace.h"
#include "Unit1.h"
#include "UserFolders.h"

#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>

#ifdef PEKARUN_BENCH_TRACE
#include "BenchTrace.h"
#endif

using namespace pekarun;

// The sizes a title bar shows, at single and double scale. Task switchers and
// launchers show the theme icon the desktop entry names; 48 and 64 pixel copies
// here cost the first screen 84 KiB, decoded while it is up.
static QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 32}) {
        // Told the format and not to guess it, the reader loads no image format
        // plugin to ask whether it reads PNGs better than Qt's own reader.
        QImageReader reader(QStringLiteral(":/icons/pekarun-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

namespace {

// The window icon plays no part in the first paint, and decoding it takes
// longer than the paint: it is set once the first paint is on the screen.
class IconAfterFirstPaint : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(qApp, [] { QApplication::setWindowIcon(programIcon()); }, Qt::QueuedConnection);
        }
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    TApplication application(argc, argv);
    TApplication::SetTitle(QStringLiteral("ペカルン"));
    installFontSubstitutes();
    // The combo box's edit field lays out its text with the application's font
    // while it is made, which would load a second font for nothing; menus take
    // it too, and so match the windows.
    QApplication::setFont(designFont(12));
    application.setDesktopFileName(QStringLiteral("pekarun"));

    const QString dataFile = chooseDataFile(QCoreApplication::applicationDirPath(),
                                            userDataFolder());
    TForm1 form(QFileInfo(dataFile).path() + QLatin1Char('/'));
#ifdef PEKARUN_BENCH_TRACE
    installBenchTrace(&form, [&form] { return int(form.game().PlayTime()); });
#endif
    form.installEventFilter(new IconAfterFirstPaint(&form));
    form.show();
    return application.exec();
}
