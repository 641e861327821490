#pragma once

#include "GameHistory.h"

// The history's SQL side is a module, loaded once a game has ended: nothing of Qt SQL
// is in the program before that. The module defines this function and the program
// loads it by its type here, so both sides are checked against one declaration.
extern "C" {
/// The history module's one entry point; the caller owns the result.
Q_DECL_EXPORT pekarun::GameHistory *pekarunOpenGameHistory(const QString &path);
}

namespace pekarun {

/// The history at path through the module beside the program; when the
/// module cannot be loaded, a history that says so and keeps nothing.
std::unique_ptr<GameHistory> openGameHistory(const QString &path);

} // namespace pekarun
