#pragma once

#include "AnswerLog.h"

class QChart;

namespace pekarun {

/// Replaces the chart's contents with one point per timed answer: across, the
/// answer's place in answers counted from 1; up, its reaction time. Four
/// series tell congruent from incongruent questions and right from wrong answers.
void plotReactionTimes(QChart *chart, const QList<AnswerRecord> &answers, const QString &acrossTitle);

} // namespace pekarun
