#pragma once

#include "AnswerStyle.h"
#include "ReactionStats.h"

#include <QString>

#include <optional>

class QLabel;
class QTableWidget;
class QTableWidgetItem;

namespace pekarun {

// What the results window and its history page share.

/// A label for text the window writes itself or takes from the answers; never
/// read as rich text.
QLabel *plainLabel(const QString &text, const char *name = nullptr);
/// Puts a centred item with this text in the cell and returns it.
QTableWidgetItem *setCell(QTableWidget *table, int row, int column, const QString &text);
/// Makes table no narrower than its cells and headings need, so that none is
/// cut short and the page around it scrolls instead; call after filling it.
void keepCellsWhole(QTableWidget *table);

/// Figures are written in whole milliseconds and percentages, and as NoFigure
/// where there is none yet.
inline const QString NoFigure = QStringLiteral("－");
QString millisecondsText(std::optional<double> ms);
QString rangeText(std::optional<Interval> interval);
/// The main window's name of the style, or that it was not recorded.
QString styleText(std::optional<AnswerStyle> style);
/// "75% (30/40)": the rate of right answers, with the counts it comes from.
QString accuracyText(std::optional<double> rate, int right, int answers);

} // namespace pekarun
