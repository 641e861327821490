#include "BenchTrace.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <malloc.h>

namespace pekarun {

namespace {

void trace(const char *what, int number = -1)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long ns = now.tv_sec * 1000000000LL + now.tv_nsec;
    if (number < 0)
        std::fprintf(stderr, "%s %lld\n", what, ns);
    else
        std::fprintf(stderr, "%s %d %lld\n", what, number, ns);
}

// Stamped as the program's static objects are made: the libraries are loaded
// and linked, and main is about to run.
[[maybe_unused]] const bool loadedTraced = (trace("loaded"), true);

// The memory read beside the process's resident size, at the same moment.
constexpr int HeapDelayMs = 300;

void traceHeap()
{
    const struct mallinfo2 heap = mallinfo2();
    std::fprintf(stderr, "heap %zu %zu %zu\n", heap.uordblks, heap.hblkhd, heap.arena);
}

class BenchTrace : public QObject
{
public:
    BenchTrace(QWidget *window, std::function<int()> tickCount)
        : QObject(window)
        , m_window(window)
        , m_tickCount(std::move(tickCount))
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Sent as show() begins: the window is built and not yet mapped.
        if (watched == m_window && event->type() == QEvent::Show) {
            trace("shown");
            return false;
        }
        // A filter runs before the handler; to stamp the handler's end the
        // event is handled here and goes no further.
        const bool repaint = watched == m_window && event->type() == QEvent::UpdateRequest;
        // The first paint is done when the window is first exposed; the update
        // request before it paints nothing yet.
        const bool exposed = watched == static_cast<QObject *>(m_window->windowHandle()) && event->type() == QEvent::Expose;
        const bool tick = event->type() == QEvent::Timer && watched->objectName() == QLatin1String("Timer1");
        if (!repaint && !exposed && !tick)
            return false;
        watched->event(event);
        if (repaint) {
            trace("paint-end");
        } else if (exposed) {
            trace("expose-end");
            // Counting instructions stops here, so that both programs are counted to the same point.
            if (qEnvironmentVariableIsSet("PEKARUN_TRACE_EXIT_AT_FIRST_PAINT")) {
                std::fflush(stderr);
                std::_Exit(0);
            }
            if (!m_heapTraced) {
                m_heapTraced = true;
                QTimer::singleShot(HeapDelayMs, [] { traceHeap(); });
            }
        } else {
            trace("tick", m_tickCount ? m_tickCount() : 0);
        }
        return true;
    }

private:
    QWidget *m_window;
    std::function<int()> m_tickCount;
    bool m_heapTraced = false;
};

} // namespace

void installBenchTrace(QWidget *window, std::function<int()> tickCount)
{
    qApp->installEventFilter(new BenchTrace(window, std::move(tickCount)));
    if (auto *start = window->findChild<QAbstractButton *>(QStringLiteral("StartButton")))
        QObject::connect(start, &QAbstractButton::clicked, window, [] { trace("start"); });
}

} // namespace pekarun
