#pragma once

#include "HistoryDays.h"
#include "ReactionStats.h"

#include <QWidget>

namespace pekarun {

/// One column of an effect chart: its label along the axis and the effect of
/// what it stands for, a day or a game; no effect where nothing was played.
struct EffectColumn {
    QString label;
    std::optional<EffectSummary> effect;
};

/// How a column is drawn: its effect as a point with its 95 % interval; a ×
/// on the zero line where the answers are too few for an interval; nothing
/// where there is no effect, or where its figures are not finite or lie
/// beyond any reaction time.
enum class EffectMark { Nothing, Interval, TooFew };
EffectMark effectMark(const std::optional<EffectSummary> &effect);

/// One column per calendar day from first to last, labelled month/day; days
/// without games stay empty.
QList<EffectColumn> dayColumns(const QList<DaySummary> &days, QDate first, QDate last);
/// One column per game, labelled with the game's number.
QList<EffectColumn> gameColumns(const QList<GameEffect> &games);

/// The interference effect with its 95 % interval, one column each, with the
/// columns' labels along the axis as often as they fit. A column that cannot
/// be placed moves no axis.
class EffectChart : public QWidget
{
    Q_OBJECT
public:
    explicit EffectChart(QWidget *parent = nullptr);

    /// acrossTitle, when given, is written under the labels.
    void setColumns(const QList<EffectColumn> &columns, const QString &acrossTitle = QString());
    const QList<EffectColumn> &columns() const { return m_columns; }
    /// The heading drawn above the chart.
    static QString title();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<EffectColumn> m_columns;
    QString m_acrossTitle;
};

} // namespace pekarun
