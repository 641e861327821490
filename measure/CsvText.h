#pragma once

#include <QStringList>

namespace pekarun {

/// One CSV line ending in CRLF: a field holding a comma, a quote or a line
/// break is quoted, its quotes doubled (RFC 4180).
QString csvLine(const QStringList &fields);

/// Spreadsheet programs on Windows read a file without it as ANSI text.
inline constexpr char16_t CsvByteOrderMark = u'\uFEFF';

} // namespace pekarun
