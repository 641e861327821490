#pragma once

#include "AnswerLog.h"

class QWidget;

namespace pekarun {

/// The reaction-time chart. Qt Charts and the OpenGL libraries it brings add a
/// tenth to the program's memory from the first moment, so the chart lives in
/// a module beside the program, loaded when a results window first needs it.
struct ReactionChartModule {
    /// A chart view for parent, empty.
    QWidget *(*createView)(QWidget *parent) = nullptr;
    /// Replaces the view's contents with one point per timed answer: across,
    /// the answer's place counted from 1; up, its reaction time. Congruent and
    /// incongruent questions, right and wrong answers are told apart.
    void (*plot)(QWidget *view, const QList<AnswerRecord> &answers, const QString &acrossTitle) = nullptr;

    bool isLoaded() const { return createView && plot; }
};

/// The chart module beside the program; not loaded when it is missing.
const ReactionChartModule &reactionChartModule();

} // namespace pekarun
