/*
 * Plays sessions without a window by answering MeasurementSession directly. Each answer or
 * time-out records the current trial, moves on to the next and returns the step that follows. The
 * tests compare these steps with the protocol's practice, trials and blocks, then look at the
 * recorded outcomes, and at last stop a session halfway. Once a session is over it has no current
 * trial, and further calls add nothing.
 */
#include "MeasurementSession.h"

#include <QTest>

using namespace pekarun;

// Needed for a data column that holds a list of steps, since QTest stores it as QVariant.
Q_DECLARE_METATYPE(QList<NextStep>)

namespace {

// The seed is fixed so that runs do not differ; whatever is not set here keeps the protocol's
// default.
SessionInfo sessionOf(int practice, int trials, int blocks)
{
    SessionInfo info;
    info.participant = QStringLiteral("s01");
    info.protocol.practiceTrials = practice;
    info.protocol.trials = trials;
    info.protocol.blocks = blocks;
    info.seed = 7;
    return info;
}

} // namespace

class TestMeasurementSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stepsFollowTheProtocol_data();
    void stepsFollowTheProtocol();
    void outcomesRecordWhatWasShown();
    void stopKeepsTheTrialsDone();
};

// The window decides nothing: after each trial the session says whether the
// next screen is a word, the end of practice, a pause or the end.
void TestMeasurementSession::stepsFollowTheProtocol_data()
{
    using enum NextStep;
    QTest::addColumn<int>("practice");
    QTest::addColumn<int>("trials");
    QTest::addColumn<int>("blocks");
    QTest::addColumn<QList<NextStep>>("steps");
    // Eight answers give eight steps. The second ends practice, and each block of two ends in a
    // pause, except the last, which ends the session.
    QTest::newRow("practice and three blocks") << 2 << 6 << 3
                                               << QList{Trial, PracticeOver, Trial, Pause, Trial, Pause, Trial, Finished};
    QTest::newRow("no practice, one block") << 0 << 3 << 1 << QList{Trial, Trial, Finished};
    QTest::newRow("one of each") << 1 << 1 << 1 << QList{PracticeOver, Finished};
    // Five trials in two blocks split into three and two, so the pause follows the third answer.
    QTest::newRow("uneven blocks: the longer first") << 0 << 5 << 2 << QList{Trial, Trial, Pause, Trial, Finished};
}

void TestMeasurementSession::stepsFollowTheProtocol()
{
    QFETCH(int, practice);
    QFETCH(int, trials);
    QFETCH(int, blocks);
    QFETCH(QList<NextStep>, steps);
    MeasurementSession session(sessionOf(practice, trials, blocks));
    QList<NextStep> taken;
    // The session itself ends the loop: currentTrial is null once the last trial has been
    // answered.
    while (const pekarun::Trial *trial = session.currentTrial())
        taken << session.answer(trial->ink, 600);
    QCOMPARE(taken, steps);
    QVERIFY(session.isOver());
    QVERIFY(!session.wasStopped());
    QCOMPARE(session.outcomes().size(), practice + trials);
}

void TestMeasurementSession::outcomesRecordWhatWasShown()
{
    MeasurementSession session(sessionOf(1, 4, 1));
    QCOMPARE(session.lastOutcome(), nullptr);
    // Copied, because after the answer the session's current trial is the next one.
    const pekarun::Trial first = *session.currentTrial();
    QCOMPARE(session.currentWord(), wordText(first, wordSet(WordScript::Kanji)));
    session.answer(first.ink, 512.5);
    QVERIFY(session.lastOutcome()->correct());
    const pekarun::Trial second = *session.currentTrial();
    // One ink further, wrapping from 4 to 0, is a valid response that is never the right one. It
    // comes without a time, which the outcome must report as untimed.
    session.answer((second.ink + 1) % 5, std::nullopt);
    QVERIFY(!session.lastOutcome()->correct());
    const pekarun::Trial third = *session.currentTrial();
    session.timeOut();

    const QList<TrialOutcome> &outcomes = session.outcomes();
    QCOMPARE(outcomes.size(), 3);
    QCOMPARE(outcomes[0].trial, first);
    QVERIFY(outcomes[0].trial.practice);
    QCOMPARE(outcomes[0].reactionMs, std::optional(512.5));
    QCOMPARE(outcomes[1].trial, second);
    QCOMPARE(outcomes[1].response, std::optional((second.ink + 1) % 5));
    QCOMPARE(outcomes[1].exclusion(), Exclusion::Untimed);
    QCOMPARE(outcomes[2].trial, third);
    QVERIFY(outcomes[2].timedOut() && !outcomes[2].correct());
    // A time-out is a result of its own and must not be counted among the excluded trials.
    QCOMPARE(outcomes[2].exclusion(), Exclusion::None);
}

// Esc keeps what was measured; nothing after it is recorded.
void TestMeasurementSession::stopKeepsTheTrialsDone()
{
    MeasurementSession session(sessionOf(0, 10, 2));
    // Three answers stay within the first block of five, so the stop falls in the middle of a
    // block.
    for (int index = 0; index < 3; ++index)
        session.answer(session.currentTrial()->ink, 550);
    session.stop();
    QVERIFY(session.isOver());
    QVERIFY(session.wasStopped());
    QCOMPARE(session.currentTrial(), nullptr);
    QCOMPARE(session.currentWord(), QString());
    // Late input is harmless: it gets Finished back, and the count below stays at 3.
    QCOMPARE(session.answer(0, 500), NextStep::Finished);
    QCOMPARE(session.timeOut(), NextStep::Finished);
    QCOMPARE(session.outcomes().size(), 3);
}

QTEST_APPLESS_MAIN(TestMeasurementSession)
#include "tst_measurementsession.moc"
