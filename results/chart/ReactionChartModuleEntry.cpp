// The chart module: the one part of the program that links Qt Charts.
#include "ReactionChartModule.h"

#include "DesignLook.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <array>
#include <cmath>

namespace pekarun {

namespace {

struct SeriesLook {
    const char16_t *name;
    bool congruent;
    bool right;
    TColor color;
    QScatterSeries::MarkerShape shape;
};

constexpr std::array<SeriesLook, 4> Looks{{
    {u"一致・正解", true, true, clBlue, QScatterSeries::MarkerShapeCircle},
    {u"不一致・正解", false, true, clRed, QScatterSeries::MarkerShapeCircle},
    {u"一致・誤答", true, false, clBlue, QScatterSeries::MarkerShapeTriangle},
    {u"不一致・誤答", false, false, clRed, QScatterSeries::MarkerShapeTriangle},
}};

// Qt Charts shortens a vertical axis' labels to dots when a step is lower
// than a line of text, so an up axis has fewer steps than an across one.
constexpr int AcrossSteps = 8;
constexpr int UpSteps = 5;

/// The smallest 1, 2 or 5 times a power of ten that splits span into at most steps steps.
double niceStep(double span, int steps)
{
    for (double power = 1;; power *= 10) {
        for (double mantissa : {1, 2, 5}) {
            if (span / (mantissa * power) <= steps)
                return mantissa * power;
        }
    }
}

/// An axis from past low to past high, in whole steps.
QValueAxis *addAxis(QChart *chart, const QString &title, Qt::Alignment side, double low, double high)
{
    const double step = niceStep(high - low, side & Qt::AlignBottom ? AcrossSteps : UpSteps);
    auto *axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setTitleFont(designFont(12));
    axis->setLabelsFont(designFont(11));
    axis->setLabelFormat(QStringLiteral("%d"));
    axis->setRange(std::floor(low / step) * step, std::ceil(high / step) * step);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(step);
    chart->addAxis(axis, side);
    return axis;
}

/// The values of the answers above the time axis, each written beside its
/// point at the axis' top edge; placed again whenever the plot area moves.
class BeyondTheAxis : public QGraphicsObject
{
public:
    BeyondTheAxis(QChart *chart, QAbstractSeries *series)
        : QGraphicsObject(chart)
        , m_chart(chart)
        , m_series(series)
    {
        setZValue(100);
        connect(chart, &QChart::plotAreaChanged, this, &BeyondTheAxis::place);
    }

    void add(QPointF edgePoint, double ms)
    {
        auto *note = new QGraphicsSimpleTextItem(QStringLiteral("%1 ms").arg(ms, 0, 'f', 0), this);
        note->setFont(designFont(11));
        m_notes.append({note, edgePoint});
        place();
    }

    QRectF boundingRect() const override { return {}; }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

private:
    void place()
    {
        const QRectF plot = m_chart->plotArea();
        for (const auto &[note, edgePoint] : std::as_const(m_notes)) {
            const QPointF at = m_chart->mapToPosition(edgePoint, m_series);
            const QRectF box = note->boundingRect();
            // Right of the point, or left of it where the plot ends.
            const double left = at.x() + 7 + box.width() <= plot.right() ? at.x() + 7 : at.x() - 7 - box.width();
            note->setPos(left, at.y() - box.height() / 2);
        }
    }

    QChart *m_chart;
    QAbstractSeries *m_series;
    QList<std::pair<QGraphicsSimpleTextItem *, QPointF>> m_notes;
};

/// The top of the time axis: the bulk of the times, without the far-out
/// slow ones (beyond the upper quartile by three interquartile ranges).
double timeAxisTop(QList<double> times)
{
    std::sort(times.begin(), times.end());
    if (times.size() < 4)
        return times.isEmpty() ? 0 : times.last();
    const auto quartile = [&](double p) { return times[qsizetype(p * double(times.size() - 1))]; };
    const double fence = quartile(0.75) + 3 * (quartile(0.75) - quartile(0.25));
    return *std::prev(std::upper_bound(times.begin(), times.end(), fence));
}

void clearChart(QChart *chart)
{
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    for (QGraphicsItem *item : chart->childItems()) {
        if (dynamic_cast<BeyondTheAxis *>(item))
            delete item;
    }
    chart->legend()->setFont(designFont(12));
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
}

void addToChart(QChart *chart, QAbstractSeries *series, QValueAxis *across, QValueAxis *up)
{
    chart->addSeries(series);
    series->attachAxis(across);
    series->attachAxis(up);
}

QScatterSeries *newScatter(const QString &name, QScatterSeries::MarkerShape shape, const QColor &fill, const QColor &border)
{
    auto *series = new QScatterSeries;
    series->setName(name);
    series->setMarkerShape(shape);
    series->setMarkerSize(8);
    series->setColor(fill);
    series->setBorderColor(border);
    return series;
}

void plotReactionTimes(QChart *chart, const QList<AnswerRecord> &answers, const QString &acrossTitle)
{
    clearChart(chart);
    QList<double> times;
    for (const AnswerRecord &answer : answers) {
        if (countsInStatistics(answer) && answer.reactionMs)
            times << *answer.reactionMs;
    }
    // One answer of many seconds would otherwise squeeze all the others into the axis' foot.
    const double bulk = std::max(1000.0, timeAxisTop(times));
    const double top = std::ceil(bulk / niceStep(bulk, UpSteps)) * niceStep(bulk, UpSteps);
    std::array<QScatterSeries *, Looks.size()> series{};
    for (size_t i = 0; i < Looks.size(); ++i) {
        // Wrong answers are hollow, so they stay apart where the points crowd.
        series[i] = newScatter(QString::fromUtf16(Looks[i].name), Looks[i].shape,
                               Looks[i].right ? toQColor(Looks[i].color) : QColor(Qt::white), toQColor(Looks[i].color));
    }
    QScatterSeries *leftOut = newScatter(QStringLiteral("除外（%1 ms 未満・キーリピート）").arg(AnticipationFloorMs),
                                         QScatterSeries::MarkerShapeRectangle, QColor(Qt::white), toQColor(clGray));
    QList<QPointF> beyond;
    for (qsizetype place = 0; place < answers.size(); ++place) {
        const AnswerRecord &answer = answers[place];
        // Only a file can hold such a time; it has no place on any axis.
        if (answer.reactionMs && !std::isfinite(*answer.reactionMs))
            continue;
        QScatterSeries *into = leftOut;
        if (countsInStatistics(answer)) {
            if (!answer.reactionMs)
                continue;
            for (size_t i = 0; i < Looks.size(); ++i) {
                if (Looks[i].congruent == answer.congruent() && Looks[i].right == answer.right)
                    into = series[i];
            }
        }
        const QPointF point(double(place + 1), std::max(0.0, answer.reactionMs.value_or(0)));
        into->append(point.x(), std::min(top, point.y()));
        if (point.y() > top)
            beyond << point;
    }

    QValueAxis *across = addAxis(chart, acrossTitle, Qt::AlignBottom, 0, double(answers.size() + 1));
    QValueAxis *up = addAxis(chart, QStringLiteral("反応時間 (ms)"), Qt::AlignLeft, 0, top);
    for (QScatterSeries *one : series)
        addToChart(chart, one, across, up);
    addToChart(chart, leftOut, across, up);
    if (!beyond.isEmpty()) {
        auto *notes = new BeyondTheAxis(chart, leftOut);
        for (const QPointF &point : std::as_const(beyond))
            notes->add(QPointF(point.x(), top), point.y());
    }
}

QChart *chartOf(QWidget *view)
{
    return static_cast<QChartView *>(view)->chart();
}

/// A view no narrower than its legend's one row: Qt Charts would cut the
/// entries short, and the window scrolls instead.
void keepLegendWhole(QWidget *view)
{
    QLegend *legend = chartOf(view)->legend();
    const QFontMetrics metrics(legend->font());
    int width = 0;
    // Each entry: its marker, the space around it and the gap to the next.
    for (const QLegendMarker *marker : legend->markers())
        width += metrics.horizontalAdvance(marker->label()) + 2 * metrics.height() + 8;
    const QMargins margins = chartOf(view)->margins();
    view->setMinimumWidth(width + margins.left() + margins.right() + 24);
}

} // namespace

} // namespace pekarun

// Defined with C linkage, so a definition that strays from its declaration in the
// header is a conflict the compiler reports, not an overload nobody loads.
extern "C" QWidget *pekarunCreateChartView(QWidget *parent)
{
    auto *chart = new QChart;
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(2, 2, 2, 2));
    auto *view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

extern "C" void pekarunPlotReactionTimes(QWidget *view, const QList<pekarun::AnswerRecord> &answers,
                                         const QString &acrossTitle)
{
    pekarun::plotReactionTimes(pekarun::chartOf(view), answers, acrossTitle);
    pekarun::keepLegendWhole(view);
}
