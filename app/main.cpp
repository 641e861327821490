#include "Application.h"
#include "CommandLine.h"
#include "DesignLook.h"
#include "MeasurementLaunch.h"
#include "MeasurementWindow.h"
#include "ProtocolFile.h"
#include "ScoreFilePlace.h"
#include "Unit1.h"
#include "UserFolders.h"

#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>

#include <cstdio>

#ifdef PEKARUN_BENCH_TRACE
#include "BenchTrace.h"
#endif

using namespace pekarun;

// The sizes a title bar shows, at single and double scale. Task switchers and
// launchers show the theme icon the desktop entry names; larger copies here would
// be decoded, and kept, while the first screen is up (docs/benchmarks.md).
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

static int printed(const LaunchRequest &request)
{
    std::fputs(request.text.toUtf8().constData(), request.toStandardError ? stderr : stdout);
    return request.exitStatus;
}

static QStringList argumentList(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// The protocol is read before any window: a refused one ends the program with
// its reason, as a mistake on the command line does.
static int runMeasurement(const LaunchRequest &request)
{
    const ProtocolReading reading = readProtocolFile(request.protocolPath);
    if (!reading.protocol) {
        std::fputs(QStringLiteral("%1: %2\n").arg(request.protocolPath, reading.error).toUtf8().constData(), stderr);
        return 2;
    }
    const Protocol &protocol = *reading.protocol;
    MeasurementWindow window(newSessionInfo(protocol, request.participant, request.session, savedInkPalette(),
                                            QCoreApplication::applicationVersion()),
                             outputFolder(protocol, QFileInfo(request.protocolPath).absolutePath()));
    window.exec();
    return 0;
}

int main(int argc, char **argv)
{
    // --help and --version need no display. Any other mistake is judged again
    // once the application has taken out Qt's own options, such as -platform.
    const LaunchRequest early = parseCommandLine(argumentList(argc, argv), QStringLiteral(PEKARUN_VERSION));
    if (early.action == LaunchRequest::Action::Print && early.exitStatus == 0)
        return printed(early);

    TApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(PEKARUN_VERSION));
    const LaunchRequest request = parseCommandLine(QCoreApplication::arguments(), QStringLiteral(PEKARUN_VERSION));
    if (request.action == LaunchRequest::Action::Print)
        return printed(request);
    TApplication::SetTitle(QStringLiteral("ペカルン"));
    installFontSubstitutes();
    // The combo box's edit field lays out its text with the application's font
    // while it is made, which would load a second font for nothing; menus take
    // it too, and so match the windows.
    QApplication::setFont(designFont(12));
    application.setDesktopFileName(QStringLiteral("pekarun"));
    if (request.action == LaunchRequest::Action::Measure)
        return runMeasurement(request);

    const QString dataFile = chooseDataFile(QCoreApplication::applicationDirPath(),
                                            userDataFolder());
    TForm1 form(QFileInfo(dataFile).path() + QLatin1Char('/'));
#ifdef PEKARUN_BENCH_TRACE
    installBenchTrace(&form, [&form] { return int(form.game().PlayTime()); });
#endif
    offerMeasurement(form);
    form.installEventFilter(new IconAfterFirstPaint(&form));
    form.show();
    return application.exec();
}
