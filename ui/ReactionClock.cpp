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
    const qint64 arrivedNs = m_now();
    if (!m_related)
        relateAt(stamp, arrivedNs);
    // Unsigned subtraction then a signed view keeps distances right across
    // the wrap of the 32-bit stamp, every 49.7 days.
    m_pressNs = m_relatedNs + qint64(qint32(stamp - m_relatedStamp)) * 1000000;
    // No press arrives before it was stamped; one that seems to shows that the
    // press the clocks were related at arrived late, which would make every
    // time late by as much.
    if (*m_pressNs > arrivedNs) {
        relateAt(stamp, arrivedNs);
        m_pressNs = arrivedNs;
    }
}

void ReactionClock::relateAt(quint32 stamp, qint64 arrivedNs)
{
    m_related = true;
    m_relatedStamp = stamp;
    m_relatedNs = arrivedNs;
}

std::optional<double> ReactionClock::reactionMs() const
{
    if (!m_shownNs || !m_pressNs || *m_pressNs < *m_shownNs)
        return std::nullopt;
    return double(*m_pressNs - *m_shownNs) / 1e6;
}

} // namespace pekarun
