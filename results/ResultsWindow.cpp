/*
 * Lays out the results dialog and fills it from the answer log. The constructor first builds the
 * pages and the button row without figures, then, if a game has finished, writes the figures into
 * the widgets the builders left in the members. The log is kept twice: whole for the CSV export,
 * and narrowed to one answer style for the figures of the first three pages. Changing the scope
 * box redraws only the chart and summary of the first page; the games and grid pages are filled
 * once.
 */
#include "ResultsWindow.h"

#include "AnswerCsv.h"
#include "CsvSaving.h"
#include "DesignLook.h"
#include "EffectChart.h"
#include "HistoryKeeper.h"
#include "HistoryView.h"
#include "QuizGame.h"
#include "ReactionChartModule.h"
#include "ResultsParts.h"
#include "ReactionStats.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>

namespace pekarun {

namespace {

/// The size the window asks for; a smaller screen gets less, and the pages scroll.
constexpr QSize PreferredSize(760, 620);
constexpr int ChartHeight = 240;

// Gives, for example, 523 ms（480 ～ 560 ms）. The bracket is added only when both the median and its
// interval exist, so a missing median is a bare placeholder.
QString medianText(const ConditionSummary &condition)
{
    QString text = millisecondsText(condition.medianMs);
    if (condition.medianMs && condition.medianIntervalMs)
        text += QStringLiteral("（%1）").arg(rangeText(condition.medianIntervalMs));
    return text;
}

QString accuracy(const ConditionSummary &condition)
{
    return accuracyText(condition.accuracy(), condition.right, condition.answers);
}

/// What the effect still waits for, in timed right answers per condition.
QString stillNeeded(const EffectSummary &summary)
{
    // A condition that needs no more answers is left out: with 3 congruent answers missing and no
    // incongruent ones, only the congruent part follows the colon.
    QStringList parts;
    if (const int needed = summary.congruent.answersStillNeeded())
        parts << QStringLiteral("一致の正解あと%1問").arg(needed);
    if (const int needed = summary.incongruent.answersStillNeeded())
        parts << QStringLiteral("不一致の正解あと%1問").arg(needed);
    return QStringLiteral("表示まで：") + parts.join(QStringLiteral("、"));
}

QLabel *noteLabel(const QString &text, const char *name)
{
    QLabel *label = plainLabel(text, name);
    label->setWordWrap(true);
    return label;
}

// The columns start out stretched; a page that wants one fitted to its contents must say so
// afterwards. With wrapping off, a cell's text breaks only at its own line breaks, so
// keepCellsWhole measures full lines.
QTableWidget *newTable(const char *name, int rows, int columns)
{
    auto *table = new QTableWidget(rows, columns);
    table->setObjectName(QLatin1String(name));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setWordWrap(false);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->horizontalHeader()->setFont(designFont(12));
    table->verticalHeader()->setFont(designFont(12));
    return table;
}

// Gives either the module's chart view or a label saying that the module is missing. Both come
// back as a plain QWidget, so isLoaded() must be asked again before the result is passed to the
// module's plot, which takes it for a chart view.
QWidget *newChartView(const char *name)
{
    const ReactionChartModule &chart = reactionChartModule();
    QWidget *view = chart.isLoaded() ? chart.createView(nullptr)
                                     : plainLabel(QStringLiteral("グラフを表示できません（pekarun-chart がありません）。"));
    view->setObjectName(QLatin1String(name));
    view->setMinimumHeight(ChartHeight);
    view->setFocusPolicy(Qt::NoFocus);
    return view;
}

/// A page that scrolls when the window is smaller than its contents.
QScrollArea *scrolling(QWidget *contents, const char *name)
{
    auto *area = new QScrollArea;
    area->setObjectName(QLatin1String(name));
    area->setWidget(contents);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    return area;
}

} // namespace

// m_log is narrowed to the style of the last finished game, or is the whole log when none has
// finished. The steps depend on each other: the builders set the member widgets, the layout brings
// them into this window, and only then are they linked for the Tab key and filled.
ResultsWindow::ResultsWindow(QWidget *owner, const AnswerLog &log, HistoryKeeper &history)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_allGames(log)
    , m_log(log.lastFinishedGame() ? log.playedAs(log.lastFinishedGame()->style) : log)
{
    setObjectName(QStringLiteral("resultsWindow"));
    setWindowTitle(QStringLiteral("成績"));
    // Because of this attribute exec() deletes the dialog as it returns, so the window has to be
    // made with new and must not be touched after exec().
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(designFont(12));
    setAutoFillBackground(true);

    const bool any = m_log.lastFinishedGame() != nullptr;
    m_pages = new QTabWidget;
    m_pages->setObjectName(QStringLiteral("pages"));
    m_pages->addTab(scrolling(buildReactionPage(any), "reactionPage"), QStringLiteral("反応時間と干渉効果"));
    m_pages->addTab(scrolling(buildGamesPage(), "gamesPage"), QStringLiteral("ゲームごと"));
    m_pages->addTab(scrolling(buildGridPage(), "gridPage"), QStringLiteral("文字と色（全ゲーム）"));
    // Until a game is finished only the first page has something to say.
    m_pages->setTabEnabled(1, any);
    m_pages->setTabEnabled(2, any);
    // Nothing of the history is read while a game runs.
    const bool playing = !m_allGames.games().isEmpty() && m_allGames.games().constLast().outcome == GameOutcome::Playing;
    // The history opens on the games played as the last game of this run was.
    const HistoryView::Kind shownFirst =
        m_allGames.games().isEmpty() ? HistoryView::Kind::WordsGames : HistoryView::gamesOf(m_allGames.games().constLast().style);
    m_pages->addTab(scrolling(new HistoryView(nullptr, playing ? nullptr : &history, QDate::currentDate(),
                                              QTimeZone::systemTimeZone(), shownFirst),
                              "historyPage"),
                    QStringLiteral("これまでの履歴"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buildButtons());
    // setTabOrder links only widgets of the same window, so it has to follow the layout calls that
    // adopt the pages and buttons.
    setTabOrder(m_scopeBox, m_pages);
    setTabOrder(m_pages, m_saveButton);
    setTabOrder(m_saveButton, m_closeButton);
    m_closeButton->setFocus();

    // The functions called here need a finished game, as showScope reads the last one through its
    // pointer; without one the widgets keep their placeholders.
    if (any) {
        const GameRecord *last = m_log.lastFinishedGame();
        m_scopeBox->addItems({QStringLiteral("最後のゲーム（%1回目）").arg(last->number),
                              QStringLiteral("全ゲーム（%1、%2ゲーム、%3問）")
                                  .arg(styleText(last->style))
                                  .arg(summarizeGames(m_log).size())
                                  .arg(m_log.finishedAnswers().size())});
        const qsizetype otherGames = summarizeGames(m_allGames).size() - summarizeGames(m_log).size();
        m_otherStyleLabel->setText(QStringLiteral("答え方のちがう%1ゲームは合わせていません（「これまでの履歴」で答え方ごとに見られます）。")
                                       .arg(otherGames));
        m_otherStyleLabel->setVisible(otherGames > 0);
        // Connected after addItems, because filling an empty combo box selects its first entry and
        // signals the change; the call of showScope(0) then does the first drawing, once.
        connect(m_scopeBox, &QComboBox::currentIndexChanged, this, &ResultsWindow::showScope);
        showScope(0);
        showGameEffects();
        showGrid();
    }
    fitToScreen(owner);
}

// The page holds two alternatives, the empty label and the contents, of which anyFinished picks
// one. Both are built either way, because the constructor puts the scope box into the tab order
// even when no game has finished.
QWidget *ResultsWindow::buildReactionPage(bool anyFinished)
{
    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    m_emptyLabel = noteLabel(QStringLiteral("まだ終わったゲームがありません。\n%1問を答え終えると、ここに成績が出ます。")
                                 .arg(QuizGame::QuestionsPerGame),
                             "emptyLabel");
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    m_emptyLabel->setVisible(!anyFinished);
    pageLayout->addWidget(m_emptyLabel, 1);
    auto *contents = new QWidget;
    contents->setVisible(anyFinished);
    pageLayout->addWidget(contents, 1);
    auto *layout = new QVBoxLayout(contents);
    layout->setContentsMargins(QMargins());

    auto *scopeRow = new QHBoxLayout;
    QLabel *scopeLabel = plainLabel(QStringLiteral("表示 ："), "scopeLabel");
    m_scopeBox = new QComboBox;
    m_scopeBox->setObjectName(QStringLiteral("scopeBox"));
    scopeRow->addWidget(scopeLabel);
    scopeRow->addWidget(m_scopeBox);
    scopeRow->addStretch();
    layout->addLayout(scopeRow);
    m_otherStyleLabel = plainLabel(QString(), "otherStyleLabel");
    m_otherStyleLabel->setWordWrap(true);
    m_otherStyleLabel->setVisible(false);
    layout->addWidget(m_otherStyleLabel);

    m_chartView = newChartView("chartView");
    layout->addWidget(m_chartView, 1);

    auto *summaryBox = new QGroupBox(QStringLiteral("干渉効果"));
    summaryBox->setObjectName(QStringLiteral("summaryBox"));
    auto *grid = new QGridLayout(summaryBox);
    grid->addWidget(plainLabel(QStringLiteral("正解の中央値（95%区間）"), "medianTitle"), 0, 1);
    grid->addWidget(plainLabel(QStringLiteral("正解率"), "accuracyTitle"), 0, 2);
    grid->addWidget(plainLabel(QStringLiteral("一致"), "congruentTitle"), 1, 0);
    grid->addWidget(plainLabel(QStringLiteral("不一致"), "incongruentTitle"), 2, 0);
    m_congruentMedian = plainLabel(NoFigure, "congruentMedian");
    m_incongruentMedian = plainLabel(NoFigure, "incongruentMedian");
    m_congruentAccuracy = plainLabel(NoFigure, "congruentAccuracy");
    m_incongruentAccuracy = plainLabel(NoFigure, "incongruentAccuracy");
    grid->addWidget(m_congruentMedian, 1, 1);
    grid->addWidget(m_incongruentMedian, 2, 1);
    grid->addWidget(m_congruentAccuracy, 1, 2);
    grid->addWidget(m_incongruentAccuracy, 2, 2);
    grid->addWidget(plainLabel(QStringLiteral("差（不一致－一致）"), "effectTitle"), 3, 0);
    m_effectValue = plainLabel(NoFigure, "effectValue");
    grid->addWidget(m_effectValue, 3, 1, 1, 2);
    grid->addWidget(plainLabel(QStringLiteral("差の95%区間"), "intervalTitle"), 4, 0);
    m_effectInterval = plainLabel(NoFigure, "effectInterval");
    grid->addWidget(m_effectInterval, 4, 1, 1, 2);
    m_leftOutLabel = plainLabel(QString(), "leftOutLabel");
    grid->addWidget(m_leftOutLabel, 5, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    layout->addWidget(summaryBox);

    // arg() fills the lowest number still open, not the first one in the text. The arguments are
    // therefore the floor for %1, the count for %2 and the ceiling in seconds for %3, although %3
    // is read before %2.
    layout->addWidget(noteLabel(
        QStringLiteral("反応時間は、問題の描画（問題を描き終えた時点）から押した瞬間まで。画面に映るまでの遅れ"
                       "（モニターなどで数ミリ秒）はどの回答にも同じだけ加わるので、差（干渉効果）は変わりません。"
                       "中央値は正解だけから求め、%1 ms 未満と%3 秒を超える押し下げ、キーリピートはどの集計にも入れません。"
                       "差の95%区間は Price–Bonett（2002）の中央値の差の区間で、一致と不一致それぞれ時間のある"
                       "正解が%2問以上になると出ます。")
            .arg(AnticipationFloorMs)
            .arg(MinTimedRightAnswers)
            .arg(ReactionCeilingMs / 1000),
        "methodLabel"));
    return page;
}

QWidget *ResultsWindow::buildGamesPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    m_gameEffects = newTable("gameEffects", 0, 3);
    m_gameEffects->setHorizontalHeaderLabels(
        {QStringLiteral("ゲーム"), QStringLiteral("干渉効果（95%区間）"), QStringLiteral("正解率")});
    // Columns 0 and 2 take only what their contents need, and the effect in column 1 gets the
    // rest; keepCellsWhole tells the two kinds apart by these modes.
    m_gameEffects->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_gameEffects->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    m_gameEffects->verticalHeader()->hide();
    m_gameEffects->setMinimumHeight(120);
    layout->addWidget(m_gameEffects, 1);
    m_gameChart = new EffectChart;
    m_gameChart->setObjectName(QStringLiteral("gameChart"));
    m_gameChart->setMinimumHeight(ChartHeight);
    layout->addWidget(m_gameChart, 1);
    layout->addWidget(noteLabel(QStringLiteral("●と縦線：各ゲームの干渉効果と95%区間。区間が重なるゲームどうしの違いは、"
                                               "偶然のばらつきと区別できません。×：一致・不一致それぞれ時間のある正解が"
                                               "%1問に満たないゲーム。")
                                    .arg(MinTimedRightAnswers),
                                "gameChartNote"));
    return page;
}

QWidget *ResultsWindow::buildGridPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    const int colors = int(QuizColors.size());
    // The additional row and column hold the margins: with n colours, indexes 0 to n - 1 are
    // colours and index n is the summary of a word or an ink. showGrid relies on this numbering.
    m_gridTable = newTable("gridTable", colors + 1, colors + 1);
    QStringList inks, words;
    for (QuizColor color = 0; color < colors; ++color) {
        inks << ColorWord(color);
        words << ColorWord(color);
    }
    m_gridTable->setHorizontalHeaderLabels(inks << QStringLiteral("文字ごと"));
    m_gridTable->setVerticalHeaderLabels(words << QStringLiteral("色ごと"));
    m_gridTable->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The table can do without a scroll bar, as showGrid fixes its height to that of all its rows.
    // This setting also makes keepCellsWhole leave out the bar's width.
    m_gridTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(plainLabel(QStringLiteral("文字（行）と色（列）ごとの、正解の反応時間の中央値と回答数"), "gridTitle"));
    layout->addWidget(m_gridTable);
    layout->addWidget(noteLabel(QStringLiteral("「8問」はその中央値のもとになった時間のある正解の数です。それが%1問に"
                                               "満たないマスは灰色：1ゲームでは1マス2問ほどで、マスどうしの差はほとんど"
                                               "偶然です。右の列と下の行は文字ごと・色ごとにまとめたもので、5倍の回答に"
                                               "もとづきます。")
                                    .arg(MinTimedRightAnswers),
                                "gridNote"));
    layout->addStretch();
    return page;
}

QLayout *ResultsWindow::buildButtons()
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    m_saveButton = new QPushButton(QStringLiteral("CSV に保存"));
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    // Looks at all games, as the export does: one answer in an unfinished game, or in a game of
    // another style, is enough to enable the button.
    m_saveButton->setEnabled(std::any_of(m_allGames.games().begin(), m_allGames.games().end(),
                                         [](const GameRecord &game) { return !game.answers.isEmpty(); }));
    connect(m_saveButton, &QPushButton::clicked, this, &ResultsWindow::saveAnswersCsv);
    m_closeButton = new QPushButton(QStringLiteral("閉じる"));
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setDefault(true);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::close);
    row->addWidget(m_saveButton);
    row->addWidget(m_closeButton);
    return row;
}

// Centred over its owner as far as the screen allows, never larger than the
// screen's free area: scaled screens can be smaller than the window wants.
void ResultsWindow::fitToScreen(const QWidget *owner)
{
    const QRect area = (owner ? owner->screen() : screen())->availableGeometry();
    const QMargins margins = owner ? frameMargins(owner) : QMargins();
    // The size is that inside the frame: a free area of 800 × 600 with margins of 8 at the sides,
    // 31 above and 8 below leaves 784 × 561, so the window asks for 760 × 561.
    resize(PreferredSize.boundedTo(area.size().shrunkBy(margins)));
    centreOn(this, owner);
    const QSize outer = size().grownBy(margins);
    // Corrects the position centreOn chose, so it must come after it. right() is the last column
    // inside the area, hence the + 1: in an area from 0 to 1919 a window 776 wide may start at
    // 1144 at most.
    move(std::clamp(x(), area.left(), area.right() + 1 - outer.width()),
         std::clamp(y(), area.top(), area.bottom() + 1 - outer.height()));
}

// Index 0 is the last finished game, any other index all finished answers in m_log. There has to
// be a finished game, or the pointer read here is null; the constructor connects and calls this
// only then.
void ResultsWindow::showScope(int index)
{
    const bool lastGame = index == 0;
    const QList<AnswerRecord> answers = lastGame ? m_log.lastFinishedGame()->answers : m_log.finishedAnswers();
    // Without the module m_chartView is a plain label, which plot must not be given. The title
    // changes with the scope: places within one game are question numbers, over several games a
    // running count.
    if (reactionChartModule().isLoaded())
        reactionChartModule().plot(m_chartView, answers, lastGame ? QStringLiteral("問題") : QStringLiteral("回答（通し番号）"));
    showSummary(answers);
}

void ResultsWindow::showSummary(const QList<AnswerRecord> &answers)
{
    const EffectSummary summary = summarizeEffect(answers);
    m_congruentMedian->setText(medianText(summary.congruent));
    m_incongruentMedian->setText(medianText(summary.incongruent));
    m_congruentAccuracy->setText(accuracy(summary.congruent));
    m_incongruentAccuracy->setText(accuracy(summary.incongruent));
    m_effectValue->setText(summary.effectMs ? millisecondsText(summary.effectMs) : stillNeeded(summary));
    m_effectInterval->setText(rangeText(summary.effectIntervalMs));
    m_leftOutLabel->setText(QStringLiteral("集計から除いた回答：%1問（%2 ms 未満・%3 秒超の押し下げとキーリピート）")
                                .arg(summary.leftOut)
                                .arg(AnticipationFloorMs)
                                .arg(ReactionCeilingMs / 1000));
}

void ResultsWindow::showGameEffects()
{
    const QList<GameEffect> games = summarizeGames(m_log);
    m_gameEffects->setRowCount(int(games.size()));
    for (int row = 0; row < int(games.size()); ++row) {
        const EffectSummary &summary = games[row].summary;
        setCell(m_gameEffects, row, 0, QStringLiteral("%1回目").arg(games[row].gameNumber));
        // An effect is shown only with its interval; otherwise the cell gives the two counts of
        // timed right answers that explain its absence.
        const QString effect = summary.effectIntervalMs
            ? QStringLiteral("%1（%2）").arg(millisecondsText(summary.effectMs), rangeText(summary.effectIntervalMs))
            : QStringLiteral("区間なし：時間のある正解 一致%1問・不一致%2問")
                  .arg(summary.congruent.timedRight)
                  .arg(summary.incongruent.timedRight);
        setCell(m_gameEffects, row, 1, effect);
        const int right = summary.congruent.right + summary.incongruent.right;
        const int all = summary.congruent.answers + summary.incongruent.answers;
        // Whole-number division rounds down: 29 right of 30 is 2900 / 30, shown as 96%. A game
        // with no counted answers gets the placeholder, which also avoids dividing by zero.
        setCell(m_gameEffects, row, 2, all ? QStringLiteral("%1%").arg(right * 100 / all) : NoFigure);
    }
    keepCellsWhole(m_gameEffects);
    m_gameChart->setColumns(gameColumns(games), QStringLiteral("ゲーム（回目）"));
}

void ResultsWindow::showGrid()
{
    const WordInkSummary summary = summarizeGrid(m_log.finishedAnswers());
    const int colors = int(QuizColors.size());
    for (int word = 0; word < colors; ++word) {
        for (int ink = 0; ink < colors; ++ink)
            setGridCell(word, ink, summary.cells[size_t(word)][size_t(ink)]);
        setGridCell(word, colors, summary.byWord[size_t(word)]);
    }
    for (int ink = 0; ink < colors; ++ink)
        setGridCell(colors, ink, summary.byInk[size_t(ink)]);
    setCell(m_gridTable, colors, colors, QString());
    // The margins rest on five times as many answers as a cell: set apart.
    QFont bold = m_gridTable->font();
    bold.setBold(true);
    for (int i = 0; i < colors; ++i) {
        m_gridTable->item(i, colors)->setFont(bold);
        m_gridTable->item(colors, i)->setFont(bold);
    }
    // The order matters: the fonts and two-line texts set above decide the row heights, and their
    // sum, which length() gives, then fixes the table's height, so that the page scrolls and not
    // the table.
    m_gridTable->resizeRowsToContents();
    keepCellsWhole(m_gridTable);
    m_gridTable->setFixedHeight(m_gridTable->horizontalHeader()->height() + m_gridTable->verticalHeader()->length()
                                + 2 * m_gridTable->frameWidth());
}

void ResultsWindow::setGridCell(int row, int column, const CellSummary &cell)
{
    // A cell without answers still gets an item, because showGrid sets the font of the margin
    // items without a null check.
    if (cell.answers == 0) {
        setCell(m_gridTable, row, column, QString());
        return;
    }
    const QString median = millisecondsText(cell.medianMs);
    // Reads, for example, 523 ms over 8問（誤答1）: eight timed right answers behind the median, and
    // one error.
    QTableWidgetItem *item = setCell(m_gridTable, row, column,
                                     QStringLiteral("%1\n%2問（誤答%3）").arg(median).arg(cell.timedRight).arg(cell.errors));
    if (cell.timedRight < MinTimedRightAnswers) {
        item->setForeground(toQColor(clGray));
        item->setBackground(palette().color(QPalette::Disabled, QPalette::Window));
    }
}

// Exports all games of the run, whatever scope or style the pages show.
void ResultsWindow::saveAnswersCsv()
{
    saveCsv(this, answersCsv(m_allGames), QStringLiteral("pekarun"));
}

} // namespace pekarun
