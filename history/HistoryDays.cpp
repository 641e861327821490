#include "HistoryDays.h"

#include <map>

namespace pekarun {

std::optional<double> DaySummary::accuracy() const
{
    if (answers == 0)
        return std::nullopt;
    return double(right) / double(answers);
}

QList<DaySummary> summarizeDays(const QList<StoredGame> &games, const QTimeZone &zone)
{
    std::map<QDate, QList<const GameRecord *>> byDay;
    for (const StoredGame &game : games) {
        if (game.record.outcome == GameOutcome::Finished)
            byDay[game.startedUtc.toTimeZone(zone).date()] << &game.record;
    }
    QList<DaySummary> days;
    for (const auto &[date, records] : byDay) {
        DaySummary day;
        day.day = date;
        day.games = int(records.size());
        QList<AnswerRecord> answers;
        QList<double> rightTimes;
        for (const GameRecord *record : records) {
            answers << record->answers;
            for (const AnswerRecord &answer : record->answers) {
                if (answer.right && answer.reactionMs && countsInStatistics(answer))
                    rightTimes << *answer.reactionMs;
            }
        }
        day.medianRightMs = median(rightTimes);
        day.effect = summarizeEffect(answers);
        day.answers = day.effect.congruent.answers + day.effect.incongruent.answers;
        day.right = day.effect.congruent.right + day.effect.incongruent.right;
        days << day;
    }
    return days;
}

} // namespace pekarun
