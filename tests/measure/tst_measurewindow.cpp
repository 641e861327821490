/*
 * Runs the measurement window through whole sessions and checks what it shows and what it leaves
 * behind. A TimedSession drives the window, and runPlan answers its trials from a list of planned
 * answers. Afterwards the tests read the trials file, summary.csv, the history and the end
 * screen's message, and compare them with the plan. Further tests stop a session with Escape,
 * decline that stop, and give an output folder that cannot be used. Questions from the window are
 * answered by a ModalAction, which must exist before the key that opens them is pressed.
 */
#include "HistoryKeeper.h"
#include "MeasureWindowTestSupport.h"

#include "SessionSummary.h"
#include "SummaryCsv.h"

#include <QMessageBox>

using namespace pekarun;
using namespace pekarun::test;
using Screen = MeasurementWindow::Screen;

namespace {

// Fixation and blank last 0 ms so that a session runs quickly. Tests that need a word to stay on
// screen raise deadlineMs afterwards.
Protocol smallProtocol(int trials, int practice, int blocks, double neutral)
{
    Protocol protocol;
    protocol.name = QStringLiteral("class-test");
    protocol.trials = trials;
    protocol.practiceTrials = practice;
    protocol.blocks = blocks;
    protocol.congruentShare = 0.5;
    protocol.neutralShare = neutral;
    protocol.fixationMs = 0;
    protocol.blankMs = 0;
    protocol.deadlineMs = 500;
    return protocol;
}

/// What the test does with a trial: the key (0 lets it time out), right or
/// wrong against the ink, and the reaction time.
struct Plan {
    // Has no effect when reactionMs is 0, since no key is pressed then.
    bool right;
    int reactionMs; ///< 0: let the deadline pass
};

// Takes the next colour and wraps from the last to 0, so the result is valid and differs from the
// ink.
QuizColor wrongColor(QuizColor ink)
{
    return (ink + 1) % QuizColor(QuizColors.size());
}

/// Carries out plan on the session's trials in order, going on from every text
/// screen with Space, and checks that each word is drawn in its ink.
void runPlan(TimedSession &run, const QList<Plan> &plan)
{
    for (const Plan &step : plan) {
        // The text screens between trials, such as the end of practice or a pause, are left here,
        // so a plan lists trials only.
        if (run.waitForTextScreen() != Screen::Word)
            run.goOn();
        QVERIFY(run.window->session().currentTrial());
        // Kept as a copy, because the answer below moves the session on while the trial's ink is
        // still needed.
        const Trial trial = *run.window->session().currentTrial();
        // The word's text and colour are not compared for a trial that times out.
        if (step.reactionMs == 0) {
            run.letWordTimeOut();
            continue;
        }
        QTRY_COMPARE(run.window->screen(), Screen::Word);
        QCOMPARE(run.stimulus()->text(), wordText(trial, wordSet(run.info.protocol.words)));
        QCOMPARE(run.stimulus()->palette().color(QPalette::WindowText),
                 toQColor(ShownColor(ColorValue(trial.ink), run.info.palette)));
        const QuizColor key = step.right ? trial.ink : wrongColor(trial.ink);
        // Colours count from 0 and the keys from 1.
        run.answerWord(key + 1, step.reactionMs);
        // A failed check in answerWord returns only from there; going on would bury the first
        // failure under later ones.
        if (QTest::currentTestFailed())
            return;
    }
}

// Adds up one figure over the conditions, for example n_congruent, n_incongruent and n_neutral for
// the prefix "n_". A missing column counts as 0.
int sumOf(const QMap<QString, QString> &row, const QString &prefix)
{
    int sum = 0;
    for (Condition condition : Conditions)
        sum += row.value(prefix + conditionName(condition)).toInt();
    return sum;
}

} // namespace

class TestMeasurementWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wholeSessionWritesEveryTrialAndOneSummaryRow_data();
    void wholeSessionWritesEveryTrialAndOneSummaryRow();
    void stoppedSessionKeepsWhatItHasMarkedStopped_data();
    void stoppedSessionKeepsWhatItHasMarkedStopped();
    void declinedStopShowsTheInterruptedTrialAgain();
    void endScreenShowsEveryEffectWithItsInterval_data();
    void endScreenShowsEveryEffectWithItsInterval();
    void filesThatCannotBeWrittenAreShownWithTheReason();
};

void TestMeasurementWindow::wholeSessionWritesEveryTrialAndOneSummaryRow_data()
{
    // The enums travel as int, so they need no metatype declaration; the test casts them back.
    QTest::addColumn<int>("script");
    QTest::addColumn<int>("palette");
    QTest::addColumn<QString>("wordsName");
    QTest::addColumn<QString>("paletteName");
    QTest::newRow("hiragana, the design's inks")
        << int(WordScript::Hiragana) << int(InkPalette::Design) << "hiragana" << "design";
    QTest::newRow("english, the colour-vision inks")
        << int(WordScript::English) << int(InkPalette::ColorVision) << "english" << "color_vision";
}

void TestMeasurementWindow::wholeSessionWritesEveryTrialAndOneSummaryRow()
{
    QFETCH(int, script);
    QFETCH(int, palette);
    QFETCH(QString, wordsName);
    QFETCH(QString, paletteName);
    // Eight trials with shares 0.5 and 0.25 give 4 congruent, 2 neutral and 2 incongruent ones,
    // the numbers expected in the summary row below.
    Protocol protocol = smallProtocol(8, 2, 2, 0.25);
    protocol.words = WordScript(script);
    TimedSession run(protocol, InkPalette(palette));
    QCOMPARE(run.window->screen(), Screen::Instructions);
    run.goOn();
    // Two practice trials, then eight in two blocks: a wrong answer, a time-out
    // and an answer faster than anyone reads.
    const QList<Plan> plan{{true, 450}, {false, 500}, {true, 400}, {true, 420}, {true, 0},
                           {true, 100}, {false, 610}, {true, 430}, {true, 440}, {true, 455}};
    runPlan(run, plan);
    QTRY_COMPARE(run.window->screen(), Screen::End);

    QList<Screen> textScreens = run.screens;
    // Drops the screens that repeat with every trial, so only the order of the others is compared.
    // Two blocks have a single pause between them.
    textScreens.removeIf([](Screen s) { return s == Screen::Fixation || s == Screen::Word || s == Screen::Blank; });
    QCOMPARE(textScreens, (QList<Screen>{Screen::PracticeOver, Screen::Pause, Screen::Saving, Screen::End}));

    const CsvRows trials = readCsv(run.folder + u'/' + trialsFileName(run.info));
    QCOMPARE(trials.header, trialsColumns());
    QCOMPARE(trials.rows.size(), plan.size());
    // Conditions, words and inks depend on the seed, so the expected values come from the
    // session's own list, matched to the rows by index.
    const QList<Trial> &shown = run.window->session().trials();
    for (qsizetype i = 0; i < plan.size(); ++i) {
        const QMap<QString, QString> &row = trials.rows[i];
        const Trial &trial = shown[i];
        const Plan &step = plan[i];
        QCOMPARE(row.size(), trialsColumns().size());
        QCOMPARE(row["participant"], "s01");
        QCOMPARE(row["session"], "3");
        QCOMPARE(row["session_id"], run.info.sessionId);
        QCOMPARE(row["protocol"], "class-test");
        QCOMPARE(row["words"], wordsName);
        QCOMPARE(row["seed"], QString::number(run.info.seed));
        QCOMPARE(row["practice"], i < 2 ? "1" : "0");
        // Rows 0 and 1 are practice in block 0, rows 2 to 5 are block 1 and rows 6 to 9 are block
        // 2. The trial number starts again after practice, so row 2 is trial 1 and row 9 is trial
        // 8.
        QCOMPARE(row["block"], QString::number(i < 2 ? 0 : i < 6 ? 1 : 2));
        QCOMPARE(row["trial"], QString::number(i < 2 ? i + 1 : i - 1));
        QCOMPARE(row["condition"], conditionName(trial.condition));
        QCOMPARE(row["word"], wordText(trial, wordSet(protocol.words)));
        QCOMPARE(row["ink"], colorName(trial.ink));
        const bool timedOut = step.reactionMs == 0;
        QCOMPARE(row["response"],
                 timedOut ? QString() : colorName(step.right ? trial.ink : wrongColor(trial.ink)));
        // The timed-out step is planned as right, yet it counts as not correct, with response and
        // time left empty.
        QCOMPARE(row["correct"], step.right && !timedOut ? "1" : "0");
        QCOMPARE(row["rt_ms"], timedOut ? QString() : QStringLiteral("%1.0").arg(step.reactionMs));
        QCOMPARE(row["timed_out"], timedOut ? "1" : "0");
        // The answer after 100 ms keeps its response, its time and its correct mark; the exclusion
        // is noted in a column of its own.
        QCOMPARE(row["excluded"], step.reactionMs == 100 ? "anticipation" : "");
        QCOMPARE(row["palette"], paletteName);
        QCOMPARE(row["started_local"], startedText(run.info.startedLocal));
        QCOMPARE(row["program_version"], "9.9");
    }

    const CsvRows summary = readCsv(run.folder + QStringLiteral("/summary.csv"));
    QCOMPARE(summary.header, summaryColumns());
    QCOMPARE(summary.rows.size(), 1);
    const QMap<QString, QString> &row = summary.rows.first();
    QCOMPARE(row.size(), summaryColumns().size());
    QCOMPARE(row["participant"], "s01");
    QCOMPARE(row["session_id"], run.info.sessionId);
    QCOMPARE(row["words"], wordsName);
    QCOMPARE(row["stopped"], "0");
    QCOMPARE(row["n_congruent"], "4");
    QCOMPARE(row["n_incongruent"], "2");
    QCOMPARE(row["n_neutral"], "2");
    // The time-out and the fast answer may fall in any condition, depending on the seed, so only
    // the sums over the conditions are known.
    QCOMPARE(sumOf(row, QStringLiteral("timeouts_")), 1);
    QCOMPARE(sumOf(row, QStringLiteral("excluded_")), 1);

    // The history keeps the session with every trial the file has.
    std::optional<StoredSession> kept;
    // Picks the session by its id, because the history may also hold others, such as the one from
    // the previous table row. If none matches, kept stays empty and the check after the loop fails
    // before it is dereferenced.
    QVERIFY2(programHistory().history().forEachSession(QDateTime(), [&](const StoredSession &stored) {
        if (stored.info.sessionId == run.info.sessionId)
            kept = stored;
        return true;
    }), qPrintable(programHistory().history().state().problem));
    QVERIFY(kept);
    QVERIFY(!kept->stopped);
    QFile file(run.folder + u'/' + trialsFileName(run.info));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Building the CSV again from the stored session and comparing it byte for byte with the file
    // shows that the history lost nothing the file has.
    QCOMPARE(trialsCsv(kept->info, kept->outcomes), file.readAll());
    QVERIFY(run.message().contains(QStringLiteral("履歴（成績の画面）にも残しました。")));
}

void TestMeasurementWindow::stoppedSessionKeepsWhatItHasMarkedStopped_data()
{
    QTest::addColumn<int>("answeredBeforeEsc");
    QTest::newRow("on the instructions") << 0;
    QTest::newRow("after three trials") << 3;
}

void TestMeasurementWindow::stoppedSessionKeepsWhatItHasMarkedStopped()
{
    QFETCH(int, answeredBeforeEsc);
    Protocol protocol = smallProtocol(8, 0, 1, 0.25);
    // The word waits for Esc, however slow the machine.
    protocol.deadlineMs = 60000;
    TimedSession run(protocol);
    if (answeredBeforeEsc > 0) {
        run.goOn();
        runPlan(run, QList<Plan>(answeredBeforeEsc, Plan{true, 500}));
        // Escape is to arrive in the middle of the fourth trial, after three have been answered.
        QTRY_COMPARE(run.window->screen(), Screen::Word);
    }
    QString question;
    // Starts with a value that the later check refuses, so the test cannot pass if the question
    // never appeared.
    Qt::TextFormat format = Qt::RichText;
    {
        // In place before Escape is pressed, and gone at the end of this block, so it cannot
        // answer anything that opens later in the test.
        const ModalAction answerYes([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box);
            question = box->text();
            format = box->textFormat();
            box->button(QMessageBox::Yes)->click();
        });
        QTest::keyClick(run.window.get(), Qt::Key_Escape);
    }
    QVERIFY(question.contains(QStringLiteral("やめますか")));
    QCOMPARE(format, Qt::PlainText);
    // Compared without waiting: the end screen must already be up when the key press returns.
    QCOMPARE(run.window->screen(), Screen::End);
    QVERIFY(run.window->session().wasStopped());
    QVERIFY(run.message().startsWith(QStringLiteral("途中でやめました")));

    const CsvRows trials = readCsv(run.folder + u'/' + trialsFileName(run.info));
    const CsvRows summary = readCsv(run.folder + QStringLiteral("/summary.csv"));
    // Stopping before the first trial leaves no files, and not even the output folder is created.
    if (answeredBeforeEsc == 0) {
        QVERIFY(!QFileInfo::exists(run.folder));
        return;
    }
    QCOMPARE(trials.rows.size(), answeredBeforeEsc);
    QCOMPARE(summary.rows.size(), 1);
    QCOMPARE(summary.rows.first()["stopped"], "1");
    // The interrupted fourth trial is not counted: the three conditions add up to the 3 trials
    // that were answered.
    QCOMPARE(sumOf(summary.rows.first(), QStringLiteral("n_")), answeredBeforeEsc);
    QVERIFY(run.message().contains(trialsFileName(run.info)));

    // On the end screen, Escape closes the window, and no ModalAction is waiting here to answer a
    // question.
    QTest::keyClick(run.window.get(), Qt::Key_Escape);
    QVERIFY(!run.window->isVisible());
}

void TestMeasurementWindow::declinedStopShowsTheInterruptedTrialAgain()
{
    Protocol protocol = smallProtocol(4, 0, 1, 0);
    // Long enough that the second word cannot time out before Escape reaches it.
    protocol.deadlineMs = 60000;
    TimedSession run(protocol);
    run.goOn();
    runPlan(run, {{true, 500}});
    QTRY_COMPARE(run.window->screen(), Screen::Word);
    const Trial interrupted = *run.window->session().currentTrial();
    {
        const ModalAction answerNo([](QWidget *modal) {
            qobject_cast<QMessageBox *>(modal)->button(QMessageBox::No)->click();
        });
        QTest::keyClick(run.window.get(), Qt::Key_Escape);
    }
    // Checked at once, because fixation lasts 0 ms here and letting events run could already bring
    // the word.
    QCOMPARE(run.window->screen(), Screen::Fixation);
    QCOMPARE(*run.window->session().currentTrial(), interrupted);
    // The interrupted showing has left no outcome, only the first answer. The three answers that
    // follow complete the four trials, the repeated one included.
    QCOMPARE(run.window->session().outcomes().size(), 1);
    runPlan(run, QList<Plan>(3, Plan{true, 500}));
    QTRY_COMPARE(run.window->screen(), Screen::End);
    QCOMPARE(run.window->session().outcomes().size(), 4);
    QVERIFY(!run.window->session().wasStopped());
}

void TestMeasurementWindow::endScreenShowsEveryEffectWithItsInterval_data()
{
    QTest::addColumn<double>("neutral");
    QTest::addColumn<int>("effects");
    // Both rows give every condition present at least the five right answers that an effect needs:
    // 12, 6 and 6 with neutral trials, 12 and 12 without.
    QTest::newRow("with neutral trials") << 0.25 << 3;
    QTest::newRow("without neutral trials") << 0.0 << 1;
}

void TestMeasurementWindow::endScreenShowsEveryEffectWithItsInterval()
{
    QFETCH(double, neutral);
    QFETCH(int, effects);
    TimedSession run(smallProtocol(24, 0, 1, neutral));
    run.goOn();
    // runPlan does not fit here, as the reaction time depends on the condition, which is known
    // only once the trial is reached.
    for (int i = 0; i < 24; ++i) {
        QTRY_COMPARE(run.window->screen(), Screen::Word);
        const Trial trial = *run.window->session().currentTrial();
        // The last term adds 0, 7, 14, 21 or 28 ms, so times vary within a condition while the
        // conditions stay apart: 500 to 528, 550 to 578 and 600 to 628.
        const int baseMs = trial.condition == Condition::Congruent ? 500 : trial.condition == Condition::Neutral ? 550 : 600;
        run.answerWord(trial.ink + 1, baseMs + 7 * (i % 5));
    }
    QTRY_COMPARE(run.window->screen(), Screen::End);

    const SessionSummary summary = summarizeSession(run.window->session().outcomes());
    QCOMPARE(summary.effects.size(), effects);
    const QString text = run.message();
    for (const ConditionEffect &effect : summary.effects) {
        QVERIFY(effect.difference);
        QVERIFY2(text.contains(effectSentence(effect)), qPrintable(text));
    }
    // As many intervals as effects: none is shown without one, and none is shown twice.
    QCOMPARE(text.count(QStringLiteral("95 % 区間")), effects);
    QCOMPARE(text.contains(QStringLiteral("中立（")), neutral > 0);
    QVERIFY(text.contains(QStringLiteral("並べることはできません")));
    QVERIFY(text.contains(QDir::toNativeSeparators(run.folder)));
}

void TestMeasurementWindow::filesThatCannotBeWrittenAreShownWithTheReason()
{
    QTemporaryDir dir;
    // A plain file stands where the output folder should be. Nothing can be created beneath it
    // even by root, whom missing write permission would not stop.
    const QString notAFolder = dir.filePath(QStringLiteral("plain-file"));
    QFile file(notAFolder);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    TimedSession run(smallProtocol(1, 0, 1, 0), InkPalette::Design, notAFolder);
    run.goOn();
    run.answerWord(run.window->session().currentTrial()->ink + 1, 500);
    // A failed save must not hold up the session: the end screen still comes, with a reason for
    // each of the two files.
    QTRY_COMPARE(run.window->screen(), Screen::End);
    QVERIFY2(run.message().contains(QStringLiteral("試行のファイルを保存できませんでした: ")), qPrintable(run.message()));
    QVERIFY(run.message().contains(QStringLiteral("summary.csv に書き加えられませんでした: ")));
    // The file in the way must be left as it was, still empty.
    QCOMPARE(QFileInfo(notAFolder).size(), 0);
}

PEKARUN_UI_TEST_MAIN(TestMeasurementWindow)
#include "tst_measurewindow.moc"
