#pragma once

#include "SessionInfo.h"
#include "Trial.h"

#include <QList>

namespace pekarun {

/// What the window shows after a trial's answer or time-out, and its blank.
enum class NextStep {
    Trial,        ///< the fixation cross, then the next word
    PracticeOver, ///< the screen saying that the analysed trials begin
    Pause,        ///< the pause screen between two blocks
    Finished,     ///< the end screen; the files can be saved
};

/// One measurement from its first practice trial to its last trial: the trials
/// in their order, and what came of each. The window shows currentTrial(),
/// reports its answer or its time-out, and follows the step it is given back.
class MeasurementSession
{
public:
    explicit MeasurementSession(SessionInfo info);

    const SessionInfo &info() const { return m_info; }
    const QList<Trial> &trials() const { return m_trials; }

    /// The trial to show; nullptr once the session has finished or stopped.
    const Trial *currentTrial() const;
    QString currentWord() const;

    /// The answer to the current trial. reactionMs runs from the end of the
    /// paint that showed the word to the key's own timestamp; empty if unknown.
    /// Ignored, giving Finished, once the session is over.
    NextStep answer(QuizColor response, std::optional<double> reactionMs);
    /// The deadline passed without an answer.
    NextStep timeOut();
    /// The player left (Esc): the trials done so far stay, the rest are dropped.
    void stop();

    bool isOver() const { return m_next == m_trials.size() || m_stopped; }
    bool wasStopped() const { return m_stopped; }
    /// Practice and analysed trials alike, in the order done.
    const QList<TrialOutcome> &outcomes() const { return m_outcomes; }
    /// The last outcome: a practice trial's right or wrong for its feedback.
    const TrialOutcome *lastOutcome() const;

private:
    NextStep record(std::optional<QuizColor> response, std::optional<double> reactionMs);

    SessionInfo m_info;
    QList<Trial> m_trials;
    QList<TrialOutcome> m_outcomes;
    qsizetype m_next = 0;
    bool m_stopped = false;
};

} // namespace pekarun
