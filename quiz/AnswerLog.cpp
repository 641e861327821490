/*
 * Keeps games in one list, in which only the last can still take answers. beginGame appends a game
 * as Playing, add fills it and endGame closes it once; after that both do nothing until the next
 * beginGame. The queries read the same list.
 */
#include "AnswerLog.h"

#include <QUuid>

namespace pekarun {

void AnswerLog::beginGame(bool advanced, AnswerStyle style, InkPalette palette)
{
    GameRecord game;
    game.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    game.number = int(m_games.size()) + 1;
    game.advanced = advanced;
    game.style = style;
    game.palette = palette;
    game.startedUtc = QDateTime::currentDateTimeUtc();
    m_games << game;
}

void AnswerLog::add(const AnswerRecord &answer)
{
    if (!m_games.isEmpty() && m_games.last().outcome == GameOutcome::Playing)
        m_games.last().answers << answer;
}

void AnswerLog::endGame(GameOutcome outcome)
{
    if (!m_games.isEmpty() && m_games.last().outcome == GameOutcome::Playing)
        m_games.last().outcome = outcome;
}

const GameRecord *AnswerLog::lastFinishedGame() const
{
    // Searches from the newest game back. The pointer aims into m_games, so it must not be kept
    // across a later beginGame.
    for (auto game = m_games.crbegin(); game != m_games.crend(); ++game) {
        if (game->outcome == GameOutcome::Finished)
            return &*game;
    }
    return nullptr;
}

QList<AnswerRecord> AnswerLog::finishedAnswers() const
{
    QList<AnswerRecord> answers;
    for (const GameRecord &game : m_games) {
        if (game.outcome == GameOutcome::Finished)
            answers << game.answers;
    }
    return answers;
}

AnswerLog AnswerLog::playedAs(std::optional<AnswerStyle> style) const
{
    AnswerLog log;
    for (const GameRecord &game : m_games) {
        // An empty style matches just the games without a recorded one.
        if (game.style == style)
            log.m_games << game;
    }
    return log;
}

} // namespace pekarun
