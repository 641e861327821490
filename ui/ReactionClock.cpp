#include "ReactionClock.h"

#include <chrono>

namespace pekarun {

static qint64 steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

ReactionClock::ReactionClock(MonotonicNs now)
    : m_now(now ? std::move(now) : MonotonicNs(steadyNowNs))
{
}

void ReactionClock::questionChanged()
{
    m_waitingForPaint = true;
    m_shownNs.reset();
}

void ReactionClock::paintEnded()
{
    if (!m_waitingForPaint)
        return;
    m_waitingForPaint = false;
    m_shownNs = m_now();
}

void ReactionClock::pressed(quint64 eventTimestamp)
{
    if (eventTimestamp == 0) {
        m_pressNs.reset();
        return;
    }
    const auto stamp = quint32(eventTimestamp);
    if (!m_related) {
        m_related = true;
        m_firstStamp = stamp;
        m_firstStampNs = m_now();
    }
    // Unsigned subtraction then a signed view keeps distances right across
    // the wrap of the 32-bit stamp, every 49.7 days.
    const auto sinceFirstMs = qint32(stamp - m_firstStamp);
    m_pressNs = m_firstStampNs + qint64(sinceFirstMs) * 1000000;
}

std::optional<double> ReactionClock::reactionMs() const
{
    if (!m_shownNs || !m_pressNs || *m_pressNs < *m_shownNs)
        return std::nullopt;
    return double(*m_pressNs - *m_shownNs) / 1e6;
}

} // namespace pekarun
