#pragma once

#include "AnswerLog.h"
#include "QuizColors.h"

#include <functional>
#include <optional>

namespace pekarun {

class QuizDisplay;
class RandomGenerator;

/// One game of 50 colour questions: counters, scoring by speed, judging and
/// the end-of-game steps. It knows no window; it drives a QuizDisplay.
class QuizGame
{
public:
    static constexpr int QuestionsPerGame = 50;
    static constexpr qint32 WrongPenalty = 100;

    /// utcMillisOfDay gives the seed of every question: the UTC time of day
    /// in milliseconds.
    QuizGame(QuizDisplay &display, RandomGenerator &random, std::function<quint32()> utcMillisOfDay);

    void Start(bool advanced);
    void Stop();
    void Tick();
    /// Judges the answer given by the named answer button, with the reaction
    /// time the window measured for the log and whether the press was a held
    /// key's auto-repeat.
    void Answer(const QString &buttonName, std::optional<double> reactionMs = std::nullopt, bool autoRepeat = false);

    /// Reward of a right answer given after ansTime ticks.
    static qint32 Reward(qint32 ansTime, bool advanced);
    /// The caption of the questions left to answer.
    static QString RemainingText(qint32 questionsLeft);

    bool isRunning() const { return m_running; }
    qint32 RightCount() const { return m_rightCount; }
    qint32 QuestionCount() const { return m_questionCount; }
    qint32 PlayTime() const { return m_playTime; }
    qint32 AnsTime() const { return m_ansTime; }
    qint32 Score() const { return m_score; }
    TColor currentInk() const { return m_ink; }
    const AnswerLog &answerLog() const { return m_log; }

private:
    void NewQuestion();
    void ChangeBackColor();
    void RightAns();
    void WrongAns();
    void EndGame();
    QString summary() const;

    QuizDisplay &m_display;
    RandomGenerator &m_random;
    std::function<quint32()> m_utcMillisOfDay;

    bool m_running = false;
    bool m_advanced = false;
    qint32 m_rightCount = 0;
    qint32 m_questionCount = 0;
    qint32 m_playTime = 0;
    qint32 m_ansTime = 0;
    qint32 m_score = 0;
    QuizColor m_word = 0;
    QuizColor m_inkIndex = 0;
    TColor m_ink = clBlack;
    AnswerLog m_log;
};

/// The UTC time of day in milliseconds, the seed source of a real game.
quint32 utcMillisOfDayNow();

} // namespace pekarun
