#include "ReactionChartModule.h"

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
// Named once: the symbol's name and its type come from the same declaration.
#define PEKARUN_RESOLVE(function) reinterpret_cast<decltype(&function)>(library.resolve(#function))
            loaded.createView = PEKARUN_RESOLVE(pekarunCreateChartView);
            loaded.plot = PEKARUN_RESOLVE(pekarunPlotReactionTimes);
            loaded.plotEffects = PEKARUN_RESOLVE(pekarunPlotGameEffects);
#undef PEKARUN_RESOLVE
        }
        return loaded;
    }();
    return module;
}

} // namespace pekarun
