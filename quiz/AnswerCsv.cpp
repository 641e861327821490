/*
 * Turns recorded games into one CSV text, built as a QString and encoded to UTF-8 at the end. The
 * log overload passes on all its games, stopped and unfinished ones included, to the overload that
 * adds the caller's columns. That one writes the header and then a row per answer, so a game
 * without answers leaves no row. Fields are joined without quoting, so column names and values
 * must hold no commas, quotes or line breaks.
 */
#include "AnswerCsv.h"

#include "ReactionStats.h"

#include <QStringList>

namespace pekarun {

namespace {

QString outcomeName(GameOutcome outcome)
{
    switch (outcome) {
    case GameOutcome::Finished:
        return QStringLiteral("finished");
    case GameOutcome::Stopped:
        return QStringLiteral("stopped");
    case GameOutcome::Playing:
        break;
    }
    return QStringLiteral("playing");
}

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

QByteArray answersCsv(const AnswerLog &log)
{
    return answersCsv(log.games(), {});
}

QByteArray answersCsv(const QList<GameRecord> &games, const GameColumns &columns)
{
    // Without the mark, spreadsheet programs on Windows read the words as ANSI text.
    QString text = QStringLiteral("\uFEFF");
    const QString lineEnd = QStringLiteral("\r\n");
    for (const QString &name : columns.names)
        text += name + QLatin1Char(',');
    text += QStringLiteral("game,outcome,advanced,question,word,ink,answer,correct,congruent,ticks,reward,reaction_ms,"
                          "auto_repeat,counted");
    for (const QString &name : columns.emptyAfter)
        text += QLatin1Char(',') + name;
    text += lineEnd;
    // One comma per trailing column, as each comma opens an empty field: two names in emptyAfter
    // end every row in ",,".
    const QString emptyFields(columns.emptyAfter.size(), QLatin1Char(','));
    for (qsizetype index = 0; index < games.size(); ++index) {
        const GameRecord &game = games[index];
        // Asked once per game, not per answer. The list must be as long as columns.names, or the
        // fields shift against the header.
        const QStringList gameFields = columns.values ? columns.values(index) : QStringList();
        for (const AnswerRecord &answer : game.answers) {
            const QStringList fields = gameFields + QStringList{
                QString::number(game.number),
                outcomeName(game.outcome),
                flag(game.advanced),
                QString::number(answer.question),
                ColorWord(answer.word),
                ColorWord(answer.ink),
                ColorWord(answer.answered),
                flag(answer.right),
                flag(answer.congruent()),
                QString::number(answer.ticks),
                QString::number(answer.reward),
                answer.reactionMs ? QString::number(*answer.reactionMs, 'f', 1) : QString(),
                flag(answer.autoRepeat),
                flag(countsInStatistics(answer)),
            };
            text += fields.join(QLatin1Char(',')) + emptyFields + lineEnd;
        }
    }
    return text.toUtf8();
}

} // namespace pekarun
