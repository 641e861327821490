#include "Application.h"
#include "CommandLine.h"
#include "DesignLook.h"
#include "InkPaletteSetting.h"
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

#include <algorithm>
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

namespace {

// The program's own arguments apart from Qt's. Qt is not asked to take out its
// own: it would also take --session N (an X11 session to restore), and it ends
// the program when it finds no display, where --help needs none.
struct SplitArguments {
    QStringList own;
    QList<QByteArray> qt;
};

SplitArguments splitArguments(int argc, char **argv)
{
    // Qt's options, and whether the value follows as an argument of its own.
    static const QList<std::pair<QByteArrayView, bool>> qtOptions{
        {"platform", true},  {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
        {"qwindowgeometry", true}, {"geometry", true},     {"qwindowicon", true},   {"icon", true},
        {"qwindowtitle", true}, {"title", true},           {"display", true},       {"name", true},
        {"style", true},     {"stylesheet", true},         {"visual", true},        {"qmljsdebugger", false},
        {"reverse", false},  {"widgetcount", false},       {"nograb", false},       {"dograb", false},
        {"testability", false}, {"cmap", false},           {"ncols", true},
    };
    SplitArguments split;
    split.own << QString::fromLocal8Bit(argv[0]);
    split.qt << QByteArray(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const QByteArrayView argument(argv[i]);
        QByteArrayView name = argument.startsWith("--") ? argument.sliced(2) : argument.sliced(argument.startsWith('-') ? 1 : 0);
        const bool withValue = name.contains('=');
        if (withValue)
            name = name.first(name.indexOf('='));
        const auto option = std::find_if(qtOptions.begin(), qtOptions.end(), [&](const auto &known) { return known.first == name; });
        if (!argument.startsWith('-') || option == qtOptions.end()) {
            split.own << QString::fromLocal8Bit(argument);
            continue;
        }
        split.qt << argument.toByteArray();
        if (option->second && !withValue && i + 1 < argc)
            split.qt << QByteArray(argv[++i]);
    }
    return split;
}

} // namespace

// A refused protocol ends the program with its reason, as a mistake on the
// command line does, before any window and without a display.
static std::optional<Protocol> measurementProtocol(const LaunchRequest &request)
{
    ProtocolReading reading = readProtocolFile(request.protocolPath);
    if (!reading.protocol)
        std::fputs(QStringLiteral("%1: %2\n").arg(request.protocolPath, reading.error).toUtf8().constData(), stderr);
    return reading.protocol;
}

static int runMeasurement(const LaunchRequest &request, const Protocol &protocol)
{
    MeasurementWindow window(newSessionInfo(protocol, request.participant, request.session, savedInkPalette(),
                                            QCoreApplication::applicationVersion()),
                             outputFolder(protocol, QFileInfo(request.protocolPath).absolutePath()));
    window.exec();
    return 0;
}

int main(int argc, char **argv)
{
    const SplitArguments arguments = splitArguments(argc, argv);
    const LaunchRequest request = parseCommandLine(arguments.own, QStringLiteral(PEKARUN_VERSION));
    if (request.action == LaunchRequest::Action::Print)
        return printed(request);
    std::optional<Protocol> protocol;
    if (request.action == LaunchRequest::Action::Measure && !(protocol = measurementProtocol(request)))
        return 2;

    QList<char *> qtArgv;
    for (const QByteArray &argument : arguments.qt)
        qtArgv << const_cast<char *>(argument.constData());
    qtArgv << nullptr;
    int qtArgc = int(arguments.qt.size());
    TApplication application(qtArgc, qtArgv.data());
    QCoreApplication::setApplicationVersion(QStringLiteral(PEKARUN_VERSION));
    TApplication::SetTitle(QStringLiteral("ペカルン"));
    installFontSubstitutes();
    // The combo box's edit field lays out its text with the application's font
    // while it is made, which would load a second font for nothing; menus take
    // it too, and so match the windows.
    QApplication::setFont(designFont(12));
    application.setDesktopFileName(QStringLiteral("pekarun"));
    if (protocol)
        return runMeasurement(request, *protocol);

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
