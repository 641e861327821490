#include "HistoryCsv.h"

#include "AnswerCsv.h"

namespace pekarun {

namespace {

GameColumns leadingColumns(const QList<StoredGame> &games)
{
    return {{QStringLiteral("started_utc"), QStringLiteral("style")}, [&games](qsizetype index) {
                const StoredGame &game = games[index];
                return QStringList{game.startedUtc.toUTC().toString(Qt::ISODateWithMs), styleName(game.style)};
            }};
}

} // namespace

QByteArray historyCsv(const QList<StoredGame> &games)
{
    QList<GameRecord> records;
    records.reserve(games.size());
    for (const StoredGame &game : games)
        records << game.record;
    return answersCsv(records, leadingColumns(games));
}

QByteArray historyCsvHeader()
{
    return historyCsv({});
}

QByteArray historyCsvRows(const StoredGame &game)
{
    // The export writes the header once, before the first game.
    static const qsizetype headerBytes = historyCsvHeader().size();
    const QList<StoredGame> one{game};
    return answersCsv({game.record}, leadingColumns(one)).mid(headerBytes);
}

} // namespace pekarun
