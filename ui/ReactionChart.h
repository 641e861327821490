#pragma once

#include "ReactionStats.h"

class QWidget;

namespace pekarun {

/// The results window's charts. Qt Charts and the OpenGL libraries it brings
/// add a tenth to the program's memory from the first moment, so the charts
/// live in a module beside the program, loaded when a results window first
/// needs them.
struct ReactionChartModule {
    /// A chart view for parent, empty.
    QWidget *(*createView)(QWidget *parent) = nullptr;
    /// Replaces the view's contents with one point per timed answer: across,
    /// the answer's place counted from 1; up, its reaction time. Congruent and
    /// incongruent questions, right and wrong answers are told apart; answers
    /// left out of the statistics are marked as such, auto-repeats at 0 ms.
    void (*plot)(QWidget *view, const QList<AnswerRecord> &answers, const QString &acrossTitle) = nullptr;
    /// Replaces the view's contents with each game's effect and its 95 %
    /// interval as a bar; games without an interval are left out.
    void (*plotEffects)(QWidget *view, const QList<GameEffect> &games) = nullptr;

    bool isLoaded() const { return createView && plot && plotEffects; }
};

/// The chart module beside the program; not loaded when it is missing.
const ReactionChartModule &reactionChartModule();

} // namespace pekarun
