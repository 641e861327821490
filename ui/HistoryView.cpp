/*
 * Shows past games day by day, as a chart, a table and a total for the chosen range, and lets the
 * user save them as CSV or erase them. The constructor builds the widgets disabled; the first show
 * event runs load, which takes the games from the keeper into m_games, summarises them into m_days
 * and then fills the view through showState and showRange. Choosing another range filters m_days
 * again without going back to the keeper, while erasing ends in a new load. addHistoryTab puts the
 * view in a second tab of a results window, so its games are read when that tab is first opened.
 */
#include "HistoryView.h"

#include "Application.h"
#include "CsvSaving.h"
#include "DayEffectChart.h"
#include "DesignLook.h"
#include "HistoryCsv.h"
#include "HistoryKeeper.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>

namespace pekarun {

namespace {

const QString Missing = QStringLiteral("－");
// Indexed by RangeBox's current index, so the order must match the items added in the constructor.
constexpr int RangeDays[] = {7, 30, 0}; // 0: every day

QString milliseconds(std::optional<double> ms)
{
    // Rounds to whole milliseconds: 412.6 gives "413 ms".
    return ms ? QStringLiteral("%1 ms").arg(*ms, 0, 'f', 0) : Missing;
}

void setCell(QTableWidget *table, int row, int column, const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    // The table takes ownership of the item and deletes the one it replaces, so refilling the same
    // cells on a range change leaks nothing.
    table->setItem(row, column, item);
}

} // namespace

HistoryView::HistoryView(QWidget *parent, HistoryKeeper *keeper, QDate today, const QTimeZone &zone)
    : QWidget(parent)
    , m_keeper(keeper)
    , m_today(today)
    , m_zone(zone)
{
    setObjectName(QStringLiteral("HistoryView"));

    addLabel(this, "RangeLabel", QStringLiteral("期間 ："), 8, 12);
    RangeBox = new QComboBox(this);
    RangeBox->setObjectName(QStringLiteral("RangeBox"));
    RangeBox->setGeometry(56, 8, 160, 22);
    RangeBox->addItems({QStringLiteral("直近7日"), QStringLiteral("直近30日"), QStringLiteral("すべての日")});
    TotalLabel = addLabel(this, "TotalLabel", QString(), 232, 12);

    StateLabel = new QLabel(this);
    StateLabel->setObjectName(QStringLiteral("StateLabel"));
    StateLabel->setGeometry(8, 34, 744, 36);
    // Plain text keeps characters such as < in a problem message from being read as markup.
    StateLabel->setTextFormat(Qt::PlainText);
    StateLabel->setWordWrap(true);
    StateLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setColor(StateLabel, QPalette::WindowText, clRed);

    DayChart = new DayEffectChart(this);
    DayChart->setObjectName(QStringLiteral("DayChart"));
    DayChart->setGeometry(8, 72, 744, 228);

    DaysTable = new QTableWidget(0, 6, this);
    DaysTable->setObjectName(QStringLiteral("DaysTable"));
    DaysTable->setGeometry(8, 306, 744, 198);
    DaysTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DaysTable->setSelectionMode(QAbstractItemView::NoSelection);
    DaysTable->setFocusPolicy(Qt::NoFocus);
    DaysTable->setHorizontalHeaderLabels({QStringLiteral("日付"), QStringLiteral("ゲーム"), QStringLiteral("干渉効果"),
                                          QStringLiteral("95%区間"), QStringLiteral("正解の中央値"), QStringLiteral("正解率")});
    DaysTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    DaysTable->horizontalHeader()->setFont(designFont(12));
    DaysTable->verticalHeader()->hide();
    DaysTable->verticalHeader()->setDefaultSectionSize(20);

    auto *legend = new QLabel(QStringLiteral("●と縦線：その日の干渉効果と95%区間　×：答えが足りない日"), this);
    legend->setObjectName(QStringLiteral("LegendLabel"));
    legend->setGeometry(8, 511, 400, 25);

    HistorySaveButton = new QPushButton(QStringLiteral("CSV に保存"), this);
    HistorySaveButton->setObjectName(QStringLiteral("HistorySaveButton"));
    HistorySaveButton->setGeometry(488, 511, 84, 25);
    connect(HistorySaveButton, &QPushButton::clicked, this, &HistoryView::HistorySaveButtonClick);

    ClearHistoryButton = new QPushButton(QStringLiteral("履歴を消去"), this);
    ClearHistoryButton->setObjectName(QStringLiteral("ClearHistoryButton"));
    ClearHistoryButton->setGeometry(580, 511, 84, 25);
    connect(ClearHistoryButton, &QPushButton::clicked, this, &HistoryView::ClearHistoryButtonClick);

    // These stay disabled until load has games to work on; without a keeper they are never
    // enabled, which is why the button handlers can use m_keeper unchecked.
    RangeBox->setEnabled(false);
    HistorySaveButton->setEnabled(false);
    ClearHistoryButton->setEnabled(false);
    // Connected after addItems, because adding the first item already changes the index from -1 to
    // 0 and would run showRange before anything is loaded.
    connect(RangeBox, &QComboBox::currentIndexChanged, this, &HistoryView::showRange);
}

void HistoryView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_loaded)
        load();
}

void HistoryView::load()
{
    // Set before the keeper is checked, so showing the view again does not repeat the load,
    // whichever way this one ends.
    m_loaded = true;
    if (!m_keeper) {
        StateLabel->setText(QStringLiteral("ゲーム中は履歴を読み込みません。ゲームが終わってから開いてください。"));
        return;
    }
    GameHistory &history = m_keeper->history();
    m_games = history.games();
    m_days = summarizeDays(m_games, m_zone);
    showState(int(m_games.size()));
    RangeBox->setEnabled(true);
    // Called directly because the box's index has not changed, so no signal would fill the chart
    // and table.
    showRange(RangeBox->currentIndex());
}

void HistoryView::showState(int games)
{
    const HistoryState state = m_keeper->history().state();
    QStringList lines;
    if (state.access == HistoryState::Access::Unavailable)
        lines << QStringLiteral("履歴を使えません：%1。ゲームとランキングはこれまでどおり使えます。").arg(state.problem);
    else if (!state.problem.isEmpty())
        lines << state.problem;
    if (!state.notice.isEmpty())
        lines << state.notice;
    StateLabel->setText(lines.join(QLatin1Char('\n')));
    HistorySaveButton->setEnabled(games > 0);
    // Erasing needs write access as well as games; saving needs just the games already in memory.
    ClearHistoryButton->setEnabled(games > 0 && state.access == HistoryState::Access::Writable);
}

void HistoryView::showRange(int index)
{
    const int span = RangeDays[index];
    QDate last = m_today;
    // Days are taken to be in ascending order. A day later than today, possible if the clock or
    // time zone has changed, stretches the end so that its games still show.
    if (!m_days.isEmpty())
        last = std::max(last, m_days.last().day);
    // Today counts as one of the days: with a span of 7 and today the 10th, the range starts at
    // the 4th. A span of 0 starts at the oldest day, or at today when there is no history.
    const QDate first = span > 0 ? m_today.addDays(1 - span) : (m_days.isEmpty() ? m_today : std::min(m_today, m_days.first().day));

    QList<DaySummary> shown;
    int games = 0;
    for (const DaySummary &day : std::as_const(m_days)) {
        if (day.day >= first && day.day <= last) {
            shown << day;
            games += day.games;
        }
    }
    DayChart->setDays(shown, first, last);
    setCaption(TotalLabel, QStringLiteral("%1ゲーム（%2日）").arg(games).arg(shown.size()));

    DaysTable->setRowCount(int(shown.size()));
    for (int row = 0; row < int(shown.size()); ++row) {
        // Reads the list backwards to put the newest day on top: with three days, row 0 shows
        // shown[2].
        const DaySummary &day = shown[shown.size() - 1 - row];
        const std::optional<Interval> interval = day.effect.effectIntervalMs;
        const std::optional<double> accuracy = day.accuracy();
        setCell(DaysTable, row, 0, day.day.toString(QStringLiteral("yyyy/MM/dd")));
        setCell(DaysTable, row, 1, QString::number(day.games));
        // The effect is shown only together with its interval; a day without one reads as short of
        // answers even if effectMs holds a value.
        setCell(DaysTable, row, 2, interval ? milliseconds(day.effect.effectMs) : QStringLiteral("答えが不足"));
        setCell(DaysTable, row, 3,
                interval ? QStringLiteral("%1 ～ %2 ms").arg(interval->low, 0, 'f', 0).arg(interval->high, 0, 'f', 0) : Missing);
        setCell(DaysTable, row, 4, milliseconds(day.medianRightMs));
        // The fraction becomes a percentage with its counts: 18 right out of 20 gives "90%
        // (18/20)".
        setCell(DaysTable, row, 5,
                accuracy ? QStringLiteral("%1% (%2/%3)").arg(*accuracy * 100, 0, 'f', 0).arg(day.right).arg(day.answers) : Missing);
    }
}

void HistoryView::HistorySaveButtonClick()
{
    // Saves the whole loaded history, not just the range on display.
    saveCsv(this, historyCsv(m_games), QStringLiteral("pekarun-history"));
}

void HistoryView::ClearHistoryButtonClick()
{
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, TApplication::Title(),
        QStringLiteral("これまでの履歴（%1ゲーム）をすべて消去します。元に戻せません。よろしいですか？").arg(m_games.size()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // No is the default button, and anything but Yes leaves the history untouched.
    if (answer != QMessageBox::Yes)
        return;
    GameHistory &history = m_keeper->history();
    if (!history.clear())
        QMessageBox::warning(this, TApplication::Title(), QStringLiteral("履歴を消去できませんでした。\n%1").arg(history.state().problem));
    // Runs after a failure too, so the games, the state message and the buttons follow what the
    // history now reports.
    load();
}

void addHistoryTab(QWidget *window, QWidget *closeButton, HistoryKeeper *keeper)
{
    auto *tabs = new QTabWidget(window);
    tabs->setObjectName(QStringLiteral("ResultsTabs"));
    tabs->setDocumentMode(true);
    auto *runPage = new QWidget;
    runPage->setObjectName(QStringLiteral("RunPage"));
    for (QObject *child : window->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (widget && widget != tabs && widget != closeButton && !widget->isWindow())
            widget->setParent(runPage);
    }
    tabs->addTab(runPage, QStringLiteral("今回"));
    // Created without a parent, since addTab hands the page to the tab widget, which then owns it.
    tabs->addTab(new HistoryView(nullptr, keeper), QStringLiteral("これまでの履歴"));
    // The window grows by the tab bar's height so the pages keep the old client size: with a bar
    // of 30, a height of 540 becomes 570 and the close button moves down by 30.
    const int bar = tabs->tabBar()->sizeHint().height();
    const QSize page = window->size();
    tabs->setGeometry(0, 0, page.width(), page.height() + bar);
    window->setFixedSize(page.width(), page.height() + bar);
    closeButton->move(closeButton->x(), closeButton->y() + bar);
    // The tab widget was created after the button and covers the whole window, so the button must
    // be raised to stay visible and clickable.
    closeButton->raise();
}

} // namespace pekarun
