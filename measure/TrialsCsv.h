#pragma once

#include "SessionInfo.h"
#include "Trial.h"

#include <QByteArray>

namespace pekarun {

/// The trials file's columns, in order.
QStringList trialsColumns();

/// One row per trial, practice ones too, under a header: UTF-8 with a byte
/// order mark and CRLF line ends. Colours are black, red, blue, green and
/// yellow; a time-out's response and time are empty.
QByteArray trialsCsv(const SessionInfo &info, const QList<TrialOutcome> &outcomes);

/// <participant>_<session>_<yyyyMMdd-HHmmss>_trials.csv, the participant made
/// safe for a file name and the time the session's local start.
QString trialsFileName(const SessionInfo &info);

struct SavedFile {
    QString path;
    /// Why nothing was written there, in plain Japanese.
    std::optional<QString> error;
};

/// Writes the trials file whole into folder, making the folder if needed.
SavedFile saveTrialsFile(const QString &folder, const SessionInfo &info, const QList<TrialOutcome> &outcomes);

/// black, red, blue, green or yellow.
QString colorName(QuizColor color);

} // namespace pekarun
