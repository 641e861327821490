#include "ReactionStats.h"

#include <QTest>

using namespace pekarun;

namespace {

constexpr QuizColor Black = 0, Red = 1, Blue = 2, Yellow = 4;

AnswerRecord answer(QuizColor word, QuizColor ink, bool right, std::optional<double> ms)
{
    AnswerRecord a;
    a.word = word;
    a.ink = ink;
    a.answered = right ? ink : (ink + 1) % 5;
    a.right = right;
    a.reactionMs = ms;
    return a;
}

QList<AnswerRecord> congruent(const QList<double> &times, bool right = true)
{
    QList<AnswerRecord> answers;
    for (double ms : times)
        answers << answer(Red, Red, right, ms);
    return answers;
}

QList<AnswerRecord> incongruent(const QList<double> &times, bool right = true)
{
    QList<AnswerRecord> answers;
    for (double ms : times)
        answers << answer(Black, Blue, right, ms);
    return answers;
}

using OptionalInterval = std::optional<Interval>;

} // namespace

Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(OptionalInterval)

class TestReactionStats : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void medianOfTimes_data();
    void medianOfTimes();
    void medianIntervalFromOrderStatistics_data();
    void medianIntervalFromOrderStatistics();
    void effectOfAMixedGame();
    void effectWithoutACongruentQuestion();
    void effectWhenEveryAnswerIsWrong();
    void effectWithTooFewAnswersForAnInterval();
    void gridByWordAndInk();
};

void TestReactionStats::medianOfTimes_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<std::optional<double>>("expected");
    QTest::newRow("none") << QList<double>{} << std::optional<double>();
    QTest::newRow("one") << QList<double>{512} << std::optional<double>(512);
    QTest::newRow("odd, unsorted") << QList<double>{700, 400, 550} << std::optional<double>(550);
    QTest::newRow("even: mean of the middle two") << QList<double>{610, 400, 500, 900} << std::optional<double>(555);
    QTest::newRow("ties") << QList<double>{300, 300, 300, 800} << std::optional<double>(300);
}

void TestReactionStats::medianOfTimes()
{
    QFETCH(QList<double>, values);
    QFETCH(std::optional<double>, expected);
    QCOMPARE(median(values), expected);
}

// Coverage of [x(k), x(n+1-k)] is 1 - 2 P(B <= k-1), B ~ binomial(n, 1/2);
// each row's k is the largest keeping 97.5 %, i.e. P(B <= k-1) <= 0.0125.
void TestReactionStats::medianIntervalFromOrderStatistics_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<OptionalInterval>("expected");
    // n = 6: P(B <= 0) = 1/64 > 0.0125, so not even the extremes will do.
    QTest::newRow("6: too few") << 6 << OptionalInterval();
    // n = 7: 1/128 <= 0.0125 < P(B <= 1) = 8/128.
    QTest::newRow("7: the extremes") << 7 << OptionalInterval(Interval{1, 7});
    // n = 10: P(B <= 1) = 11/1024 <= 0.0125 < P(B <= 2) = 56/1024.
    QTest::newRow("10: second from each end") << 10 << OptionalInterval(Interval{2, 9});
    // n = 12: P(B <= 1) = 13/4096 <= 0.0125 < P(B <= 2) = 79/4096.
    QTest::newRow("12") << 12 << OptionalInterval(Interval{2, 11});
    // n = 20: P(B <= 4) = 6196/2^20 <= 0.0125 < P(B <= 5) = 21700/2^20.
    QTest::newRow("20: fifth from each end") << 20 << OptionalInterval(Interval{5, 16});
}

void TestReactionStats::medianIntervalFromOrderStatistics()
{
    QFETCH(int, n);
    QFETCH(OptionalInterval, expected);
    // The values 1..n, reversed, so the order statistic x(k) is k.
    QList<double> values;
    for (int i = n; i >= 1; --i)
        values << i;
    const OptionalInterval interval = medianInterval(values, 0.975);
    QCOMPARE(interval.has_value(), expected.has_value());
    if (!expected)
        return;
    QCOMPARE(interval->low, expected->low);
    QCOMPARE(interval->high, expected->high);
}

void TestReactionStats::effectOfAMixedGame()
{
    // Congruent: 8 right (400..470 by 10) and 2 wrong whose times do not count.
    QList<AnswerRecord> answers = congruent({430, 400, 470, 410, 460, 420, 450, 440});
    answers << congruent({300, 900}, false);
    // Incongruent: 10 timed right (500..680 by 20), one right without a time, one wrong.
    answers << incongruent({680, 500, 660, 520, 640, 540, 620, 560, 600, 580});
    answers << answer(Yellow, Black, true, std::nullopt) << answer(Blue, Red, false, 1500);

    const EffectSummary s = summarizeEffect(answers);
    QCOMPARE(s.congruent.answers, 10);
    QCOMPARE(s.congruent.right, 8);
    QCOMPARE(s.congruent.accuracy(), std::optional<double>(0.8));
    QCOMPARE(s.congruent.medianMs, std::optional<double>(435)); // (430 + 440) / 2
    QCOMPARE(s.incongruent.answers, 12);
    QCOMPARE(s.incongruent.right, 11);
    QCOMPARE(s.incongruent.accuracy(), std::optional<double>(11.0 / 12.0));
    QCOMPARE(s.incongruent.medianMs, std::optional<double>(590)); // (580 + 600) / 2
    QCOMPARE(s.effectMs, std::optional<double>(155));
    // Medians' intervals: n = 8 gives [x(1), x(8)] = [400, 470]; n = 10 gives [x(2), x(9)] = [520, 660].
    QVERIFY(s.effectIntervalMs);
    QCOMPARE(s.effectIntervalMs->low, 520.0 - 470.0);
    QCOMPARE(s.effectIntervalMs->high, 660.0 - 400.0);
}

void TestReactionStats::effectWithoutACongruentQuestion()
{
    const EffectSummary s = summarizeEffect(incongruent({500, 700, 600}));
    QCOMPARE(s.congruent.answers, 0);
    QCOMPARE(s.congruent.accuracy(), std::optional<double>());
    QCOMPARE(s.congruent.medianMs, std::optional<double>());
    QCOMPARE(s.incongruent.medianMs, std::optional<double>(600));
    QCOMPARE(s.incongruent.accuracy(), std::optional<double>(1.0));
    QCOMPARE(s.effectMs, std::optional<double>());
    QVERIFY(!s.effectIntervalMs);
}

void TestReactionStats::effectWhenEveryAnswerIsWrong()
{
    QList<AnswerRecord> answers = congruent({400, 410, 420, 430, 440, 450, 460, 470}, false);
    answers << incongruent({500, 510, 520, 530, 540, 550, 560, 570}, false);
    const EffectSummary s = summarizeEffect(answers);
    QCOMPARE(s.congruent.answers, 8);
    QCOMPARE(s.congruent.accuracy(), std::optional<double>(0.0));
    QCOMPARE(s.incongruent.accuracy(), std::optional<double>(0.0));
    QCOMPARE(s.congruent.medianMs, std::optional<double>());
    QCOMPARE(s.incongruent.medianMs, std::optional<double>());
    QCOMPARE(s.effectMs, std::optional<double>());
    QVERIFY(!s.effectIntervalMs);
}

void TestReactionStats::effectWithTooFewAnswersForAnInterval()
{
    QList<AnswerRecord> answers = congruent({450, 480, 510});
    answers << incongruent({500, 520, 540, 560, 580, 600, 620});
    const EffectSummary s = summarizeEffect(answers);
    QCOMPARE(s.effectMs, std::optional<double>(560 - 480));
    QVERIFY(s.incongruent.medianIntervalMs);
    QVERIFY(!s.congruent.medianIntervalMs);
    QVERIFY(!s.effectIntervalMs);
}

void TestReactionStats::gridByWordAndInk()
{
    const QList<AnswerRecord> answers = {
        answer(Black, Red, true, 500), answer(Black, Red, false, 300), answer(Black, Red, true, 700),
        answer(Yellow, Yellow, false, 400), answer(Red, Black, true, std::nullopt), answer(Red, Black, true, 650),
    };
    const WordInkGrid grid = summarizeGrid(answers);
    int filled = 0;
    for (size_t word = 0; word < 5; ++word) {
        for (size_t ink = 0; ink < 5; ++ink)
            filled += grid[word][ink].answers > 0;
    }
    QCOMPARE(filled, 3);
    const CellSummary &blackInRed = grid[Black][Red];
    QCOMPARE(blackInRed.answers, 3);
    QCOMPARE(blackInRed.errors, 1);
    QCOMPARE(blackInRed.medianMs, std::optional<double>(600));
    const CellSummary &yellowInYellow = grid[Yellow][Yellow];
    QCOMPARE(yellowInYellow.answers, 1);
    QCOMPARE(yellowInYellow.errors, 1);
    QCOMPARE(yellowInYellow.medianMs, std::optional<double>());
    const CellSummary &redInBlack = grid[Red][Black];
    QCOMPARE(redInBlack.errors, 0);
    QCOMPARE(redInBlack.medianMs, std::optional<double>(650));
    QCOMPARE(grid[Red][Red].answers, 0);
}

QTEST_APPLESS_MAIN(TestReactionStats)
#include "tst_reactionstats.moc"
