/*
 * Runs the history page: the two boxes choose a range and a kind, and the chart and table show the
 * figures for that pair. The first show calls load, which goes on to showChoice; figures already
 * read are shown at once, others are fetched by readFigures on another thread and come back
 * through figuresRead, which calls showChoice again. Each load empties the kept figures and raises
 * a generation number, so a result begun before it is dropped. State, export and deletion use the
 * keeper's own history on the page's thread, while the worker opens another. Without a keeper the
 * page shows only a message and its controls stay disabled.
 */
#include "HistoryView.h"

#include "Application.h"
#include "CsvSaving.h"
#include "DesignLook.h"
#include "EffectChart.h"
#include "HistoryCsv.h"
#include "HistoryKeeper.h"
#include "ResultsParts.h"
#include "SessionSummary.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QtConcurrentRun>

namespace pekarun {

namespace {

// Indexed by the row of m_rangeBox, so the order must match the items added there.
constexpr int RangeDays[] = {7, 30, 0}; // 0: every day

// Undoes gamesOf by trying each style. Sessions has no style either and gives the same empty
// answer as UnrecordedStyleGames, so a caller must set sessions apart before using the result as a
// filter.
std::optional<AnswerStyle> styleOf(HistoryView::Kind kind)
{
    for (const AnswerStyle style : {AnswerStyle::Words, AnswerStyle::Swatches}) {
        if (HistoryView::gamesOf(style) == kind)
            return style;
    }
    return std::nullopt;
}

// Both heading lists have six entries, one for each column of the table they share.
const QStringList DayHeadings = {QStringLiteral("日付"),         QStringLiteral("ゲーム"),       QStringLiteral("干渉効果"),
                                 QStringLiteral("95%区間"),      QStringLiteral("正解の中央値"), QStringLiteral("正解率")};
const QStringList SessionHeadings = {QStringLiteral("開始"),    QStringLiteral("参加者・回"),   QStringLiteral("干渉効果"),
                                     QStringLiteral("95%区間"), QStringLiteral("正解の中央値"), QStringLiteral("正解率")};

/// A session's incongruent − congruent effect in the form the chart draws.
EffectSummary chartEffect(const SessionSummary &summary)
{
    // Without a matching comparison, or with one that has no difference, nothing is filled in, and
    // the chart then marks the session as having too few answers.
    EffectSummary effect;
    for (const ConditionEffect &compared : summary.effects) {
        if (compared.compared == Condition::Incongruent && compared.baseline == Condition::Congruent && compared.difference) {
            effect.effectMs = compared.difference->effectMs;
            effect.effectIntervalMs = compared.difference->intervalMs;
        }
    }
    return effect;
}

/// A day without an effect says how many timed right answers it lacks.
QString tooFew(const EffectSummary &effect)
{
    // The two conditions are counted separately and the larger lack is given: 3 congruent and 5
    // incongruent answers missing reads as 5.
    return QStringLiteral("答えが不足（あと%1問）")
        .arg(std::max(effect.congruent.answersStillNeeded(), effect.incongruent.answersStillNeeded()));
}

} // namespace

HistoryView::HistoryView(QWidget *parent, HistoryKeeper *keeper, QDate today, const QTimeZone &zone, Kind shownFirst)
    : QWidget(parent)
    , m_keeper(keeper)
    , m_today(today)
    , m_zone(zone)
{
    setObjectName(QStringLiteral("historyView"));

    auto *rangeRow = new QHBoxLayout;
    QLabel *rangeLabel = plainLabel(QString(), "rangeLabel");
    rangeLabel->setText(QStringLiteral("期間 ："));
    m_rangeBox = new QComboBox;
    m_rangeBox->setObjectName(QStringLiteral("rangeBox"));
    m_rangeBox->addItems({QStringLiteral("直近7日"), QStringLiteral("直近30日"), QStringLiteral("すべての日")});
    QLabel *kindLabel = plainLabel(QString(), "kindLabel");
    kindLabel->setText(QStringLiteral("種類 ："));
    m_kindBox = new QComboBox;
    m_kindBox->setObjectName(QStringLiteral("kindBox"));
    // In the order of Kind: the answer styles are the main window's.
    for (const Kind kind : {Kind::WordsGames, Kind::SwatchesGames, Kind::UnrecordedStyleGames})
        m_kindBox->addItem(QStringLiteral("ゲーム（%1）").arg(styleText(styleOf(kind))));
    m_kindBox->addItem(QStringLiteral("測定"));
    // Rows and Kind values are converted into each other by number, here and in showChoice and
    // readFigures, so a new kind must take the same place in the enum and in the box.
    m_kindBox->setCurrentIndex(int(shownFirst));
    m_totalLabel = plainLabel(QString(), "totalLabel");
    m_loadingLabel = plainLabel(QStringLiteral("読み込み中…"), "loadingLabel");
    m_loadingLabel->setVisible(false);
    rangeRow->addWidget(rangeLabel);
    rangeRow->addWidget(m_rangeBox);
    rangeRow->addSpacing(16);
    rangeRow->addWidget(kindLabel);
    rangeRow->addWidget(m_kindBox);
    rangeRow->addSpacing(16);
    rangeRow->addWidget(m_totalLabel);
    rangeRow->addSpacing(16);
    rangeRow->addWidget(m_loadingLabel);
    rangeRow->addStretch();

    m_stateLabel = plainLabel(QString(), "stateLabel");
    m_stateLabel->setWordWrap(true);
    m_stateLabel->setVisible(false);
    setColor(m_stateLabel, QPalette::WindowText, clRed);

    m_dayChart = new EffectChart;
    m_dayChart->setObjectName(QStringLiteral("dayChart"));
    m_dayChart->setMinimumHeight(200);

    m_daysTable = new QTableWidget(0, 6);
    m_daysTable->setObjectName(QStringLiteral("daysTable"));
    m_daysTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_daysTable->setSelectionMode(QAbstractItemView::NoSelection);
    m_daysTable->setFocusPolicy(Qt::NoFocus);
    m_daysTable->setWordWrap(false);
    m_daysTable->setHorizontalHeaderLabels(DayHeadings);
    m_daysTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_daysTable->horizontalHeader()->setFont(designFont(12));
    m_daysTable->verticalHeader()->hide();
    m_daysTable->setMinimumHeight(120);

    QLabel *legend = plainLabel(QString(), "legendLabel");
    legend->setWordWrap(true);
    legend->setText(QStringLiteral("●と縦線：その日の干渉効果（終えたゲームをまとめたもの）、測定ではその回の干渉効果と、"
                                   "95%区間。×：一致・不一致それぞれ時間のある正解が%1問に満たない日や回。"
                                   "答え方のちがうゲームと測定は、まとめません。")
                        .arg(MinTimedRightAnswers));

    m_historySaveButton = new QPushButton(QStringLiteral("履歴を CSV に保存"));
    m_historySaveButton->setObjectName(QStringLiteral("historySaveButton"));
    connect(m_historySaveButton, &QPushButton::clicked, this, &HistoryView::saveHistoryCsv);
    m_clearHistoryButton = new QPushButton(QStringLiteral("履歴を消去"));
    m_clearHistoryButton->setObjectName(QStringLiteral("clearHistoryButton"));
    connect(m_clearHistoryButton, &QPushButton::clicked, this, &HistoryView::clearHistory);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(m_historySaveButton);
    buttonRow->addWidget(m_clearHistoryButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(rangeRow);
    layout->addWidget(m_stateLabel);
    layout->addWidget(m_dayChart, 1);
    layout->addWidget(m_daysTable, 1);
    layout->addWidget(legend);
    layout->addLayout(buttonRow);

    // Nothing can be chosen, saved or cleared until load has found a keeper; load then enables the
    // boxes, and showState decides about the buttons.
    m_rangeBox->setEnabled(false);
    m_kindBox->setEnabled(false);
    m_historySaveButton->setEnabled(false);
    m_clearHistoryButton->setEnabled(false);
    // Both boxes lead to the same slot, which reads the pair from the boxes themselves and not
    // from the index the signal carries.
    connect(m_rangeBox, &QComboBox::currentIndexChanged, this, &HistoryView::showChoice);
    connect(m_kindBox, &QComboBox::currentIndexChanged, this, &HistoryView::showChoice);
    // The watcher belongs to the page's thread, so figuresRead runs there and may touch the
    // widgets.
    connect(&m_reading, &QFutureWatcher<PageFigures>::finished, this, &HistoryView::figuresRead);
    // Only games of this run wait, so a game has ended and the history was opened before.
    if (m_keeper)
        m_keeper->storeWaitingGames();
}

// The wait is explicit because destroying a QFutureWatcher does not wait for its future. Closing
// the page can therefore block until a running reading ends.
HistoryView::~HistoryView()
{
    // The reader uses the keeper's opener and its own connection: it ends first.
    m_reading.waitForFinished();
}

HistoryView::Kind HistoryView::gamesOf(std::optional<AnswerStyle> style)
{
    if (!style)
        return Kind::UnrecordedStyleGames;
    return *style == AnswerStyle::Words ? Kind::WordsGames : Kind::SwatchesGames;
}

// Stays true until figuresRead has taken the result, not merely until the worker is done.
bool HistoryView::isLoading() const
{
    return m_readingChoice.has_value();
}

// The pair of box rows is also the key under which figures are kept in m_read.
HistoryView::Choice HistoryView::choice() const
{
    return {m_rangeBox->currentIndex(), m_kindBox->currentIndex()};
}

void HistoryView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show loads; showing the page again keeps the figures it has.
    if (!m_loaded)
        load();
}

void HistoryView::load()
{
    // Set before the keeper is tested, so a page without one does not come back here at each show.
    // showChoice also needs it set before it does anything.
    m_loaded = true;
    if (!m_keeper) {
        m_stateLabel->setText(QStringLiteral("ゲーム中は履歴を読み込みません。ゲームが終わってから開いてください。"));
        m_stateLabel->setVisible(true);
        return;
    }
    // Waiting games are written before the count and the reading, so that both can include them.
    m_keeper->storeWaitingGames();
    m_gameCount = m_keeper->history().gameCount();
    m_read.clear();
    // A reading still running from before this load now has an older number, and figuresRead will
    // not keep its result.
    ++m_generation;
    showState(m_gameCount);
    m_rangeBox->setEnabled(true);
    m_kindBox->setEnabled(true);
    showChoice();
}

// Gathers the history's problem, its notice and the number of unwritten games into one label,
// hidden when there is nothing to say. Saving needs at least one game; clearing also needs a
// history that can be written.
void HistoryView::showState(qint64 games)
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
    m_stateLabel->setText(lines.join(QLatin1Char('\n')));
    m_stateLabel->setVisible(!lines.isEmpty());
    m_historySaveButton->setEnabled(games > 0);
    m_clearHistoryButton->setEnabled(games > 0 && state.access == HistoryState::Access::Writable);
}

// Shows the chosen pair if it has been read since the last load, and otherwise sees that it will
// be. Until then the earlier figures stay on the page beside the loading label.
void HistoryView::showChoice()
{
    if (!m_loaded || !m_keeper)
        return;
    const Choice chosen = choice();
    // Looks the pair up with find, because operator[] would add an empty entry that would then
    // pass for figures read.
    const auto read = m_read.find(chosen);
    if (read == m_read.end()) {
        // One reading at a time; the last choice is read when it ends.
        if (!m_readingChoice)
            readFigures(chosen);
        // If the player picks A, then B, then C while A is being read, A is kept when it ends and
        // C is read next; B is never read.
        m_loadingLabel->setVisible(true);
        return;
    }
    m_loadingLabel->setVisible(false);
    const int span = RangeDays[chosen.first];
    // Today counts as one of the days: with a span of 7 and today 10 March, the range starts on 4
    // March. A span of 0 leaves the date null, meaning no lower limit.
    const QDate from = span > 0 ? m_today.addDays(1 - span) : QDate();
    if (Kind(chosen.second) == Kind::Sessions)
        showSessions(read->second.sessions);
    else
        showDays(read->second.days, span, from);
    Q_EMIT figuresShown();
}

// Starts the worker for one pair. showChoice calls it only when no reading is running, since there
// is one watcher and one m_readingChoice.
void HistoryView::readFigures(Choice chosen)
{
    m_readingChoice = chosen;
    // Remembers which load this reading belongs to, for the comparison in figuresRead.
    m_readingGeneration = m_generation;
    const int span = RangeDays[chosen.first];
    // Days after today stay in every range: a clock set back must not hide them.
    const QDate from = span > 0 ? m_today.addDays(1 - span) : QDate();
    const Kind kind = Kind(chosen.second);
    // Captures copies and not the page, so the worker touches no widget or member. The keeper is
    // still used through its pointer, which is why the destructor waits.
    m_reading.setFuture(QtConcurrent::run([keeper = m_keeper, from, zone = m_zone, kind] {
        PageFigures figures;
        const std::unique_ptr<GameHistory> history = keeper->openAnother();
        if (kind == Kind::Sessions) {
            // The lower limit is the start of the day in the page's time zone, or an invalid time
            // for all sessions. Returning true asks for the next session.
            history->forEachSession(from.isValid() ? dayStartUtc(from, zone) : QDateTime(), [&](const StoredSession &session) {
                figures.sessions << session;
                return true;
            });
        } else {
            figures.days = history->dayFigures(from, QDate(), zone, styleOf(kind));
        }
        return figures;
    }));
}

void HistoryView::figuresRead()
{
    // If load ran in the meantime, the result is dropped, and showChoice below finds nothing kept
    // and starts a fresh reading.
    if (m_readingChoice && m_readingGeneration == m_generation)
        m_read[*m_readingChoice] = m_reading.result();
    // Must come before showChoice, which starts no reading while this is set.
    m_readingChoice.reset();
    showChoice();
}

// Fills the chart and the table from summaries in ascending order of day; first, last and the
// reversed rows below depend on that order.
void HistoryView::showDays(const QList<DaySummary> &shown, int span, QDate from)
{
    QDate last = m_today;
    // Days later than today stretch the chart so that they are seen.
    if (!shown.isEmpty())
        last = std::max(last, shown.last().day);
    // With no limit the chart runs from the earliest day played: games on 3 to 8 March and today
    // the 10th give eight columns. With no games at all it has the single column of today.
    const QDate first = span > 0 ? from : (shown.isEmpty() ? m_today : std::min(m_today, shown.first().day));
    int games = 0;
    for (const DaySummary &day : shown)
        games += day.games;
    m_dayChart->setColumns(dayColumns(shown, first, last));
    m_totalLabel->setText(QStringLiteral("%1ゲーム（%2日）").arg(games).arg(shown.size()));

    m_daysTable->setHorizontalHeaderLabels(DayHeadings);
    m_daysTable->setRowCount(int(shown.size()));
    for (int row = 0; row < int(shown.size()); ++row) {
        // Puts the newest day on top: of three days, row 0 takes index 2.
        const DaySummary &day = shown[shown.size() - 1 - row];
        const std::optional<Interval> interval = day.effect.effectIntervalMs;
        setCell(m_daysTable, row, 0, day.day.toString(QStringLiteral("yyyy/MM/dd")));
        setCell(m_daysTable, row, 1, QString::number(day.games));
        // The effect is given only with its interval, the same test by which the chart chooses
        // between a point and a ×.
        setCell(m_daysTable, row, 2, interval ? millisecondsText(day.effect.effectMs) : tooFew(day.effect));
        setCell(m_daysTable, row, 3, rangeText(interval));
        setCell(m_daysTable, row, 4, millisecondsText(day.medianRightMs));
        setCell(m_daysTable, row, 5, accuracyText(day.accuracy(), day.right, day.answers));
    }
    keepCellsWhole(m_daysTable);
}

// Each session has its own column and row, even when several fall on one day, so the chart's axis
// is not a calendar here as it is in showDays.
void HistoryView::showSessions(const QList<StoredSession> &sessions)
{
    // Oldest first along the chart, newest first down the table.
    QList<EffectColumn> columns;
    m_daysTable->setHorizontalHeaderLabels(SessionHeadings);
    m_daysTable->setRowCount(int(sessions.size()));
    for (qsizetype index = 0; index < sessions.size(); ++index) {
        const StoredSession &session = sessions[index];
        const SessionSummary summary = summarizeSession(session.outcomes);
        const EffectSummary effect = chartEffect(summary);
        int right = 0, trials = 0;
        // Adds up both counts over the conditions, so accuracy is one share of all trials and not
        // a mean of shares. Excluded trials leave the total: 40 trials with 2 excluded count as
        // 38.
        for (const Condition condition : Conditions) {
            const ConditionFigures &figures = summary.of(condition);
            right += figures.right;
            trials += figures.trials - figures.excluded;
        }
        // The median is taken over all conditions together, from right answers that have a time
        // and are neither practice nor excluded.
        QList<double> rightTimes;
        for (const TrialOutcome &outcome : session.outcomes) {
            if (!outcome.trial.practice && outcome.correct() && outcome.exclusion() == Exclusion::None && outcome.reactionMs)
                rightTimes << *outcome.reactionMs;
        }
        const SessionInfo &info = session.info;
        QString who = QStringLiteral("%1・%2回目").arg(info.participant).arg(info.session);
        // A session broken off is listed with a mark, not left out.
        if (session.stopped)
            who += QStringLiteral("（中断）");
        // The list is oldest first, so of five sessions index 0 goes to row 4, the last.
        const int row = int(sessions.size() - 1 - index);
        setCell(m_daysTable, row, 0, info.startedLocal.toString(QStringLiteral("yyyy/MM/dd HH:mm")));
        setCell(m_daysTable, row, 1, who);
        setCell(m_daysTable, row, 2, effect.effectIntervalMs ? millisecondsText(effect.effectMs) : QStringLiteral("答えが不足"));
        setCell(m_daysTable, row, 3, rangeText(effect.effectIntervalMs));
        setCell(m_daysTable, row, 4, millisecondsText(median(rightTimes)));
        // With no counted trials the accuracy is empty, which avoids dividing by zero.
        setCell(m_daysTable, row, 5, accuracyText(trials > 0 ? std::optional<double>(double(right) / trials) : std::nullopt, right, trials));
        columns << EffectColumn{info.startedLocal.toString(QStringLiteral("M/d")), effect};
    }
    m_dayChart->setColumns(columns);
    m_totalLabel->setText(QStringLiteral("測定 %1回").arg(sessions.size()));
    keepCellsWhole(m_daysTable);
}

void HistoryView::saveHistoryCsv()
{
    // The history is read only once the file is chosen, and a game at a time,
    // so that the dialog opens at once and no history is held whole.
    GameHistory &history = m_keeper->history();
    // Capturing the history by reference is enough, because saveCsv calls the producer before it
    // returns and does not keep it.
    const CsvProducer produce = [&history](CsvOutput &output) -> std::optional<QString> {
        // Only games count as steps; the header is step 0.
        output.setSteps(history.gameCount());
        // A refused piece returns no reason here: the output itself knows whether a write failed
        // or the player cancelled, and writePieces asks it first.
        if (!output.put(historyCsvHeader(), 0))
            return std::nullopt;
        qint64 done = 0;
        bool stopped = false;
        // The sessions are read only if the games were read to their end. stopped records that the
        // output refused a piece, so that this is not taken for a failed reading.
        const bool read = history.forEachGame([&](const StoredGame &game) {
            stopped = !output.put(historyCsvRows(game), ++done);
            return !stopped;
        }) && history.forEachSession(QDateTime(), [&](const StoredSession &session) {
            // Sessions leave done unchanged: after 120 games their pieces are still reported as
            // step 120 of 120.
            stopped = !output.put(historyCsvRows(session), done);
            return !stopped;
        });
        if (read || stopped)
            return std::nullopt;
        // A reading that broke off must give some reason, or writePieces would commit a partial
        // file; the general text stands in when the history names none.
        const QString problem = history.state().problem;
        return problem.isEmpty() ? QStringLiteral("履歴を最後まで読めませんでした。") : problem;
    };
    saveCsv(this, produce, QStringLiteral("pekarun-history"));
}

void HistoryView::clearHistory()
{
    // No is the default button, so pressing Enter at once deletes nothing.
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, TApplication::Title(),
        QStringLiteral("これまでの履歴（%1ゲーム）をすべて消去します。元に戻せません。よろしいですか？").arg(m_gameCount),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    GameHistory &history = m_keeper->history();
    if (!history.clear()) {
        // The reason can hold a path, which is shown as it is, never as markup.
        QMessageBox box(QMessageBox::Warning, TApplication::Title(),
                        history.state().problem, QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
    // Runs whether or not the clearing worked: the count, message and buttons are renewed, kept
    // figures are thrown away, and a reading begun before the clearing can no longer reach the
    // page.
    load();
}

} // namespace pekarun
