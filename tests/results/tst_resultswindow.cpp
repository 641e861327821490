#include "AnswerCsv.h"
#include "EffectChart.h"
#include "HistoryKeeper.h"
#include "ReactionStats.h"
#include "ResultsWindow.h"
#include "Unit1.h"
#include "UiTestSupport.h"

#include <QAction>
#include <QChartView>
#include <QComboBox>
#include <QFileDialog>
#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScatterSeries>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QValueAxis>

using namespace pekarun;
using namespace pekarun::test;

namespace {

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
    void answerWrong(int count)
    {
        for (int i = 0; i < count; ++i) {
            const bool black = form.game().currentInk() == clBlack;
            QTest::mouseClick(button(black ? QStringLiteral("RedButton") : QStringLiteral("BlackButton")), Qt::LeftButton);
        }
    }
};

AnswerRecord answer(QuizColor word, QuizColor ink, bool right, std::optional<double> ms, bool autoRepeat = false)
{
    return {1, word, ink, right ? ink : (ink + 1) % 5, right, 0, right ? 60 : -100, ms, autoRepeat};
}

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

/// Game 1 finished, game 2 stopped, game 3 finished with an anticipation, an
/// auto-repeat and one answer in a cell of its own; all answered by words,
/// after a finished game answered by colours when swatchesFirst, which shifts
/// their numbers by one.
AnswerLog threeGames(bool swatchesFirst = false)
{
    AnswerLog log;
    if (swatchesFirst) {
        log.beginGame(false, AnswerStyle::Swatches, InkPalette::Design);
        addAnswers(log, {900, 910, 920, 930, 940}, {200, 210, 220, 230, 240}, {100});
        log.endGame(GameOutcome::Finished);
    }
    log.beginGame(false, AnswerStyle::Words, InkPalette::Design);
    addAnswers(log, {400, 410, 420, 430, 440, 450, 460}, {500, 510, 520, 530, 540, 550, 560}, {});
    log.endGame(GameOutcome::Finished);
    log.beginGame(false, AnswerStyle::Words, InkPalette::Design);
    addAnswers(log, {100}, {}, {});
    log.endGame(GameOutcome::Stopped);
    log.beginGame(false, AnswerStyle::Words, InkPalette::Design);
    addAnswers(log, {300, 500}, {600}, {900});
    log.add(answer(0, 0, true, 120));
    log.add(answer(1, 2, true, std::nullopt, true));
    log.add(answer(3, 4, true, 700));
    log.endGame(GameOutcome::Finished);
    return log;
}

/// A column of an effect chart as its label and how it is drawn.
QString columnText(const EffectColumn &column)
{
    static const char *const marks[] = {"nothing", "interval", "×"};
    return column.label + QLatin1Char(' ') + QString::fromUtf8(marks[int(effectMark(column.effect))]);
}

QString text(const QWidget *window, const char *label)
{
    auto *found = window->findChild<QLabel *>(QLatin1String(label));
    return found ? found->text() : QStringLiteral("<no label>");
}

/// Chooses path in the save dialog the next modal window is; answers the
/// overwrite question, if one comes, with replace.
ModalAction chooseInSaveDialog(const QString &path, bool replace, bool *asked)
{
    return ModalAction([=](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        const ModalAction answerQuestion(
            [=](QWidget *answer) {
                auto *question = qobject_cast<QMessageBox *>(answer);
                QVERIFY(question);
                *asked = true;
                question->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
            },
            ModalAction::MayOpen);
        // Typed as a player would; selectFile() of an existing file waits for
        // the folder to be read.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(path);
        static_cast<QDialog *>(dialog)->accept();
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
    void gridOfAllGamesWithCountsAndMargins();
    void textsArePlain();
    void savingFailureNamesTheFileAsPlainText();
    void csvNeverOverwritesWithoutAsking_data();
    void csvNeverOverwritesWithoutAsking();
    void escapeCloseButtonOrCloseBoxCloses_data();
    void escapeCloseButtonOrCloseBoxCloses();
    void timeAxisSpansTheBulkOfTheTimes_data();
    void timeAxisSpansTheBulkOfTheTimes();
};

void TestResultsWindow::menuItemBetweenRankingAndExit()
{
    MainWindow w;
    auto *file = w.form.findChild<QMenu *>(QStringLiteral("File1"));
    QVERIFY(file);
    QStringList items;
    for (const QAction *action : file->actions())
        items << action->objectName() + QLatin1Char(' ') + action->text();
    QCOMPARE(items, QStringList({"N1 ランキング", "Results1 成績", "Measure1 測定…", "ColorVision1 色覚サポート", "Exit1 終了"}));
}

void TestResultsWindow::modalOwnedByTheMainWindowAndDeletedWhenClosed_data()
{
    QTest::addColumn<int>("answersBefore");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<bool>("finishedGame");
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
    if (stop)
        w.clickStart();
    const bool running = w.form.game().isRunning();

    QPointer<QWidget> shown;
    const ModalAction look([&](QWidget *window) {
        shown = window;
        QCOMPARE(window->windowTitle(), QStringLiteral("成績"));
        QCOMPARE(window->parentWidget(), &w.form);
        QVERIFY(window->isModal());
        // Resizable, and within the screen's free area.
        QVERIFY(window->maximumWidth() > window->width() && window->maximumHeight() > window->height());
        QVERIFY(window->screen()->availableGeometry().contains(window->frameGeometry()));
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("emptyLabel"))->isVisible(), !finishedGame);
        QCOMPARE(window->findChild<QWidget *>(QStringLiteral("chartView"))->isVisible(), finishedGame);
        QCOMPARE(window->findChild<QPushButton *>(QStringLiteral("saveButton"))->isEnabled(), answersBefore > 0);
        if (finishedGame) {
            QCOMPARE(text(window, "congruentMedian"), QStringLiteral("－"));
            QCOMPARE(text(window, "effectValue"), QStringLiteral("表示まで：一致の正解あと5問、不一致の正解あと5問"));
            // Clicks sent by the test follow each other faster than any
            // reaction; those under the floor are left out of the accuracy.
            int counted = 0;
            for (const AnswerRecord &answer : w.form.game().answerLog().games().first().answers)
                counted += !answer.congruent() && countsInStatistics(answer);
            QCOMPARE(text(window, "incongruentAccuracy"),
                     counted ? QStringLiteral("0% (0/%1)").arg(counted) : QStringLiteral("－"));
        }
        QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
    });
    w.form.findChild<QAction *>(QStringLiteral("Results1"))->trigger();
    QVERIFY(shown.isNull());
    // The window comes from the results module, whose class is not the test's own copy.
    QVERIFY(!w.form.findChild<QWidget *>(QStringLiteral("resultsWindow")));
    QCOMPARE(w.form.game().isRunning(), running);
}

// Not a design window: Esc closes it, as it closes any window of its kind,
// and the window is deleted whichever way it is closed.
void TestResultsWindow::escapeCloseButtonOrCloseBoxCloses_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("close button") << "button";
    QTest::newRow("title bar close box") << "box";
}

void TestResultsWindow::escapeCloseButtonOrCloseBoxCloses()
{
    QFETCH(QString, way);
    MainWindow w;
    QPointer<QWidget> shown;
    bool closed = false;
    const ModalAction closeIt([&](QWidget *window) {
        shown = window;
        if (way == QLatin1String("Esc")) {
            // Where a player's key goes: to the focused control, once the window is active.
            // qWaitForWindowActive would not wait: it counts a dialog active while its owner is.
            if (QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }))
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else if (way == QLatin1String("button")) {
            QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
        } else {
            window->close();
        }
        closed = !window->isVisible();
        if (!closed)
            window->close();
    });
    w.form.findChild<QAction *>(QStringLiteral("Results1"))->trigger();
    QVERIFY(closed);
    QVERIFY(shown.isNull());
}

// A single very slow answer must not squeeze the others into the axis' foot:
// the axis spans the bulk, the slow answer sits at its top edge with its time
// written in the chart.
void TestResultsWindow::timeAxisSpansTheBulkOfTheTimes_data()
{
    QTest::addColumn<QList<double>>("slow");
    QTest::addColumn<double>("lowestTop");
    QTest::addColumn<double>("highestTop");
    QTest::addColumn<QStringList>("notes");
    QTest::newRow("no slow answer") << QList<double>{} << 1000.0 << 1000.0 << QStringList{};
    QTest::newRow("a slow answer among many") << QList<double>{1400} << 1400.0 << 1500.0 << QStringList{};
    QTest::newRow("one of 21 seconds") << QList<double>{21000} << 900.0 << 1500.0 << QStringList{"21000 ms"};
    QTest::newRow("two far out") << QList<double>{21000, 8400} << 900.0 << 1500.0 << QStringList{"21000 ms", "8400 ms"};
    QTest::newRow("a wrong one beyond the reaction ceiling") << QList<double>{-75000} << 900.0 << 1500.0 << QStringList{"75000 ms"};
    QTest::newRow("an infinite one, drawn nowhere") << QList<double>{qInf()} << 900.0 << 1500.0 << QStringList{};
    QTest::newRow("not a number, drawn nowhere") << QList<double>{qQNaN()} << 900.0 << 1500.0 << QStringList{};
}

void TestResultsWindow::timeAxisSpansTheBulkOfTheTimes()
{
    QFETCH(QList<double>, slow);
    QFETCH(double, lowestTop);
    QFETCH(double, highestTop);
    QFETCH(QStringList, notes);
    AnswerLog log;
    log.beginGame(false, AnswerStyle::Words, InkPalette::Design);
    for (int i = 0; i < 48; ++i)
        log.add(answer(i % 5, (i / 5) % 5, true, 500 + (i * 37) % 400));
    // A negative time marks a wrong answer, left out of the statistics.
    for (double ms : slow)
        log.add(ms > 0 ? answer(1, 2, true, ms) : answer(1, 2, false, -ms));
    log.endGame(GameOutcome::Finished);
    const std::unique_ptr<ResultsWindow> window(new ResultsWindow(nullptr, log, programHistory()));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QChart *chart = window->findChild<QChartView *>(QStringLiteral("chartView"))->chart();

    const auto *up = static_cast<QValueAxis *>(chart->axes(Qt::Vertical).first());
    QVERIFY2(up->max() >= lowestTop && up->max() <= highestTop, qPrintable(QString::number(up->max())));
    double highestPoint = 0;
    for (QAbstractSeries *series : chart->series()) {
        for (const QPointF &point : static_cast<QScatterSeries *>(series)->points())
            highestPoint = std::max(highestPoint, point.y());
    }
    QCOMPARE(highestPoint, notes.isEmpty() ? highestPoint : up->max());
    QStringList written;
    for (const QGraphicsItem *item : chart->scene()->items()) {
        if (const auto *note = dynamic_cast<const QGraphicsSimpleTextItem *>(item); note && note->isVisible()) {
            written << note->text();
            QVERIFY(chart->plotArea().adjusted(-2, -20, 2, 0).contains(note->sceneBoundingRect()));
        }
    }
    written.sort();
    QCOMPARE(written, notes);
}

void TestResultsWindow::lastGameAndAllFinishedGames()
{
    const std::unique_ptr<ResultsWindow> window(new ResultsWindow(nullptr, threeGames(true), programHistory()));
    window->show();
    QVERIFY(!window->findChild<QLabel *>(QStringLiteral("emptyLabel"))->isVisible());
    auto *scope = window->findChild<QComboBox *>(QStringLiteral("scopeBox"));
    QCOMPARE(scope->count(), 2);
    QCOMPARE(scope->currentText(), QStringLiteral("最後のゲーム（4回目）"));

    // Game 4: congruent right 300 and 500, incongruent right 600 and 700 and
    // wrong 900; the 120 ms press and the auto-repeat are left out.
    QCOMPARE(text(window.get(), "congruentMedian"), QStringLiteral("400 ms"));
    QCOMPARE(text(window.get(), "incongruentMedian"), QStringLiteral("650 ms"));
    QCOMPARE(text(window.get(), "congruentAccuracy"), QStringLiteral("100% (2/2)"));
    QCOMPARE(text(window.get(), "incongruentAccuracy"), QStringLiteral("67% (2/3)"));
    QCOMPARE(text(window.get(), "effectValue"), QStringLiteral("表示まで：一致の正解あと3問、不一致の正解あと3問"));
    QCOMPARE(text(window.get(), "effectInterval"), QStringLiteral("－"));
    QVERIFY(text(window.get(), "leftOutLabel").startsWith(QStringLiteral("集計から除いた回答：2問")));
    QStringList pointsPerSeries;
    for (QAbstractSeries *series : window->findChild<QChartView *>(QStringLiteral("chartView"))->chart()->series())
        pointsPerSeries << series->name() + QLatin1Char(' ') + QString::number(static_cast<QScatterSeries *>(series)->count());
    QCOMPARE(pointsPerSeries, QStringList({"一致・正解 2", "不一致・正解 2", "一致・誤答 0", "不一致・誤答 1",
                                           "除外（150 ms 未満・キーリピート） 2"}));

    // Games 2 and 4, the stopped game and the game answered by colours left out. Congruent right: 300, 400..460
    // by 10, 500; n = 9, so the median's 95 % interval is [x(2), x(8)].
    // Incongruent right: 500..560 by 10, 600, 700; n = 9 again.
    scope->setCurrentIndex(1);
    QCOMPARE(scope->currentText(), QStringLiteral("全ゲーム（文字、2ゲーム、21問）"));
    QCOMPARE(text(window.get(), "congruentMedian"), QStringLiteral("430 ms（400 ～ 460 ms）"));
    QCOMPARE(text(window.get(), "incongruentMedian"), QStringLiteral("540 ms（510 ～ 600 ms）"));
    QCOMPARE(text(window.get(), "incongruentAccuracy"), QStringLiteral("90% (9/10)"));
    QCOMPARE(text(window.get(), "effectValue"), QStringLiteral("110 ms"));
    // Price–Bonett: both medians' errors from [x(2), x(8)] at coverage
    // 1 - 2 * 10/512, i.e. 60 and 90 ms over 2 * 2.0635; 110 +- 1.96 * 26.2.
    QCOMPARE(text(window.get(), "effectInterval"), QStringLiteral("59 ～ 161 ms"));
    QVERIFY(text(window.get(), "leftOutLabel").startsWith(QStringLiteral("集計から除いた回答：2問")));
    QCOMPARE(text(window.get(), "otherStyleLabel"),
             QStringLiteral("答え方のちがう1ゲームは合わせていません（「これまでの履歴」で答え方ごとに見られます）。"));

    auto *games = window->findChild<QTableWidget *>(QStringLiteral("gameEffects"));
    QCOMPARE(games->rowCount(), 2);
    // Game 2: seven a side, [x(1), x(7)] at coverage 1 - 2/128: 100 +- 1.96 * 17.55.
    const QStringList expected[] = {{"2回目", "100 ms（66 ～ 134 ms）", "100%"},
                                    {"4回目", "区間なし：時間のある正解 一致2問・不一致2問", "80%"}};
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column)
            QCOMPARE(games->item(row, column)->text(), expected[row][column]);
    }
    // The same chart as the history's days: game 2 with its interval, game 4 a × for want of one.
    const auto *trend = window->findChild<EffectChart *>(QStringLiteral("gameChart"));
    QCOMPARE(trend->title(), QStringLiteral("干渉効果と95%区間（ms）"));
    QStringList columns;
    for (const EffectColumn &column : trend->columns())
        columns << columnText(column);
    QCOMPARE(columns.filter(QStringLiteral("interval")).size(), 1);
    QCOMPARE(columns, QStringList({"2 interval", "4 ×"}));
}

// All finished games, whatever the scope: each cell's median with the answers
// behind it, cells on fewer than five greyed, and the margins by word and ink.
void TestResultsWindow::gridOfAllGamesWithCountsAndMargins()
{
    const std::unique_ptr<ResultsWindow> window(new ResultsWindow(nullptr, threeGames(), programHistory()));
    window->show();
    auto *grid = window->findChild<QTableWidget *>(QStringLiteral("gridTable"));
    QCOMPARE(grid->rowCount(), 6);
    QCOMPARE(grid->columnCount(), 6);
    QCOMPARE(grid->horizontalHeaderItem(5)->text(), QStringLiteral("文字ごと"));
    QCOMPARE(grid->verticalHeaderItem(5)->text(), QStringLiteral("色ごと"));
    QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("430 ms\n9問（誤答0）"));
    QCOMPARE(grid->item(1, 2)->text(), QStringLiteral("535 ms\n8問（誤答1）"));
    QCOMPARE(grid->item(3, 4)->text(), QStringLiteral("700 ms\n1問（誤答0）"));
    QCOMPARE(grid->item(2, 1)->text(), QString());
    QCOMPARE(grid->item(1, 5)->text(), grid->item(1, 2)->text()); // the word あか, every ink
    QCOMPARE(grid->item(5, 4)->text(), grid->item(3, 4)->text()); // the ink きいろ, every word
    const QColor normal = grid->item(0, 0)->foreground().color();
    QCOMPARE(grid->item(3, 4)->foreground().color(), toQColor(clGray));
    QVERIFY(normal != toQColor(clGray));
    QCOMPARE(grid->item(1, 2)->foreground().color(), normal);

    window->findChild<QComboBox *>(QStringLiteral("scopeBox"))->setCurrentIndex(0);
    QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("430 ms\n9問（誤答0）"));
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
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    const AnswerLog log = threeGames();
    const std::unique_ptr<ResultsWindow> window(new ResultsWindow(nullptr, log, programHistory()));
    window->show();

    bool asked = false;
    const ModalAction choose = chooseInSaveDialog(path, replace, &asked);
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("saveButton")), Qt::LeftButton);

    QCOMPARE(asked, exists);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), written ? answersCsv(log) : before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("results.csv")});
}

// Whatever the window shows is drawn as it is: no label of it reads markup.
void TestResultsWindow::textsArePlain()
{
    const std::unique_ptr<ResultsWindow> window(new ResultsWindow(nullptr, threeGames(), programHistory()));
    for (const QLabel *label : window->findChildren<QLabel *>())
        QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
}

void TestResultsWindow::savingFailureNamesTheFileAsPlainText()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("<img src=x>/results.csv"));
    const std::unique_ptr<ResultsWindow> window(new ResultsWindow(nullptr, threeGames(), programHistory()));
    window->show();
    bool asked = false;
    const ModalAction choose = chooseInSaveDialog(path, false, &asked);
    QWidget *dialog = nullptr;
    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    const ModalAction readError([&](QWidget *modal) {
        dialog = modal;
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        format = box->textFormat();
        shown = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("saveButton")), Qt::LeftButton);
    QVERIFY(dialog);
    QCOMPARE(format, Qt::PlainText);
    QVERIFY2(shown.startsWith(QDir::toNativeSeparators(path) + QStringLiteral(" に保存できませんでした。")), qPrintable(shown));
    QVERIFY(!QFile::exists(path));
}

PEKARUN_UI_TEST_MAIN(TestResultsWindow)
#include "tst_resultswindow.moc"
