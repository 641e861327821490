#pragma once

#include "AnswerLog.h"

#include <array>

namespace pekarun {

struct Interval {
    double low = 0;
    double high = 0;
};

/// A press sooner than this after the question's paint was made before the
/// word could be read: a guess, not a reaction.
inline constexpr double AnticipationFloorMs = 150;

/// A question waits for its answer without limit: a press later than this
/// came from a player who had turned away, not a reaction to the word. The
/// bound also keeps every median and interval finite, whatever a file holds.
inline constexpr double ReactionCeilingMs = 60000;

/// Each condition needs this many timed right answers before the effect and
/// its interval are shown.
inline constexpr int MinTimedRightAnswers = 5;

/// Whether an answer enters any statistic: auto-repeats and times under the
/// floor, over the ceiling or not finite are left out of accuracies, medians
/// and intervals alike.
bool countsInStatistics(const AnswerRecord &answer);

/// Whether a reaction time lies between the floor and the ceiling: one that does
/// not enters no statistic.
bool plausibleReactionMs(double ms);

/// Reaction times are taken from right answers only, as is usual for this
/// effect: a wrong answer is a different act, not a slow right one. Every
/// count is of answers that count in the statistics.
struct ConditionSummary {
    int answers = 0;
    int right = 0;
    /// Right answers with a reaction time: the ones the median rests on.
    int timedRight = 0;
    std::optional<double> medianMs;
    /// The median's distribution-free 95 % interval (see medianInterval).
    std::optional<Interval> medianIntervalMs;
    /// The median's standard error after Price and Bonett (2001).
    std::optional<double> medianStandardErrorMs;

    std::optional<double> accuracy() const;
    /// Timed right answers still missing before the effect can be shown.
    int answersStillNeeded() const;
};

struct EffectSummary {
    ConditionSummary congruent;
    ConditionSummary incongruent;
    /// Answers left out of every statistic: auto-repeats and anticipations.
    int leftOut = 0;
    /// Incongruent median minus congruent median; empty until each condition
    /// has MinTimedRightAnswers timed right answers.
    std::optional<double> effectMs;
    /// The Price–Bonett 95 % interval of effectMs, present whenever it is.
    std::optional<Interval> effectIntervalMs;
};

/// One finished game's effect, for the trend across games.
struct GameEffect {
    int gameNumber = 0;
    EffectSummary summary;
};

struct CellSummary {
    int answers = 0;
    int errors = 0;
    int timedRight = 0;
    std::optional<double> medianMs;
};

/// Indexed [word][ink] in the colour table's order.
using WordInkGrid = std::array<std::array<CellSummary, QuizColors.size()>, QuizColors.size()>;

/// The grid with its margins: the same figures pooled over all words for each
/// ink, and over all inks for each word.
struct WordInkSummary {
    WordInkGrid cells;
    std::array<CellSummary, QuizColors.size()> byInk;
    std::array<CellSummary, QuizColors.size()> byWord;
};

std::optional<double> median(QList<double> values);

/// The distribution-free interval of a median: the order statistics x(k) and
/// x(n+1-k) with the largest k whose coverage, from the binomial(n, 1/2)
/// distribution, is at least confidence. Empty when even k = 1 falls short.
std::optional<Interval> medianInterval(QList<double> values, double confidence);

struct MedianDifference {
    double effectMs = 0;
    Interval intervalMs;
};

/// The median of comparedMs minus the median of baselineMs, with the Price and
/// Bonett (2002) 95 % interval described at summarizeEffect; empty unless each
/// list holds MinTimedRightAnswers times. The lists are right answers' times
/// that count in the statistics.
std::optional<MedianDifference> medianDifference(const QList<double> &baselineMs, const QList<double> &comparedMs);

/// The interference effect, with the Price and Bonett (2002) 95 % interval for
/// a difference of two medians: the difference +- 1.96 times the root of the
/// sum of the medians' squared standard errors. It assumes the two conditions'
/// times are independent samples; in simulated games of 50 answers it covers
/// the true difference in 94–96 % of games, pooled or not.
EffectSummary summarizeEffect(const QList<AnswerRecord> &answers);

/// The effect of each finished game, in the order played.
QList<GameEffect> summarizeGames(const AnswerLog &log);

WordInkSummary summarizeGrid(const QList<AnswerRecord> &answers);

} // namespace pekarun
