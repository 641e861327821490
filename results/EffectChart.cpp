/*
 * Turns day and game summaries into chart columns and paints each one as a point on a vertical
 * interval bar. setColumns stores the columns and asks for a repaint, and paintEvent then works
 * out scale, labels and marks afresh from what is stored. effectMark is the one judge of a column:
 * only those it calls Interval stretch the axis, and the same call picks the drawing, so a column
 * that cannot be placed does not disturb the others.
 */
#include "EffectChart.h"

#include "DesignLook.h"

#include <QPainter>

#include <cmath>

namespace pekarun {

namespace {

/// The smallest 1, 2 or 5 times a power of ten that splits span into at most six steps.
double niceStep(double span)
{
    // Tries 1, 2, 5, 10, 20, 50 and so on: a span of 142 gives 14.2 steps of 10 and 7.1 of 20, so
    // 50 is returned. The span must be finite, since infinity or NaN would never meet the test;
    // the caller sees to that by measuring only drawable columns.
    for (double power = 1;; power *= 10) {
        for (double mantissa : {1, 2, 5}) {
            if (span / (mantissa * power) <= 6)
                return mantissa * power;
        }
    }
}

/// Whether the effect and its interval can stand on the axis: a figure not
/// finite, or beyond what times the statistics keep can give, is drawn nowhere.
bool drawable(const EffectSummary &effect)
{
    const auto bounded = [](double ms) { return std::abs(ms) <= ReactionCeilingMs; }; // false for NaN
    const std::optional<Interval> &interval = effect.effectIntervalMs;
    // The two presence tests come first, because the bounds after them dereference both optionals.
    return interval && effect.effectMs && bounded(*effect.effectMs) && bounded(interval->low) && bounded(interval->high);
}

} // namespace

// A missing interval is tested before the bounds, so too few answers give the × and not an empty
// column. Nothing is left for no effect at all or for figures that fail drawable.
EffectMark effectMark(const std::optional<EffectSummary> &effect)
{
    if (!effect)
        return EffectMark::Nothing;
    if (!effect->effectIntervalMs)
        return EffectMark::TooFew;
    return drawable(*effect) ? EffectMark::Interval : EffectMark::Nothing;
}

// Walks the calendar and the summaries side by side in one pass, so days must be in ascending
// order. With first 1 March, last 3 March and a summary for 2 March only, three columns come out
// and the middle one has an effect. An invalid first gives no columns.
QList<EffectColumn> dayColumns(const QList<DaySummary> &days, QDate first, QDate last)
{
    QList<EffectColumn> columns;
    auto day = days.begin();
    for (QDate date = first; date.isValid() && date <= last; date = date.addDays(1)) {
        // Passes over summaries older than this date, including those before first.
        while (day != days.end() && day->day < date)
            ++day;
        EffectColumn column{date.toString(QStringLiteral("M/d")), std::nullopt};
        if (day != days.end() && day->day == date)
            column.effect = day->effect;
        columns << column;
    }
    return columns;
}

QList<EffectColumn> gameColumns(const QList<GameEffect> &games)
{
    QList<EffectColumn> columns;
    for (const GameEffect &game : games)
        columns << EffectColumn{QString::number(game.gameNumber), game.summary};
    return columns;
}

EffectChart::EffectChart(QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void EffectChart::setColumns(const QList<EffectColumn> &columns, const QString &acrossTitle)
{
    m_columns = columns;
    m_acrossTitle = acrossTitle;
    // Only schedules the painting; it happens later, from the event loop.
    update();
}

QString EffectChart::title()
{
    return QStringLiteral("干渉効果と95%区間（ms）");
}

void EffectChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(designFont(11));
    const QFontMetrics metrics = painter.fontMetrics();
    const int titleHeight = m_acrossTitle.isEmpty() ? 0 : 18;
    // The margins hold what is drawn outside the plot: values on the left, the heading above, and
    // the labels below with 18 pixels more when there is a title under them.
    const QRect plot = rect().adjusted(52, 24, -12, -28 - titleHeight);
    painter.drawText(QRect(0, 2, width(), 20), Qt::AlignCenter, title());
    // Leaves before the plot width is divided by the number of columns.
    if (m_columns.isEmpty())
        return;

    // The axis takes in at least 0 to 50 ms, so the zero line is on the plot and the span is never
    // zero.
    double low = 0, high = 50;
    for (const EffectColumn &column : std::as_const(m_columns)) {
        if (effectMark(column.effect) == EffectMark::Interval) {
            low = std::min(low, column.effect->effectIntervalMs->low);
            high = std::max(high, column.effect->effectIntervalMs->high);
        }
    }
    const double step = niceStep(high - low);
    // Rounds both ends outward to whole steps: -12 to 130 has step 50 and becomes -50 to 150.
    low = std::floor(low / step) * step;
    high = std::ceil(high / step) * step;
    // Screen y grows downward, so larger effects are subtracted from the bottom edge.
    const auto yOf = [&](double ms) { return plot.bottom() - (ms - low) / (high - low) * plot.height(); };
    const qsizetype columns = m_columns.size();
    const double columnWidth = double(plot.width()) / double(columns);
    const auto xOf = [&](qsizetype index) { return plot.left() + (double(index) + 0.5) * columnWidth; };

    painter.setPen(QColor(0xd0, 0xd0, 0xd0));
    // The half step of slack keeps the top line from being lost to rounding in the repeated
    // addition. The pen changes to the text colour for each value and back for the next line.
    for (double ms = low; ms <= high + step / 2; ms += step) {
        painter.drawLine(QPointF(plot.left(), yOf(ms)), QPointF(plot.right(), yOf(ms)));
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(QRectF(0, yOf(ms) - 8, plot.left() - 6, 16), Qt::AlignRight | Qt::AlignVCenter, QString::number(ms));
        painter.setPen(QColor(0xd0, 0xd0, 0xd0));
    }
    painter.setPen(QPen(palette().color(QPalette::Text), 1));
    painter.drawLine(QPointF(plot.left(), yOf(0)), QPointF(plot.right(), yOf(0)));

    // Labels as often as they fit.
    int widest = 0;
    for (const EffectColumn &column : std::as_const(m_columns))
        widest = std::max(widest, metrics.horizontalAdvance(column.label));
    // A widest label of 30 pixels with its gap of 8 on columns 10 wide gives 3.8, so every fourth
    // column is labelled.
    const qsizetype labelEvery = std::max<qsizetype>(1, qsizetype(std::ceil((widest + 8) / columnWidth)));
    for (qsizetype index = 0; index < columns; index += labelEvery) {
        painter.drawText(QRectF(xOf(index) - columnWidth * double(labelEvery) / 2, plot.bottom() + 6,
                                columnWidth * double(labelEvery), 16),
                         Qt::AlignCenter, m_columns[index].label);
    }
    if (!m_acrossTitle.isEmpty())
        painter.drawText(QRectF(plot.left(), plot.bottom() + 24, plot.width(), 16), Qt::AlignCenter, m_acrossTitle);

    const QColor effectColor = toQColor(clBlue);
    const QColor tooFewColor = toQColor(clGray);
    for (qsizetype index = 0; index < columns; ++index) {
        const double x = xOf(index);
        const std::optional<EffectSummary> &effect = m_columns[index].effect;
        switch (effectMark(effect)) {
        case EffectMark::Nothing:
            break;
        case EffectMark::TooFew:
            painter.setPen(QPen(tooFewColor, 1.5));
            painter.drawLine(QPointF(x - 4, yOf(0) - 4), QPointF(x + 4, yOf(0) + 4));
            painter.drawLine(QPointF(x - 4, yOf(0) + 4), QPointF(x + 4, yOf(0) - 4));
            break;
        case EffectMark::Interval: {
            // An Interval mark means drawable found both the interval and the effect present,
            // which the dereferences here and below rely on.
            const Interval interval = *effect->effectIntervalMs;
            painter.setPen(QPen(effectColor, 1.5));
            painter.drawLine(QPointF(x, yOf(interval.low)), QPointF(x, yOf(interval.high)));
            painter.drawLine(QPointF(x - 4, yOf(interval.low)), QPointF(x + 4, yOf(interval.low)));
            painter.drawLine(QPointF(x - 4, yOf(interval.high)), QPointF(x + 4, yOf(interval.high)));
            painter.setBrush(effectColor);
            painter.drawEllipse(QPointF(x, yOf(*effect->effectMs)), 3.5, 3.5);
            painter.setBrush(Qt::NoBrush);
            break;
        }
        }
    }
}

} // namespace pekarun
