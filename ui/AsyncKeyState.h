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
    /// Feed every event the application sees; only key events and the loss
    /// of the keyboard count.
    void track(const QEvent *event);
    bool isDown(int virtualKey) const;

private:
    // The virtual key each held physical key set at its press.
    QHash<quint64, int> m_down;
};

} // namespace pekarun
