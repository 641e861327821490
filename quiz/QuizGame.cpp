/*
 * Runs one game as a small state machine around m_running, telling the display each step. Start
 * resets the counters, opens a log entry and asks the first question; Tick advances the clocks;
 * each Answer judges, logs and either asks the next question or, after the fiftieth, goes through
 * EndGame. Stop breaks off early. Calls that don't fit the state, such as Start during a game or
 * Tick outside one, are ignored.
 */
#include "QuizGame.h"

#include "QuizDisplay.h"
#include "RandomGenerator.h"

#include <QDateTime>

namespace pekarun {

QuizGame::QuizGame(QuizDisplay &display, RandomGenerator &random, std::function<quint32()> utcMillisOfDay)
    : m_display(display)
    , m_random(random)
    , m_utcMillisOfDay(std::move(utcMillisOfDay))
{
}

void QuizGame::Start(bool advanced)
{
    if (m_running)
        return;
    m_running = true;
    m_advanced = advanced;
    m_rightCount = 0;
    m_questionCount = 0;
    m_playTime = 0;
    m_score = 0;
    m_ansTime = 0;
    m_log.beginGame(m_advanced, m_display.answerStyle(), m_display.inkPalette());
    m_display.showRunningLook();
    m_display.startTimer();
    // The question comes before the background, because ChangeBackColor compares its draw with the
    // new m_ink.
    NewQuestion();
    if (m_advanced)
        ChangeBackColor();
}

void QuizGame::Stop()
{
    if (!m_running)
        return;
    m_running = false;
    m_log.endGame(GameOutcome::Stopped);
    m_display.disableAnswerButtons();
    m_display.showIdleLook();
    m_display.stopTimer();
    m_playTime = 0;
}

void QuizGame::Tick()
{
    if (!m_running)
        return;
    ++m_playTime;
    // Counts ticks of a timer that is not restarted between questions, so a question's first tick
    // may come almost at once.
    ++m_ansTime;
}

void QuizGame::Answer(const QString &buttonName, std::optional<double> reactionMs, bool autoRepeat)
{
    const std::optional<QuizColor> answered = AnswerIndex(buttonName);
    if (!m_running || !answered)
        return;
    const qint32 scoreBefore = m_score;
    const bool right = ColorValue(*answered) == m_ink;
    if (right)
        RightAns();
    else
        WrongAns();
    // Logged before m_ansTime is cleared and EndGame closes the entry, after which add would drop
    // the answer. The reward is the score's change, so a wrong answer records -100.
    m_log.add({m_questionCount, m_word, m_inkIndex, *answered, right, m_ansTime, m_score - scoreBefore, reactionMs,
               autoRepeat});
    m_display.showRightRate(QStringLiteral("%1/%2  %3%")
                                .arg(m_rightCount)
                                .arg(m_questionCount)
                                .arg(m_rightCount * 100 / m_questionCount));
    m_display.showRemaining(RemainingText(QuestionsPerGame - m_questionCount));
    if (m_questionCount == QuestionsPerGame) {
        EndGame();
        return;
    }
    m_ansTime = 0;
    NewQuestion();
    if (m_advanced)
        ChangeBackColor();
}

qint32 QuizGame::Reward(qint32 ansTime, bool advanced)
{
    if (ansTime <= 0)
        return advanced ? 120 : 60;
    if (ansTime == 1)
        return advanced ? 60 : 40;
    if (ansTime == 2)
        return advanced ? 10 : 5;
    return advanced ? 2 : 1;
}

QString QuizGame::RemainingText(qint32 questionsLeft)
{
    return QStringLiteral("あと%1問").arg(questionsLeft);
}

void QuizGame::NewQuestion()
{
    ++m_questionCount;
    // Reseeded for each question, so the seed alone fixes the word, the ink and, in the advanced
    // mode, the background drawn after them.
    m_random.Randomize(m_utcMillisOfDay());
    m_word = DrawColor(m_random);
    m_inkIndex = DrawColor(m_random);
    m_ink = ColorValue(m_inkIndex);
    m_display.showQuestion(ColorWord(m_word), m_ink);
}

void QuizGame::ChangeBackColor()
{
    const TColor drawn = ColorValue(DrawColor(m_random));
    // A background equal to the ink would hide the word, so white, which is no quiz colour, takes
    // its place.
    m_display.showBackground(drawn == m_ink ? clWhite : drawn);
}

void QuizGame::RightAns()
{
    m_display.showVerdict(QStringLiteral("○"));
    ++m_rightCount;
    m_score += Reward(m_ansTime, m_advanced);
}

void QuizGame::WrongAns()
{
    m_display.showVerdict(QStringLiteral("×"));
    m_score -= WrongPenalty;
}

void QuizGame::EndGame()
{
    // m_running stays true through the hand-over, so Start is ignored there and the score and play
    // time keep their final values. The timer stops first, or Tick would still raise the play
    // time.
    m_log.endGame(GameOutcome::Finished);
    m_display.stopTimer();
    m_display.showEndLook(summary());
    m_display.disableAnswerButtons();
    m_display.gameOverHandOver();
    m_running = false;
    m_display.showIdleLook();
    // Intended: the timer is stopped again here, as the stop button's own steps do.
    m_display.stopTimer();
    m_playTime = 0;
    m_display.unlockCheck();
}

QString QuizGame::summary() const
{
    // Takes one tick as one second: 125 ticks read 2分5秒.
    return QStringLiteral("お疲れ様でした。") + SummaryLineBreak
        + QStringLiteral("Time : %1分%2秒").arg(m_playTime / 60).arg(m_playTime % 60) + SummaryLineBreak
        + QStringLiteral("Score : %1").arg(m_score);
}

quint32 utcMillisOfDayNow()
{
    return quint32(QDateTime::currentDateTimeUtc().time().msecsSinceStartOfDay());
}

} // namespace pekarun
