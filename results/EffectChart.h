#pragma once

#include "HistoryDays.h"

#include <QWidget>

namespace pekarun {

/// The interference effect per day with its 95 % interval, one column per
/// calendar day from first to last. A day with games but too few answers for
/// an interval is marked on the zero line; a day without games stays empty,
/// and so does a day whose figures are not finite or beyond any reaction time.
class EffectChart : public QWidget
{
    Q_OBJECT
public:
    explicit EffectChart(QWidget *parent = nullptr);

    void setDays(const QList<DaySummary> &days, QDate first, QDate last);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<DaySummary> m_days;
    QDate m_first;
    QDate m_last;
};

} // namespace pekarun
