#pragma once

#include "GameHistory.h"
#include "ReactionStats.h"

#include <QDate>
#include <QTimeZone>

namespace pekarun {

/// One calendar day of the history: its finished games pooled, as the
/// results window pools the finished games of a run.
struct DaySummary {
    QDate day;
    int games = 0;
    /// Answers that count in the statistics, and the right ones among them.
    int answers = 0;
    int right = 0;
    /// Median reaction time of the day's timed right answers that count.
    std::optional<double> medianRightMs;
    /// The interference effect and its interval, empty where the answers are too few.
    EffectSummary effect;

    std::optional<double> accuracy() const;
};

/// One summary per day with a finished game, oldest first; a game belongs to
/// the day it started on in zone.
QList<DaySummary> summarizeDays(const QList<StoredGame> &games, const QTimeZone &zone = QTimeZone::systemTimeZone());

} // namespace pekarun
