#pragma once

#include "ReactionStats.h"
#include "Trial.h"

#include <QList>

namespace pekarun {

/// One condition's analysed trials. Times are of right answers only, within the
/// floor and the ceiling of ReactionStats; excluded trials enter no figure.
struct ConditionFigures {
    int trials = 0;
    int right = 0;
    int timeOuts = 0;
    int excluded = 0;
    /// The right answers the median and the mean rest on.
    int timedRight = 0;
    std::optional<double> medianMs;
    std::optional<double> meanMs;
    /// Right answers over the trials not excluded; a time-out counts as not right.
    std::optional<double> accuracy;
};

/// The median time of compared minus that of baseline.
struct ConditionEffect {
    Condition compared = Condition::Incongruent;
    Condition baseline = Condition::Congruent;
    /// With its Price–Bonett 95 % interval; empty until each side has
    /// MinTimedRightAnswers timed right answers.
    std::optional<MedianDifference> difference;
    /// Timed right answers still missing on the side that lacks the most.
    int stillNeeded = 0;
};

struct SessionSummary {
    /// Indexed by Condition.
    std::array<ConditionFigures, Conditions.size()> conditions;
    /// Incongruent − congruent; with neutral trials also incongruent − neutral
    /// and neutral − congruent.
    QList<ConditionEffect> effects;

    const ConditionFigures &of(Condition condition) const { return conditions.at(size_t(condition)); }
};

/// The analysed trials' figures; practice trials are left out.
SessionSummary summarizeSession(const QList<TrialOutcome> &outcomes);

/// The effect and what its interval means, in one plain Japanese sentence.
QString effectSentence(const ConditionEffect &effect);

} // namespace pekarun
