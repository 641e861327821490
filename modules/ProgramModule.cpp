/*
 * Loads a module by its base name, trying the program's own folder before the configured module
 * folder; the library keeps the last name tried.
 */
#include "ProgramModule.h"

#include <QCoreApplication>

namespace pekarun {

bool loadProgramModule(QLibrary &library, const QString &baseName)
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    for (const QString &folder : {programFolder, programFolder + QStringLiteral("/" PEKARUN_MODULE_DIR_FROM_PROGRAM)}) {
        library.setFileName(folder + QLatin1Char('/') + baseName);
        if (library.load())
            return true;
    }
    return false;
}

} // namespace pekarun
