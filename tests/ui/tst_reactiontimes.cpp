#include "ReactionClock.h"
#include "Unit1.h"
#include "UiTestSupport.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWindow>

#include <random>

using namespace pekarun;

namespace {

constexpr qint64 NsPerMs = 1000000;

/// A main window whose paints are timed by a clock the test sets, and input
/// events whose stamps the test chooses, as the window system would give them.
struct TimedWindow {
    QTemporaryDir dir;
    qint64 nowNs = 0;
    std::unique_ptr<TForm1> form;

    TimedWindow()
    {
        form = std::make_unique<TForm1>(dir.path() + QLatin1Char('/'), nullptr, [this] { return nowNs; });
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QCoreApplication::sendPostedEvents(form.get(), QEvent::UpdateRequest);
    }

    /// Lets the window paint what changed, finishing at monotonic time ns.
    void paintAt(qint64 ns)
    {
        nowNs = ns;
        QCoreApplication::sendPostedEvents(form.get(), QEvent::UpdateRequest);
    }

    void key(QEvent::Type type, Qt::Key code, const QString &text, quint32 stamp, bool autoRepeat = false)
    {
        // X keycodes: the main row's 1 is 10, 2 is 11.
        const quint32 scanCode = code >= Qt::Key_1 && code <= Qt::Key_9 ? 10 + (code - Qt::Key_1) : 0;
        QKeyEvent event(type, code, Qt::NoModifier, scanCode, 0, 0, text, autoRepeat);
        event.setTimestamp(stamp);
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(QApplication::focusWidget(), &event);
    }

    /// A press and release on a button, through the window-system path.
    void click(QWidget *button, quint32 pressStamp, quint32 releaseStamp)
    {
        QWindow *window = form->windowHandle();
        const QPointF local = window->mapFromGlobal(button->mapToGlobal(button->rect().center()));
        const QPointF global = window->mapToGlobal(local);
        // The stamp parameter is an int; its 32 bits arrive unchanged.
        qt_handleMouseEvent(window, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
                            Qt::NoModifier, int(pressStamp));
        qt_handleMouseEvent(window, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                            Qt::NoModifier, int(releaseStamp));
    }
};

} // namespace

class TestReactionTimes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void timedFromThePaintToTheInputsOwnStamp_data();
    void timedFromThePaintToTheInputsOwnStamp();
    void clocksRelatedByThePromptestPress_data();
    void clocksRelatedByThePromptestPress();
    void autoRepeatAnswersWithoutATime_data();
    void autoRepeatAnswersWithoutATime();
    void followsAStampClockThatDrifts_data();
    void followsAStampClockThatDrifts();
};

void TestReactionTimes::timedFromThePaintToTheInputsOwnStamp_data()
{
    QTest::addColumn<quint32>("firstStamp");
    QTest::newRow("stamps from 5 s") << quint32(5000);
    QTest::newRow("stamps across the 32-bit wrap") << quint32(0xFFFFFF00);
}

// The clocks are related at the first press: its stamp and the monotonic time
// when it arrives. Later stamps count from there, whenever they are handled.
void TestReactionTimes::timedFromThePaintToTheInputsOwnStamp()
{
    QFETCH(quint32, firstStamp);
    TimedWindow w;
    const qint64 firstNs = 1000000 * NsPerMs;
    const auto msAfterFirst = [&](qint64 ms) { return firstNs + ms * NsPerMs; };

    auto *start = w.form->findChild<QPushButton *>(QStringLiteral("StartButton"));
    start->setFocus();
    w.nowNs = firstNs;
    w.key(QEvent::KeyPress, Qt::Key_Space, QStringLiteral(" "), firstStamp);
    w.nowNs = msAfterFirst(75);
    w.key(QEvent::KeyRelease, Qt::Key_Space, QStringLiteral(" "), firstStamp + 60);
    QVERIFY(w.form->game().isRunning());

    // Question 1 is on screen 100 ms after the first press; answered by key 537 ms later,
    // handled 20 ms after that.
    w.paintAt(msAfterFirst(100));
    w.nowNs = msAfterFirst(657);
    w.key(QEvent::KeyPress, Qt::Key_1, QStringLiteral("1"), firstStamp + 637);
    w.key(QEvent::KeyRelease, Qt::Key_1, QString(), firstStamp + 700);

    // Question 2 at 900 ms, clicked 402 ms later; the press counts, not the release.
    w.paintAt(msAfterFirst(900));
    w.nowNs = msAfterFirst(1500);
    w.click(w.form->findChild<QPushButton *>(QStringLiteral("RedButton")), firstStamp + 1302, firstStamp + 1390);

    // Question 3 at 2000.25 ms; a press stamped before that paint was no reaction to it.
    w.paintAt(msAfterFirst(2000) + NsPerMs / 4);
    w.nowNs = msAfterFirst(2100);
    w.key(QEvent::KeyPress, Qt::Key_2, QStringLiteral("2"), firstStamp + 1990);
    w.key(QEvent::KeyRelease, Qt::Key_2, QString(), firstStamp + 2050);

    // Question 4 at 2500.25 ms, the key at 2800: sub-millisecond paint times are kept.
    w.paintAt(msAfterFirst(2500) + NsPerMs / 4);
    w.nowNs = msAfterFirst(2801);
    w.key(QEvent::KeyPress, Qt::Key_3, QStringLiteral("3"), firstStamp + 2800);

    const QList<AnswerRecord> answers = w.form->game().answerLog().games().first().answers;
    QCOMPARE(answers.size(), 4);
    QCOMPARE(answers[0].reactionMs, std::optional<double>(537));
    QCOMPARE(answers[0].answered, 0);
    QCOMPARE(answers[1].reactionMs, std::optional<double>(402));
    QCOMPARE(answers[1].answered, 1);
    QCOMPARE(answers[2].reactionMs, std::optional<double>(-10.25));
    QCOMPARE(answers[3].reactionMs, std::optional<double>(299.75));
}

using Press = QPair<quint32, qint64>; // stamp in ms, arrival on the monotonic clock in ms

void TestReactionTimes::clocksRelatedByThePromptestPress_data()
{
    QTest::addColumn<QList<Press>>("earlier");
    QTest::addColumn<double>("expected");
    // Each row then shows a question at 6500 ms and presses a key stamped
    // 2800 that arrives at 6805 ms.
    QTest::newRow("prompt first press") << QList<Press>{{1000, 5000}, {2000, 6010}} << 300.0;
    // The first press arrived 30 ms after its stamp, the second 1 ms: by the
    // first, the second would have arrived before it was stamped.
    QTest::newRow("late first press, prompt second") << QList<Press>{{1000, 5030}, {2000, 6001}} << 301.0;
    // By the first press the key would arrive 25 ms before its stamp; it is
    // taken as stamped when it arrived.
    QTest::newRow("late first press alone") << QList<Press>{{1000, 5030}} << 305.0;
    // A press 4000 ms after its stamp, prompter than the key's 4005, is
    // still the reference a little under a day later, and no longer after one.
    constexpr qint64 AlmostADay = 86399000, JustOverADay = 86401000;
    QTest::newRow("prompt press, 23:59:59 before")
        << QList<Press>{{quint32(2800 - AlmostADay), 6800 - AlmostADay}} << 300.0;
    QTest::newRow("prompt press, 24:00:01 before")
        << QList<Press>{{quint32(2800 - JustOverADay), 6800 - JustOverADay}} << 305.0;
}

void TestReactionTimes::clocksRelatedByThePromptestPress()
{
    QFETCH(QList<Press>, earlier);
    QFETCH(double, expected);
    qint64 nowMs = 0;
    ReactionClock clock([&] { return nowMs * NsPerMs; });
    for (const auto &[stamp, arrivalMs] : earlier) {
        nowMs = arrivalMs;
        clock.pressed(stamp);
    }
    clock.questionChanged();
    nowMs = 6500;
    clock.paintEnded();
    nowMs = 6805;
    clock.pressed(2800);
    QCOMPARE(clock.reactionMs(), std::optional<double>(expected));
}

void TestReactionTimes::autoRepeatAnswersWithoutATime_data()
{
    QTest::addColumn<bool>("markedByQt");
    QTest::newRow("marked auto-repeat") << true;
    // Qt marks a repeat only when the press is already queued behind its
    // release; the one stamp the X server gives both still tells.
    QTest::newRow("unmarked, stamped with its release") << false;
}

// X11 repeats a held key as a release and a press: each press still answers,
// as every character key does, but is timed as nothing.
void TestReactionTimes::autoRepeatAnswersWithoutATime()
{
    QFETCH(bool, markedByQt);
    TimedWindow w;
    w.form->findChild<QPushButton *>(QStringLiteral("StartButton"))->click();
    w.paintAt(1000 * NsPerMs);
    w.nowNs = 1500 * NsPerMs;
    w.key(QEvent::KeyPress, Qt::Key_1, QStringLiteral("1"), 1500);
    w.paintAt(1510 * NsPerMs);
    w.nowNs = 2000 * NsPerMs;
    w.key(QEvent::KeyRelease, Qt::Key_1, QStringLiteral("1"), 2000, markedByQt);
    w.key(QEvent::KeyPress, Qt::Key_1, QStringLiteral("1"), 2000, markedByQt);
    w.paintAt(2010 * NsPerMs);
    w.nowNs = 2600 * NsPerMs;
    w.key(QEvent::KeyRelease, Qt::Key_1, QStringLiteral("1"), 2600);
    w.key(QEvent::KeyPress, Qt::Key_2, QStringLiteral("2"), 2600);

    const QList<AnswerRecord> answers = w.form->game().answerLog().games().first().answers;
    QCOMPARE(answers.size(), 3);
    QCOMPARE(answers[0].reactionMs, std::optional<double>(500));
    QVERIFY(!answers[0].autoRepeat);
    QCOMPARE(answers[1].answered, 0);
    QVERIFY(answers[1].autoRepeat);
    QCOMPARE(answers[1].reactionMs, std::optional<double>());
    QVERIFY(!answers[2].autoRepeat);
    QCOMPARE(answers[2].reactionMs, std::optional<double>(590));
}

void TestReactionTimes::followsAStampClockThatDrifts_data()
{
    QTest::addColumn<double>("stampRate");
    QTest::newRow("stamp clock 100 ppm slower") << 1 - 100e-6;
    QTest::newRow("stamp clock 100 ppm faster") << 1 + 100e-6;
    QTest::newRow("the same clock") << 1.0;
}

// An hour of games: 50 answers 300-900 ms after each paint, a pause of 5-60 s
// before each game, presses stamped in whole milliseconds by a clock at its
// own rate and arriving 0.1-1 ms after their stamp, as on an idle machine.
// Every time within 2 ms, of which 1 ms is the stamps' resolution.
void TestReactionTimes::followsAStampClockThatDrifts()
{
    QFETCH(double, stampRate);
    std::mt19937_64 bits(7);
    const auto uniform = [&](double low, double high) { return low + (high - low) * double(bits() >> 11) / 9007199254740992.0; };
    qint64 nowNs = 0;
    ReactionClock clock([&] { return nowNs; });
    // The stamp clock started 3 h 20 min before the monotonic one.
    const auto stampAt = [&](double ns) { return quint32(qint64(12e6 + ns / 1e6 * stampRate)); };
    double localNs = 0, worstMs = 0;
    int answers = 0;
    while (localNs < 3600e9) {
        localNs += uniform(5e9, 60e9);
        nowNs = qint64(localNs + uniform(0.1e6, 1e6));
        clock.pressed(stampAt(localNs)); // the start button
        for (int question = 0; question < 50; ++question) {
            localNs += 10e6;
            clock.questionChanged();
            nowNs = qint64(localNs);
            clock.paintEnded();
            const double reactionNs = uniform(300e6, 900e6);
            localNs += reactionNs;
            nowNs = qint64(localNs + uniform(0.1e6, 1e6));
            clock.pressed(stampAt(localNs));
            const std::optional<double> measured = clock.reactionMs();
            QVERIFY(measured);
            worstMs = std::max(worstMs, std::abs(*measured - reactionNs / 1e6));
            ++answers;
        }
    }
    qInfo("%d answers over %.0f min: largest error %.2f ms", answers, localNs / 60e9, worstMs);
    QVERIFY2(worstMs <= 2, qPrintable(QString::number(worstMs)));
}

PEKARUN_UI_TEST_MAIN(TestReactionTimes)
#include "tst_reactiontimes.moc"
