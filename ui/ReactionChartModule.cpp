#include "ReactionChart.h"

#include <QCoreApplication>
#include <QLibrary>

namespace pekarun {

const ReactionChartModule &reactionChartModule()
{
    static const ReactionChartModule module = [] {
        // A build (or a copy of one) keeps the module beside the program; an
        // installed program finds it in its library folder. Both are found from
        // where the program is, so no search path can bring in another module.
        const QString programFolder = QCoreApplication::applicationDirPath();
        QLibrary library;
        for (const QString &folder : {programFolder, programFolder + QStringLiteral("/" PEKARUN_CHART_DIR_FROM_PROGRAM)}) {
            library.setFileName(folder + QStringLiteral("/pekarun-chart"));
            if (library.load())
                break;
        }
        ReactionChartModule loaded;
        if (library.isLoaded()) {
            loaded.createView = reinterpret_cast<decltype(loaded.createView)>(library.resolve("pekarunCreateChartView"));
            loaded.plot = reinterpret_cast<decltype(loaded.plot)>(library.resolve("pekarunPlotReactionTimes"));
            loaded.plotEffects =
                reinterpret_cast<decltype(loaded.plotEffects)>(library.resolve("pekarunPlotGameEffects"));
        }
        return loaded;
    }();
    return module;
}

} // namespace pekarun
