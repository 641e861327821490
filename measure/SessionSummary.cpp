/*
 * Reduces a session's trial outcomes to figures per condition and differences between conditions,
 * and words such a difference in Japanese. summarizeSession first counts the outcomes and gathers
 * the times of right answers in one list per condition. The medians, means and accuracies come
 * from those counts and lists. The effects come last, since they need the same lists and the
 * timedRight counts set just before.
 */
#include "SessionSummary.h"

#include <cmath>
#include <numeric>

namespace pekarun {

namespace {

QString conditionWord(Condition condition)
{
    switch (condition) {
    case Condition::Congruent:
        return QStringLiteral("一致");
    case Condition::Incongruent:
        return QStringLiteral("不一致");
    case Condition::Neutral:
        break;
    }
    return QStringLiteral("中立");
}

// Halves round away from zero: 12.5 becomes 13 and -12.5 becomes -13.
QString milliseconds(double ms)
{
    return QString::number(std::lround(ms));
}

} // namespace

SessionSummary summarizeSession(const QList<TrialOutcome> &outcomes)
{
    SessionSummary summary;
    std::array<QList<double>, Conditions.size()> times;
    for (const TrialOutcome &outcome : outcomes) {
        if (outcome.trial.practice)
            continue;
        ConditionFigures &figures = summary.conditions.at(size_t(outcome.trial.condition));
        ++figures.trials;
        // Counted before the exclusion check. A time-out is not excluded, so it stays in the
        // accuracy's divisor without adding to right.
        figures.timeOuts += outcome.timedOut();
        if (outcome.exclusion() != Exclusion::None) {
            ++figures.excluded;
            continue;
        }
        if (outcome.correct()) {
            ++figures.right;
            // The time is present here: a right answer has a response, and an answered trial
            // without a time was already dropped as Untimed.
            times.at(size_t(outcome.trial.condition)) << *outcome.reactionMs;
        }
    }
    for (Condition condition : Conditions) {
        ConditionFigures &figures = summary.conditions.at(size_t(condition));
        const QList<double> &conditionTimes = times.at(size_t(condition));
        figures.timedRight = int(conditionTimes.size());
        figures.medianMs = median(conditionTimes);
        if (!conditionTimes.isEmpty())
            figures.meanMs = std::accumulate(conditionTimes.begin(), conditionTimes.end(), 0.0) / double(conditionTimes.size());
        // With 20 trials, 2 excluded and 15 right, this is 15 / 18. With none counted, accuracy
        // stays empty rather than dividing by zero.
        if (const int counted = figures.trials - figures.excluded; counted > 0)
            figures.accuracy = double(figures.right) / counted;
    }

    QList<std::pair<Condition, Condition>> pairs{{Condition::Incongruent, Condition::Congruent}};
    if (summary.of(Condition::Neutral).trials > 0)
        pairs << std::pair{Condition::Incongruent, Condition::Neutral} << std::pair{Condition::Neutral, Condition::Congruent};
    for (const auto &[compared, baseline] : pairs) {
        // The baseline's times go in first, the reverse of the order in ConditionEffect.
        ConditionEffect effect{compared, baseline, medianDifference(times.at(size_t(baseline)), times.at(size_t(compared))), 0};
        effect.stillNeeded = MinTimedRightAnswers
            - std::min(summary.of(compared).timedRight, summary.of(baseline).timedRight);
        // A side with more answers than the minimum would make the count negative; it stops at 0.
        effect.stillNeeded = std::max(0, effect.stillNeeded);
        summary.effects << effect;
    }
    return summary;
}

QString effectSentence(const ConditionEffect &effect)
{
    const QString names = QStringLiteral("%1の中央値から%2の中央値を引いた差").arg(conditionWord(effect.compared), conditionWord(effect.baseline));
    if (!effect.difference) {
        return QStringLiteral("%1は、時間の測れた正答が両方の条件に %2 つずつそろうと出せます（あと %3 つ）。")
            .arg(names)
            .arg(MinTimedRightAnswers)
            .arg(effect.stillNeeded);
    }
    const MedianDifference &difference = *effect.difference;
    return QStringLiteral("%1は %2 ms（95 % 区間 %3〜%4 ms）で、同じ測り方をくり返すと、こうして求めた区間は 100 回のうち"
                          "およそ 95 回、本当の差をふくみます。")
        .arg(names, milliseconds(difference.effectMs), milliseconds(difference.intervalMs.low),
             milliseconds(difference.intervalMs.high));
}

} // namespace pekarun
