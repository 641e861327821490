#pragma once

#include <functional>

class QWidget;

namespace pekarun {

/// Benchmark builds only: writes "paint-end <ns>" to stderr when a repaint of
/// window has reached the screen, "tick <n> <ns>" after each timeout of the
/// timer named Timer1 (n from tickCount) and "start <ns>" after each click of
/// the button named StartButton, all on CLOCK_MONOTONIC.
void installBenchTrace(QWidget *window, std::function<int()> tickCount = {});

} // namespace pekarun
