/*
 * Gives conditions and exclusions their words for the files, finds the word a trial shows, and
 * decides whether its outcome enters the statistics.
 */
#include "Trial.h"

#include "ReactionStats.h"

namespace pekarun {

QString conditionName(Condition condition)
{
    switch (condition) {
    case Condition::Congruent:
        return QStringLiteral("congruent");
    case Condition::Incongruent:
        return QStringLiteral("incongruent");
    case Condition::Neutral:
        break;
    }
    return QStringLiteral("neutral");
}

std::optional<Condition> conditionNamed(QStringView name)
{
    for (const Condition condition : Conditions) {
        if (name == conditionName(condition))
            return condition;
    }
    return std::nullopt;
}

QString wordText(const Trial &trial, const WordSet &words)
{
    // The same index means different words: in the hiragana set, 1 is あか for a colour word but みち
    // for a neutral trial.
    const auto &list = trial.condition == Condition::Neutral ? words.neutralWords : words.colorWords;
    return QString::fromUtf16(list.at(size_t(trial.word)));
}

QString exclusionName(Exclusion exclusion)
{
    switch (exclusion) {
    case Exclusion::None:
        break;
    case Exclusion::Anticipation:
        return QStringLiteral("anticipation");
    case Exclusion::Implausible:
        return QStringLiteral("implausible");
    case Exclusion::Untimed:
        return QStringLiteral("untimed");
    }
    return QString();
}

Exclusion TrialOutcome::exclusion() const
{
    // Tested first, because a time-out may have no time either and would otherwise be taken for
    // Untimed.
    if (timedOut())
        return Exclusion::None;
    if (!reactionMs)
        return Exclusion::Untimed;
    if (plausibleReactionMs(*reactionMs))
        return Exclusion::None;
    // A time that is not a number compares false, so it falls to Implausible.
    return *reactionMs < AnticipationFloorMs ? Exclusion::Anticipation : Exclusion::Implausible;
}

} // namespace pekarun
