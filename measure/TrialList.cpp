#include "TrialList.h"

#include <QRandomGenerator>

#include <cmath>
#include <numeric>

namespace pekarun {

namespace {

constexpr int Colors = int(QuizColors.size());

/// std::shuffle draws in an order each standard library chooses; this one is
/// fixed, so that a recorded seed gives the same trials on every system.
template<typename T>
void shuffle(QList<T> &list, QRandomGenerator &random)
{
    for (qsizetype index = list.size() - 1; index > 0; --index)
        list.swapItemsAt(index, qsizetype(random.bounded(quint32(index + 1))));
}

/// count trials of a condition whose word is the ink shifted by one of shifts
/// (modulo the five colours). Each round takes one shift at a time, in an order
/// drawn once per round, and gives it every ink once in an order drawn too: the
/// inks, the words and each ink's words stay within one of each other.
QList<Trial> balancedTrials(Condition condition, int count, QList<int> shifts, QRandomGenerator &random)
{
    QList<Trial> trials;
    while (trials.size() < count) {
        shuffle(shifts, random);
        for (int shift : shifts) {
            QList<int> inks(Colors);
            std::iota(inks.begin(), inks.end(), 0);
            shuffle(inks, random);
            for (int ink : inks) {
                if (trials.size() == count)
                    return trials;
                Trial trial;
                trial.condition = condition;
                trial.ink = ink;
                trial.word = (ink + shift) % Colors;
                trials << trial;
            }
        }
    }
    return trials;
}

bool runTooLongAt(const QList<Trial> &trials, qsizetype at)
{
    const QuizColor ink = trials[at].ink;
    qsizetype first = at, last = at;
    while (first > 0 && trials[first - 1].ink == ink)
        --first;
    while (last + 1 < trials.size() && trials[last + 1].ink == ink)
        ++last;
    return last - first + 1 > MaxInkRun;
}

bool swapKeepsRuns(QList<Trial> &trials, qsizetype a, qsizetype b)
{
    trials.swapItemsAt(a, b);
    if (!runTooLongAt(trials, a) && !runTooLongAt(trials, b))
        return true;
    trials.swapItemsAt(a, b);
    return false;
}

/// Each trial closing a run that is too long changes places with the first
/// trial, later ones first, whose place it can take without making a run too
/// long at either place. Swaps with earlier trials keep the part already
/// repaired whole, since each swap is checked at both places.
bool repairRuns(QList<Trial> &trials)
{
    for (qsizetype at = MaxInkRun; at < trials.size(); ++at) {
        if (!runTooLongAt(trials, at))
            continue;
        bool repaired = false;
        for (qsizetype other = at + 1; other < trials.size() && !repaired; ++other)
            repaired = trials[other].ink != trials[at].ink && swapKeepsRuns(trials, at, other);
        for (qsizetype other = 0; other < at && !repaired; ++other)
            repaired = trials[other].ink != trials[at].ink && swapKeepsRuns(trials, at, other);
        if (!repaired)
            return false;
    }
    return true;
}

QList<Trial> sequence(int count, double congruentShare, double neutralShare, QRandomGenerator &random)
{
    const ConditionCounts counts = conditionCounts(count, congruentShare, neutralShare);
    const QList<Trial> pool = balancedTrials(Condition::Congruent, counts.congruent, {0}, random)
        + balancedTrials(Condition::Incongruent, counts.incongruent, {1, 2, 3, 4}, random)
        + balancedTrials(Condition::Neutral, counts.neutral, {0, 1, 2, 3, 4}, random);
    // Balanced inks always leave a repair; the loop is only a guard, drawing again.
    QList<Trial> trials;
    do {
        trials = pool;
        shuffle(trials, random);
    } while (!repairRuns(trials));
    return trials;
}

} // namespace

ConditionCounts conditionCounts(int trials, double congruentShare, double neutralShare)
{
    const int congruent = std::clamp(int(std::lround(trials * congruentShare)), 0, trials);
    const int neutral = std::clamp(int(std::lround(trials * neutralShare)), 0, trials - congruent);
    return {congruent, trials - congruent - neutral, neutral};
}

QList<Trial> generateTrials(const Protocol &protocol, quint32 seed)
{
    QRandomGenerator random(seed);
    QList<Trial> practice = sequence(protocol.practiceTrials, protocol.congruentShare, protocol.neutralShare, random);
    for (qsizetype index = 0; index < practice.size(); ++index) {
        practice[index].practice = true;
        practice[index].number = int(index + 1);
    }
    QList<Trial> analysed = sequence(protocol.trials, protocol.congruentShare, protocol.neutralShare, random);
    const int blocks = std::clamp(protocol.blocks, 1, std::max(1, protocol.trials));
    for (qsizetype index = 0; index < analysed.size(); ++index) {
        analysed[index].number = int(index + 1);
        analysed[index].block = int(index * blocks / analysed.size()) + 1;
    }
    return practice + analysed;
}

} // namespace pekarun
