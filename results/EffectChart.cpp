#include "EffectChart.h"

#include "DesignLook.h"

#include <QPainter>

#include <cmath>

namespace pekarun {

namespace {

/// The smallest 1, 2 or 5 times a power of ten that splits span into at most six steps.
double niceStep(double span)
{
    for (double power = 1;; power *= 10) {
        for (double mantissa : {1, 2, 5}) {
            if (span / (mantissa * power) <= 6)
                return mantissa * power;
        }
    }
}

/// Whether the day's effect and interval can stand on the axis: a figure not
/// finite, or beyond what times the statistics keep can give, is drawn nowhere.
bool drawable(const EffectSummary &effect)
{
    const auto bounded = [](double ms) { return std::abs(ms) <= ReactionCeilingMs; }; // false for NaN
    const std::optional<Interval> &interval = effect.effectIntervalMs;
    return interval && effect.effectMs && bounded(*effect.effectMs) && bounded(interval->low) && bounded(interval->high);
}

} // namespace

EffectChart::EffectChart(QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void EffectChart::setDays(const QList<DaySummary> &days, QDate first, QDate last)
{
    m_days = days;
    m_first = first;
    m_last = last;
    update();
}

void EffectChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(designFont(11));
    const QFontMetrics metrics = painter.fontMetrics();
    const QRect plot = rect().adjusted(52, 24, -12, -28);
    painter.drawText(QRect(0, 2, width(), 20), Qt::AlignCenter, QStringLiteral("干渉効果（ms、縦線は95%区間）"));
    if (!m_first.isValid() || m_last < m_first)
        return;

    double low = 0, high = 50;
    for (const DaySummary &day : std::as_const(m_days)) {
        if (drawable(day.effect)) {
            low = std::min(low, day.effect.effectIntervalMs->low);
            high = std::max(high, day.effect.effectIntervalMs->high);
        }
    }
    const double step = niceStep(high - low);
    low = std::floor(low / step) * step;
    high = std::ceil(high / step) * step;
    const auto yOf = [&](double ms) { return plot.bottom() - (ms - low) / (high - low) * plot.height(); };
    const qint64 columns = m_first.daysTo(m_last) + 1;
    const double columnWidth = double(plot.width()) / double(columns);
    const auto xOf = [&](QDate date) { return plot.left() + (double(m_first.daysTo(date)) + 0.5) * columnWidth; };

    painter.setPen(QColor(0xd0, 0xd0, 0xd0));
    for (double ms = low; ms <= high + step / 2; ms += step) {
        painter.drawLine(QPointF(plot.left(), yOf(ms)), QPointF(plot.right(), yOf(ms)));
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(QRectF(0, yOf(ms) - 8, plot.left() - 6, 16), Qt::AlignRight | Qt::AlignVCenter, QString::number(ms));
        painter.setPen(QColor(0xd0, 0xd0, 0xd0));
    }
    painter.setPen(QPen(palette().color(QPalette::Text), 1));
    painter.drawLine(QPointF(plot.left(), yOf(0)), QPointF(plot.right(), yOf(0)));

    // Date labels as often as they fit.
    const qint64 labelEvery = std::max<qint64>(1, qint64(std::ceil((metrics.horizontalAdvance(QStringLiteral("12/31")) + 8) / columnWidth)));
    for (qint64 index = 0; index < columns; index += labelEvery) {
        const QDate date = m_first.addDays(index);
        painter.drawText(QRectF(xOf(date) - 30, plot.bottom() + 6, 60, 16), Qt::AlignCenter, date.toString(QStringLiteral("M/d")));
    }

    const QColor effectColor = toQColor(clBlue);
    const QColor tooFewColor = toQColor(clGray);
    for (const DaySummary &day : std::as_const(m_days)) {
        if (day.day < m_first || day.day > m_last)
            continue;
        const double x = xOf(day.day);
        const std::optional<Interval> interval = day.effect.effectIntervalMs;
        if (interval && !drawable(day.effect))
            continue;
        if (!interval || !day.effect.effectMs) {
            painter.setPen(QPen(tooFewColor, 1.5));
            painter.drawLine(QPointF(x - 4, yOf(0) - 4), QPointF(x + 4, yOf(0) + 4));
            painter.drawLine(QPointF(x - 4, yOf(0) + 4), QPointF(x + 4, yOf(0) - 4));
            continue;
        }
        painter.setPen(QPen(effectColor, 1.5));
        painter.drawLine(QPointF(x, yOf(interval->low)), QPointF(x, yOf(interval->high)));
        painter.drawLine(QPointF(x - 4, yOf(interval->low)), QPointF(x + 4, yOf(interval->low)));
        painter.drawLine(QPointF(x - 4, yOf(interval->high)), QPointF(x + 4, yOf(interval->high)));
        painter.setBrush(effectColor);
        painter.drawEllipse(QPointF(x, yOf(*day.effect.effectMs)), 3.5, 3.5);
        painter.setBrush(Qt::NoBrush);
    }
}

} // namespace pekarun
