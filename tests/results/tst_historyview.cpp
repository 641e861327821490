/*
 * Drives the history page through its widgets and compares what it shows with figures worked out
 * from a small set of made-up games. FixtureHistory writes those games to a temporary SQLite file
 * through a HistoryKeeper. A HistoryView then reads them back, and the tests wait on isLoading()
 * before they look at labels, table or chart. Other tests start from the program's own history:
 * they play games in the main window, or open the results window, and need a data folder that
 * belongs to this test. The remaining ones spoil, lock or block the history file and check that
 * the page and the games carry on.
 */
#include "../history/HistoryTestSupport.h"
#include "EffectChart.h"
#include "HistoryCsv.h"
#include "HistoryKeeper.h"
#include "HistoryView.h"
#include "ResultsParts.h"
#include "ResultsWindow.h"
#include "SqlGameHistory.h"
#include "UiTestSupport.h"
#include "Unit1.h"

#include <QComboBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace pekarun;
using namespace pekarun::test;

namespace {

// A fixed day instead of the clock's, so that "last 7 days" is 12/14 to 12/20 whenever the tests
// run. The games in fixtureGames() are placed relative to it.
const QDate Today(2026, 12, 20);

// Gives the keeper a way to make a SqlGameHistory for a path, so that it can open the file again
// after a close().
HistoryKeeper::Opener sqlOpener()
{
    return [](const QString &path) { return std::make_unique<SqlGameHistory>(path); };
}

// One answer to a word shown in an ink. A wrong answer picks the colour after the ink, wrapping at
// 5: ink 4 gives (4 + 1) % 5 = 0, so it can never equal the ink. The question number 1 is only a
// placeholder, which answers() overwrites.
AnswerRecord timed(QuizColor word, QuizColor ink, bool right, double ms)
{
    return {1, word, ink, right ? ink : (ink + 1) % 5, right, 1, right ? 40 : -100, ms};
}

/// count congruent and count incongruent right answers from the base times up by 10 ms, and wrong ones.
QList<AnswerRecord> answers(int count, double congruentMs, double incongruentMs, int wrong = 0)
{
    QList<AnswerRecord> list;
    // Word 0 in ink 0 is congruent, word 1 in ink 3 is not. answers(3, 450, 520) gives 450, 520,
    // 460, 530, 470, 540: the two kinds alternate, so questions 1 to 4 hold two of each.
    // timesNoGameCouldHaveMoveNoFigure relies on that.
    for (int i = 0; i < count; ++i)
        list << timed(0, 0, true, congruentMs + 10 * i) << timed(1, 3, true, incongruentMs + 10 * i);
    // Wrong answers take 900 ms, slower than the right ones in the fixture, so a median that
    // counted them by mistake would move.
    for (int i = 0; i < wrong; ++i)
        list << timed(2, 4, false, 900);
    // Numbers run from 1 across right and wrong answers together, which gives every answer in the
    // list a number of its own.
    for (int i = 0; i < list.size(); ++i)
        list[i].question = i + 1;
    return list;
}

StoredGame game(const char *startedUtc, const QList<AnswerRecord> &answers, GameOutcome outcome = GameOutcome::Finished)
{
    StoredGame stored;
    // The text must carry milliseconds and end in Z, which makes it a UTC time. The pages are
    // built with QTimeZone::utc(), so the day in the text is the day shown.
    stored.startedUtc = QDateTime::fromString(QString::fromLatin1(startedUtc), Qt::ISODateWithMs);
    stored.record.style = AnswerStyle::Swatches;
    stored.record.number = 1;
    stored.record.outcome = outcome;
    stored.record.answers = answers;
    return stored;
}

/// Four days: two games today, a day two days ago with too few answers for an
/// interval, one ten days ago and one in the previous month; a stopped game
/// today that no figure counts.
QList<StoredGame> fixtureGames()
{
    return {
        game("2026-11-01T09:00:00.000Z", answers(10, 500, 600)),
        game("2026-12-10T09:00:00.000Z", answers(10, 480, 560, 2)),
        game("2026-12-18T21:00:00.000Z", answers(3, 450, 520, 1)),
        game("2026-12-20T08:00:00.000Z", answers(10, 400, 470)),
        game("2026-12-20T08:05:00.000Z", answers(10, 405, 465, 4)),
        game("2026-12-20T08:09:00.000Z", answers(2, 100, 100), GameOutcome::Stopped),
    };
}

// The text a table row should hold for the effect of these answers. It comes from
// summarizeEffect() itself, so the tests check which answers are put together and how they are
// shown, not the statistics.
QString effectText(const QList<AnswerRecord> &answers)
{
    const EffectSummary effect = summarizeEffect(answers);
    // Without an interval the row says how many more answers are wanted. The condition that lacks
    // more decides the number, since both need enough.
    if (!effect.effectIntervalMs)
        return QStringLiteral("答えが不足（あと%1問） －").arg(std::max(effect.congruent.answersStillNeeded(), effect.incongruent.answersStillNeeded()));
    return QStringLiteral("%1 ms %2 ～ %3 ms")
        .arg(*effect.effectMs, 0, 'f', 0)
        .arg(effect.effectIntervalMs->low, 0, 'f', 0)
        .arg(effect.effectIntervalMs->high, 0, 'f', 0);
}

/// A column of an effect chart as its label and how it is drawn.
QString columnText(const EffectColumn &column)
{
    // Indexed by the value effectMark() returns, so the order of these three texts must follow the
    // order of that enum.
    static const char *const marks[] = {"nothing", "interval", "×"};
    return column.label + QLatin1Char(' ') + QString::fromUtf8(marks[int(effectMark(column.effect))]);
}

// Flattens the table to one string per row, cells joined by a space, so that a whole table
// compares in one step. QTableWidget::item() returns null for a cell that was never filled, so the
// page has to set an item in every cell.
QStringList rowsOf(const QTableWidget *table)
{
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column)
            cells << table->item(row, column)->text();
        rows << cells.join(QLatin1Char(' '));
    }
    return rows;
}

// A history file holding fixtureGames(), and a keeper for it. The member order matters: path is
// built from dir, and keeper from path. The folder is destroyed last, after the keeper that uses
// the file in it.
struct FixtureHistory {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("history.sqlite"));
    HistoryKeeper keeper{path, sqlOpener()};
    FixtureHistory()
    {
        // QVERIFY2 returns from the constructor when a game cannot be stored. The failure is
        // recorded, but the calling test still runs on with a partly filled history.
        for (const StoredGame &stored : fixtureGames())
            QVERIFY2(keeper.history().store(stored), qPrintable(keeper.history().state().problem));
        // Closes the file after writing, so that a test starts from what is on disk. The keeper
        // stays usable: tests call history() on it again later.
        keeper.close();
    }
};

/// The SQL history, counting its readings of every game and calling afterGame
/// once each game has been handed over.
class WatchedHistory : public GameHistory
{
public:
    explicit WatchedHistory(const QString &path) : m_sql(path) {}

    HistoryState state() const override { return m_sql.state(); }
    bool store(const StoredGame &game) override { return m_sql.store(game); }
    bool storeSession(const StoredSession &session) override { return m_sql.storeSession(session); }
    bool forEachSession(const QDateTime &fromUtc, const std::function<bool(const StoredSession &session)> &visit) override
    {
        return m_sql.forEachSession(fromUtc, visit);
    }
    bool forEachGame(const std::function<bool(const StoredGame &game)> &visit) override
    {
        // Counted before the reading begins, so a caller can tell that a reading was started even
        // if it stops at the first game.
        ++wholeReadings;
        return m_sql.forEachGame([&](const StoredGame &game) {
            // The visitor's answer is kept and returned after afterGame has run. What afterGame
            // does, such as cancelling, therefore cannot change the result for this game and is
            // first noticed at the next one.
            const bool goOn = visit(game);
            if (afterGame)
                afterGame();
            return goOn;
        });
    }
    qint64 gameCount() override { return m_sql.gameCount(); }
    QList<DaySummary> dayFigures(QDate from, QDate to, const QTimeZone &zone, std::optional<AnswerStyle> style) override
    {
        return m_sql.dayFigures(from, to, zone, style);
    }
    bool clear() override { return m_sql.clear(); }

    int wholeReadings = 0;
    std::function<void()> afterGame;

private:
    SqlGameHistory m_sql;
};

QStringList entriesOf(const QString &folder)
{
    // Hidden and system entries are listed too, so a temporary file left behind under a dotted
    // name would show up.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, calling init() before each test
// function and each of its data rows. A slot ending in _data fills the rows for the test of the
// same name.
class TestHistoryView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void figuresPerDayOverTheChosenDays_data();
    void figuresPerDayOverTheChosenDays();
    void unreadableHistorySaysWhy();
    void nothingIsReadWhileAGameRuns();
    void clearAsksFirstAndThenLeavesNoGame();
    void csvHoldsTheWholeHistory();
    void csvIsWrittenAGameAtATimeAfterTheFileIsChosen_data();
    void csvIsWrittenAGameAtATimeAfterTheFileIsChosen();
    void resultsWindowShowsTheHistoryOnItsLastPage();
    void gamesEndedInTheMainWindowReachTheHistory();
    void gamesGoOnWhenTheHistoryCannotBeWritten();
    void timesNoGameCouldHaveMoveNoFigure_data();
    void timesNoGameCouldHaveMoveNoFigure();
    void chartHasAColumnPerDayOfTheRange();
    void stylesAndSessionsAreShownApartNeverPooled();
    void chartDrawsNoDayWhoseFiguresAreNotBounded_data();
    void chartDrawsNoDayWhoseFiguresAreNotBounded();
    void gamesThatWaitedAreWrittenWhenThePageOpens();
};

void TestHistoryView::init()
{
    // The program's history lives under this test's own data folder.
    QVERIFY(qEnvironmentVariable("XDG_DATA_HOME").contains(QLatin1String("tst_historyview")));
}

void TestHistoryView::figuresPerDayOverTheChosenDays_data()
{
    QTest::addColumn<int>("range");
    QTest::addColumn<QString>("total");
    QTest::addColumn<int>("days");

    // The stopped game of 12/20 is in no total: the last 7 days hold one game on 12/18 and two on
    // 12/20, hence 3 games on 2 days. The game of 11/01 lies outside the last 30 days, which start
    // on 11/21.
    QTest::newRow("last 7 days") << 0 << "3ゲーム（2日）" << 2;
    QTest::newRow("last 30 days") << 1 << "4ゲーム（3日）" << 3;
    QTest::newRow("every day") << 2 << "5ゲーム（4日）" << 4;
}

void TestHistoryView::figuresPerDayOverTheChosenDays()
{
    QFETCH(int, range);
    QFETCH(QString, total);
    QFETCH(int, days);

    FixtureHistory fixture;
    HistoryView view(nullptr, &fixture.keeper, Today, QTimeZone::utc(), HistoryView::Kind::SwatchesGames);
    view.show();
    // The page reads in the background, so its widgets may be looked at only once loading is over.
    // Changing the range starts another reading, which is why the wait is repeated below.
    QTRY_VERIFY(!view.isLoading());
    view.findChild<QComboBox *>(QStringLiteral("rangeBox"))->setCurrentIndex(range);
    QTRY_VERIFY(!view.isLoading());
    QCOMPARE(view.findChild<QLabel *>(QStringLiteral("totalLabel"))->text(), total);
    QCOMPARE(view.findChild<QLabel *>(QStringLiteral("stateLabel"))->text(), QString());

    const QList<StoredGame> games = fixtureGames();
    // Today: right answers 400..495 by 5 ms when word and ink agree, 465..560
    // by 5 when not, 4 wrong; the 20th and 21st of the 40 right times are 480.
    const QStringList expected = {
        QStringLiteral("2026/12/20 2 ") + effectText(games[3].record.answers + games[4].record.answers)
            + QStringLiteral(" 480 ms 91% (40/44)"),
        QStringLiteral("2026/12/18 1 ") + effectText(games[2].record.answers) + QStringLiteral(" 495 ms 86% (6/7)"),
        QStringLiteral("2026/12/10 1 ") + effectText(games[1].record.answers) + QStringLiteral(" 565 ms 91% (20/22)"),
        QStringLiteral("2026/11/01 1 ") + effectText(games[0].record.answers) + QStringLiteral(" 595 ms 100% (20/20)"),
    };
    QCOMPARE(rowsOf(view.findChild<QTableWidget *>(QStringLiteral("daysTable"))), expected.mid(0, days));
    // Row 1 is 12/18 in all three ranges. Its three right answers per condition are too few for an
    // interval, which proves that the shortfall text is really reached and not just equal on both
    // sides.
    QVERIFY(rowsOf(view.findChild<QTableWidget *>(QStringLiteral("daysTable")))[days > 1 ? 1 : 0].contains(
        QStringLiteral("答えが不足")));
}

void TestHistoryView::unreadableHistorySaysWhy()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    // A folder standing at the file's path cannot be opened as a database. This works whatever
    // rights the test runs with, unlike taking away read permission.
    QVERIFY(QDir().mkdir(path));
    HistoryKeeper keeper(path, sqlOpener());
    HistoryView view(nullptr, &keeper, Today, QTimeZone::utc(), HistoryView::Kind::SwatchesGames);
    view.show();
    QTRY_VERIFY(!view.isLoading());
    const QString state = view.findChild<QLabel *>(QStringLiteral("stateLabel"))->text();
    QVERIFY2(state.startsWith(QStringLiteral("履歴を使えません：")) && state.contains(QStringLiteral("ふつうのファイルではありません")),
             qPrintable(state));
    QVERIFY(!view.findChild<QPushButton *>(QStringLiteral("historySaveButton"))->isEnabled());
    QVERIFY(!view.findChild<QPushButton *>(QStringLiteral("clearHistoryButton"))->isEnabled());
}

void TestHistoryView::nothingIsReadWhileAGameRuns()
{
    // No keeper is how the page is told that a game is running. It must then show its message
    // without reading, and the range box is off because there is nothing to choose from.
    HistoryView view(nullptr, nullptr, Today, QTimeZone::utc(), HistoryView::Kind::SwatchesGames);
    view.show();
    QTRY_VERIFY(!view.isLoading());
    QCOMPARE(view.findChild<QLabel *>(QStringLiteral("stateLabel"))->text(),
             QStringLiteral("ゲーム中は履歴を読み込みません。ゲームが終わってから開いてください。"));
    QVERIFY(!view.findChild<QComboBox *>(QStringLiteral("rangeBox"))->isEnabled());
}

void TestHistoryView::clearAsksFirstAndThenLeavesNoGame()
{
    FixtureHistory fixture;
    HistoryView view(nullptr, &fixture.keeper, Today, QTimeZone::utc(), HistoryView::Kind::SwatchesGames);
    view.show();
    QTRY_VERIFY(!view.isLoading());
    auto *clear = view.findChild<QPushButton *>(QStringLiteral("clearHistoryButton"));
    // No comes first, because the games must survive it for the second round. Both rounds ask
    // about 6 games: the count covers the whole file, with the stopped game, and not just the days
    // shown.
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        QString question;
        // Set up before the click, because click() does not return until the box is closed. The
        // checks inside return from the lambda only, so a failure there does not end the test
        // function.
        const ModalAction answerQuestion([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box);
            question = box->text();
            // No has to be the default button, so that pressing Enter by reflex deletes nothing.
            QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
            box->button(answer)->click();
        });
        clear->click();
        QCOMPARE(question, QStringLiteral("これまでの履歴（6ゲーム）をすべて消去します。元に戻せません。よろしいですか？"));
        // Read through the keeper, not the page, so this checks the stored games themselves: 6
        // after No, 0 after Yes.
        QCOMPARE(fixture.keeper.history().games().size(), answer == QMessageBox::No ? 6 : 0);
    }
    QTRY_VERIFY(!view.isLoading());
    QCOMPARE(view.findChild<QTableWidget *>(QStringLiteral("daysTable"))->rowCount(), 0);
    QVERIFY(!clear->isEnabled());
}

void TestHistoryView::csvHoldsTheWholeHistory()
{
    FixtureHistory fixture;
    HistoryView view(nullptr, &fixture.keeper, Today, QTimeZone::utc(), HistoryView::Kind::SwatchesGames);
    view.show();
    QTRY_VERIFY(!view.isLoading());
    const QString csv = fixture.dir.filePath(QStringLiteral("all.csv"));
    const ModalAction chooseFile([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        // This line edit belongs to Qt's own file dialog. A native dialog has no such child, and
        // findChild() would return null.
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(csv);
        // accept() is protected in QFileDialog but public in QDialog, so the cast makes it
        // callable. It is virtual, so the file dialog's own version still runs.
        static_cast<QDialog *>(dialog)->accept();
    });
    view.findChild<QPushButton *>(QStringLiteral("historySaveButton"))->click();
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), historyCsv(fixture.keeper.history().games()));
    // One header line and one line per answer. The games have 20, 22, 7, 20, 24 and 4 answers, 98
    // lines in all. The last 4 are those of the stopped game, which the export keeps although no
    // figure counts it.
    QCOMPARE(historyCsv(fixture.keeper.history().games()).count("\r\n"), 1 + 20 + 22 + 7 + 20 + 24 + 4);
}

void TestHistoryView::csvIsWrittenAGameAtATimeAfterTheFileIsChosen_data()
{
    QTest::addColumn<int>("cancelAfter"); // games handed over before the player cancels; 0: never
    QTest::addColumn<QByteArray>("before"); // the file chosen, empty when there is none

    QTest::newRow("to its end, a new file") << 0 << QByteArray();
    QTest::newRow("to its end, over a file") << 0 << QByteArray("earlier\r\n");
    QTest::newRow("cancelled after the first game, a new file") << 1 << QByteArray();
    QTest::newRow("cancelled after the first game, over a file") << 1 << QByteArray("earlier\r\n");
    // The edge case: all six games have been handed over when the cancel comes, yet the earlier
    // file must still stay untouched.
    QTest::newRow("cancelled after the last game") << 6 << QByteArray("earlier\r\n");
}

// The file dialog opens before any game is read; a cancelled export leaves the
// folder as it was, neither a cut file nor a temporary one.
void TestHistoryView::csvIsWrittenAGameAtATimeAfterTheFileIsChosen()
{
    QFETCH(int, cancelAfter);
    QFETCH(QByteArray, before);

    FixtureHistory fixture;
    // Points into an object the keeper owns, so it is valid only while the keeper holds that
    // history open. The opener runs more than once, and only its first result is remembered here.
    WatchedHistory *watched = nullptr;
    HistoryKeeper keeper(fixture.path, [&watched](const QString &path) {
        auto history = std::make_unique<WatchedHistory>(path);
        // The keeper's own; the page reads its figures through another.
        if (!watched)
            watched = history.get();
        return history;
    });
    HistoryView view(nullptr, &keeper, Today, QTimeZone::utc(), HistoryView::Kind::SwatchesGames);
    view.show();
    QTRY_VERIFY(!view.isLoading());
    QVERIFY(watched);

    // A folder of its own, so that its listing holds nothing but what the export leaves. The
    // history file lies one level up.
    const QString folder = fixture.dir.filePath(QStringLiteral("export"));
    QVERIFY(QDir().mkdir(folder));
    const QString csv = QDir(folder).filePath(QStringLiteral("all.csv"));
    if (!before.isEmpty()) {
        QFile file(csv);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(before), before.size());
    }
    int handed = 0;
    bool hadProgress = false;
    watched->afterGame = [&] {
        auto *progress = view.findChild<QProgressDialog *>();
        hadProgress = progress != nullptr;
        // handed is raised before the comparison and so starts at 1, which is why a cancelAfter of
        // 0 never cancels.
        if (++handed == cancelAfter && progress)
            progress->cancel();
    };
    // Starts at -1, so that a dialog that never opened fails the comparison with 0 instead of
    // passing as "no reading yet".
    int readingsWhenAsked = -1;
    const ModalAction chooseFile([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        readingsWhenAsked = watched->wholeReadings;
        // Replacing the file is asked about in a box of the dialog's own.
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(csv);
        static_cast<QDialog *>(dialog)->accept();
    });
    view.findChild<QPushButton *>(QStringLiteral("historySaveButton"))->click();

    QCOMPARE(readingsWhenAsked, 0);
    QVERIFY(hadProgress);
    // The game after the cancel is handed over and refused, and reading stops there.
    const int games = int(fixtureGames().size());
    // Cancelling after game 1 gives min(1 + 1, 6) = 2 games handed over. After game 6 there is no
    // further game to refuse, so min(6 + 1, 6) = 6.
    QCOMPARE(handed, cancelAfter > 0 ? std::min(cancelAfter + 1, games) : games);
    const QByteArray whole = historyCsv(fixture.keeper.history().games());
    QFile file(csv);
    if (cancelAfter == 0) {
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), whole);
    } else if (before.isEmpty()) {
        QVERIFY(!file.exists());
    } else {
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }
    // Checks the names as well as the contents: only a cancelled export to a new file leaves the
    // folder empty, and in the other cases all.csv stands there alone.
    QCOMPARE(entriesOf(folder), cancelAfter > 0 && before.isEmpty() ? QStringList() : QStringList{QStringLiteral("all.csv")});
}

// The results window's last page is the history, read only when that page is shown.
void TestHistoryView::resultsWindowShowsTheHistoryOnItsLastPage()
{
    AnswerLog log;
    ResultsWindow window(nullptr, log, programHistory());
    window.show();
    auto *pages = window.findChild<QTabWidget *>(QStringLiteral("pages"));
    QVERIFY(pages);
    QWidget *page = pages->widget(pages->count() - 1);
    auto *view = page->findChild<HistoryView *>(QStringLiteral("historyView"));
    QVERIFY(view);
    QVERIFY(pages->isTabEnabled(pages->count() - 1));
    // The page exists as soon as the window does, but its range box stays off until the page is
    // chosen. That is how the test sees that nothing was read before.
    QVERIFY(!view->findChild<QComboBox *>(QStringLiteral("rangeBox"))->isEnabled());
    pages->setCurrentWidget(page);
    QVERIFY(view->findChild<QComboBox *>(QStringLiteral("rangeBox"))->isEnabled());
}

// A stopped game and a finished one each reach the program's history, in the
// style they were played in, once the window is done showing their end.
void TestHistoryView::gamesEndedInTheMainWindowReachTheHistory()
{
    // An earlier run may have left a folder in the history's place.
    programHistory().close();
    QVERIFY(QDir(defaultHistoryPath()).removeRecursively());
    QTemporaryDir dir;
    TForm1 form(dir.path() + QLatin1Char('/'));
    form.show();
    const auto stored = [] { return programHistory().history().games(); };
    // A history left by an earlier run may already hold games, so the test counts from here and
    // does not expect an empty file.
    const qsizetype before = stored().size();
    auto *start = form.findChild<QPushButton *>(QStringLiteral("StartButton"));
    // Clicks black unless the ink is black, and then red, so the answer is wrong whatever colour
    // comes up.
    const auto answerWrong = [&form](int count) {
        for (int i = 0; i < count; ++i) {
            const bool black = form.game().currentInk() == clBlack;
            QTest::mouseClick(form.findChild<QPushButton *>(black ? QStringLiteral("RedButton") : QStringLiteral("BlackButton")),
                              Qt::LeftButton);
        }
    };
    QTest::mouseClick(start, Qt::LeftButton);
    answerWrong(3);
    // A second press of the same button while the game runs stops it. The game is stored a little
    // later, so the count is waited for and not read at once.
    QTest::mouseClick(start, Qt::LeftButton);
    QTRY_COMPARE(stored().size(), before + 1);
    QTest::mouseClick(start, Qt::LeftButton);
    answerWrong(QuizGame::QuestionsPerGame);
    QVERIFY(!form.game().isRunning());
    QTRY_COMPARE(stored().size(), before + 2);

    const QList<StoredGame> games = stored().mid(before);
    QCOMPARE(games[0].record.outcome, GameOutcome::Stopped);
    QCOMPARE(games[0].record.answers.size(), 3);
    QCOMPARE(games[1].record.outcome, GameOutcome::Finished);
    QCOMPARE(games[1].record.answers.size(), QuizGame::QuestionsPerGame);
    QCOMPARE(games[1].record.style, AnswerStyle::Words);
}

// A folder where the history belongs: the game is played to its end and the next one starts.
void TestHistoryView::gamesGoOnWhenTheHistoryCannotBeWritten()
{
    programHistory().close();
    // The database file goes together with SQLite's side files, so that a folder can take its
    // name. gamesEndedInTheMainWindowReachTheHistory removes that folder again on the next run.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(defaultHistoryPath() + suffix);
    QVERIFY(QDir().mkpath(defaultHistoryPath()));
    QTemporaryDir dir;
    TForm1 form(dir.path() + QLatin1Char('/'));
    form.show();
    // Two rounds, because the second shows that the failed write after the first game does not
    // keep the next one from starting.
    for (int round = 0; round < 2; ++round) {
        QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("StartButton")), Qt::LeftButton);
        for (int i = 0; i < QuizGame::QuestionsPerGame; ++i) {
            const bool black = form.game().currentInk() == clBlack;
            QTest::mouseClick(form.findChild<QPushButton *>(black ? QStringLiteral("RedButton") : QStringLiteral("BlackButton")),
                              Qt::LeftButton);
        }
        QVERIFY(!form.game().isRunning());
    }
    // Both games are still in the window's own log, although the history could not take them.
    QCOMPARE(form.game().answerLog().games().size(), 2);
    const HistoryState state = programHistory().history().state();
    QCOMPARE(state.access, HistoryState::Access::Unavailable);
    QVERIFY(QFileInfo(defaultHistoryPath()).isDir());
}

void TestHistoryView::timesNoGameCouldHaveMoveNoFigure_data()
{
    QTest::addColumn<QString>("ms"); // as SQLite reads it

    // 1e308 passes a check for finite numbers, but twice that is beyond the largest double, about
    // 1.8e308, so a sum or mean of two would turn infinite.
    QTest::newRow("finite, but a sum of two overflows") << "1e308";
    // SQLite reads a literal too large for a double as infinity.
    QTest::newRow("infinite") << "9e999";
    QTest::newRow("minus infinity") << "-9e999";
    QTest::newRow("over a minute") << "60000.5";
}

// Another program wrote times into the file that no game measures: today's
// figures and the chart's axis stay as they were, and the page shows at once.
void TestHistoryView::timesNoGameCouldHaveMoveNoFigure()
{
    QFETCH(QString, ms);

    FixtureHistory clean;
    HistoryView expected(nullptr, &clean.keeper, Today, QTimeZone::utc(), HistoryView::Kind::SwatchesGames);
    // Both pages get the same size, since the chart pictures are compared pixel by pixel below.
    expected.resize(700, 600);
    expected.show();
    QTRY_VERIFY(!expected.isLoading());

    FixtureHistory spoiled;
    // Two congruent and two incongruent right answers more in today's first game.
    QCOMPARE(sqlOn(spoiled.path, {QStringLiteral("INSERT INTO answers SELECT game_id, question + 100, word, ink, answer, correct,"
                                                  " ticks, reward, %1, congruent, auto_repeat, 1 FROM answers WHERE correct = 1"
                                                  " AND question <= 4 AND game_id = (SELECT id FROM games"
                                                  " WHERE started_utc = '2026-12-20T08:00:00.000Z')")
                                       .arg(ms),
                                   QStringLiteral("SELECT count(*) FROM answers WHERE question > 100")}),
             QStringLiteral("4"));
    HistoryView view(nullptr, &spoiled.keeper, Today, QTimeZone::utc(), HistoryView::Kind::SwatchesGames);
    view.resize(700, 600);
    view.show();
    QTRY_VERIFY(!view.isLoading());

    const auto table = [](const HistoryView &page) { return rowsOf(page.findChild<QTableWidget *>(QStringLiteral("daysTable"))); };
    QCOMPARE(table(view), table(expected));
    // grab() paints the chart into an image, so a shifted axis or a stray mark shows up even
    // though no figure in the table differs.
    const auto chart = [](const HistoryView &page) { return page.findChild<EffectChart *>(QStringLiteral("dayChart"))->grab().toImage(); };
    QVERIFY(chart(view) == chart(expected));
}

// Every calendar day of the range has its column, days without games too, so
// that the distance between two points is the time between them.
// Each answer style and the measurement sessions have their own figures; the
// page says it is reading until they are there.
void TestHistoryView::stylesAndSessionsAreShownApartNeverPooled()
{
    FixtureHistory fixture; // games answered by swatches
    // On the same day as two swatch games but much slower, so pooling the styles would change both
    // the game count and the median of 12/20.
    StoredGame byWords = game("2026-12-20T10:00:00.000Z", answers(10, 700, 800));
    byWords.record.style = AnswerStyle::Words;
    StoredSession session;
    session.info.participant = QStringLiteral("<b>s01</b>");
    session.info.session = 2;
    session.info.sessionId = QStringLiteral("0d9c8b7a-6f5e-4d3c-8b2a-1f0e9d8c7b6a");
    session.info.startedLocal = QDateTime::fromString(QStringLiteral("2026-12-19T10:00:00Z"), Qt::ISODate);
    // Congruent times run from 500 to 590 and incongruent ones from 650 to 740, each 150 ms above
    // its partner. Trial numbers alternate, 1 and 2, 3 and 4, up to 20.
    for (int i = 0; i < 10; ++i) {
        session.outcomes << TrialOutcome{Trial{false, 1, 2 * i + 1, Condition::Congruent, 0, 0}, QuizColor(0), 500.0 + 10 * i}
                         << TrialOutcome{Trial{false, 1, 2 * i + 2, Condition::Incongruent, 1, 0}, QuizColor(0), 650.0 + 10 * i};
    }
    QVERIFY(fixture.keeper.history().store(byWords));
    QVERIFY(fixture.keeper.history().storeSession(session));
    fixture.keeper.close();

    HistoryView view(nullptr, &fixture.keeper, Today, QTimeZone::utc(), HistoryView::Kind::WordsGames);
    view.show();
    auto *loading = view.findChild<QLabel *>(QStringLiteral("loadingLabel"));
    // Checked straight after show(), before events are handled again, while the background reading
    // cannot yet have been taken over by the page.
    QVERIFY(view.isLoading());
    QVERIFY(loading->isVisible());
    QCOMPARE(loading->text(), QStringLiteral("読み込み中…"));
    QTRY_VERIFY(!view.isLoading());
    QVERIFY(!loading->isVisible());
    const auto total = [&view] { return view.findChild<QLabel *>(QStringLiteral("totalLabel"))->text(); };
    const auto rows = [&view] { return rowsOf(view.findChild<QTableWidget *>(QStringLiteral("daysTable"))); };
    QCOMPARE(total(), QStringLiteral("1ゲーム（1日）"));
    // The right answers are 700 to 790 and 800 to 890, so the median is (790 + 800) / 2 = 795 ms.
    QCOMPARE(rows(), QStringList({QStringLiteral("2026/12/20 1 ") + effectText(byWords.record.answers)
                                  + QStringLiteral(" 795 ms 100% (20/20)")}));

    auto *kinds = view.findChild<QComboBox *>(QStringLiteral("kindBox"));
    kinds->setCurrentIndex(int(HistoryView::Kind::SwatchesGames));
    QTRY_VERIFY(!view.isLoading());
    // The same total as without the word game: it is the default range of 7 days, and the added
    // game must not appear here.
    QCOMPARE(total(), QStringLiteral("3ゲーム（2日）"));

    kinds->setCurrentIndex(int(HistoryView::Kind::Sessions));
    QTRY_VERIFY(!view.isLoading());
    QCOMPARE(total(), QStringLiteral("測定 1回"));
    const std::optional<MedianDifference> effect = medianDifference({500, 510, 520, 530, 540, 550, 560, 570, 580, 590},
                                                                    {650, 660, 670, 680, 690, 700, 710, 720, 730, 740});
    QVERIFY(effect);
    // A participant's id is shown as the text it is.
    QCOMPARE(rows(), QStringList({QStringLiteral("2026/12/19 10:00 <b>s01</b>・2回目 %1 %2 620 ms 100% (20/20)")
                                      .arg(millisecondsText(effect->effectMs), rangeText(effect->intervalMs))}));
    // Sessions get one column each, so a single session gives 1 column, where games would give one
    // for each of the 7 days.
    QCOMPARE(view.findChild<EffectChart *>(QStringLiteral("dayChart"))->columns().size(), 1);

    kinds->setCurrentIndex(int(HistoryView::Kind::UnrecordedStyleGames));
    QTRY_VERIFY(!view.isLoading());
    // The fixture has no game without a recorded style, so this kind must come up empty and not
    // fall back on another one.
    QCOMPARE(total(), QStringLiteral("0ゲーム（0日）"));
}

void TestHistoryView::chartHasAColumnPerDayOfTheRange()
{
    FixtureHistory fixture;
    HistoryView view(nullptr, &fixture.keeper, Today, QTimeZone::utc(), HistoryView::Kind::SwatchesGames);
    view.show();
    QTRY_VERIFY(!view.isLoading());
    QStringList columns;
    for (const EffectColumn &column : view.findChild<EffectChart *>(QStringLiteral("dayChart"))->columns())
        columns << columnText(column);
    // 12/18 has answers but too few for an interval, hence the cross. The days between have no
    // games and still keep their place on the axis.
    QCOMPARE(columns, QStringList({"12/14 nothing", "12/15 nothing", "12/16 nothing", "12/17 nothing", "12/18 ×",
                                   "12/19 nothing", "12/20 interval"}));
}

void TestHistoryView::chartDrawsNoDayWhoseFiguresAreNotBounded_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");

    const double infinity = std::numeric_limits<double>::infinity();
    QTest::newRow("infinite") << 10.0 << infinity;
    // Each comparison with NaN is false, so a check written only as "is it too large" would let
    // this one through.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 80.0;
    QTest::newRow("finite, but wider than any reaction") << -1e308 << 1e308;
    // The next double above the ceiling, the smallest step that must already be refused.
    QTest::newRow("just beyond a minute") << 10.0 << std::nextafter(ReactionCeilingMs, infinity);
}

// Whatever figures reach the chart, it paints, and a day it cannot place is
// drawn nowhere and moves no axis.
void TestHistoryView::chartDrawsNoDayWhoseFiguresAreNotBounded()
{
    QFETCH(double, low);
    QFETCH(double, high);

    DaySummary sound{QDate(2026, 12, 18), 1, 20, 20, 480, {}};
    sound.effect.effectMs = 60;
    sound.effect.effectIntervalMs = Interval{20, 100};
    // Differs from the sound day only in its date and interval, so the interval alone decides
    // whether it is drawn.
    DaySummary unbounded = sound;
    unbounded.day = QDate(2026, 12, 19);
    unbounded.effect.effectIntervalMs = Interval{low, high};

    const auto picture = [](const QList<DaySummary> &days) {
        EffectChart chart;
        chart.resize(400, 240);
        // The columns run from 12/14 to Today whatever days are given, so both pictures have the
        // same seven columns and can differ only in what is drawn.
        chart.setColumns(dayColumns(days, QDate(2026, 12, 14), Today));
        return chart.grab().toImage();
    };
    QVERIFY(picture({sound, unbounded}) == picture({sound}));
}

// Another program holds the file when a game ends: the page says the game
// waits, offers no clearing, and writes the game when it is opened again.
void TestHistoryView::gamesThatWaitedAreWrittenWhenThePageOpens()
{
    FixtureHistory fixture;
    AnswerLog log;
    log.beginGame(false, AnswerStyle::Words, InkPalette::Design);
    log.add(timed(0, 0, true, 500));
    log.endGame(GameOutcome::Finished);
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other-program"));
        other.setDatabaseName(fixture.path);
        QVERIFY(other.open());
        QSqlQuery holding(other);
        QVERIFY(holding.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        // Writes the same values back, so the transaction really holds the file for writing but
        // changes nothing, and the rollback leaves the games as they were.
        QVERIFY(holding.exec(QStringLiteral("UPDATE games SET run_game = run_game")));
        // The file is held at this moment, so the keeper cannot write the game and has to keep it
        // waiting.
        fixture.keeper.keepEndedGames(log);

        HistoryView view(nullptr, &fixture.keeper, Today, QTimeZone::utc(), HistoryView::Kind::SwatchesGames);
        view.show();
        QTRY_VERIFY(!view.isLoading());
        const QString state = view.findChild<QLabel *>(QStringLiteral("stateLabel"))->text();
        QVERIFY2(state.contains(QStringLiteral("このプレイの1ゲームはまだ履歴に書き込めていません")), qPrintable(state));
        QVERIFY(!view.findChild<QPushButton *>(QStringLiteral("clearHistoryButton"))->isEnabled());
        QVERIFY(holding.exec(QStringLiteral("ROLLBACK")));
        holding.finish();
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other-program"));

    // A new page on the same keeper. The waiting game lives in that keeper, and opening the page
    // is what makes it try again.
    HistoryView view(nullptr, &fixture.keeper, Today, QTimeZone::utc(), HistoryView::Kind::SwatchesGames);
    view.show();
    QTRY_VERIFY(!view.isLoading());
    QCOMPARE(view.findChild<QLabel *>(QStringLiteral("stateLabel"))->text(), QString());
    QVERIFY(view.findChild<QPushButton *>(QStringLiteral("clearHistoryButton"))->isEnabled());
    // The six fixture games and the one that waited, 7 in all: written once, neither lost nor
    // doubled.
    QCOMPARE(fixture.keeper.history().games().size(), fixtureGames().size() + 1);
}

// The test class with its Q_OBJECT is declared in a .cpp file, so the code moc makes for it has to
// be included here, after the class.
PEKARUN_UI_TEST_MAIN(TestHistoryView)
#include "tst_historyview.moc"
