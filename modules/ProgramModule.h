#pragma once

#include <QLibrary>
#include <QString>

namespace pekarun {

/// Loads the program's module baseName (pekarun-chart, pekarun-history) into
/// library: from the program's own folder in a build (or a copy of one), from
/// the library folder below an installed program. Both are found from where the
/// program is, so no search path can bring in another module. False when
/// neither loads; library's error then says why.
bool loadProgramModule(QLibrary &library, const QString &baseName);

} // namespace pekarun
