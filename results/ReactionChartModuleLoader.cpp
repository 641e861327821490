#include "ReactionChartModule.h"

#include "ProgramModule.h"

namespace pekarun {

const ReactionChartModule &reactionChartModule()
{
    static const ReactionChartModule module = [] {
        QLibrary library;
        ReactionChartModule loaded;
        if (loadProgramModule(library, QStringLiteral("pekarun-chart"))) {
// Named once: the symbol's name and its type come from the same declaration.
#define PEKARUN_RESOLVE(function) reinterpret_cast<decltype(&function)>(library.resolve(#function))
            loaded.createView = PEKARUN_RESOLVE(pekarunCreateChartView);
            loaded.plot = PEKARUN_RESOLVE(pekarunPlotReactionTimes);
#undef PEKARUN_RESOLVE
        }
        return loaded;
    }();
    return module;
}

} // namespace pekarun
