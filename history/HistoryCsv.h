#pragma once

#include "GameHistory.h"

#include <QByteArray>

namespace pekarun {

/// Every stored answer in the run export's form, each row led by its game's
/// start (UTC, ISO 8601) and answer style (words, swatches or empty).
QByteArray historyCsv(const QList<StoredGame> &games);

} // namespace pekarun
