#pragma once

#include "GameHistory.h"

#include <QByteArray>

namespace pekarun {

/// Every stored answer in the run export's form, each row led by its game's
/// start (UTC, ISO 8601) and answer style (words, swatches or empty).
QByteArray historyCsv(const QList<StoredGame> &games);

/// The same CSV a game at a time, for a history too big to hold: the header,
/// then each game's rows in the order the games started. Joined, they are
/// historyCsv's bytes.
QByteArray historyCsvHeader();
QByteArray historyCsvRows(const StoredGame &game);

} // namespace pekarun
