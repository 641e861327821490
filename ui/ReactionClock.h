#pragma once

#include <QList>

class QEvent;

#include <functional>
#include <optional>

namespace pekarun {

/// Times an answer from the end of the paint that showed its question to the
/// press that gave it. Paints are timed on the monotonic clock, presses by
/// the window system's own stamps (milliseconds, 32 bits on X11), which may
/// come from another machine's clock running at its own rate. A press
/// arrives some time after its stamp, never before; so each stamp is placed
/// on the monotonic clock by the press that arrived soonest after its own
/// stamp among the last 64 of the past day, moved along by the rate at which
/// the two clocks drift apart, measured on those presses.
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
    /// Feed every input event the application sees: key and mouse presses
    /// are timed, key releases tell auto-repeats apart.
    void track(const QEvent *event);
    /// A key or mouse button went down; a zero stamp means the event has none.
    void pressed(quint64 eventTimestamp, bool autoRepeat = false);

    /// Milliseconds from the question's paint to the latest press, below zero
    /// when the press came first; empty when either is unknown or the press
    /// was a held key's auto-repeat, which is no reaction.
    std::optional<double> reactionMs() const;
    bool autoRepeated() const { return m_autoRepeat; }

private:
    struct Press {
        qint64 stampMs = 0; ///< unwrapped from 32 bits
        qint64 arrivedNs = 0;
        qint64 offsetNs() const { return arrivedNs - stampMs * 1000000; }
    };
    void remember(quint32 stamp, qint64 arrivedNs);
    double driftRate() const;
    qint64 localNs(const Press &press) const;

    MonotonicNs m_now;
    bool m_waitingForPaint = false;
    std::optional<qint64> m_shownNs;
    std::optional<qint64> m_pressNs;
    bool m_autoRepeat = false;
    QList<Press> m_recent;
    quint32 m_releasedScanCode = 0;
    quint64 m_releasedStamp = 0;
};

} // namespace pekarun
