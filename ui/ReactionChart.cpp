// The chart module: the one part of the program that links Qt Charts.
#include "ReactionChart.h"

#include "DesignLook.h"

#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QScatterSeries>
#include <QValueAxis>

#include <array>
#include <cmath>

namespace pekarun {

namespace {

// How one kind of answer is drawn, and the pair of flags that selects it.
struct SeriesLook {
    const char16_t *name;
    bool congruent;
    bool right;
    TColor color;
    QScatterSeries::MarkerShape shape;
};

// Covers the four combinations of congruent and right once each, so an answer matches exactly one
// entry. Colour tells congruence, shape tells correctness.
constexpr std::array<SeriesLook, 4> Looks{{
    {u"一致・正解", true, true, clBlue, QScatterSeries::MarkerShapeCircle},
    {u"不一致・正解", false, true, clRed, QScatterSeries::MarkerShapeCircle},
    {u"一致・誤答", true, false, clBlue, QScatterSeries::MarkerShapeTriangle},
    {u"不一致・誤答", false, false, clRed, QScatterSeries::MarkerShapeTriangle},
}};

/// The smallest 1, 2 or 5 times a power of ten that splits span into at most eight steps.
double niceStep(double span)
{
    // Tries 1, 2, 5, 10, 20 and so on, never less than 1. For a span of 1000, 100 would give ten
    // steps, so 200 is returned with five.
    for (double power = 1;; power *= 10) {
        for (double mantissa : {1, 2, 5}) {
            if (span / (mantissa * power) <= 8)
                return mantissa * power;
        }
    }
}

/// An axis from 0 to past least, in whole steps.
QValueAxis *addAxis(QChart *chart, const QString &title, Qt::Alignment side, double least)
{
    const double step = niceStep(least);
    auto *axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setTitleFont(designFont(12));
    axis->setLabelsFont(designFont(11));
    axis->setLabelFormat(QStringLiteral("%d"));
    // Rounds the end up to a whole step: 1300 gets steps of 200 and ends at 1400, while 1000 is
    // already on a step and stays. Whole steps also suit the "%d" labels.
    axis->setRange(0, std::ceil(least / step) * step);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(step);
    chart->addAxis(axis, side);
    return axis;
}

void plotReactionTimes(QChart *chart, const QList<AnswerRecord> &answers, const QString &acrossTitle)
{
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes()) {
        // removeAxis gives ownership back to the caller, so the axis has to be deleted here or
        // each redraw would leak it.
        chart->removeAxis(axis);
        delete axis;
    }

    double slowest = 0;
    // Runs parallel to Looks: series[i] holds the answers that match Looks[i].
    std::array<QScatterSeries *, Looks.size()> series{};
    for (size_t i = 0; i < Looks.size(); ++i) {
        series[i] = new QScatterSeries;
        series[i]->setName(QString::fromUtf16(Looks[i].name));
        series[i]->setMarkerShape(Looks[i].shape);
        series[i]->setMarkerSize(8);
        // Wrong answers are hollow, so they stay apart where the points crowd.
        series[i]->setColor(Looks[i].right ? toQColor(Looks[i].color) : QColor(Qt::white));
        series[i]->setBorderColor(toQColor(Looks[i].color));
    }
    for (qsizetype place = 0; place < answers.size(); ++place) {
        const AnswerRecord &answer = answers[place];
        // An untimed answer gets no point but still uses up its place, leaving a gap instead of
        // shifting later answers.
        if (!answer.reactionMs)
            continue;
        for (size_t i = 0; i < Looks.size(); ++i) {
            if (Looks[i].congruent == answer.congruent() && Looks[i].right == answer.right)
                series[i]->append(double(place + 1), *answer.reactionMs);
        }
        slowest = std::max(slowest, *answer.reactionMs);
    }

    // One place more than there are answers keeps the last point off the edge: 50 answers ask for
    // 51, which becomes 60 in steps of 10.
    QValueAxis *across = addAxis(chart, acrossTitle, Qt::AlignBottom, double(answers.size() + 1));
    // The axis reaches at least 1000 ms, so a fast or empty game is not blown up to fill the
    // height.
    QValueAxis *up = addAxis(chart, QStringLiteral("反応時間 (ms)"), Qt::AlignLeft, std::max(1000.0, slowest));
    for (QScatterSeries *one : series) {
        // A series must be in the chart before its axes can be attached. Empty series are added
        // too, which keeps all four kinds in the legend.
        chart->addSeries(one);
        one->attachAxis(across);
        one->attachAxis(up);
    }
    chart->legend()->setFont(designFont(12));
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
}

} // namespace

} // namespace pekarun

// C linkage keeps the exported name unmangled, so it can be looked up by its plain text.
extern "C" Q_DECL_EXPORT QWidget *pekarunCreateChartView(QWidget *parent)
{
    auto *chart = new QChart;
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(2, 2, 2, 2));
    // The view takes ownership of the chart, and the parent, if given, owns the view.
    auto *view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

extern "C" Q_DECL_EXPORT void pekarunPlotReactionTimes(QWidget *view, const QList<pekarun::AnswerRecord> &answers,
                                                       const QString &acrossTitle)
{
    // The cast is unchecked: view must be one made by pekarunCreateChartView.
    pekarun::plotReactionTimes(static_cast<QChartView *>(view)->chart(), answers, acrossTitle);
}
