#include "ReactionStats.h"

#include <algorithm>
#include <cmath>

namespace pekarun {

namespace {

constexpr double MedianConfidence = 0.975;

/// P(B = i) for B ~ binomial(n, 1/2), in logs so that long runs do not underflow.
double binomialHalf(qsizetype n, qsizetype i)
{
    return std::exp(std::lgamma(double(n) + 1) - std::lgamma(double(i) + 1) - std::lgamma(double(n - i) + 1)
                    - double(n) * std::log(2.0));
}

QList<double> rightTimes(const QList<AnswerRecord> &answers)
{
    QList<double> times;
    for (const AnswerRecord &answer : answers) {
        if (answer.right && answer.reactionMs)
            times << *answer.reactionMs;
    }
    return times;
}

ConditionSummary summarizeCondition(const QList<AnswerRecord> &answers)
{
    ConditionSummary summary;
    summary.answers = int(answers.size());
    summary.right = int(std::count_if(answers.begin(), answers.end(), [](const AnswerRecord &a) { return a.right; }));
    const QList<double> times = rightTimes(answers);
    summary.medianMs = median(times);
    summary.medianIntervalMs = medianInterval(times, MedianConfidence);
    return summary;
}

} // namespace

std::optional<double> ConditionSummary::accuracy() const
{
    if (answers == 0)
        return std::nullopt;
    return double(right) / double(answers);
}

std::optional<double> median(QList<double> values)
{
    if (values.isEmpty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    const qsizetype half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

std::optional<Interval> medianInterval(QList<double> values, double confidence)
{
    const qsizetype n = values.size();
    const double tail = (1 - confidence) / 2;
    // x(k+1) may bound the interval while P(B <= k) stays within the tail.
    qsizetype k = 0;
    for (double below = binomialHalf(n, 0); k + 1 <= n / 2 && below <= tail; below += binomialHalf(n, k))
        ++k;
    if (k == 0)
        return std::nullopt;
    std::sort(values.begin(), values.end());
    return Interval{values[k - 1], values[n - k]};
}

EffectSummary summarizeEffect(const QList<AnswerRecord> &answers)
{
    QList<AnswerRecord> congruent, incongruent;
    for (const AnswerRecord &answer : answers)
        (answer.congruent() ? congruent : incongruent) << answer;

    EffectSummary summary;
    summary.congruent = summarizeCondition(congruent);
    summary.incongruent = summarizeCondition(incongruent);
    const ConditionSummary &con = summary.congruent;
    const ConditionSummary &inc = summary.incongruent;
    if (con.medianMs && inc.medianMs)
        summary.effectMs = *inc.medianMs - *con.medianMs;
    if (con.medianIntervalMs && inc.medianIntervalMs)
        summary.effectIntervalMs = Interval{inc.medianIntervalMs->low - con.medianIntervalMs->high,
                                            inc.medianIntervalMs->high - con.medianIntervalMs->low};
    return summary;
}

WordInkGrid summarizeGrid(const QList<AnswerRecord> &answers)
{
    std::array<std::array<QList<AnswerRecord>, QuizColors.size()>, QuizColors.size()> cells;
    for (const AnswerRecord &answer : answers)
        cells.at(size_t(answer.word)).at(size_t(answer.ink)) << answer;

    WordInkGrid grid;
    for (size_t word = 0; word < QuizColors.size(); ++word) {
        for (size_t ink = 0; ink < QuizColors.size(); ++ink) {
            const ConditionSummary cell = summarizeCondition(cells[word][ink]);
            grid[word][ink] = {cell.answers, cell.answers - cell.right, cell.medianMs};
        }
    }
    return grid;
}

} // namespace pekarun
