/*
 * Computes accuracies, median reaction times and the incongruent-minus-congruent effect from
 * logged answers. Answers are first grouped by congruence or by word and ink; summarizeCondition
 * then drops those that don't count, and takes medians from the right answers that have a time.
 * summarizeEffect adds the difference and its interval, and summarizeGames repeats that for each
 * finished game. Functions that sort take their list by value, so the caller's order stays as it
 * was.
 */
#include "ReactionStats.h"

#include <algorithm>
#include <cmath>

namespace pekarun {

namespace {

constexpr double MedianConfidence = 0.95;
constexpr double Normal975 = 1.959963984540054; // the standard normal's 97.5 % quantile

/// P(B = i) for B ~ binomial(n, 1/2), in logs so that long runs do not underflow.
double binomialHalf(qsizetype n, qsizetype i)
{
    // lgamma(m + 1) is ln m!, so this is the log of n! / (i! (n-i)! 2^n): n = 5, i = 2 gives 10/32
    // = 0.3125.
    return std::exp(std::lgamma(double(n) + 1) - std::lgamma(double(i) + 1) - std::lgamma(double(n - i) + 1)
                    - double(n) * std::log(2.0));
}

/// The standard normal quantile of p in (0, 1). Bisection on std::erfc is
/// exact to the last bit and short; one quantile does not justify a library.
double normalQuantile(double p)
{
    // The quantile stays between low and high: a middle whose normal probability is below p raises
    // low, otherwise high drops. Once the middle equals an end, no double lies between them and
    // the search is done.
    double low = -40, high = 40;
    for (int step = 0; step < 200 && low < high; ++step) {
        const double middle = (low + high) / 2;
        if (middle == low || middle == high)
            break;
        (0.5 * std::erfc(-middle / std::sqrt(2.0)) < p ? low : high) = middle;
    }
    return (low + high) / 2;
}

/// The standard error of a sample median after Price and Bonett (2001): the
/// order statistics x(c) and x(n+1-c), c = round((n+1)/2 - sqrt(n)), bound an
/// exact interval of known coverage 1 - 2 P(B <= c-1), B ~ binomial(n, 1/2);
/// its half-width over that coverage's normal quantile estimates the error.
/// It assumes independent times from a continuous distribution (ties rare),
/// nothing about its shape. Empty for fewer than two values.
std::optional<double> medianStandardError(QList<double> values)
{
    const qsizetype n = values.size();
    if (n < 2)
        return std::nullopt;
    // For n = 2 and 3 the rounding gives 0, which would index past the end of the list, hence the
    // lower bound of 1. For n = 10 it is 5.5 - 3.16 = 2.34, so c = 2 and the interval runs from
    // the 2nd to the 9th value.
    const auto c = std::max<qsizetype>(1, qsizetype(std::lround((double(n) + 1) / 2 - std::sqrt(double(n)))));
    double below = 0; // P(B <= c-1)
    for (qsizetype i = 0; i < c; ++i)
        below += binomialHalf(n, i);
    std::sort(values.begin(), values.end());
    // With 300, 350, 400, 450 and 500 ms, c is 1, below is 1/32 and z about 1.863, so the error is
    // 200 / 3.725, about 54 ms.
    const double z = normalQuantile(1 - below);
    return (values[n - c] - values[c - 1]) / (2 * z);
}

QList<double> timedRightTimes(const QList<AnswerRecord> &answers)
{
    QList<double> times;
    for (const AnswerRecord &answer : answers) {
        // The check for a time is still needed, since countsInStatistics accepts answers whose
        // time is unknown.
        if (countsInStatistics(answer) && answer.right && answer.reactionMs)
            times << *answer.reactionMs;
    }
    return times;
}

ConditionSummary summarizeCondition(const QList<AnswerRecord> &answers)
{
    ConditionSummary summary;
    for (const AnswerRecord &answer : answers) {
        if (!countsInStatistics(answer))
            continue;
        // Right answers without a time are counted here and so enter the accuracy, though not the
        // median; timedRight can therefore be less than right.
        ++summary.answers;
        summary.right += answer.right;
    }
    const QList<double> times = timedRightTimes(answers);
    summary.timedRight = int(times.size());
    summary.medianMs = median(times);
    summary.medianIntervalMs = medianInterval(times, MedianConfidence);
    summary.medianStandardErrorMs = medianStandardError(times);
    return summary;
}

CellSummary cellOf(const QList<AnswerRecord> &answers)
{
    const ConditionSummary condition = summarizeCondition(answers);
    return {condition.answers, condition.answers - condition.right, condition.timedRight, condition.medianMs};
}

} // namespace

bool countsInStatistics(const AnswerRecord &answer)
{
    // An unknown time does not rule an answer out; a known one must be plausible.
    return !answer.autoRepeat && (!answer.reactionMs || plausibleReactionMs(*answer.reactionMs));
}

bool plausibleReactionMs(double ms)
{
    // Both limits are inclusive. NaN fails either comparison and so is rejected, as are infinities
    // and times below zero.
    return ms >= AnticipationFloorMs && ms <= ReactionCeilingMs;
}

std::optional<double> ConditionSummary::accuracy() const
{
    if (answers == 0)
        return std::nullopt;
    return double(right) / double(answers);
}

int ConditionSummary::answersStillNeeded() const
{
    return std::max(0, MinTimedRightAnswers - timedRight);
}

std::optional<double> median(QList<double> values)
{
    if (values.isEmpty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    const qsizetype half = values.size() / 2;
    // An even count takes the mean of the two middle values: 300, 400, 500, 900 gives 450.
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

std::optional<Interval> medianInterval(QList<double> values, double confidence)
{
    const qsizetype n = values.size();
    const double tail = (1 - confidence) / 2;
    // x(k+1) may bound the interval while P(B <= k) stays within the tail.
    qsizetype k = 0;
    // On each test below holds P(B <= k), and k grows while that fits the tail; the n / 2 limit
    // keeps the lower bound from passing the upper. At 95 % the tail is 0.025: five values give
    // 1/32 = 0.031, so k stays 0 and there is no interval, while six give 1/64 = 0.016, so k = 1
    // and the interval spans the smallest to the largest.
    for (double below = binomialHalf(n, 0); k + 1 <= n / 2 && below <= tail; below += binomialHalf(n, k))
        ++k;
    if (k == 0)
        return std::nullopt;
    std::sort(values.begin(), values.end());
    return Interval{values[k - 1], values[n - k]};
}

std::optional<MedianDifference> medianDifference(const QList<double> &baselineMs, const QList<double> &comparedMs)
{
    if (baselineMs.size() < MinTimedRightAnswers || comparedMs.size() < MinTimedRightAnswers)
        return std::nullopt;
    const double effect = *median(comparedMs) - *median(baselineMs);
    // The size check above guarantees that these optionals hold values. Standard errors of 30 and
    // 40 ms combine to 50, a half-width of 98; an effect of 80 then gets the interval -18 to 178.
    const double halfWidth = Normal975 * std::hypot(*medianStandardError(baselineMs), *medianStandardError(comparedMs));
    return MedianDifference{effect, Interval{effect - halfWidth, effect + halfWidth}};
}

EffectSummary summarizeEffect(const QList<AnswerRecord> &answers)
{
    QList<AnswerRecord> congruent, incongruent;
    for (const AnswerRecord &answer : answers)
        (answer.congruent() ? congruent : incongruent) << answer;

    EffectSummary summary;
    summary.congruent = summarizeCondition(congruent);
    summary.incongruent = summarizeCondition(incongruent);
    summary.leftOut = int(std::count_if(answers.begin(), answers.end(),
                                        [](const AnswerRecord &answer) { return !countsInStatistics(answer); }));
    // The congruent times are the baseline, so a positive effect means slower incongruent answers.
    if (const auto difference = medianDifference(timedRightTimes(congruent), timedRightTimes(incongruent))) {
        summary.effectMs = difference->effectMs;
        summary.effectIntervalMs = difference->intervalMs;
    }
    return summary;
}

QList<GameEffect> summarizeGames(const AnswerLog &log)
{
    QList<GameEffect> games;
    for (const GameRecord &game : log.games()) {
        // Stopped and running games are skipped but numbers are kept, so the sequence can have
        // gaps.
        if (game.outcome == GameOutcome::Finished)
            games << GameEffect{game.number, summarizeEffect(game.answers)};
    }
    return games;
}

WordInkSummary summarizeGrid(const QList<AnswerRecord> &answers)
{
    constexpr size_t Colors = QuizColors.size();
    std::array<std::array<QList<AnswerRecord>, Colors>, Colors> cells;
    std::array<QList<AnswerRecord>, Colors> byInk, byWord;
    for (const AnswerRecord &answer : answers) {
        cells.at(size_t(answer.word)).at(size_t(answer.ink)) << answer;
        // The margins collect the answers themselves, because a pooled median cannot be worked out
        // from the cells' medians.
        byInk.at(size_t(answer.ink)) << answer;
        byWord.at(size_t(answer.word)) << answer;
    }

    WordInkSummary summary;
    for (size_t word = 0; word < Colors; ++word) {
        for (size_t ink = 0; ink < Colors; ++ink)
            summary.cells[word][ink] = cellOf(cells[word][ink]);
    }
    for (size_t color = 0; color < Colors; ++color) {
        summary.byInk[color] = cellOf(byInk[color]);
        summary.byWord[color] = cellOf(byWord[color]);
    }
    return summary;
}

} // namespace pekarun
