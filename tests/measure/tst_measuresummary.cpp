/*
 * Tests the figures drawn from a session's outcomes: which answers are excluded, the counts,
 * median, mean and accuracy of a condition, and the differences between conditions with their
 * sentences. The outcomes are built by hand through outcome() and rightAnswers(), so no window or
 * timer is involved. Most tests pass such a list to summarizeSession and compare the result with
 * numbers that can be worked out on paper. The sentence test builds its ConditionEffect directly
 * and compares the full text, so a change of wording must be made here too.
 */
#include "SessionSummary.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace pekarun;

Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(Exclusion)

namespace {

// Builds a trial whose ink is always colour 2, so a response of 2 is right and any other is wrong.
// An empty response stands for a time-out, and an empty ms beside a response for an answer without
// a time. The word differs from the ink only for Condition::Incongruent.
TrialOutcome outcome(Condition condition, std::optional<QuizColor> response, std::optional<double> ms,
                     bool practice = false)
{
    constexpr QuizColor Ink = 2;
    Trial trial;
    trial.condition = condition;
    trial.ink = Ink;
    trial.word = condition == Condition::Incongruent ? 0 : Ink;
    trial.practice = practice;
    return {trial, response, ms};
}

QList<TrialOutcome> rightAnswers(Condition condition, const QList<double> &times)
{
    QList<TrialOutcome> outcomes;
    // The response 2 must match Ink in outcome(), or these answers turn into wrong ones.
    for (double ms : times)
        outcomes << outcome(condition, 2, ms);
    return outcomes;
}

} // namespace

class TestSessionSummary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exclusionOfATrial_data();
    void exclusionOfATrial();
    void figuresOfACondition();
    void effectsOfTheConditionsPresent();
    void effectWaitsForFiveTimedRightAnswersEach();
    void sentenceSaysWhatTheIntervalMeans();
};

// The floor and the ceiling of the game's statistics; a time-out is an answer
// that was not right, not a trial to leave out.
void TestSessionSummary::exclusionOfATrial_data()
{
    QTest::addColumn<bool>("answered");
    QTest::addColumn<std::optional<double>>("ms");
    QTest::addColumn<Exclusion>("expected");
    QTest::newRow("plausible") << true << std::optional(612.0) << Exclusion::None;
    // Both limits are inclusive: a time equal to the floor or the ceiling is kept. The 149.9 in
    // the next row has to stay below AnticipationFloorMs if that constant is changed.
    QTest::newRow("at the floor") << true << std::optional(AnticipationFloorMs) << Exclusion::None;
    QTest::newRow("under the floor") << true << std::optional(149.9) << Exclusion::Anticipation;
    QTest::newRow("before the paint") << true << std::optional(-3.0) << Exclusion::Anticipation;
    QTest::newRow("at the ceiling") << true << std::optional(ReactionCeilingMs) << Exclusion::None;
    QTest::newRow("over the ceiling") << true << std::optional(60000.5) << Exclusion::Implausible;
    // NaN is neither below the floor nor above the ceiling, so two plain comparisons would let it
    // pass as a good time.
    QTest::newRow("not a number") << true << std::optional(std::numeric_limits<double>::quiet_NaN())
                                  << Exclusion::Implausible;
    // This row and the next both lack a time; only the presence of a response tells an untimed
    // answer from a time-out.
    QTest::newRow("untimed") << true << std::optional<double>() << Exclusion::Untimed;
    QTest::newRow("time-out") << false << std::optional<double>() << Exclusion::None;
}

void TestSessionSummary::exclusionOfATrial()
{
    QFETCH(bool, answered);
    QFETCH(std::optional<double>, ms);
    QFETCH(Exclusion, expected);
    // The explicit std::optional(2) is needed because a bare 2 and std::nullopt have no common
    // type.
    QCOMPARE(outcome(Condition::Congruent, answered ? std::optional(2) : std::nullopt, ms).exclusion(), expected);
}

void TestSessionSummary::figuresOfACondition()
{
    // Out of order on purpose of the median, which needs them sorted: the middle two are 500 and
    // 600, giving 550. The mean is 3300 / 6, also 550. The wrong answer, the anticipation and the
    // practice trial below would shift these figures if they were counted.
    QList<TrialOutcome> outcomes = rightAnswers(Condition::Congruent, {400, 700, 500, 450, 600, 650});
    outcomes << outcome(Condition::Congruent, 3, 800)            // wrong
             << outcome(Condition::Congruent, std::nullopt, {}) // time-out
             << outcome(Condition::Congruent, 2, 90)            // anticipation
             << outcome(Condition::Congruent, 2, 20000, true);  // practice
    const ConditionFigures figures = summarizeSession(outcomes).of(Condition::Congruent);
    // Six right answers, a wrong one, a time-out and an anticipation make 9; the practice trial is
    // left out.
    QCOMPARE(figures.trials, 9);
    // The anticipation had the right colour, yet it does not count as right.
    QCOMPARE(figures.right, 6);
    QCOMPARE(figures.timeOuts, 1);
    QCOMPARE(figures.excluded, 1);
    QCOMPARE(figures.timedRight, 6);
    QCOMPARE(figures.medianMs, std::optional(550.0));
    QCOMPARE(figures.meanMs, std::optional(550.0));
    // The one excluded trial leaves the denominator, 9 - 1 = 8, while the wrong answer and the
    // time-out stay in it.
    QCOMPARE(figures.accuracy, std::optional(6.0 / 8));
    // A condition without trials has empty figures, not zeros, so it cannot be mistaken for one
    // answered entirely wrong.
    const ConditionFigures none = summarizeSession(outcomes).of(Condition::Neutral);
    QCOMPARE(none.trials, 0);
    QCOMPARE(none.medianMs, std::nullopt);
    QCOMPARE(none.accuracy, std::nullopt);
}

// Each effect is the compared condition's median minus the baseline's, and the
// neutral ones appear only when the session had neutral trials.
void TestSessionSummary::effectsOfTheConditionsPresent()
{
    const QList<TrialOutcome> twoConditions = rightAnswers(Condition::Congruent, {500, 510, 520, 530, 540})
        + rightAnswers(Condition::Incongruent, {580, 590, 600, 610, 620});
    const SessionSummary withoutNeutral = summarizeSession(twoConditions);
    QCOMPARE(withoutNeutral.effects.size(), 1);

    const SessionSummary summary = summarizeSession(twoConditions
                                                    + rightAnswers(Condition::Neutral, {540, 550, 560, 570, 580}));
    // The medians are 520 congruent, 600 incongruent and 560 neutral, hence 80, 40 and 40. The
    // order of the effects is part of what is tested, because the loop compares them by index.
    const QList<std::tuple<Condition, Condition, double>> expected{
        {Condition::Incongruent, Condition::Congruent, 80},
        {Condition::Incongruent, Condition::Neutral, 40},
        {Condition::Neutral, Condition::Congruent, 40},
    };
    QCOMPARE(summary.effects.size(), expected.size());
    for (qsizetype index = 0; index < expected.size(); ++index) {
        const ConditionEffect &effect = summary.effects[index];
        const auto &[compared, baseline, ms] = expected[index];
        QCOMPARE(effect.compared, compared);
        QCOMPARE(effect.baseline, baseline);
        // Guards the dereferences that follow.
        QVERIFY(effect.difference);
        QCOMPARE(effect.difference->effectMs, ms);
        QVERIFY(effect.difference->intervalMs.low < ms && ms < effect.difference->intervalMs.high);
        QCOMPARE(effect.stillNeeded, 0);
    }
}

// Wrong, untimed and excluded answers do not count towards the five.
void TestSessionSummary::effectWaitsForFiveTimedRightAnswersEach()
{
    QList<TrialOutcome> outcomes = rightAnswers(Condition::Congruent, {500, 510, 520, 530})
        + rightAnswers(Condition::Incongruent, {580, 590, 600, 610, 620})
        + rightAnswers(Condition::Neutral, {540, 550});
    // None of these four congruent answers is usable: a wrong colour, a missing time, a time under
    // the floor and a time-out. The condition stays at four.
    outcomes << outcome(Condition::Congruent, 1, 540) << outcome(Condition::Congruent, 2, std::nullopt)
             << outcome(Condition::Congruent, 2, 100) << outcome(Condition::Congruent, std::nullopt, {});
    const SessionSummary summary = summarizeSession(outcomes);
    QCOMPARE(summary.effects.size(), 3);
    for (const ConditionEffect &effect : summary.effects)
        QCOMPARE(effect.difference.has_value(), false);
    // With 4 congruent, 5 incongruent and 2 neutral answers, the first effect lacks 1 and the
    // second 3. The third lacks 1 congruent and 3 neutral, and reports the larger number, 3, not
    // the sum of 4.
    QCOMPARE(summary.effects[0].stillNeeded, 1);
    QCOMPARE(summary.effects[1].stillNeeded, 3);
    QCOMPARE(summary.effects[2].stillNeeded, 3);
}

void TestSessionSummary::sentenceSaysWhatTheIntervalMeans()
{
    // The sentence shows whole milliseconds, rounded to the nearest: 72.4 becomes 72, 39.6 becomes
    // 40 and 105.2 becomes 105.
    ConditionEffect effect{Condition::Incongruent, Condition::Congruent, MedianDifference{72.4, {39.6, 105.2}}, 0};
    QCOMPARE(effectSentence(effect),
             QStringLiteral("不一致の中央値から一致の中央値を引いた差は 72 ms（95 % 区間 40〜105 ms）で、同じ測り方をくり返すと、"
                            "こうして求めた区間は 100 回のうちおよそ 95 回、本当の差をふくみます。"));
    // Without a difference the sentence gives no figure and says instead how many more answers are
    // needed, here 2.
    effect = {Condition::Neutral, Condition::Congruent, std::nullopt, 2};
    QCOMPARE(effectSentence(effect), QStringLiteral("中立の中央値から一致の中央値を引いた差は、時間の測れた正答が両方の条件に 5 "
                                                    "つずつそろうと出せます（あと 2 つ）。"));
}

QTEST_APPLESS_MAIN(TestSessionSummary)
#include "tst_measuresummary.moc"
