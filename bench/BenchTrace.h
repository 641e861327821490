#pragma once

#include <functional>

class QWidget;

namespace pekarun {

/// Benchmark builds only: writes to stderr "loaded <ns>" just before main runs,
/// "shown <ns>" when window's show() begins, "paint-end <ns>" when a repaint of
/// window has reached the screen and "expose-end <ns>" when a paint of its
/// exposure has, "tick <n> <ns>" after each timeout of the timer named Timer1
/// (n from tickCount) and "start <ns>" after each click of the button named
/// StartButton, all on CLOCK_MONOTONIC; and 300 ms after the first paint
/// "heap <bytes in malloc's use> <of them mmapped> <arena bytes>". With
/// PEKARUN_TRACE_EXIT_AT_FIRST_PAINT set, the program ends after "expose-end".
void installBenchTrace(QWidget *window, std::function<int()> tickCount = {});

} // namespace pekarun
