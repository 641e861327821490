#pragma once

#include "AnswerLog.h"

class QWidget;

namespace pekarun {
class HistoryKeeper;
}

// The results window, with its history page, charts and CSV export, is a module
// loaded the first time the window opens: in the program, its code and data would
// be resident from the start (docs/benchmarks.md). The module defines this
// function and the program loads it by its type here, so both sides are checked
// against one declaration.
extern "C" {
/// Shows the results window of log over owner, modal, and returns when it
/// closes; history is the program's own, read unless a game is running.
Q_DECL_EXPORT void pekarunShowResults(QWidget *owner, const pekarun::AnswerLog &log, pekarun::HistoryKeeper &history);
}

namespace pekarun {

/// The module's function as the program found it beside itself; nullptr when
/// the module is missing.
decltype(&pekarunShowResults) resultsModule();

} // namespace pekarun
