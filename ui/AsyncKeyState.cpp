#include "AsyncKeyState.h"

#include <QKeyEvent>

namespace pekarun {

static int virtualKey(const QKeyEvent *event)
{
    const int key = event->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        const int digit = key - Qt::Key_0;
        return event->modifiers().testFlag(Qt::KeypadModifier) ? 0x60 + digit : 0x30 + digit;
    }
    return 0;
}

void AsyncKeyState::track(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (const int vk = virtualKey(static_cast<const QKeyEvent *>(event)))
            m_down.insert(vk);
        break;
    case QEvent::KeyRelease: {
        // X11 auto-repeat arrives as release/press pairs while the key stays down.
        const auto *key = static_cast<const QKeyEvent *>(event);
        if (!key->isAutoRepeat())
            m_down.remove(virtualKey(key));
        break;
    }
    case QEvent::ApplicationDeactivate:
        // Releases made while another program has the keyboard never reach us.
        m_down.clear();
        break;
    default:
        break;
    }
}

} // namespace pekarun
