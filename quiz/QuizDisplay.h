#pragma once

#include "AnswerStyle.h"
#include "QuizColors.h"

#include <QString>

namespace pekarun {

/// The line break of the end-of-game summary: LF then CR, the order the original
/// program wrote them.
inline const QString SummaryLineBreak = QStringLiteral("\n\r");

/// The seam between the game and its window: every step the game asks the
/// window to show or to do, in the order the game calls them.
class QuizDisplay
{
public:
    virtual ~QuizDisplay() = default;

    virtual void showRunningLook() = 0;
    virtual void showQuestion(const QString &word, TColor ink) = 0;
    virtual void showBackground(TColor color) = 0;
    virtual void showVerdict(const QString &mark) = 0;
    virtual void showRemaining(const QString &text) = 0;
    virtual void showRightRate(const QString &text) = 0;
    /// The summary's lines are parted by SummaryLineBreak.
    virtual void showEndLook(const QString &summary) = 0;
    virtual void disableAnswerButtons() = 0;
    virtual void showIdleLook() = 0;
    virtual void startTimer() = 0;
    virtual void stopTimer() = 0;

    /// Ranking qualification and name entry; the game's Score and PlayTime
    /// still hold the finished game's values while it runs.
    virtual void gameOverHandOver() = 0;
    /// Shows the advanced-mode box once the rankings unlock it.
    virtual void unlockCheck() = 0;

    /// How the game being started is answered and drawn, for its record.
    virtual AnswerStyle answerStyle() const = 0;
    virtual InkPalette inkPalette() = 0;
};

} // namespace pekarun
