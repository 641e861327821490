/*
 * Steps through the generated trials with one index, m_next. Answers and time-outs both end in
 * record(), which stores the outcome, moves the index on and tells the caller what to show next.
 * Once the list is used up or stop() was called, nothing more is recorded.
 */
#include "MeasurementSession.h"

#include "TrialList.h"

namespace pekarun {

// m_trials reads m_info, not the moved-from info, and so relies on m_info being declared first.
MeasurementSession::MeasurementSession(SessionInfo info)
    : m_info(std::move(info))
    , m_trials(generateTrials(m_info.protocol, m_info.seed))
{
}

const Trial *MeasurementSession::currentTrial() const
{
    return isOver() ? nullptr : &m_trials[m_next];
}

QString MeasurementSession::currentWord() const
{
    const Trial *trial = currentTrial();
    return trial ? wordText(*trial, wordSet(m_info.protocol.words)) : QString();
}

NextStep MeasurementSession::answer(QuizColor response, std::optional<double> reactionMs)
{
    return record(response, reactionMs);
}

NextStep MeasurementSession::timeOut()
{
    return record(std::nullopt, std::nullopt);
}

void MeasurementSession::stop()
{
    m_stopped = true;
}

const TrialOutcome *MeasurementSession::lastOutcome() const
{
    return m_outcomes.isEmpty() ? nullptr : &m_outcomes.last();
}

NextStep MeasurementSession::record(std::optional<QuizColor> response, std::optional<double> reactionMs)
{
    if (isOver())
        return NextStep::Finished;
    const Trial &done = m_trials[m_next++];
    m_outcomes << TrialOutcome{done, response, reactionMs};
    if (isOver())
        return NextStep::Finished;
    const Trial &next = m_trials[m_next];
    // Tested before the blocks, so leaving practice never gives a Pause, even where the block
    // numbers differ.
    if (done.practice && !next.practice)
        return NextStep::PracticeOver;
    if (done.block != next.block)
        return NextStep::Pause;
    return NextStep::Trial;
}

} // namespace pekarun
