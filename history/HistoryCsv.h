#pragma once

#include "GameHistory.h"

#include <QByteArray>

namespace pekarun {

/// Every stored answer and trial in one table: each row led by the unique id
/// of its game or session, its mode (game or measure), its start (UTC, ISO
/// 8601), its answer style (words, swatches or empty) and its palette; then
/// the run export's answer columns; then the columns only a measurement has
/// (participant, session, protocol, words, block, trial, practice, condition,
/// timed_out, excluded), empty in a game's rows.
QByteArray historyCsv(const QList<StoredGame> &games);

/// The same CSV a game or a session at a time, for a history too big to hold:
/// the header, then each one's rows. Joined, the header and the games' rows
/// are historyCsv's bytes.
QByteArray historyCsvHeader();
QByteArray historyCsvRows(const StoredGame &game);
QByteArray historyCsvRows(const StoredSession &session);

} // namespace pekarun
