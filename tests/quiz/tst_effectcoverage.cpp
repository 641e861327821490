// The 95 % interval of the interference effect, checked by simulation: games
// drawn as a player plays them, the interval's coverage of the true effect and
// its width against the Price–Bonett interval computed here on its own.
#include "ReactionStats.h"
#include "SimulatedDraws.h"

#include <QTest>

#include <cmath>
#include <random>

using namespace pekarun;
using pekarun::test::Draws;

namespace {

constexpr double TrueEffectMs = 75;

/// One game of 50 answers: word and ink drawn independently, so a fifth are
/// congruent; 97 % and 93 % right; ex-Gaussian times, incongruent ones later.
void playGame(Draws &draws, QList<AnswerRecord> &answers)
{
    for (int question = 1; question <= 50; ++question) {
        AnswerRecord answer;
        answer.question = question;
        answer.word = draws.below(5);
        answer.ink = draws.below(5);
        answer.right = draws.uniform() < (answer.congruent() ? 0.97 : 0.93);
        answer.answered = answer.right ? answer.ink : (answer.ink + 1) % 5;
        answer.reactionMs = draws.exGaussian(600, 80, 150) + (answer.congruent() ? 0 : TrueEffectMs);
        answers << answer;
    }
}

double standardNormalQuantile(double p)
{
    // Newton's method on the normal distribution function.
    double x = 0;
    for (int i = 0; i < 100; ++i) {
        const double step = (0.5 * std::erfc(-x / M_SQRT2) - p) / (std::exp(-x * x / 2) / std::sqrt(2 * M_PI));
        x -= step;
        if (std::abs(step) < 1e-12)
            break;
    }
    return x;
}

/// Price and Bonett's estimate of a sample median's variance.
double medianVariance(QList<double> times)
{
    std::sort(times.begin(), times.end());
    const int n = int(times.size());
    const int c = std::max(1, int(std::floor((n + 1) / 2.0 - std::sqrt(n) + 0.5)));
    double pmf = std::pow(0.5, n), tail = 0;
    for (int i = 0; i < c; ++i) {
        tail += pmf;
        pmf *= double(n - i) / double(i + 1);
    }
    const double halfWidth = (times[n - c] - times[c - 1]) / 2 / standardNormalQuantile(1 - tail);
    return halfWidth * halfWidth;
}

double sampleMedian(QList<double> times)
{
    std::sort(times.begin(), times.end());
    const qsizetype n = times.size();
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

std::optional<Interval> priceBonett(const QList<AnswerRecord> &answers)
{
    QList<double> congruent, incongruent;
    for (const AnswerRecord &answer : answers) {
        if (answer.right)
            (answer.congruent() ? congruent : incongruent) << *answer.reactionMs;
    }
    if (congruent.size() < 5 || incongruent.size() < 5)
        return std::nullopt;
    const double difference = sampleMedian(incongruent) - sampleMedian(congruent);
    const double halfWidth = standardNormalQuantile(0.975) * std::sqrt(medianVariance(congruent) + medianVariance(incongruent));
    return Interval{difference - halfWidth, difference + halfWidth};
}

} // namespace

class TestEffectCoverage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void intervalCoversTheTrueEffect_data();
    void intervalCoversTheTrueEffect();
};

void TestEffectCoverage::intervalCoversTheTrueEffect_data()
{
    QTest::addColumn<int>("gamesPooled");
    QTest::addColumn<int>("runs");
    QTest::newRow("1 game") << 1 << 20000;
    QTest::newRow("5 games") << 5 << 10000;
    QTest::newRow("20 games") << 20 << 10000;
}

// Coverage between 93.5 % and 97 %, with enough runs that this band is at
// least four standard errors wide, and no wider than Price–Bonett's by 10 %.
void TestEffectCoverage::intervalCoversTheTrueEffect()
{
    QFETCH(int, gamesPooled);
    QFETCH(int, runs);
    Draws draws(20021 + quint64(gamesPooled));
    int withInterval = 0, covered = 0, referenceCovered = 0;
    double width = 0, referenceWidth = 0;
    for (int run = 0; run < runs; ++run) {
        QList<AnswerRecord> answers;
        for (int game = 0; game < gamesPooled; ++game)
            playGame(draws, answers);
        const EffectSummary summary = summarizeEffect(answers);
        const std::optional<Interval> reference = priceBonett(answers);
        QCOMPARE(summary.effectIntervalMs.has_value(), reference.has_value());
        if (!reference)
            continue;
        const Interval interval = *summary.effectIntervalMs;
        ++withInterval;
        covered += interval.low <= TrueEffectMs && TrueEffectMs <= interval.high;
        referenceCovered += reference->low <= TrueEffectMs && TrueEffectMs <= reference->high;
        width += interval.high - interval.low;
        referenceWidth += reference->high - reference->low;
    }
    const double coverage = double(covered) / withInterval;
    const double standardError = std::sqrt(coverage * (1 - coverage) / withInterval);
    qInfo("%2d game(s): %d runs, %d with an interval; coverage %.2f %% (Price–Bonett here %.2f %%), standard error "
          "%.2f %%; mean width %.1f ms (Price–Bonett here %.1f ms)",
          gamesPooled, runs, withInterval, 100 * coverage, 100.0 * referenceCovered / withInterval,
          100 * standardError, width / withInterval, referenceWidth / withInterval);
    QVERIFY(0.97 - 0.935 >= 4 * standardError);
    QVERIFY2(coverage >= 0.935 && coverage <= 0.97, qPrintable(QString::number(coverage)));
    QVERIFY(width <= 1.1 * referenceWidth);
}

QTEST_APPLESS_MAIN(TestEffectCoverage)
#include "tst_effectcoverage.moc"
