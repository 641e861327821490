#pragma once

#include <QHash>

class QEvent;

namespace pekarun {

/// Answers "is this key down right now?" the way the system's asynchronous
/// key state does, from the key presses and releases the application sees.
/// Keys are named by their virtual key codes: 0x31.. for the main row,
/// 0x61.. for the numeric pad. A key counts by the physical key pressed:
/// Shift+1 is the 1 key, and a release clears what its press set even when
/// Shift or NumLock changed the key's symbol in between.
class AsyncKeyState
{
public:
    /// Feed every event the application sees; only key events, the loss of
    /// the keyboard and a window's blocking by a modal window count.
    void track(const QEvent *event);
    bool isDown(int virtualKey) const;

private:
    struct HeldKey {
        int virtualKey;
        quint64 pressStamp;
    };
    // What each held physical key set at its press.
    QHash<quint64, HeldKey> m_down;
    // The stamp of each physical key's last released press.
    QHash<quint64, quint64> m_releasedPressStamp;
    // The latest stamp of a key event seen, and what it was when a modal window last closed.
    quint64 m_lastStamp = 0;
    quint64 m_unblockedAfterStamp = 0;
};

} // namespace pekarun
