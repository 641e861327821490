#include "ReactionChart.h"

#include <QCoreApplication>
#include <QLibrary>

namespace pekarun {

const ReactionChartModule &reactionChartModule()
{
    static const ReactionChartModule module = [] {
        QLibrary library(QCoreApplication::applicationDirPath() + QStringLiteral("/pekarun-chart"));
        ReactionChartModule loaded;
        loaded.createView = reinterpret_cast<decltype(loaded.createView)>(library.resolve("pekarunCreateChartView"));
        loaded.plot = reinterpret_cast<decltype(loaded.plot)>(library.resolve("pekarunPlotReactionTimes"));
        loaded.plotEffects = reinterpret_cast<decltype(loaded.plotEffects)>(library.resolve("pekarunPlotGameEffects"));
        return loaded;
    }();
    return module;
}

} // namespace pekarun
