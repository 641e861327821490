#pragma once

#include "Protocol.h"
#include "Trial.h"

#include <QList>

namespace pekarun {

/// No ink is shown more than this many times in a row.
inline constexpr int MaxInkRun = 3;

struct ConditionCounts {
    int congruent = 0;
    int incongruent = 0;
    int neutral = 0;

    bool operator==(const ConditionCounts &) const = default;
};

/// round(trials × share) congruent and neutral trials, the rest incongruent.
ConditionCounts conditionCounts(int trials, double congruentShare, double neutralShare);

/// The practice trials, then the analysed trials block by block, for a valid
/// protocol; the same seed gives the same list. Within each condition the inks
/// are as balanced as the counts allow, and so are the words, an incongruent
/// trial's among the other colours and for each ink; the practice trials are a
/// small set of their own balanced the same way. Each sequence is shuffled and
/// then repaired, trial swapped for trial, until no ink runs longer than
/// MaxInkRun; blocks differ in size by one at most.
QList<Trial> generateTrials(const Protocol &protocol, quint32 seed);

} // namespace pekarun
