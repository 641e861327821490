#pragma once

#include "WordSet.h"

#include <array>
#include <optional>

namespace pekarun {

enum class Condition {
    Congruent,   ///< the word names the ink
    Incongruent, ///< the word names another colour
    Neutral,     ///< the word names no colour
};

inline constexpr std::array<Condition, 3> Conditions{Condition::Congruent, Condition::Incongruent, Condition::Neutral};

/// congruent, incongruent or neutral, as the files write it.
QString conditionName(Condition condition);
std::optional<Condition> conditionNamed(QStringView name);

/// One word to name the ink of.
struct Trial {
    bool practice = false;
    /// 1 .. the protocol's blocks; 0 for a practice trial.
    int block = 0;
    /// 1 .. within the practice trials, or within the analysed trials across blocks.
    int number = 0;
    Condition condition = Condition::Congruent;
    /// Into the word set's colour words, or for a neutral trial its neutral words.
    int word = 0;
    QuizColor ink = 0;

    bool operator==(const Trial &) const = default;
};

QString wordText(const Trial &trial, const WordSet &words);

/// Why a trial enters no statistic, as the trials file writes it.
enum class Exclusion {
    None,
    Anticipation, ///< answered before the floor: not a reaction to the word
    Implausible,  ///< a time over the ceiling or not a number
    Untimed,      ///< answered, but the window could not time the answer
};

/// The word the trials file writes; empty for Exclusion::None.
QString exclusionName(Exclusion exclusion);

/// A trial and what came of it.
struct TrialOutcome {
    Trial trial;
    /// Empty when the deadline passed first.
    std::optional<QuizColor> response;
    /// From the end of the paint that showed the word to the key's own timestamp.
    std::optional<double> reactionMs;

    bool timedOut() const { return !response; }
    bool correct() const { return response == trial.ink; }
    /// Time-outs are not excluded: they count as answers that were not right.
    Exclusion exclusion() const;
};

} // namespace pekarun
