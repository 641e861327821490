#include "ReactionClock.h"

#include <QKeyEvent>

#include <algorithm>
#include <chrono>

namespace pekarun {

namespace {

constexpr qsizetype RecentPresses = 64;
constexpr qint64 NsPerSecond = 1000000000;
constexpr qint64 OldestReferenceNs = 24 * 3600 * NsPerSecond;
// Below this span the presses' own delays outweigh any drift they could show.
constexpr qint64 ShortestDriftSpanNs = 10 * NsPerSecond;
constexpr qsizetype DriftRun = 4;
// Free-running clock crystals stay within 100 ppm; NTP slews by at most 500.
constexpr double FastestDrift = 500e-6;

qint64 steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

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

void ReactionClock::track(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyRelease: {
        const auto *key = static_cast<const QKeyEvent *>(event);
        m_releasedScanCode = key->nativeScanCode();
        m_releasedStamp = key->timestamp();
        break;
    }
    case QEvent::KeyPress: {
        // The X server repeats a held key as a release and a press with one
        // stamp. Qt marks them only when it finds the press already queued
        // behind the release, which a busy program misses.
        const auto *key = static_cast<const QKeyEvent *>(event);
        const bool sameStampAsRelease = key->timestamp() != 0 && key->timestamp() == m_releasedStamp
            && key->nativeScanCode() == m_releasedScanCode;
        pressed(key->timestamp(), key->isAutoRepeat() || sameStampAsRelease);
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        pressed(static_cast<const QInputEvent *>(event)->timestamp());
        break;
    default:
        break;
    }
}

void ReactionClock::pressed(quint64 eventTimestamp, bool autoRepeat)
{
    m_autoRepeat = autoRepeat;
    if (eventTimestamp == 0) {
        m_pressNs.reset();
        return;
    }
    remember(quint32(eventTimestamp), m_now());
    m_pressNs = localNs(m_recent.last());
}

void ReactionClock::remember(quint32 stamp, qint64 arrivedNs)
{
    m_recent.removeIf([&](const Press &press) { return arrivedNs - press.arrivedNs > OldestReferenceNs; });
    if (m_recent.isEmpty()) {
        m_recent << Press{stamp, arrivedNs};
        return;
    }
    const Press &last = m_recent.last();
    // An event seen again on its way up the parent chain is the same press.
    if (quint32(last.stampMs) == stamp)
        return;
    // Unsigned subtraction then a signed view keeps distances right across
    // the wrap of the 32-bit stamp, every 49.7 days.
    m_recent << Press{last.stampMs + qint32(stamp - quint32(last.stampMs)), arrivedNs};
    if (m_recent.size() > RecentPresses)
        m_recent.removeFirst();
}

/// How fast the arrival-minus-stamp offset grows per nanosecond: the slope of
/// a least-squares line through the promptest press of each run of four.
/// Each is late by little, so the line follows the clocks, not the delays.
double ReactionClock::driftRate() const
{
    if (m_recent.size() < 2 * DriftRun || m_recent.last().arrivedNs - m_recent.first().arrivedNs < ShortestDriftSpanNs)
        return 0;
    QList<Press> promptest;
    for (auto run = m_recent.begin(); m_recent.end() - run >= DriftRun; run += DriftRun)
        promptest << *std::min_element(run, run + DriftRun,
                                       [](const Press &a, const Press &b) { return a.offsetNs() < b.offsetNs(); });
    const Press &origin = promptest.first();
    double meanT = 0, meanOffset = 0;
    for (const Press &press : promptest) {
        meanT += double(press.arrivedNs - origin.arrivedNs) / double(promptest.size());
        meanOffset += double(press.offsetNs() - origin.offsetNs()) / double(promptest.size());
    }
    double products = 0, squares = 0;
    for (const Press &press : promptest) {
        const double t = double(press.arrivedNs - origin.arrivedNs) - meanT;
        products += t * (double(press.offsetNs() - origin.offsetNs()) - meanOffset);
        squares += t * t;
    }
    return squares > 0 ? std::clamp(products / squares, -FastestDrift, FastestDrift) : 0;
}

// The press itself is among the candidates, so no press is placed after it
// arrived.
qint64 ReactionClock::localNs(const Press &press) const
{
    const double rate = driftRate();
    qint64 offsetNs = press.offsetNs();
    for (const Press &reference : m_recent)
        offsetNs = std::min(offsetNs, reference.offsetNs() + qint64(rate * double(press.arrivedNs - reference.arrivedNs)));
    return press.stampMs * 1000000 + offsetNs;
}

std::optional<double> ReactionClock::reactionMs() const
{
    if (m_autoRepeat || !m_shownNs || !m_pressNs)
        return std::nullopt;
    return double(*m_pressNs - *m_shownNs) / 1e6;
}

} // namespace pekarun
