#pragma once

#include "HistoryDays.h"

#include <QTimeZone>
#include <QWidget>

#include <array>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace pekarun {

class EffectChart;
class HistoryKeeper;

/// The history across days: the interference effect per day with its 95 %
/// interval as a chart over the last 7 or 30 days or all of them, each day's
/// games, median right-answer time and accuracy, the export of the whole
/// history as CSV and its deletion. It reads the history when first shown,
/// after trying again to write the games of this run that wait for it.
class HistoryView : public QWidget
{
    Q_OBJECT
public:
    /// keeper is null while a game runs: nothing of the history is read then.
    HistoryView(QWidget *parent, HistoryKeeper *keeper, QDate today = QDate::currentDate(),
                const QTimeZone &zone = QTimeZone::systemTimeZone());

protected:
    void showEvent(QShowEvent *event) override;

private:
    void load();
    void showRange(int index);
    void showState(qint64 games);
    void saveHistoryCsv();
    void clearHistory();

    HistoryKeeper *m_keeper;
    QDate m_today;
    QTimeZone m_zone;
    bool m_loaded = false;
    qint64 m_gameCount = 0;
    /// Each range's days as read when it was first chosen since the last load.
    std::array<std::optional<QList<DaySummary>>, 3> m_rangeDays;

    QComboBox *m_rangeBox = nullptr;
    QLabel *m_stateLabel = nullptr;
    EffectChart *m_dayChart = nullptr;
    QTableWidget *m_daysTable = nullptr;
    QLabel *m_totalLabel = nullptr;
    QPushButton *m_historySaveButton = nullptr;
    QPushButton *m_clearHistoryButton = nullptr;
};

} // namespace pekarun
