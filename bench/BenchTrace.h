#pragma once

#include <functional>

class QWidget;

namespace pekarun {

/// Benchmark builds only: writes "paint-end <ns>" to stderr when a repaint of
/// window has reached the screen, "tick <n> <ns>" after each timeout of the
/// timer named Timer1 (n from tickCount) and "start <ns>" after each click of
/// the button named StartButton, all on CLOCK_MONOTONIC; and 300 ms after the
/// first paint "heap <bytes in malloc's use> <of them mmapped> <arena bytes>".
void installBenchTrace(QWidget *window, std::function<int()> tickCount = {});

} // namespace pekarun
