#include "Application.h"
#include "DesignLook.h"
#include "Unit1.h"

#include <QIcon>

#ifdef PEKARUN_BENCH_TRACE
#include "BenchTrace.h"
#endif

using namespace pekarun;

static QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 256})
        icon.addFile(QStringLiteral(":/icons/pekarun-%1.png").arg(size), QSize(size, size));
    return icon;
}

int main(int argc, char **argv)
{
    TApplication application(argc, argv);
    TApplication::SetTitle(QStringLiteral("ペカルン"));
    installFontSubstitutes();
    application.setWindowIcon(programIcon());
    application.setDesktopFileName(QStringLiteral("pekarun"));

    TForm1 form(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
#ifdef PEKARUN_BENCH_TRACE
    installBenchTrace(&form, [&form] { return int(form.game().PlayTime()); });
#endif
    form.show();
    return application.exec();
}
