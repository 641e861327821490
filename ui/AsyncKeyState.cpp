#include "AsyncKeyState.h"

#include <QKeyEvent>

namespace pekarun {

namespace {

// X and Wayland report the kernel's key numbers plus 8: the main-row keys 1..9
// and 0 are 10..19, whatever the layout and the modifiers.
constexpr quint32 MainRowFirstScanCode = 10;
constexpr quint32 MainRowLastScanCode = 19;

int virtualKeyAtPress(const QKeyEvent *event)
{
    const int key = event->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        const int digit = key - Qt::Key_0;
        return event->modifiers().testFlag(Qt::KeypadModifier) ? 0x60 + digit : 0x30 + digit;
    }
    // Shift+1 gives "!", yet the system's key state counts the 1 key as down.
    const quint32 scanCode = event->nativeScanCode();
    if (scanCode >= MainRowFirstScanCode && scanCode <= MainRowLastScanCode)
        return 0x30 + int((scanCode - MainRowFirstScanCode + 1) % 10);
    return 0;
}

// The scan code stays the same from press to release; an event made without
// one (by a test or another program) is known by its key instead.
quint64 physicalKey(const QKeyEvent *event)
{
    if (const quint32 scanCode = event->nativeScanCode())
        return scanCode;
    return quint64(1) << 32 | quint32(event->key());
}

} // namespace

void AsyncKeyState::track(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<const QKeyEvent *>(event);
        if (const int vk = virtualKeyAtPress(key))
            m_down.insert(physicalKey(key), vk);
        break;
    }
    case QEvent::KeyRelease: {
        // X11 auto-repeat arrives as release/press pairs while the key stays down.
        const auto *key = static_cast<const QKeyEvent *>(event);
        if (!key->isAutoRepeat())
            m_down.remove(physicalKey(key));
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

bool AsyncKeyState::isDown(int virtualKey) const
{
    for (const int vk : m_down) {
        if (vk == virtualKey)
            return true;
    }
    return false;
}

} // namespace pekarun
