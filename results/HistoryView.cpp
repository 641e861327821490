#include "HistoryView.h"

#include "Application.h"
#include "CsvSaving.h"
#include "EffectChart.h"
#include "DesignLook.h"
#include "HistoryCsv.h"
#include "HistoryKeeper.h"
#include "ResultsParts.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>

namespace pekarun {

namespace {

constexpr int RangeDays[] = {7, 30, 0}; // 0: every day

/// A day without an effect says how many timed right answers it lacks.
QString tooFew(const EffectSummary &effect)
{
    return QStringLiteral("答えが不足（あと%1問）")
        .arg(std::max(effect.congruent.answersStillNeeded(), effect.incongruent.answersStillNeeded()));
}

} // namespace

HistoryView::HistoryView(QWidget *parent, HistoryKeeper *keeper, QDate today, const QTimeZone &zone)
    : QWidget(parent)
    , m_keeper(keeper)
    , m_today(today)
    , m_zone(zone)
{
    setObjectName(QStringLiteral("HistoryView"));

    auto *rangeRow = new QHBoxLayout;
    QLabel *rangeLabel = plainLabel(QString(), "RangeLabel");
    rangeLabel->setText(QStringLiteral("期間 ："));
    RangeBox = new QComboBox;
    RangeBox->setObjectName(QStringLiteral("RangeBox"));
    RangeBox->addItems({QStringLiteral("直近7日"), QStringLiteral("直近30日"), QStringLiteral("すべての日")});
    TotalLabel = plainLabel(QString(), "TotalLabel");
    rangeRow->addWidget(rangeLabel);
    rangeRow->addWidget(RangeBox);
    rangeRow->addSpacing(16);
    rangeRow->addWidget(TotalLabel);
    rangeRow->addStretch();

    StateLabel = plainLabel(QString(), "StateLabel");
    StateLabel->setWordWrap(true);
    StateLabel->setVisible(false);
    setColor(StateLabel, QPalette::WindowText, clRed);

    DayChart = new EffectChart;
    DayChart->setObjectName(QStringLiteral("DayChart"));
    DayChart->setMinimumHeight(200);

    DaysTable = new QTableWidget(0, 6);
    DaysTable->setObjectName(QStringLiteral("DaysTable"));
    DaysTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DaysTable->setSelectionMode(QAbstractItemView::NoSelection);
    DaysTable->setFocusPolicy(Qt::NoFocus);
    DaysTable->setWordWrap(false);
    DaysTable->setHorizontalHeaderLabels({QStringLiteral("日付"), QStringLiteral("ゲーム"), QStringLiteral("干渉効果"),
                                          QStringLiteral("95%区間"), QStringLiteral("正解の中央値"), QStringLiteral("正解率")});
    DaysTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    DaysTable->horizontalHeader()->setFont(designFont(12));
    DaysTable->verticalHeader()->hide();
    DaysTable->setMinimumHeight(120);

    QLabel *legend = plainLabel(QString(), "LegendLabel");
    legend->setWordWrap(true);
    legend->setText(QStringLiteral("●と縦線：その日の干渉効果（終えたゲームをまとめたもの）と95%区間。"
                                   "×：一致・不一致それぞれ時間のある正解が%1問に満たない日。")
                        .arg(MinTimedRightAnswers));

    HistorySaveButton = new QPushButton(QStringLiteral("履歴を CSV に保存"));
    HistorySaveButton->setObjectName(QStringLiteral("HistorySaveButton"));
    connect(HistorySaveButton, &QPushButton::clicked, this, &HistoryView::HistorySaveButtonClick);
    ClearHistoryButton = new QPushButton(QStringLiteral("履歴を消去"));
    ClearHistoryButton->setObjectName(QStringLiteral("ClearHistoryButton"));
    connect(ClearHistoryButton, &QPushButton::clicked, this, &HistoryView::ClearHistoryButtonClick);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(HistorySaveButton);
    buttonRow->addWidget(ClearHistoryButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(rangeRow);
    layout->addWidget(StateLabel);
    layout->addWidget(DayChart, 1);
    layout->addWidget(DaysTable, 1);
    layout->addWidget(legend);
    layout->addLayout(buttonRow);

    RangeBox->setEnabled(false);
    HistorySaveButton->setEnabled(false);
    ClearHistoryButton->setEnabled(false);
    connect(RangeBox, &QComboBox::currentIndexChanged, this, &HistoryView::showRange);
    // Only games of this run wait, so a game has ended and the history was opened before.
    if (m_keeper)
        m_keeper->storeWaitingGames();
}

void HistoryView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_loaded)
        load();
}

void HistoryView::load()
{
    m_loaded = true;
    if (!m_keeper) {
        StateLabel->setText(QStringLiteral("ゲーム中は履歴を読み込みません。ゲームが終わってから開いてください。"));
        StateLabel->setVisible(true);
        return;
    }
    m_keeper->storeWaitingGames();
    GameHistory &history = m_keeper->history();
    m_games = history.games();
    m_days = summarizeDays(m_games, m_zone);
    showState(int(m_games.size()));
    RangeBox->setEnabled(true);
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
    if (const qsizetype waiting = m_keeper->waitingGames(); waiting > 0)
        lines << QStringLiteral("このプレイの%1ゲームはまだ履歴に書き込めていません。次のゲームが終わったときと、"
                                "この画面を開いたときに、もう一度書き込みます。")
                     .arg(waiting);
    StateLabel->setText(lines.join(QLatin1Char('\n')));
    StateLabel->setVisible(!lines.isEmpty());
    HistorySaveButton->setEnabled(games > 0);
    ClearHistoryButton->setEnabled(games > 0 && state.access == HistoryState::Access::Writable);
}

void HistoryView::showRange(int index)
{
    const int span = RangeDays[index];
    QDate last = m_today;
    if (!m_days.isEmpty())
        last = std::max(last, m_days.last().day);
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
    TotalLabel->setText(QStringLiteral("%1ゲーム（%2日）").arg(games).arg(shown.size()));

    DaysTable->setRowCount(int(shown.size()));
    for (int row = 0; row < int(shown.size()); ++row) {
        const DaySummary &day = shown[shown.size() - 1 - row];
        const std::optional<Interval> interval = day.effect.effectIntervalMs;
        setCell(DaysTable, row, 0, day.day.toString(QStringLiteral("yyyy/MM/dd")));
        setCell(DaysTable, row, 1, QString::number(day.games));
        setCell(DaysTable, row, 2, interval ? millisecondsText(day.effect.effectMs) : tooFew(day.effect));
        setCell(DaysTable, row, 3, rangeText(interval));
        setCell(DaysTable, row, 4, millisecondsText(day.medianRightMs));
        setCell(DaysTable, row, 5, accuracyText(day.accuracy(), day.right, day.answers));
    }
    keepCellsWhole(DaysTable);
}

void HistoryView::HistorySaveButtonClick()
{
    saveCsv(this, historyCsv(m_games), QStringLiteral("pekarun-history"));
}

void HistoryView::ClearHistoryButtonClick()
{
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, TApplication::Title(),
        QStringLiteral("これまでの履歴（%1ゲーム）をすべて消去します。元に戻せません。よろしいですか？").arg(m_games.size()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    GameHistory &history = m_keeper->history();
    if (!history.clear()) {
        // The reason can hold a path, which is shown as it is, never as markup.
        QMessageBox box(QMessageBox::Warning, TApplication::Title(),
                        QStringLiteral("履歴を消去できませんでした。\n%1").arg(history.state().problem), QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
    load();
}

} // namespace pekarun
