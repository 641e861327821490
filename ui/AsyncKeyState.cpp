#include "AsyncKeyState.h"

#include <QKeyEvent>

#include <algorithm>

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
        const quint64 physical = physicalKey(key);
        // The event filter sees a press at every stop up the parent chain; a press
        // that opened a modal window goes on up once that window has closed, after
        // its own release. A stamp of 0 is a press of unknown time.
        if (key->timestamp() != 0 && m_releasedPressStamp.value(physical) == key->timestamp())
            break;
        // Nor does it count when it was made before a modal window closed.
        if (key->timestamp() != 0 && key->timestamp() <= m_unblockedAfterStamp)
            break;
        m_lastStamp = std::max(m_lastStamp, key->timestamp());
        if (const int vk = virtualKeyAtPress(key))
            m_down.insert(physical, {vk, key->timestamp()});
        break;
    }
    case QEvent::KeyRelease: {
        // X11 auto-repeat arrives as release/press pairs while the key stays down.
        const auto *key = static_cast<const QKeyEvent *>(event);
        m_lastStamp = std::max(m_lastStamp, key->timestamp());
        if (!key->isAutoRepeat()) {
            const auto held = m_down.constFind(physicalKey(key));
            if (held != m_down.cend()) {
                m_releasedPressStamp.insert(held.key(), held->pressStamp);
                m_down.erase(held);
            }
        }
        break;
    }
    case QEvent::ApplicationDeactivate:
        // Releases made while another program has the keyboard never reach us.
        m_down.clear();
        break;
    case QEvent::WindowBlocked:
        // A release that comes before the modal window has the keyboard goes to
        // the blocked window, and Qt drops it unseen. A key held on is reported
        // again by the X server's auto-repeat.
        m_down.clear();
        break;
    case QEvent::WindowUnblocked:
        m_unblockedAfterStamp = m_lastStamp;
        break;
    default:
        break;
    }
}

bool AsyncKeyState::isDown(int virtualKey) const
{
    for (const HeldKey &held : m_down) {
        if (held.virtualKey == virtualKey)
            return true;
    }
    return false;
}

} // namespace pekarun
