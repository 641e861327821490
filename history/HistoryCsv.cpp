#include "HistoryCsv.h"

#include "AnswerCsv.h"

namespace pekarun {

QByteArray historyCsv(const QList<StoredGame> &games)
{
    QList<GameRecord> records;
    records.reserve(games.size());
    for (const StoredGame &game : games)
        records << game.record;
    const GameColumns leading{{QStringLiteral("started_utc"), QStringLiteral("style")}, [&games](qsizetype index) {
                                  const StoredGame &game = games[index];
                                  return QStringList{game.startedUtc.toUTC().toString(Qt::ISODateWithMs), styleName(game.style)};
                              }};
    return answersCsv(records, leading);
}

} // namespace pekarun
