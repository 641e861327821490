#pragma once

#include <QSqlDatabase>
#include <QSqlError>

namespace pekarun {

/// The version this program writes, kept in the file's PRAGMA user_version.
/// 1: games and answers; 2: adds each game's answer style and each answer's
/// congruence, as the CSV export has them.
inline constexpr int HistoryVersion = 2;

/// Brings a database of version from (0 for an empty file) to HistoryVersion,
/// each step in a transaction of its own, so an interrupted migration leaves
/// a file of some earlier version. Returns the error that stopped it.
QSqlError migrateHistory(QSqlDatabase &database, int from);

} // namespace pekarun
