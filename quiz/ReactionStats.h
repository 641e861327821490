#pragma once

#include "AnswerLog.h"

#include <array>

namespace pekarun {

struct Interval {
    double low = 0;
    double high = 0;
};

/// Reaction times are taken from right answers only, as is usual for this
/// effect: a wrong answer is a different act, not a slow right one.
struct ConditionSummary {
    int answers = 0;
    int right = 0;
    std::optional<double> medianMs;
    /// Interval of the median at the confidence summarizeEffect uses.
    std::optional<Interval> medianIntervalMs;

    std::optional<double> accuracy() const;
};

struct EffectSummary {
    ConditionSummary congruent;
    ConditionSummary incongruent;
    /// Incongruent median minus congruent median.
    std::optional<double> effectMs;
    /// At least 95 %; empty while either condition has fewer than 7 timed right answers.
    std::optional<Interval> effectIntervalMs;
};

struct CellSummary {
    int answers = 0;
    int errors = 0;
    std::optional<double> medianMs;
};

/// Indexed [word][ink] in the colour table's order.
using WordInkGrid = std::array<std::array<CellSummary, QuizColors.size()>, QuizColors.size()>;

std::optional<double> median(QList<double> values);

/// The distribution-free interval of a median: the order statistics x(k) and
/// x(n+1-k) with the largest k whose coverage, from the binomial(n, 1/2)
/// distribution, is at least confidence. Empty when even k = 1 falls short.
std::optional<Interval> medianInterval(QList<double> values, double confidence);

/// The interference effect. Its interval combines the two medians' intervals
/// at 97.5 % each, [inc.low - con.high, inc.high - con.low]: when both hold,
/// which happens with at least 95 % chance (Bonferroni), it holds the true
/// difference. It assumes nothing about the shape of the times.
EffectSummary summarizeEffect(const QList<AnswerRecord> &answers);

WordInkGrid summarizeGrid(const QList<AnswerRecord> &answers);

} // namespace pekarun
