#pragma once

#include "SessionInfo.h"
#include "SessionSummary.h"

#include <QByteArray>

namespace pekarun {

/// summary.csv's columns: the session, the trials per condition, each
/// condition's median, mean and accuracy, and every effect with its interval.
QStringList summaryColumns();

/// The header line, led by a byte order mark, and a session's line.
QByteArray summaryHeader();
QByteArray summaryRow(const SessionInfo &info, const SessionSummary &summary, bool stopped);

/// Adds the session's line to summary.csv in folder, made with its header if
/// new, under the lock of appendUnderLock; the reason when nothing was added.
std::optional<QString> appendSummary(const QString &folder, const SessionInfo &info, const SessionSummary &summary,
                                     bool stopped);

} // namespace pekarun
