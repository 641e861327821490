#pragma once

#include <QString>

namespace pekarun {

inline const QString ScoreFileName = QStringLiteral("Data.dat");

/// Where a copy of the game keeps its score file. A copy run from a folder of the
/// player's keeps Data.dat beside the program. An installed copy, whose folder holds
/// no Data.dat that can be written and cannot be written itself, keeps the player's
/// own <userDataFolder>/pekarun/Data.dat, and so does a copy in a folder the player
/// cannot read, where no writer can take its turn. The first time, that file starts
/// as a whole copy of a read-only Data.dat beside the program, if there is one; a copy
/// that cannot be made whole is not made, and is tried again at the next start. The folder of the
/// player's file is otherwise made when the first score is saved.
QString chooseDataFile(const QString &programFolder, const QString &userDataFolder);

} // namespace pekarun
