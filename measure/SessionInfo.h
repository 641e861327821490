#pragma once

#include "Protocol.h"
#include "QuizColors.h"

#include <QDateTime>

namespace pekarun {

/// What every row of a session's files carries besides the trial itself.
struct SessionInfo {
    QString participant;
    int session = 1;
    /// Unique to this run, so that runs with the same participant and session
    /// number stay apart when files are merged.
    QString sessionId;
    Protocol protocol;
    quint32 seed = 0;
    InkPalette palette = InkPalette::Design;
    QDateTime startedLocal;
    QString programVersion;
};

/// A session starting now, with a fresh id and a seed drawn for it.
SessionInfo newSessionInfo(const Protocol &protocol, const QString &participant, int session, InkPalette palette,
                           const QString &programVersion);

/// design or color_vision, as the trials file writes it.
QString paletteName(InkPalette palette);
std::optional<InkPalette> paletteNamed(QStringView name);

/// The start time as ISO 8601 with the offset from UTC, which tells apart
/// machines on different clocks' zones.
QString startedText(const QDateTime &startedLocal);

} // namespace pekarun
