// The chart module: the one part of the program that links Qt Charts.
#include "ReactionChartModule.h"

#include "DesignLook.h"

#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>

#include <array>
#include <cmath>

namespace pekarun {

namespace {

// The look of one kind of counted answer, with the two flags that pick it.
struct SeriesLook {
    const char16_t *name;
    bool congruent;
    bool right;
    TColor color;
    QScatterSeries::MarkerShape shape;
};

// Each combination of the two flags appears once, so a counted, timed answer lands in exactly one
// series. Answers left out of the statistics have a series of their own in plotReactionTimes.
constexpr std::array<SeriesLook, 4> Looks{{
    {u"一致・正解", true, true, clBlue, QScatterSeries::MarkerShapeCircle},
    {u"不一致・正解", false, true, clRed, QScatterSeries::MarkerShapeCircle},
    {u"一致・誤答", true, false, clBlue, QScatterSeries::MarkerShapeTriangle},
    {u"不一致・誤答", false, false, clRed, QScatterSeries::MarkerShapeTriangle},
}};

/// The smallest 1, 2 or 5 times a power of ten that splits span into at most eight steps.
double niceStep(double span)
{
    // Steps start at 1, so even a span of 0 ends the search at once. For 370, a step of 20 would
    // give 18.5 steps, so the result is 50 with 7.4.
    for (double power = 1;; power *= 10) {
        for (double mantissa : {1, 2, 5}) {
            if (span / (mantissa * power) <= 8)
                return mantissa * power;
        }
    }
}

/// An axis from past low to past high, in whole steps.
QValueAxis *addAxis(QChart *chart, const QString &title, Qt::Alignment side, double low, double high)
{
    const double step = niceStep(high - low);
    auto *axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setTitleFont(designFont(12));
    axis->setLabelsFont(designFont(11));
    axis->setLabelFormat(QStringLiteral("%d"));
    // Both ends move outwards to whole steps: -130 to 240 has a span of 370 and a step of 50, so
    // the axis runs from -150 to 250. With ticks anchored at 0, both ends and zero itself get a
    // tick.
    axis->setRange(std::floor(low / step) * step, std::ceil(high / step) * step);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(step);
    chart->addAxis(axis, side);
    return axis;
}

// Empties the chart for a redraw and sets the legend's look. It has to run before new series and
// axes are added, as it removes whatever is there.
void clearChart(QChart *chart)
{
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes()) {
        // The chart gives up ownership on removal, which leaves the delete to this loop.
        chart->removeAxis(axis);
        delete axis;
    }
    chart->legend()->setFont(designFont(12));
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
}

void addToChart(QChart *chart, QAbstractSeries *series, QValueAxis *across, QValueAxis *up, bool inLegend = true)
{
    // Adding comes first: axes attach only to a series in the chart, and its legend markers do not
    // exist before that.
    chart->addSeries(series);
    series->attachAxis(across);
    series->attachAxis(up);
    for (QLegendMarker *marker : chart->legend()->markers(series))
        marker->setVisible(inLegend);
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
    double slowest = 0;
    std::array<QScatterSeries *, Looks.size()> series{};
    for (size_t i = 0; i < Looks.size(); ++i) {
        // Wrong answers are hollow, so they stay apart where the points crowd.
        series[i] = newScatter(QString::fromUtf16(Looks[i].name), Looks[i].shape,
                               Looks[i].right ? toQColor(Looks[i].color) : QColor(Qt::white), toQColor(Looks[i].color));
    }
    // Grey hollow squares, a fifth kind beside the four in Looks; the floor in the legend text
    // comes from the same constant as the rule's name, AnticipationFloorMs.
    QScatterSeries *leftOut = newScatter(QStringLiteral("除外（%1 ms 未満・キーリピート）").arg(AnticipationFloorMs),
                                         QScatterSeries::MarkerShapeRectangle, QColor(Qt::white), toQColor(clGray));
    for (qsizetype place = 0; place < answers.size(); ++place) {
        const AnswerRecord &answer = answers[place];
        // Tested before the missing time, so a left-out answer is drawn even when it has none, at
        // 0. A time below zero is raised to 0 as well, since the axis starts there: -50 is plotted
        // at 0.
        if (!countsInStatistics(answer)) {
            leftOut->append(double(place + 1), std::max(0.0, answer.reactionMs.value_or(0)));
            continue;
        }
        // A counted answer without a time is skipped, but its place stays empty so later points
        // keep their numbers.
        if (!answer.reactionMs)
            continue;
        for (size_t i = 0; i < Looks.size(); ++i) {
            if (Looks[i].congruent == answer.congruent() && Looks[i].right == answer.right)
                series[i]->append(double(place + 1), *answer.reactionMs);
        }
        slowest = std::max(slowest, *answer.reactionMs);
    }

    QValueAxis *across = addAxis(chart, acrossTitle, Qt::AlignBottom, 0, double(answers.size() + 1));
    // Starts at 0 and reaches at least 1000 ms; a slowest answer of 1300 ms extends it to 1400.
    QValueAxis *up = addAxis(chart, QStringLiteral("反応時間 (ms)"), Qt::AlignLeft, 0, std::max(1000.0, slowest));
    for (QScatterSeries *one : series)
        addToChart(chart, one, across, up);
    addToChart(chart, leftOut, across, up);
}

void plotGameEffects(QChart *chart, const QList<GameEffect> &games)
{
    clearChart(chart);
    auto *effects = newScatter(QStringLiteral("干渉効果と95%区間"), QScatterSeries::MarkerShapeCircle,
                               toQColor(clBlack), toQColor(clBlack));
    QList<QLineSeries *> bars;
    // The starting bounds keep zero in view and the axis at least 100 ms high, whatever the
    // intervals are, even with no games to draw.
    double low = 0, high = 100;
    int lastGame = 1;
    for (const GameEffect &game : games) {
        // Raised before the interval is checked, so a game without one still has its place on the
        // axis, just with nothing drawn there.
        lastGame = std::max(lastGame, game.gameNumber);
        const std::optional<Interval> interval = game.summary.effectIntervalMs;
        if (!interval)
            continue;
        // effectMs is read unchecked: a summary that has an interval must have an effect too.
        effects->append(game.gameNumber, *game.summary.effectMs);
        // Each interval is a series of its own, a vertical line of two points at one game number.
        // A shared series would join the bars of neighbouring games.
        auto *bar = new QLineSeries;
        bar->append(game.gameNumber, interval->low);
        bar->append(game.gameNumber, interval->high);
        bars << bar;
        low = std::min(low, interval->low);
        high = std::max(high, interval->high);
    }
    // The line of no effect, running across the full width of the axis.
    auto *zero = new QLineSeries;
    zero->setPen(QPen(toQColor(clGray), 1, Qt::DashLine));
    zero->append(0.5, 0);
    zero->append(lastGame + 0.5, 0);

    QValueAxis *across = addAxis(chart, QStringLiteral("ゲーム（回目）"), Qt::AlignBottom, 0, lastGame + 1);
    QValueAxis *up = addAxis(chart, QStringLiteral("干渉効果 (ms)"), Qt::AlignLeft, low, high);
    // Replaces the range and ticks addAxis chose, so that each game sits in the middle of a unit
    // and ticks fall on game numbers from 1. With 12 games the axis runs from 0.5 to 12.5 with
    // ticks at 1, 3, 5 up to 11.
    across->setRange(0.5, lastGame + 0.5);
    across->setTickAnchor(1);
    across->setTickInterval(std::max(1.0, niceStep(lastGame)));
    addToChart(chart, zero, across, up, false);
    for (QLineSeries *bar : bars) {
        // Kept out of the legend, where each bar would otherwise add an entry; the effects series
        // stands for the points and bars together.
        addToChart(chart, bar, across, up, false);
        // After adding: the chart's theme colours each new series.
        bar->setPen(QPen(toQColor(clBlack), 2));
    }
    addToChart(chart, effects, across, up);
}

// Casts without a check, so both plot functions accept only a view from pekarunCreateChartView.
QChart *chartOf(QWidget *view)
{
    return static_cast<QChartView *>(view)->chart();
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
    // The chart now belongs to the view, and the view to parent when there is one.
    auto *view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

extern "C" void pekarunPlotReactionTimes(QWidget *view, const QList<pekarun::AnswerRecord> &answers,
                                         const QString &acrossTitle)
{
    pekarun::plotReactionTimes(pekarun::chartOf(view), answers, acrossTitle);
}

extern "C" void pekarunPlotGameEffects(QWidget *view, const QList<pekarun::GameEffect> &games)
{
    pekarun::plotGameEffects(pekarun::chartOf(view), games);
}
