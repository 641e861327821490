#pragma once

#include <QSet>

class QEvent;

namespace pekarun {

/// Answers "is this key down right now?" the way the system's asynchronous
/// key state does, from the key presses and releases the application sees.
/// Keys are named by their virtual key codes: 0x31.. for the main row,
/// 0x61.. for the numeric pad.
class AsyncKeyState
{
public:
    /// Feed every event the application sees; only key events count.
    void track(const QEvent *event);
    bool isDown(int virtualKey) const { return m_down.contains(virtualKey); }

private:
    QSet<int> m_down;
};

} // namespace pekarun
