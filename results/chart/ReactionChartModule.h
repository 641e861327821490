#pragma once

#include "ReactionStats.h"

class QWidget;

// The results window's reaction-time chart. Qt Charts and the OpenGL libraries
// it brings would weigh on the program's memory from the first moment, so the
// chart lives in a module beside the program, loaded when a results window
// first needs it. The module defines these functions and the program loads
// them by their types here, so both sides are checked against one declaration.
extern "C" {
/// A chart view for parent, empty.
Q_DECL_EXPORT QWidget *pekarunCreateChartView(QWidget *parent);
/// Replaces the view's contents with one point per timed answer: across,
/// the answer's place counted from 1; up, its reaction time. Congruent and
/// incongruent questions, right and wrong answers are told apart; answers
/// left out of the statistics are marked as such, auto-repeats at 0 ms. The
/// time axis spans the bulk of the times: a far slower answer is drawn at its
/// top edge with its time written beside it.
Q_DECL_EXPORT void pekarunPlotReactionTimes(QWidget *view, const QList<pekarun::AnswerRecord> &answers,
                                            const QString &acrossTitle);
}

namespace pekarun {

/// The module's functions as the program found them.
struct ReactionChartModule {
    decltype(&pekarunCreateChartView) createView = nullptr;
    decltype(&pekarunPlotReactionTimes) plot = nullptr;

    bool isLoaded() const { return createView && plot; }
};

/// The chart module beside the program; not loaded when it is missing.
const ReactionChartModule &reactionChartModule();

} // namespace pekarun
