// The results window on a real X server at the screen size and scale factor
// the environment gives (QT_SCALE_FACTOR): it opens within the screen's free
// area with both buttons on it, and can be made smaller and larger. Run by
// tests/e2e/results_fit.sh, which names the screenshots of its pages
// (PEKARUN_SCREENSHOTS, a path without the ending).
#include "HistoryKeeper.h"
#include "ResultsWindow.h"
#include "Unit1.h"
#include "UiTestSupport.h"

#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>

#include <random>

using namespace pekarun;

namespace {

/// Three finished games of 50 answers, timed as a player might answer.
AnswerLog threeFullGames()
{
    // The fixed seed makes the draws repeat from run to run with the same standard library.
    std::mt19937 draws(12);
    std::uniform_int_distribution<int> color(0, 4);
    // A rate of 1/150 has a mean of 150 ms. Added to the normal spread around 600 ms it gives a
    // long tail of slow answers: 750 ms on average for congruent ones, 825 ms with the 75 ms added
    // to the others.
    std::exponential_distribution<double> tail(1 / 150.0);
    std::normal_distribution<double> spread(600, 80);
    std::uniform_real_distribution<double> chance;
    AnswerLog log;
    for (int game = 0; game < 3; ++game) {
        log.beginGame(false);
        for (int question = 1; question <= 50; ++question) {
            AnswerRecord answer;
            answer.question = question;
            answer.word = color(draws);
            answer.ink = color(draws);
            answer.right = chance(draws) < 0.95;
            // A wrong answer is the colour after the ink, wrapping at five: ink 4 gives (4 + 1) %
            // 5 = 0. It can therefore never equal the ink.
            answer.answered = answer.right ? answer.ink : (answer.ink + 1) % 5;
            answer.reactionMs = spread(draws) + tail(draws) + (answer.congruent() ? 0 : 75);
            log.add(answer);
        }
        log.endGame(GameOutcome::Finished);
    }
    return log;
}

// Global coordinates, as the screen's free area has them; a child widget's own geometry() is
// relative to its parent.
QRect onScreen(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint()), widget->size());
}

} // namespace

class TestResultsFit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensOnTheScreenAndResizes();
};

void TestResultsFit::opensOnTheScreenAndResizes()
{
    const QString shots = qEnvironmentVariable("PEKARUN_SCREENSHOTS");
    QTemporaryDir dir;
    TForm1 form(dir.path() + QLatin1Char('/'));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *window = new ResultsWindow(&form, threeFullGames(), programHistory());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // An exposed window may still be moved or given its frame by the window manager, which would
    // change the geometry read below.
    QTest::qWait(300);

    const QRect area = window->screen()->availableGeometry();
    qInfo("screen %dx%d (scale %s), free area %d,%d %dx%d; results window at %d,%d %dx%d", window->screen()->size().width(),
          window->screen()->size().height(), qPrintable(qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"))),
          area.x(), area.y(), area.width(), area.height(), window->frameGeometry().x(), window->frameGeometry().y(),
          window->frameGeometry().width(), window->frameGeometry().height());
    if (!shots.isEmpty()) {
        auto *pages = window->findChild<QTabWidget *>(QStringLiteral("Pages"));
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            QTest::qWait(200);
            const QString file = QStringLiteral("%1-%2.png").arg(shots, pages->widget(page)->objectName());
            // Window 0 stands for the whole screen, so the picture also shows where the results
            // window lies on it.
            QVERIFY(window->screen()->grabWindow(0).save(file));
            qInfo("%s", qPrintable(file));
        }
        // Back to the first page, so that the checks below see the same page with and without
        // screenshots.
        pages->setCurrentIndex(0);
    }
    QVERIFY(area.contains(window->frameGeometry()));
    for (const char *name : {"SaveButton", "CloseButton", "ScopeBox"}) {
        auto *widget = window->findChild<QWidget *>(QLatin1String(name));
        QVERIFY2(widget->isVisible() && area.contains(onScreen(widget)), name);
    }

    const QSize opened = window->size();
    // The window manager may apply a resize later or refuse it, so the size is polled until it
    // matches instead of being read once.
    window->resize(opened - QSize(100, 100));
    QTRY_COMPARE(window->size(), opened - QSize(100, 100));
    window->resize(opened);
    QTRY_COMPARE(window->size(), opened);
    // The last use of the pointer: tst_resultswindow.cpp expects the window to be deleted once it
    // is closed.
    window->close();
}

PEKARUN_UI_TEST_MAIN(TestResultsFit)
#include "tst_resultsfit.moc"
