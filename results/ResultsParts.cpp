/*
 * Builds the labels, table cells and figure texts that the results pages are made of. The text
 * functions turn a missing value into fixed wording, so callers pass optionals on without testing
 * them.
 */
#include "ResultsParts.h"

#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>

namespace pekarun {

QLabel *plainLabel(const QString &text, const char *name)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    if (name)
        label->setObjectName(QLatin1String(name));
    return label;
}

QTableWidgetItem *setCell(QTableWidget *table, int row, int column, const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    // The table owns the item and deletes the one the cell held before, so a returned pointer is
    // good only until the cell is set again.
    table->setItem(row, column, item);
    return item;
}

void keepCellsWhole(QTableWidget *table)
{
    const QHeaderView *header = table->horizontalHeader();
    const QAbstractItemView *view = table; // where the size hints are public
    int fixed = 0, stretched = 0, widestStretched = 0;
    for (int column = 0; column < table->columnCount(); ++column) {
        const int needed = std::max(view->sizeHintForColumn(column), header->sectionSizeHint(column));
        if (header->sectionResizeMode(column) == QHeaderView::Stretch) {
            // Stretched columns share the width equally.
            ++stretched;
            widestStretched = std::max(widestStretched, needed);
        } else {
            fixed += needed;
        }
    }
    // Each stretched column is given the need of the widest: fixed columns of 60 and 50 with
    // stretched ones of 80 and 100 make 110 + 2 × 100 = 310 before the extras.
    int width = fixed + stretched * widestStretched + 2 * table->frameWidth();
    // In a window not yet shown the header is not visible, yet not hidden either, so isHidden() is
    // the test that works here.
    if (!table->verticalHeader()->isHidden())
        width += table->verticalHeader()->sizeHint().width();
    if (table->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        width += table->verticalScrollBar()->sizeHint().width();
    table->setMinimumWidth(width);
}

QString millisecondsText(std::optional<double> ms)
{
    return ms ? QStringLiteral("%1 ms").arg(*ms, 0, 'f', 0) : NoFigure;
}

QString rangeText(std::optional<Interval> interval)
{
    return interval ? QStringLiteral("%1 ～ %2 ms").arg(interval->low, 0, 'f', 0).arg(interval->high, 0, 'f', 0)
                    : NoFigure;
}

QString accuracyText(std::optional<double> rate, int right, int answers)
{
    return rate ? QStringLiteral("%1% (%2/%3)").arg(*rate * 100, 0, 'f', 0).arg(right).arg(answers) : NoFigure;
}

QString styleText(std::optional<AnswerStyle> style)
{
    return style ? answerStyleText(*style) : QStringLiteral("答え方の記録なし");
}

} // namespace pekarun
