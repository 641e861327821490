/*
 * Builds CSV rows for stored games and measurement sessions under one shared header. Games go
 * through answersCsv, with gameColumns supplying the leading values of a row and the names of the
 * measurement columns; session rows are written here field by field with csvLine. The two paths
 * share no list of columns, so a change to the header has to be repeated in the session rows at
 * the same position.
 */
#include "HistoryCsv.h"

#include "AnswerCsv.h"
#include "CsvText.h"

namespace pekarun {

namespace {

// These names end the header, in the order in which the session rows write their last ten fields,
// from participant to exclusion.
const QStringList MeasurementColumns = {
    QStringLiteral("participant"), QStringLiteral("session"),  QStringLiteral("protocol"),
    QStringLiteral("words"),       QStringLiteral("block"),    QStringLiteral("trial"),
    QStringLiteral("practice"),    QStringLiteral("condition"), QStringLiteral("timed_out"),
    QStringLiteral("excluded"),
};

QString utcText(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

GameColumns gameColumns(const QList<StoredGame> &games)
{
    // The lambda holds a reference to games, not a copy, so the list passed in must outlive the
    // returned columns.
    return {{QStringLiteral("game_id"), QStringLiteral("mode"), QStringLiteral("started_utc"), QStringLiteral("style"),
             QStringLiteral("palette")},
            [&games](qsizetype index) {
                const StoredGame &game = games[index];
                return QStringList{game.record.id, QStringLiteral("game"), utcText(game.startedUtc),
                                   styleName(game.record.style),
                                   game.record.palette ? paletteName(*game.record.palette) : QString()};
            },
            MeasurementColumns};
}

} // namespace

QByteArray historyCsv(const QList<StoredGame> &games)
{
    // Records keep the order of games, because the column lambda finds a record's game by its
    // index.
    QList<GameRecord> records;
    records.reserve(games.size());
    for (const StoredGame &game : games)
        records << game.record;
    return answersCsv(records, gameColumns(games));
}

QByteArray historyCsvHeader()
{
    return historyCsv({});
}

QByteArray historyCsvRows(const StoredGame &game)
{
    // The export writes the header once, before the first game.
    static const qsizetype headerBytes = historyCsvHeader().size();
    // A named list, since gameColumns keeps a reference to it until answersCsv has returned.
    const QList<StoredGame> one{game};
    // answersCsv starts with the header, so its byte length is cut off the front.
    return answersCsv({game.record}, gameColumns(one)).mid(headerBytes);
}

// The fields are matched to the header by position alone; an empty QString holds the place of a
// column that only games fill. A session without outcomes gives no rows.
QByteArray historyCsvRows(const StoredSession &session)
{
    const SessionInfo &info = session.info;
    const WordSet &words = wordSet(info.protocol.words);
    QString text;
    int position = 0;
    for (const TrialOutcome &outcome : session.outcomes) {
        const Trial &trial = outcome.trial;
        text += csvLine({
            info.sessionId,
            QStringLiteral("measure"),
            utcText(info.startedLocal),
            QString(),
            paletteName(info.palette),
            QString::number(info.session),
            session.stopped ? QStringLiteral("stopped") : QStringLiteral("finished"),
            QString(),
            QString::number(++position),
            wordText(trial, words),
            ColorWord(trial.ink),
            outcome.response ? ColorWord(*outcome.response) : QString(),
            flag(outcome.correct()),
            flag(trial.condition == Condition::Congruent),
            QString(),
            QString(),
            outcome.reactionMs ? QString::number(*outcome.reactionMs, 'f', 1) : QString(),
            QString(),
            flag(!trial.practice && outcome.exclusion() == Exclusion::None),
            info.participant,
            QString::number(info.session),
            info.protocol.name,
            scriptName(info.protocol.words),
            QString::number(trial.block),
            QString::number(trial.number),
            flag(trial.practice),
            conditionName(trial.condition),
            flag(outcome.timedOut()),
            exclusionName(outcome.exclusion()),
        });
    }
    return text.toUtf8();
}

} // namespace pekarun
