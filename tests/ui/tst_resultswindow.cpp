/*
 * Checks the results window from two sides: opened from the main window's menu after real clicks
 * in a game, and built directly on a hand-made answer log whose figures can be worked out on
 * paper. Since opening a modal window blocks the test, the code that inspects and closes it is
 * handed over beforehand and runs inside the modal loop; its findings come back through captured
 * variables. The last test drives the save dialog in the same way and compares the file on disk
 * with answersCsv() of the same log.
 */
#include "AnswerCsv.h"
#include "ResultsWindow.h"
#include "Unit1.h"
#include "UiTestSupport.h"

#include <QAction>
#include <QChartView>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScatterSeries>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

using namespace pekarun;
using namespace pekarun::test;

namespace {

// The folder is declared before the form, so it exists when the form gets its path and is removed
// only after the form is gone.
struct MainWindow {
    QTemporaryDir dir;
    TForm1 form{dir.path() + QLatin1Char('/')};

    MainWindow()
    {
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
    }
    QPushButton *button(const QString &name) const { return form.findChild<QPushButton *>(name); }
    void clickStart() { QTest::mouseClick(button(QStringLiteral("StartButton")), Qt::LeftButton); }
    // Chooses black, or red when the ink is black, so the click is wrong whatever was drawn. The
    // ink is read again before each click, as an answer can bring a new question.
    void answerWrong(int count)
    {
        for (int i = 0; i < count; ++i) {
            const bool black = form.game().currentInk() == clBlack;
            QTest::mouseClick(button(black ? QStringLiteral("RedButton") : QStringLiteral("BlackButton")), Qt::LeftButton);
        }
    }
};

// A wrong answer names the colour after the ink: ink 2 gives (2 + 1) % 5 = 3. The question number
// is 1 in each record, so the tests must not tell answers apart by it.
AnswerRecord answer(QuizColor word, QuizColor ink, bool right, double ms)
{
    return {1, word, ink, right ? ink : (ink + 1) % 5, right, 0, right ? 60 : -100, ms};
}

// Congruent answers are word 0 in ink 0, the others word 1 in ink 2, so just two cells of the grid
// get data.
void addAnswers(AnswerLog &log, const QList<double> &congruentRight, const QList<double> &incongruentRight,
                const QList<double> &incongruentWrong)
{
    for (double ms : congruentRight)
        log.add(answer(0, 0, true, ms));
    for (double ms : incongruentRight)
        log.add(answer(1, 2, true, ms));
    for (double ms : incongruentWrong)
        log.add(answer(1, 2, false, ms));
}

/// Game 1 finished, game 2 stopped, game 3 finished.
AnswerLog threeGames()
{
    AnswerLog log;
    log.beginGame(false);
    addAnswers(log, {400, 410, 420, 430, 440, 450, 460}, {500, 510, 520, 530, 540, 550, 560}, {});
    log.endGame(GameOutcome::Finished);
    log.beginGame(false);
    // A value that would show if the stopped game were counted: with 100 among them, the congruent
    // median of all games would be 425 ms, not the expected 430.
    addAnswers(log, {100}, {}, {});
    log.endGame(GameOutcome::Stopped);
    log.beginGame(false);
    addAnswers(log, {300, 500}, {600}, {900});
    log.endGame(GameOutcome::Finished);
    return log;
}

// A missing label gives a text that no test expects, so the comparison fails with a readable
// message instead of a null pointer being followed.
QString text(const QWidget *window, const char *label)
{
    auto *found = window->findChild<QLabel *>(QLatin1String(label));
    return found ? found->text() : QStringLiteral("<no label>");
}

/// Chooses path in the save dialog the next modal window is; answers the
/// overwrite question, if one comes, with replace.
void chooseInSaveDialog(const QString &path, bool replace, bool *asked)
{
    // Only sets the answer up, so it has to be called before the click that opens the dialog. The
    // path and the choice are copied, but asked is a pointer and must outlive the modal loop.
    onNextModal([=](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        // Owned by the dialog, so it stops watching when no question came.
        auto *watch = new QTimer(dialog);
        watch->setInterval(10);
        QObject::connect(watch, &QTimer::timeout, dialog, [=] {
            auto *question = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // Until the question comes, the active modal window is the file dialog itself; the
            // cast then gives null and the timer keeps looking.
            if (!question)
                return;
            watch->stop();
            *asked = true;
            question->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        // Must run before accept(), which waits in the question's own event loop when the file
        // exists; only a timer can press a button then.
        watch->start();
        // Typed as a player would; selectFile() of an existing file waits for
        // the folder to be read.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(path);
        // accept() is protected in QFileDialog but public in QDialog; being virtual, the call
        // still runs the file dialog's version.
        static_cast<QDialog *>(dialog)->accept();
        // After a No the file dialog stays open, and without reject() the click that opened it
        // would not return.
        if (dialog->isVisible())
            dialog->reject();
    });
}

} // namespace

class TestResultsWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The file dialog keeps its state in the settings; not in the real ones.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void menuItemBetweenRankingAndExit();
    void modalOwnedByTheMainWindowAndDeletedWhenClosed_data();
    void modalOwnedByTheMainWindowAndDeletedWhenClosed();
    void lastGameAndAllFinishedGames();
    void csvNeverOverwritesWithoutAsking_data();
    void csvNeverOverwritesWithoutAsking();
};

void TestResultsWindow::menuItemBetweenRankingAndExit()
{
    MainWindow w;
    auto *file = w.form.findChild<QMenu *>(QStringLiteral("File1"));
    QVERIFY(file);
    QStringList items;
    // Name and text in one string let a single comparison check identity, label and order.
    for (const QAction *action : file->actions())
        items << action->objectName() + QLatin1Char(' ') + action->text();
    QCOMPARE(items, QStringList({"N1 ランキング", "Results1 成績", "ColorVision1 色覚サポート", "Exit1 終了"}));
}

void TestResultsWindow::modalOwnedByTheMainWindowAndDeletedWhenClosed_data()
{
    QTest::addColumn<int>("answersBefore");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<bool>("finishedGame");
    // With -1 no game is started at all; from 0 on, one is started and that many wrong answers are
    // given.
    QTest::newRow("before any game") << -1 << false << false;
    QTest::newRow("during a game") << 3 << false << false;
    QTest::newRow("after a stopped game") << 2 << true << false;
    QTest::newRow("after a finished game, all wrong") << 50 << false << true;
}

void TestResultsWindow::modalOwnedByTheMainWindowAndDeletedWhenClosed()
{
    QFETCH(int, answersBefore);
    QFETCH(bool, stop);
    QFETCH(bool, finishedGame);
    MainWindow w;
    if (answersBefore >= 0) {
        w.clickStart();
        w.answerWrong(answersBefore);
    }
    // A click on the start button while a game runs stops it.
    if (stop)
        w.clickStart();
    const bool running = w.form.game().isRunning();

    // Becomes null when the window is destroyed, which tells deletion from mere hiding.
    QPointer<QWidget> shown;
    bool stayedAfterEsc = false;
    onNextModal([&](QWidget *window) {
        shown = window;
        QCOMPARE(window->windowTitle(), QStringLiteral("成績"));
        QCOMPARE(window->parentWidget(), &w.form);
        QVERIFY(window->isModal());
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("EmptyLabel"))->isVisible(), !finishedGame);
        QCOMPARE(window->findChild<QWidget *>(QStringLiteral("ChartView"))->isVisible(), finishedGame);
        // Saving needs just one recorded answer, the chart a finished game: after 3 answers in a
        // running game the button is enabled while the chart stays hidden.
        QCOMPARE(window->findChild<QPushButton *>(QStringLiteral("SaveButton"))->isEnabled(), answersBefore > 0);
        if (finishedGame) {
            // With no right answer there is no median and so no effect, but accuracy still has a
            // value. How many questions were incongruent is not fixed here, so only the start of
            // that text is compared.
            QCOMPARE(text(window, "CongruentMedian"), QStringLiteral("－"));
            QCOMPARE(text(window, "EffectValue"), QStringLiteral("－"));
            QVERIFY(text(window, "IncongruentAccuracy").startsWith(QStringLiteral("0% (0/")));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        stayedAfterEsc = window->isVisible();
        QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("CloseButton")), Qt::LeftButton);
    });
    // Returns only after the window has closed, so the variables captured by reference are still
    // alive in the callback and final below.
    w.form.findChild<QAction *>(QStringLiteral("Results1"))->trigger();
    QVERIFY(stayedAfterEsc);
    QVERIFY(shown.isNull());
    QVERIFY(w.form.findChildren<ResultsWindow *>().isEmpty());
    QCOMPARE(w.form.game().isRunning(), running);
}

void TestResultsWindow::lastGameAndAllFinishedGames()
{
    const std::unique_ptr<ResultsWindow> window(new ResultsWindow(nullptr, threeGames()));
    window->show();
    QVERIFY(!window->findChild<QLabel *>(QStringLiteral("EmptyLabel"))->isVisible());
    auto *scope = window->findChild<QComboBox *>(QStringLiteral("ScopeBox"));
    QCOMPARE(scope->count(), 2);
    QCOMPARE(scope->currentText(), QStringLiteral("最後のゲーム（3回目）"));

    // Game 3: congruent right 300 and 500, incongruent right 600 and wrong 900.
    QCOMPARE(text(window.get(), "CongruentMedian"), QStringLiteral("400 ms"));
    QCOMPARE(text(window.get(), "IncongruentMedian"), QStringLiteral("600 ms"));
    QCOMPARE(text(window.get(), "CongruentAccuracy"), QStringLiteral("100% (2/2)"));
    QCOMPARE(text(window.get(), "IncongruentAccuracy"), QStringLiteral("50% (1/2)"));
    // The difference of the medians, 600 - 400; the wrong answer's 900 ms counts for accuracy but
    // not for the median.
    QCOMPARE(text(window.get(), "EffectValue"), QStringLiteral("200 ms"));
    QCOMPARE(text(window.get(), "EffectInterval"), QStringLiteral("－"));
    auto *grid = window->findChild<QTableWidget *>(QStringLiteral("GridTable"));
    // Rows are words and columns inks; a cell holds the median of its right answers, then wrong
    // answers out of all. A pair that never came up stays empty.
    QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("400 ms\n誤答 0/2"));
    QCOMPARE(grid->item(1, 2)->text(), QStringLiteral("600 ms\n誤答 1/2"));
    QCOMPARE(grid->item(2, 1)->text(), QString());
    QStringList pointsPerSeries;
    for (QAbstractSeries *series : window->findChild<QChartView *>(QStringLiteral("ChartView"))->chart()->series())
        pointsPerSeries << series->name() + QLatin1Char(' ') + QString::number(static_cast<QScatterSeries *>(series)->count());
    // The four series split the game's answers by congruence and correctness: 2 + 1 + 0 + 1 = 4.
    QCOMPARE(pointsPerSeries, QStringList({"一致・正解 2", "不一致・正解 1", "一致・誤答 0", "不一致・誤答 1"}));

    // Games 1 and 3, the stopped game left out. Congruent right: 300, 400..460
    // by 10, 500; n = 9 gives [x(1), x(9)]. Incongruent right: 500..560 by 10,
    // 600; n = 8 gives [x(1), x(8)].
    scope->setCurrentIndex(1);
    QCOMPARE(scope->currentText(), QStringLiteral("全ゲーム（2ゲーム、18問）"));
    // The fifth of nine values is 430; of eight, the middle two are 530 and 540, giving 535. The
    // effect is 535 - 430 = 105.
    QCOMPARE(text(window.get(), "CongruentMedian"), QStringLiteral("430 ms"));
    QCOMPARE(text(window.get(), "IncongruentMedian"), QStringLiteral("535 ms"));
    QCOMPARE(text(window.get(), "IncongruentAccuracy"), QStringLiteral("89% (8/9)"));
    QCOMPARE(text(window.get(), "EffectValue"), QStringLiteral("105 ms"));
    // The ends pair opposite extremes: 500 - 500 = 0 and 600 - 300 = 300.
    QCOMPARE(text(window.get(), "EffectInterval"), QStringLiteral("0 ～ 300 ms"));
    QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("430 ms\n誤答 0/9"));

    auto *games = window->findChild<QTableWidget *>(QStringLiteral("GameEffects"));
    QCOMPARE(games->rowCount(), 2);
    // Games keep their own numbers, so the third is not renumbered when the stopped second is left
    // out. Game 1 has 530 - 430 = 100 ms with all 14 right; game 3 has 3 of 4 right, 75%.
    const QStringList expected[] = {{"1回目", "100 ms", "100%"}, {"3回目", "200 ms", "75%"}};
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column)
            QCOMPARE(games->item(row, column)->text(), expected[row][column]);
    }
}

void TestResultsWindow::csvNeverOverwritesWithoutAsking_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<bool>("written");
    QTest::newRow("new file") << false << false << true;
    QTest::newRow("existing file, not replaced") << true << false << false;
    QTest::newRow("existing file, replaced") << true << true << true;
}

void TestResultsWindow::csvNeverOverwritesWithoutAsking()
{
    QFETCH(bool, exists);
    QFETCH(bool, replace);
    QFETCH(bool, written);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("results.csv"));
    const QByteArray before = "kept\r\n";
    if (exists) {
        // The block ends the file's life here, so its content is flushed and closed before the
        // save dialog looks at it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    const AnswerLog log = threeGames();
    const std::unique_ptr<ResultsWindow> window(new ResultsWindow(nullptr, log));
    window->show();

    bool asked = false;
    chooseInSaveDialog(path, replace, &asked);
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("SaveButton")), Qt::LeftButton);

    // The question has to come when the file exists, and must not come for a new one.
    QCOMPARE(asked, exists);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), written ? answersCsv(log) : before);
    // Saving or declining must leave no second file behind, such as a temporary one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("results.csv")});
}

PEKARUN_UI_TEST_MAIN(TestResultsWindow)
#include "tst_resultswindow.moc"
