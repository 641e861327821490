#pragma once

#include "AnswerLog.h"

#include <QByteArray>

namespace pekarun {

/// Every recorded answer as CSV for spreadsheet programs: UTF-8 with a byte
/// order mark, a header row, CRLF line ends, one row per answer. Colours are
/// their words; a reaction time left unknown is an empty field, as is an
/// auto-repeat's. The last columns say whether the press was a held key's
/// auto-repeat and whether the answer counts in the statistics.
QByteArray answersCsv(const AnswerLog &log);

} // namespace pekarun
