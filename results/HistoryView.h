#pragma once

#include "HistoryDays.h"

#include <QFutureWatcher>
#include <QTimeZone>
#include <QWidget>

#include <map>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace pekarun {

class EffectChart;
class HistoryKeeper;

/// What the page shows for one choice of range and kind: days of games, or
/// measurement sessions.
struct PageFigures {
    QList<DaySummary> days;
    QList<StoredSession> sessions;
};

/// The history across days: for the games of one answer style, or for the
/// measurement sessions, never pooled, the interference effect with its 95 %
/// interval as a chart over the last 7 or 30 days or all of them, with each
/// day's (or session's) figures in a table; the export of the whole history
/// as CSV and its deletion. The figures are read on another thread, the page
/// saying so meanwhile, after the games of this run that wait for the history
/// are written.
class HistoryView : public QWidget
{
    Q_OBJECT
public:
    /// What the page shows: the games of one answer style, or the sessions.
    enum class Kind { WordsGames, SwatchesGames, UnrecordedStyleGames, Sessions };

    /// keeper is null while a game runs: nothing of the history is read then.
    /// The page opens on shownFirst.
    HistoryView(QWidget *parent, HistoryKeeper *keeper, QDate today = QDate::currentDate(),
                const QTimeZone &zone = QTimeZone::systemTimeZone(), Kind shownFirst = Kind::WordsGames);

    /// The games of style, or those kept before styles were recorded.
    static Kind gamesOf(std::optional<AnswerStyle> style);
    ~HistoryView() override;

    /// True while figures are being read for what the page is to show.
    bool isLoading() const;

Q_SIGNALS:
    /// The figures of the chosen range and kind are on the page.
    void figuresShown();

protected:
    void showEvent(QShowEvent *event) override;

private:
    using Choice = std::pair<int, int>; // range, kind

    void load();
    void showChoice();
    void readFigures(Choice choice);
    void figuresRead();
    void showDays(const QList<DaySummary> &days, int span, QDate from);
    void showSessions(const QList<StoredSession> &sessions);
    void showState(qint64 games);
    void saveHistoryCsv();
    void clearHistory();
    Choice choice() const;

    HistoryKeeper *m_keeper;
    QDate m_today;
    QTimeZone m_zone;
    bool m_loaded = false;
    qint64 m_gameCount = 0;
    /// The figures of each choice as read since the last load.
    std::map<Choice, PageFigures> m_read;
    QFutureWatcher<PageFigures> m_reading;
    std::optional<Choice> m_readingChoice;
    /// Counts the loads, so that figures read before the last one are dropped.
    quint64 m_generation = 0;
    quint64 m_readingGeneration = 0;

    QComboBox *m_rangeBox = nullptr;
    QComboBox *m_kindBox = nullptr;
    QLabel *m_stateLabel = nullptr;
    QLabel *m_loadingLabel = nullptr;
    EffectChart *m_dayChart = nullptr;
    QTableWidget *m_daysTable = nullptr;
    QLabel *m_totalLabel = nullptr;
    QPushButton *m_historySaveButton = nullptr;
    QPushButton *m_clearHistoryButton = nullptr;
};

} // namespace pekarun
