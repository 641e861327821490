#pragma once

#include "AnswerStyle.h"
#include "QuizColors.h"

#include <QDateTime>
#include <QList>

#include <optional>

namespace pekarun {

/// One answer as the game judged it.
struct AnswerRecord {
    int question = 0; ///< 1 .. QuizGame::QuestionsPerGame
    QuizColor word = 0;
    QuizColor ink = 0;
    QuizColor answered = 0;
    bool right = false;
    qint32 ticks = 0;  ///< whole clock ticks since the question appeared
    qint32 reward = 0; ///< points the answer added; the penalty is negative
    /// From the end of the paint that showed the question to the input's own
    /// timestamp, below zero when the input came before that paint; empty when
    /// unknown or when the press was a key's auto-repeat.
    std::optional<double> reactionMs;
    /// The press was the window system repeating a held key, not a reaction.
    bool autoRepeat = false;

    bool congruent() const { return word == ink; }
};

enum class GameOutcome { Playing, Finished, Stopped };

struct GameRecord {
    /// A UUID, unique across runs and machines, so merged exports keep games apart.
    QString id;
    int number = 0; ///< 1 for the first game since the program started
    QDateTime startedUtc;
    bool advanced = false;
    /// Empty for games kept before these were recorded.
    std::optional<AnswerStyle> style;
    std::optional<InkPalette> palette;
    GameOutcome outcome = GameOutcome::Playing;
    QList<AnswerRecord> answers;
};

/// Every answer of every game since the program started, in memory; the main
/// window hands each game that ends to the history.
class AnswerLog
{
public:
    void beginGame(bool advanced, AnswerStyle style, InkPalette palette);
    /// Adds to the game begun last; ignored before any game.
    void add(const AnswerRecord &answer);
    /// Closes the game begun last if it is still playing.
    void endGame(GameOutcome outcome);

    const QList<GameRecord> &games() const { return m_games; }
    const GameRecord *lastFinishedGame() const;
    QList<AnswerRecord> finishedAnswers() const;
    /// The games played in style, with their numbers: styles are never pooled.
    AnswerLog playedAs(std::optional<AnswerStyle> style) const;

private:
    QList<GameRecord> m_games;
};

} // namespace pekarun
