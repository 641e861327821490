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

/// The figures of one day gathered a game and an answer at a time, so that a
/// reader can hand them over as it reads without keeping the day's games: only
/// the times the medians need are kept.
class DayTally
{
public:
    explicit DayTally(QDate day) : m_day(day) {}

    QDate day() const { return m_day; }
    void addGame() { ++m_games; }
    void addGames(int games) { m_games += games; }
    /// Answers that count in the statistics, and the right ones among them.
    void addCounted(bool congruent, int answers, int right);
    /// Answers every statistic leaves out.
    void addLeftOut(int answers) { m_leftOut += answers; }
    /// A right answer that counts, with its time.
    void addTimedRight(bool congruent, double ms);
    /// Every figure of the answer, as summarizeEffect would take it.
    void addAnswer(const AnswerRecord &answer);

    DaySummary summary() const;

    int games() const { return m_games; }
    int answers(bool congruent) const { return m_answers[congruent]; }
    int right(bool congruent) const { return m_right[congruent]; }
    int leftOut() const { return m_leftOut; }
    const QList<double> &timedRightMs(bool congruent) const { return m_timedRightMs[congruent]; }

private:
    QDate m_day;
    int m_games = 0;
    int m_leftOut = 0;
    std::array<int, 2> m_answers{};
    std::array<int, 2> m_right{};
    std::array<QList<double>, 2> m_timedRightMs;
};

/// One summary per day with a finished game played in style, oldest first; a
/// game belongs to the day it started on in zone.
QList<DaySummary> summarizeDays(const QList<StoredGame> &games, const QTimeZone &zone, std::optional<AnswerStyle> style);

/// The first moment of day in zone, in UTC.
QDateTime dayStartUtc(QDate day, const QTimeZone &zone);

} // namespace pekarun
