#pragma once

#include "AnswerLog.h"

#include <QByteArray>
#include <QStringList>

#include <functional>

namespace pekarun {

/// Every recorded answer as CSV for spreadsheet programs: UTF-8 with a byte
/// order mark, a header row, CRLF line ends, one row per answer. Colours are
/// their words; a reaction time left unknown is an empty field, as is an
/// auto-repeat's. The last columns say whether the press was a held key's
/// auto-repeat and whether the answer counts in the statistics.
QByteArray answersCsv(const AnswerLog &log);

/// Columns put before the answer columns: their names, and their values for
/// the game at an index of the games given; and columns after them that games
/// leave empty, for other rows of the same file.
struct GameColumns {
    QStringList names;
    std::function<QStringList(qsizetype game)> values;
    QStringList emptyAfter;
};

/// The same for any games, each row with its game's values of columns.
QByteArray answersCsv(const QList<GameRecord> &games, const GameColumns &columns);

} // namespace pekarun
