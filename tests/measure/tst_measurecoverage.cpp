// The 95 % intervals of a session's three effects, checked by simulation:
// sessions of the default protocol played by a simulated student whose true
// differences between the conditions are known.
#include "SessionSummary.h"
#include "TrialList.h"
#include "SimulatedDraws.h"

#include <QTest>

#include <cmath>
#include <map>
#include <random>

using namespace pekarun;
using pekarun::test::Draws;

namespace {

/// Added to a congruent trial's time; the differences between them are the
/// true effects.
const std::map<Condition, double> ShiftMs{
    {Condition::Congruent, 0}, {Condition::Neutral, 30}, {Condition::Incongruent, 75}};
const std::map<Condition, double> Accuracy{
    {Condition::Congruent, 0.97}, {Condition::Neutral, 0.95}, {Condition::Incongruent, 0.92}};

/// One session as the window records it; a time past the deadline is a time-out.
QList<TrialOutcome> playSession(const Protocol &protocol, Draws &draws)
{
    QList<TrialOutcome> outcomes;
    for (const Trial &trial : generateTrials(protocol, draws.seed())) {
        const double ms = draws.exGaussian(600, 80, 150) + ShiftMs.at(trial.condition);
        const bool right = draws.uniform() < Accuracy.at(trial.condition);
        if (ms > protocol.deadlineMs)
            outcomes << TrialOutcome{trial, std::nullopt, std::nullopt};
        else
            outcomes << TrialOutcome{trial, right ? trial.ink : (trial.ink + 1) % 5, ms};
    }
    return outcomes;
}

} // namespace

class TestSessionCoverage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void intervalsCoverTheTrueEffects_data();
    void intervalsCoverTheTrueEffects();
};

void TestSessionCoverage::intervalsCoverTheTrueEffects_data()
{
    QTest::addColumn<int>("trials");
    QTest::addColumn<double>("congruent");
    QTest::addColumn<double>("neutral");
    QTest::addColumn<double>("highest");
    QTest::newRow("the defaults: 48, 24 and 24") << 96 << 0.5 << 0.25 << 0.97;
    QTest::newRow("thirds of 300") << 300 << 1.0 / 3 << 1.0 / 3 << 0.97;
    // With about ten timed answers a side the interval errs on the wide side,
    // which a claimed 95 % allows; it must never be too narrow.
    QTest::newRow("a short session, 20, 10 and 10: never too narrow") << 40 << 0.5 << 0.25 << 1.0;
}

// Coverage between 93.5 % and 97 % for each effect, with enough sessions that
// this band is at least four standard errors wide; for short sessions at least 93.5 %.
void TestSessionCoverage::intervalsCoverTheTrueEffects()
{
    QFETCH(int, trials);
    QFETCH(double, congruent);
    QFETCH(double, neutral);
    QFETCH(double, highest);
    constexpr int Sessions = 10000;
    Protocol protocol;
    protocol.trials = trials;
    protocol.congruentShare = congruent;
    protocol.neutralShare = neutral;
    protocol.practiceTrials = 0;
    Draws draws(19640 + quint64(trials));
    std::array<int, 3> covered{}, withInterval{};
    QList<ConditionEffect> effects;
    for (int run = 0; run < Sessions; ++run) {
        const SessionSummary summary = summarizeSession(playSession(protocol, draws));
        QCOMPARE(summary.effects.size(), 3);
        effects = summary.effects;
        for (int index = 0; index < 3; ++index) {
            const ConditionEffect &effect = summary.effects[index];
            if (!effect.difference)
                continue;
            const double truth = ShiftMs.at(effect.compared) - ShiftMs.at(effect.baseline);
            ++withInterval[index];
            covered[index] += effect.difference->intervalMs.low <= truth && truth <= effect.difference->intervalMs.high;
        }
    }
    for (int index = 0; index < 3; ++index) {
        const ConditionEffect &effect = effects[index];
        const double coverage = double(covered[index]) / withInterval[index];
        const double standardError = std::sqrt(coverage * (1 - coverage) / withInterval[index]);
        qInfo("%s − %s: %d sessions with an interval, coverage %.2f %%, standard error %.2f %%",
              qPrintable(conditionName(effect.compared)), qPrintable(conditionName(effect.baseline)), withInterval[index],
              100 * coverage, 100 * standardError);
        QVERIFY(withInterval[index] >= Sessions * 95 / 100);
        QVERIFY(0.97 - 0.935 >= 4 * standardError);
        QVERIFY2(coverage >= 0.935 && coverage <= highest, qPrintable(QString::number(coverage)));
    }
}

QTEST_APPLESS_MAIN(TestSessionCoverage)
#include "tst_measurecoverage.moc"
