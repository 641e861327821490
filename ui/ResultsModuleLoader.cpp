/*
 * Resolves the results module's entry function on the first call and keeps the outcome, so a
 * failed load stays null until exit.
 */
#include "ResultsModule.h"

#include "ProgramModule.h"

namespace pekarun {

decltype(&pekarunShowResults) resultsModule()
{
    static const auto show = [] {
        QLibrary library;
        return loadProgramModule(library, QStringLiteral("pekarun-results"))
            ? reinterpret_cast<decltype(&pekarunShowResults)>(library.resolve("pekarunShowResults"))
            : nullptr;
    }();
    return show;
}

} // namespace pekarun
