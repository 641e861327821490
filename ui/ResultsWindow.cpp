/*
 * Builds the results window from its own copy of an AnswerLog and fills it in two ways. The
 * per-game table is written once by the constructor, while chart, summary and grid are refilled by
 * showScope() whenever the scope box changes. The small formatting helpers at the top turn an
 * absent optional into a dash. With no finished game in the log, the scope box stays disabled and
 * a message takes the chart's place, though saving can still be possible.
 */
#include "ResultsWindow.h"

#include "AnswerCsv.h"
#include "CsvSaving.h"
#include "DesignLook.h"
#include "HistoryKeeper.h"
#include "HistoryView.h"
#include "ReactionChart.h"
#include "ReactionStats.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace pekarun {

namespace {

const QString Missing = QStringLiteral("－");

// Rounds to whole milliseconds, so 512.6 gives "513 ms"; an empty optional gives the dash instead
// of a misleading 0.
QString milliseconds(std::optional<double> ms)
{
    return ms ? QStringLiteral("%1 ms").arg(*ms, 0, 'f', 0) : Missing;
}

// Shows the rate together with its counts: 0.96 with 48 right of 50 answers reads "96% (48/50)".
// The rate is an optional, and without one the dash replaces the whole text, counts included.
QString accuracy(const ConditionSummary &condition)
{
    const std::optional<double> rate = condition.accuracy();
    if (!rate)
        return Missing;
    return QStringLiteral("%1% (%2/%3)").arg(*rate * 100, 0, 'f', 0).arg(condition.right).arg(condition.answers);
}

// Makes a table for display only: no editing, no selection and no keyboard focus, so Tab passes
// over it. The columns stretch to share the given width. The parent owns the table.
QTableWidget *addTable(QWidget *parent, const char *name, const QRect &geometry, int rows, int columns)
{
    auto *table = new QTableWidget(rows, columns, parent);
    table->setObjectName(QLatin1String(name));
    table->setGeometry(geometry);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->horizontalHeader()->setFont(designFont(12));
    table->verticalHeader()->setFont(designFont(12));
    return table;
}

void setCell(QTableWidget *table, int row, int column, const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    // The table takes ownership of the item and deletes the one it replaces, so refilling the same
    // cells on a scope change leaks nothing.
    table->setItem(row, column, item);
}

} // namespace

// The log is copied into m_log, so games played while the window is open do not alter its figures,
// and the counts and button states set here stay valid for its lifetime.
ResultsWindow::ResultsWindow(QWidget *owner, const AnswerLog &log)
    : NoCancelDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_log(log)
{
    setObjectName(QStringLiteral("ResultsWindow"));
    setWindowTitle(QStringLiteral("成績"));
    // The window must therefore be created with new, never on the stack.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedDialogLook(this, 760, 544);

    addLabel(this, "ScopeLabel", QStringLiteral("表示 ："), 8, 12);
    ScopeBox = new QComboBox(this);
    ScopeBox->setObjectName(QStringLiteral("ScopeBox"));
    ScopeBox->setGeometry(56, 8, 240, 22);

    // Without the chart module a plain label fills the chart's place, and the rest of the window
    // works as usual. ChartView is thus a valid widget in either case.
    const ReactionChartModule &chart = reactionChartModule();
    ChartView = chart.isLoaded() ? chart.createView(this)
                                 : new QLabel(QStringLiteral("グラフを表示できません（pekarun-chart がありません）。"), this);
    ChartView->setObjectName(QStringLiteral("ChartView"));
    ChartView->setGeometry(8, 36, 484, 280);

    EmptyLabel = new QLabel(QStringLiteral("まだ終わったゲームがありません。\n50問を答え終えると、ここに成績が出ます。"), this);
    EmptyLabel->setObjectName(QStringLiteral("EmptyLabel"));
    // Shares the chart's rectangle; the visibility calls below show exactly one of the two.
    EmptyLabel->setGeometry(ChartView->geometry());
    EmptyLabel->setAlignment(Qt::AlignCenter);
    EmptyLabel->setFrameStyle(QFrame::Box | QFrame::Sunken);

    auto *summaryBox = new QGroupBox(QStringLiteral("干渉効果"), this);
    summaryBox->setObjectName(QStringLiteral("SummaryBox"));
    summaryBox->setGeometry(500, 36, 252, 132);
    addLabel(summaryBox, "MedianTitle", QStringLiteral("中央値"), 80, 20);
    addLabel(summaryBox, "AccuracyTitle", QStringLiteral("正解率"), 152, 20);
    addLabel(summaryBox, "CongruentTitle", QStringLiteral("一致"), 12, 40);
    addLabel(summaryBox, "IncongruentTitle", QStringLiteral("不一致"), 12, 60);
    CongruentMedian = addLabel(summaryBox, "CongruentMedian", Missing, 80, 40);
    IncongruentMedian = addLabel(summaryBox, "IncongruentMedian", Missing, 80, 60);
    CongruentAccuracy = addLabel(summaryBox, "CongruentAccuracy", Missing, 152, 40);
    IncongruentAccuracy = addLabel(summaryBox, "IncongruentAccuracy", Missing, 152, 60);
    addLabel(summaryBox, "EffectTitle", QStringLiteral("差（不一致－一致）"), 12, 84);
    EffectValue = addLabel(summaryBox, "EffectValue", Missing, 152, 84);
    addLabel(summaryBox, "IntervalTitle", QStringLiteral("95%区間"), 12, 104);
    EffectInterval = addLabel(summaryBox, "EffectInterval", Missing, 80, 104);

    auto *gameBox = new QGroupBox(QStringLiteral("ゲームごとの干渉効果"), this);
    gameBox->setObjectName(QStringLiteral("GameBox"));
    gameBox->setGeometry(500, 176, 252, 140);
    GameEffects = addTable(gameBox, "GameEffects", QRect(8, 20, 236, 112), 0, 3);
    GameEffects->setHorizontalHeaderLabels({QStringLiteral("ゲーム"), QStringLiteral("干渉効果"), QStringLiteral("正解率")});
    // The first column already carries the game number, so the row header would only repeat it.
    GameEffects->verticalHeader()->hide();
    GameEffects->verticalHeader()->setDefaultSectionSize(18);

    auto *gridBox = new QGroupBox(QStringLiteral("文字（行）と色（列）ごとの中央値と誤答"), this);
    gridBox->setObjectName(QStringLiteral("GridBox"));
    gridBox->setGeometry(8, 324, 560, 212);
    GridTable = addTable(gridBox, "GridTable", QRect(8, 20, 544, 184), int(QuizColors.size()), int(QuizColors.size()));
    QStringList words;
    // The same list labels rows and columns, because row and column indexes are both QuizColor
    // values: the row is the word, the column its ink.
    for (QuizColor color = 0; color < QuizColor(QuizColors.size()); ++color)
        words << ColorWord(color);
    GridTable->setHorizontalHeaderLabels(words);
    GridTable->setVerticalHeaderLabels(words);
    GridTable->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    auto *method = new QLabel(QStringLiteral("反応時間は問題が表示されてから押すまで。中央値は正解だけから求めます。"
                                             "95%区間は順序統計量による分布を仮定しない区間です"
                                             "（各中央値97.5%、正解が各7問以上で表示）。"),
                              this);
    method->setObjectName(QStringLiteral("MethodLabel"));
    method->setGeometry(580, 332, 172, 150);
    method->setWordWrap(true);
    method->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    SaveButton = new QPushButton(QStringLiteral("CSV に保存"), this);
    SaveButton->setObjectName(QStringLiteral("SaveButton"));
    SaveButton->setGeometry(580, 511, 84, 25);
    // One answer in any game is enough, even if that game was stopped early. The button can
    // therefore be enabled while the window still says that no game is finished.
    SaveButton->setEnabled(std::any_of(m_log.games().begin(), m_log.games().end(),
                                       [](const GameRecord &game) { return !game.answers.isEmpty(); }));
    connect(SaveButton, &QPushButton::clicked, this, &ResultsWindow::SaveButtonClick);

    auto *closeButton = new QPushButton(QStringLiteral("閉じる"), this);
    closeButton->setObjectName(QStringLiteral("CloseButton"));
    closeButton->setGeometry(672, 511, 80, 25);
    closeButton->setDefault(true);
    connect(closeButton, &QPushButton::clicked, this, &ResultsWindow::CloseButtonClick);
    closeButton->setFocus();

    // Must run before the row count is read below, since that count serves as the number of
    // finished games.
    showGameEffects();
    const GameRecord *last = m_log.lastFinishedGame();
    const bool any = last != nullptr;
    EmptyLabel->setVisible(!any);
    ChartView->setVisible(any);
    ScopeBox->setEnabled(any);
    if (any) {
        const int finished = int(GameEffects->rowCount());
        ScopeBox->addItems({QStringLiteral("最後のゲーム（%1回目）").arg(last->number),
                            QStringLiteral("全ゲーム（%1ゲーム、%2問）").arg(finished).arg(m_log.finishedAnswers().size())});
        // Connected only after the items are added: filling an empty combo box selects its first
        // item and emits currentIndexChanged, which would draw everything twice. The first scope
        // is shown by the explicit call instead.
        connect(ScopeBox, &QComboBox::currentIndexChanged, this, &ResultsWindow::showScope);
        showScope(0);
    }
    // The emptiness test has to come first, as constLast() needs a non-empty list. While the
    // newest game is still being played, the history tab gets null in place of the history.
    const bool playing = !m_log.games().isEmpty() && m_log.games().constLast().outcome == GameOutcome::Playing;
    addHistoryTab(this, closeButton, playing ? nullptr : &programHistory());
    centreOn(this, owner);
}

// Index 0 means the last finished game, any other index all finished games joined. The pointer
// from lastFinishedGame() is used unchecked, which holds because the constructor calls or connects
// this only when such a game exists and m_log does not change afterwards.
void ResultsWindow::showScope(int index)
{
    const bool lastGame = index == 0;
    const QList<AnswerRecord> answers = lastGame ? m_log.lastFinishedGame()->answers : m_log.finishedAnswers();
    // Without the module ChartView is a plain QLabel that cannot be plotted on, so only the
    // summary and the grid are updated.
    if (reactionChartModule().isLoaded())
        reactionChartModule().plot(ChartView, answers, lastGame ? QStringLiteral("問題") : QStringLiteral("回答（通し番号）"));
    showSummary(answers);
    showGrid(answers);
}

// Each figure is optional on its own, so a dash can stand beside real values, for example when the
// effect is known but its interval is not. Bounds of 35.4 and 81.6 read "35 ～ 82 ms".
void ResultsWindow::showSummary(const QList<AnswerRecord> &answers)
{
    const EffectSummary summary = summarizeEffect(answers);
    setCaption(CongruentMedian, milliseconds(summary.congruent.medianMs));
    setCaption(IncongruentMedian, milliseconds(summary.incongruent.medianMs));
    setCaption(CongruentAccuracy, accuracy(summary.congruent));
    setCaption(IncongruentAccuracy, accuracy(summary.incongruent));
    setCaption(EffectValue, milliseconds(summary.effectMs));
    const std::optional<Interval> interval = summary.effectIntervalMs;
    setCaption(EffectInterval, interval ? QStringLiteral("%1 ～ %2 ms").arg(interval->low, 0, 'f', 0).arg(interval->high, 0, 'f', 0)
                                        : Missing);
}

// Rewrites every cell, including those without answers, so that nothing from the previous scope
// remains. An unanswered combination is left blank; one with answers but no median shows the dash
// above its error count. A median of 612 with 1 error in 4 answers gives "612 ms" over "誤答 1/4".
void ResultsWindow::showGrid(const QList<AnswerRecord> &answers)
{
    const pekarun::WordInkGrid grid = summarizeGrid(answers);
    for (size_t word = 0; word < grid.size(); ++word) {
        for (size_t ink = 0; ink < grid[word].size(); ++ink) {
            const CellSummary &cell = grid[word][ink];
            const QString text = cell.answers == 0
                ? QString()
                : milliseconds(cell.medianMs) + QStringLiteral("\n誤答 %1/%2").arg(cell.errors).arg(cell.answers);
            setCell(GridTable, int(word), int(ink), text);
        }
    }
}

// Appends one row per finished game in log order and does not clear the table first, so it may run
// only once per window. Stopped and running games are left out.
void ResultsWindow::showGameEffects()
{
    for (const GameRecord &game : m_log.games()) {
        if (game.outcome != GameOutcome::Finished)
            continue;
        const EffectSummary summary = summarizeEffect(game.answers);
        const int row = GameEffects->rowCount();
        const int right = summary.congruent.right + summary.incongruent.right;
        const int all = summary.congruent.answers + summary.incongruent.answers;
        GameEffects->insertRow(row);
        setCell(GameEffects, row, 0, QStringLiteral("%1回目").arg(game.number));
        setCell(GameEffects, row, 1, milliseconds(summary.effectMs));
        // Integer division drops the fraction where accuracy() rounds: 2 right of 3 gives 66% here
        // but 67% there. The max() keeps a game without counted answers from dividing by zero and
        // shows it as 0%.
        setCell(GameEffects, row, 2, QStringLiteral("%1%").arg(right * 100 / std::max(all, 1)));
    }
}

void ResultsWindow::SaveButtonClick()
{
    // Exports the whole log, whatever the scope box shows, including the answers of games that
    // were not finished.
    saveCsv(this, answersCsv(m_log), QStringLiteral("pekarun"));
}

void ResultsWindow::CloseButtonClick()
{
    // WA_DeleteOnClose acts on close(); merely hiding the window would leave it in memory.
    close();
}

} // namespace pekarun
