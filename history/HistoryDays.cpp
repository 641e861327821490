/*
 * Turns finished games into one summary per calendar day. A DayTally collects counts and
 * right-answer times split by congruence, and summary() turns them into medians, an effect and
 * totals. summarizeDays fills tallies from games in memory, while other readers can feed the same
 * class with counts already summed.
 */
#include "HistoryDays.h"

#include <map>

namespace pekarun {

namespace {

// Index 1 for congruent answers, 0 for incongruent ones.
constexpr size_t conditionIndex(bool congruent)
{
    // The header's accessors index the same arrays directly with the bool, so true must stay 1 and
    // false 0.
    return congruent ? 1 : 0;
}

} // namespace

std::optional<double> DaySummary::accuracy() const
{
    if (answers == 0)
        return std::nullopt;
    return double(right) / double(answers);
}

void DayTally::addCounted(bool congruent, int answers, int right)
{
    m_answers[conditionIndex(congruent)] += answers;
    m_right[conditionIndex(congruent)] += right;
}

void DayTally::addTimedRight(bool congruent, double ms)
{
    m_timedRightMs[conditionIndex(congruent)] << ms;
}

void DayTally::addAnswer(const AnswerRecord &answer)
{
    if (!countsInStatistics(answer))
        return addLeftOut(1);
    addCounted(answer.congruent(), 1, int(answer.right));
    // A right answer without a time still counts towards accuracy but adds nothing to the medians.
    if (answer.right && answer.reactionMs)
        addTimedRight(answer.congruent(), *answer.reactionMs);
}

DaySummary DayTally::summary() const
{
    // The day's statistics come from the run's own: its timed right answers
    // stand in for the day's answers, and the counts are then set whole.
    QList<AnswerRecord> timed;
    timed.reserve(m_timedRightMs[0].size() + m_timedRightMs[1].size());
    for (const bool congruent : {true, false}) {
        // Word 0 with ink 0 stands for a congruent answer, word 0 with ink 1 for an incongruent
        // one; the answer given equals the ink because these were right.
        for (const double ms : m_timedRightMs[conditionIndex(congruent)])
            timed << AnswerRecord{0, 0, QuizColor(congruent ? 0 : 1), QuizColor(congruent ? 0 : 1), true, 0, 0, ms};
    }
    DaySummary day;
    day.day = m_day;
    day.games = m_games;
    day.effect = summarizeEffect(timed);
    // summarizeEffect saw only timed right answers: with 10 answers, 8 right and 7 timed, it was
    // given 7. The real counts replace its own.
    day.effect.congruent.answers = m_answers[conditionIndex(true)];
    day.effect.congruent.right = m_right[conditionIndex(true)];
    day.effect.incongruent.answers = m_answers[conditionIndex(false)];
    day.effect.incongruent.right = m_right[conditionIndex(false)];
    day.effect.leftOut = m_leftOut;
    QList<double> rightTimes = m_timedRightMs[0] + m_timedRightMs[1];
    day.medianRightMs = median(std::move(rightTimes));
    day.answers = day.effect.congruent.answers + day.effect.incongruent.answers;
    day.right = day.effect.congruent.right + day.effect.incongruent.right;
    return day;
}

QList<DaySummary> summarizeDays(const QList<StoredGame> &games, const QTimeZone &zone, std::optional<AnswerStyle> style)
{
    // The map's date order is what puts the oldest day first.
    std::map<QDate, DayTally> byDay;
    for (const StoredGame &game : games) {
        if (game.record.outcome != GameOutcome::Finished || game.record.style != style)
            continue;
        const QDate date = game.startedUtc.toTimeZone(zone).date();
        DayTally &tally = byDay.try_emplace(date, date).first->second;
        tally.addGame();
        for (const AnswerRecord &answer : game.record.answers)
            tally.addAnswer(answer);
    }
    QList<DaySummary> days;
    for (const auto &[date, tally] : byDay)
        days << tally.summary();
    return days;
}

QDateTime dayStartUtc(QDate day, const QTimeZone &zone)
{
    // Where a change of clocks skips midnight, the day starts at its first valid moment.
    QDateTime start(day, QTime(0, 0), zone);
    // If clocks jump from 00:00 to 01:00 and midnight is invalid, quarter-hour steps reach 01:00.
    for (int minutes = 0; !start.isValid() && minutes < 24 * 60; minutes += 15)
        start = QDateTime(day, QTime(0, 0).addSecs(minutes * 60), zone);
    return start.toUTC();
}

} // namespace pekarun
