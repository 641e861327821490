#pragma once

#include <QString>

namespace pekarun {

/// The player's own data folder (XDG_DATA_HOME, else ~/.local/share), without a
/// trailing separator: where the history and the per-user score file live.
QString userDataFolder();

/// The player's own settings folder (XDG_CONFIG_HOME, else ~/.config).
QString userConfigFolder();

} // namespace pekarun
