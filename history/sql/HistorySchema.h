#pragma once

#include <QSqlDatabase>
#include <QSqlError>

namespace pekarun {

/// The version this program writes, kept in the file's PRAGMA user_version.
/// 1: games and answers; 2: adds each game's answer style and each answer's
/// congruence, auto-repeat and whether it counted, as the CSV export has them;
/// 3: adds each game's unique id and palette, the measurement sessions with
/// their trials, and the day tallies the history page reads.
inline constexpr int HistoryVersion = 3;

/// Brings a database of an older version (0 for an empty file) to
/// HistoryVersion, each step in a transaction of its own that first reads the
/// version again, so an interrupted migration leaves a file of some earlier
/// version and two programs migrating at once take turns. A newer version is
/// left as it is; one below 0 is an error. Returns the error that stopped it.
QSqlError migrateHistory(QSqlDatabase &database);

} // namespace pekarun
