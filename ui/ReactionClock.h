#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

namespace pekarun {

/// Times an answer from the end of the paint that showed its question to the
/// press that gave it. Paints are timed on the monotonic clock, presses by
/// the window system's own stamps (milliseconds, 32 bits on X11). The two
/// clocks are related by one pair, a press's stamp and the moment it arrived;
/// every stamp is placed on the monotonic clock by its distance from that
/// pair's stamp. The pair is the first press, replaced only by a press that
/// arrives sooner after its stamp.
class ReactionClock
{
public:
    using MonotonicNs = std::function<qint64()>;

    /// The default clock is std::chrono::steady_clock, CLOCK_MONOTONIC on Linux.
    explicit ReactionClock(MonotonicNs now = {});

    /// A new question waits for the paint that shows it.
    void questionChanged();
    /// The window finished a paint and put it on the screen.
    void paintEnded();
    /// A key or mouse button went down; a zero stamp means the event has none.
    void pressed(quint64 eventTimestamp);

    /// Milliseconds from the question's paint to the latest press; empty when
    /// either is unknown or the press came before the paint.
    std::optional<double> reactionMs() const;

private:
    void relateAt(quint32 stamp, qint64 arrivedNs);

    MonotonicNs m_now;
    bool m_waitingForPaint = false;
    std::optional<qint64> m_shownNs;
    std::optional<qint64> m_pressNs;
    bool m_related = false;
    quint32 m_relatedStamp = 0;
    qint64 m_relatedNs = 0;
};

} // namespace pekarun
