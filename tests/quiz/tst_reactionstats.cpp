/*
 * Checks the statistics drawn from logged answers: medians and their intervals, the time
 * difference between incongruent and congruent questions, and the summary by word and ink. Small
 * helpers build answer records; the tests pass lists of them to the summary functions and compare
 * the results with worked or published figures. Two filters shape the expected values: an answer
 * must first count at all, which depends on its time and on auto-repeat, and then only a right
 * answer with a time enters a median. A figure that cannot be computed is an empty optional, not
 * zero.
 */
#include "ReactionStats.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace pekarun;

namespace {

// These values are also used as row (word) and column (ink) of the five-by-five grid.
constexpr QuizColor Black = 0, Red = 1, Blue = 2, Yellow = 4;

// Sets the fields these tests depend on and leaves the others at AnswerRecord's defaults. An empty
// ms means that no time was measured, which is treated differently from a time of 0: the latter
// lies under the floor and is left out.
AnswerRecord answer(QuizColor word, QuizColor ink, bool right, std::optional<double> ms, bool autoRepeat = false)
{
    AnswerRecord a;
    a.word = word;
    a.ink = ink;
    // A wrong answer takes the next of the five colours, so it differs from the ink in every case;
    // for Yellow, (4 + 1) % 5 wraps to 0, Black.
    a.answered = right ? ink : (ink + 1) % 5;
    a.right = right;
    a.reactionMs = ms;
    a.autoRepeat = autoRepeat;
    return a;
}

// Word and ink are both red, which makes the records congruent. The times keep their given order,
// so a test can pass them unsorted.
QList<AnswerRecord> congruent(const QList<double> &times, bool right = true)
{
    QList<AnswerRecord> answers;
    for (double ms : times)
        answers << answer(Red, Red, right, ms);
    return answers;
}

// The word black in blue ink: the two differ, so the records are incongruent.
QList<AnswerRecord> incongruent(const QList<double> &times, bool right = true)
{
    QList<AnswerRecord> answers;
    for (double ms : times)
        answers << answer(Black, Blue, right, ms);
    return answers;
}

using OptionalInterval = std::optional<Interval>;

} // namespace

// Test columns store their values through Qt's meta-type system, which has to know these types.
// The macro specialises a Qt template, so it must stand outside the namespaces and before the
// first use.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(OptionalInterval)
Q_DECLARE_METATYPE(QList<AnswerRecord>)

class TestReactionStats : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void medianOfTimes_data();
    void medianOfTimes();
    void medianIntervalFromOrderStatistics_data();
    void medianIntervalFromOrderStatistics();
    void effectOfAMixedGame();
    void effectIntervalOfPublishedExamples_data();
    void effectIntervalOfPublishedExamples();
    void effectWithoutACongruentQuestion();
    void effectWhenEveryAnswerIsWrong();
    void effectWaitsForFiveTimedRightAnswersEach_data();
    void effectWaitsForFiveTimedRightAnswersEach();
    void anticipationsAndRepeatsCountInNoStatistic();
    void implausibleTimesCountInNoStatistic_data();
    void implausibleTimesCountInNoStatistic();
    void gridByWordAndInk();
    void gridMarginsByInkAndByWord();
};

void TestReactionStats::medianOfTimes_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<std::optional<double>>("expected");
    // No values give an empty result, so a missing median cannot be taken for a time of 0.
    QTest::newRow("none") << QList<double>{} << std::optional<double>();
    QTest::newRow("one") << QList<double>{512} << std::optional<double>(512);
    QTest::newRow("odd, unsorted") << QList<double>{700, 400, 550} << std::optional<double>(550);
    // Sorted, the values are 400, 500, 610, 900, and (500 + 610) / 2 = 555.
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
    // 0.975 leaves 0.025 outside, 0.0125 at each end, the limit used in the rows above. For n =
    // 10, k = 2 covers 1 - 22/1024 = 0.979, while k = 3 would cover only 1 - 112/1024 = 0.891.
    const OptionalInterval interval = medianInterval(values, 0.975);
    // Presence is compared first, because reading through an empty optional is undefined. The row
    // with six values ends after this check.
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
    // The wrong answers raise the count to 10, giving an accuracy of 8 / 10, but add no time to
    // the median.
    answers << congruent({300, 900}, false);
    // Incongruent: 10 timed right (500..680 by 20), one right without a time, one wrong.
    answers << incongruent({680, 500, 660, 520, 640, 540, 620, 560, 600, 580});
    // The untimed right answer counts for accuracy and not for the median, so 11 of 12 are right
    // while only 10 times are used.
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
    // Incongruent minus congruent, 590 - 435; a positive effect means that the incongruent
    // questions took longer.
    QCOMPARE(s.effectMs, std::optional<double>(155));
    QVERIFY(s.effectIntervalMs);
    // The interval reaches equally far to either side, so its midpoint is the effect itself.
    QCOMPARE((s.effectIntervalMs->low + s.effectIntervalMs->high) / 2, 155.0);
    // 95 % intervals of the medians: n = 8 gives [x(1), x(8)]; n = 10 gives [x(2), x(9)].
    QCOMPARE(s.congruent.medianIntervalMs->low, 400.0);
    // With 8 times, the second from each end would leave 9/256 = 0.035 in each tail, more than the
    // 0.025 that 95 % allows, so the extremes are taken. With 10 times it leaves 11/1024 = 0.011,
    // which fits.
    QCOMPARE(s.congruent.medianIntervalMs->high, 470.0);
    QCOMPARE(s.incongruent.medianIntervalMs->low, 520.0);
    QCOMPARE(s.incongruent.medianIntervalMs->high, 660.0);
    // Wrong answers and right ones without a time still count towards accuracy, so they are not
    // reported as left out.
    QCOMPARE(s.leftOut, 0);
}

// Bonett and Price's own examples of a difference of two medians, as their
// statistics package prints them (first group minus second; here incongruent
// minus congruent). Both groups are moved 500 ms later, above the floor, which
// leaves the difference and its interval as they were.
void TestReactionStats::effectIntervalOfPublishedExamples_data()
{
    QTest::addColumn<QList<double>>("first");
    QTest::addColumn<QList<double>>("second");
    QTest::addColumn<double>("effect");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    // The medians are 34.5 and 43, and 34.5 - 43 = -8.5.
    QTest::newRow("ten each") << QList<double>{32, 39, 26, 35, 43, 27, 40, 37, 34, 29}
                              << QList<double>{36, 44, 47, 42, 49, 39, 46, 31, 33, 48} << -8.5 << -16.95977
                              << -0.04022524;
    // The medians are 75.5 and 160.5, and 75.5 - 160.5 = -85.
    QTest::newRow("twenty each, skewed")
        << QList<double>{70, 394, 43, 95, 62, 128, 2, 203, 81, 436, 85, 35, 156, 1, 3, 27, 63, 181, 184, 18}
        << QList<double>{102, 120, 78, 78, 417, 124, 86, 171, 176, 129, 230, 194, 100, 157, 306, 411, 164, 103, 193, 312}
        << -85.0 << -157.7441 << -12.25589;
}

void TestReactionStats::effectIntervalOfPublishedExamples()
{
    QFETCH(QList<double>, first);
    QFETCH(QList<double>, second);
    QFETCH(double, effect);
    QFETCH(double, low);
    QFETCH(double, high);
    // The pointers let one loop change both fetched lists in place. The smallest value, 1, becomes
    // 501; unshifted, times under 150 would be left out and the figures would no longer match.
    for (QList<double> *group : {&first, &second}) {
        for (double &value : *group)
            value += 500;
    }
    const EffectSummary s = summarizeEffect(incongruent(first) + congruent(second));
    QCOMPARE(s.effectMs, std::optional<double>(effect));
    QVERIFY(s.effectIntervalMs);
    // The published limits are rounded to a few decimals, so they are compared within 0.0001.
    QVERIFY2(std::abs(s.effectIntervalMs->low - low) < 1e-4, qPrintable(QString::number(s.effectIntervalMs->low, 'f', 6)));
    QVERIFY2(std::abs(s.effectIntervalMs->high - high) < 1e-4, qPrintable(QString::number(s.effectIntervalMs->high, 'f', 6)));
    // Any two conditions' times give the same figures, the baseline's median taken away.
    const std::optional<MedianDifference> difference = medianDifference(second, first);
    // The baseline is the first argument. Here it is the list used as congruent times above, so
    // the effect keeps the same sign.
    QVERIFY(difference);
    QCOMPARE(difference->effectMs, effect);
    QCOMPARE(difference->intervalMs.low, s.effectIntervalMs->low);
    QCOMPARE(difference->intervalMs.high, s.effectIntervalMs->high);
}

void TestReactionStats::effectWithoutACongruentQuestion()
{
    // Three timed answers are enough for a median, though not for an effect. With no congruent
    // answers at all, that accuracy is empty, as there is nothing to divide by.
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
    // None right out of eight is a real accuracy of 0, unlike the empty one of a condition without
    // answers. The medians are empty because no time belongs to a right answer.
    QCOMPARE(s.congruent.accuracy(), std::optional<double>(0.0));
    QCOMPARE(s.incongruent.accuracy(), std::optional<double>(0.0));
    QCOMPARE(s.congruent.medianMs, std::optional<double>());
    QCOMPARE(s.incongruent.medianMs, std::optional<double>());
    QCOMPARE(s.effectMs, std::optional<double>());
    QVERIFY(!s.effectIntervalMs);
}

void TestReactionStats::effectWaitsForFiveTimedRightAnswersEach_data()
{
    QTest::addColumn<QList<AnswerRecord>>("answers");
    QTest::addColumn<int>("congruentNeeded");
    QTest::addColumn<int>("incongruentNeeded");
    // Wrong answers, right ones without a time and anticipations do not help.
    const QList<AnswerRecord> congruentExtras = congruent({900, 950}, false) << answer(Red, Red, true, std::nullopt)
                                                                            << answer(Red, Red, true, 120);
    // Three usable congruent answers leave 5 - 3 = 2 to go, whatever the four extras are. Seven is
    // more than enough, and the need stops at 0 instead of going negative.
    QTest::newRow("3 and 7") << congruent({450, 480, 510}) + congruentExtras
                                    + incongruent({500, 520, 540, 560, 580, 600, 620})
                             << 2 << 0;
    QTest::newRow("5 and 4") << congruent({450, 480, 510, 530, 550}) + incongruent({500, 520, 540, 560}) << 0 << 1;
    QTest::newRow("none and 1") << incongruent({500}) << 5 << 4;
    QTest::newRow("5 and 5") << congruent({450, 480, 510, 530, 550}) + incongruent({500, 520, 540, 560, 580}) << 0 << 0;
}

void TestReactionStats::effectWaitsForFiveTimedRightAnswersEach()
{
    QFETCH(QList<AnswerRecord>, answers);
    QFETCH(int, congruentNeeded);
    QFETCH(int, incongruentNeeded);
    const EffectSummary s = summarizeEffect(answers);
    QCOMPARE(s.congruent.answersStillNeeded(), congruentNeeded);
    QCOMPARE(s.incongruent.answersStillNeeded(), incongruentNeeded);
    // Effect and interval appear together, and only once neither condition needs more answers.
    const bool shown = congruentNeeded == 0 && incongruentNeeded == 0;
    QCOMPARE(s.effectMs.has_value(), shown);
    QCOMPARE(s.effectIntervalMs.has_value(), shown);
}

// An auto-repeat and a press under 150 ms were not reactions to the word: they
// leave accuracy, medians and intervals alone, and are counted apart.
void TestReactionStats::anticipationsAndRepeatsCountInNoStatistic()
{
    const QList<AnswerRecord> timed = congruent({400, 410, 420, 430, 440}) + incongruent({500, 510, 520, 530, 540});
    QList<AnswerRecord> answers = timed;
    // The first three are under the floor, a negative time included; the last two are auto-repeats
    // without a time. One wrong answer falls in each condition, so counting it would pull that
    // accuracy below 1.
    answers << answer(Red, Red, true, 149.9) << answer(Black, Blue, false, 40)
            << answer(Black, Blue, true, -12.5) << answer(Black, Blue, true, std::nullopt, true)
            << answer(Red, Red, false, std::nullopt, true);
    const EffectSummary s = summarizeEffect(answers);
    const EffectSummary plain = summarizeEffect(timed);
    QCOMPARE(s.leftOut, 5);
    QCOMPARE(s.congruent.answers, 5);
    QCOMPARE(s.incongruent.answers, 5);
    QCOMPARE(s.congruent.accuracy(), std::optional<double>(1.0));
    QCOMPARE(s.effectMs, plain.effectMs);
    QCOMPARE(s.effectIntervalMs->low, plain.effectIntervalMs->low);
    QCOMPARE(s.effectIntervalMs->high, plain.effectIntervalMs->high);

    // The floor itself counts.
    const EffectSummary atFloor = summarizeEffect(timed + congruent({150}));
    QCOMPARE(atFloor.leftOut, 0);
    QCOMPARE(atFloor.congruent.timedRight, 6);
    // A missing time alone does not exclude an answer, but an auto-repeat does.
    QVERIFY(countsInStatistics(answer(Red, Red, true, std::nullopt)));
    QVERIFY(!countsInStatistics(answer(Red, Red, true, std::nullopt, true)));
}

void TestReactionStats::implausibleTimesCountInNoStatistic_data()
{
    QTest::addColumn<double>("ms");
    QTest::addColumn<bool>("counts");

    QTest::newRow("the ceiling itself") << ReactionCeilingMs << true;
    // nextafter gives the smallest double above the ceiling, so this row and the one before it fix
    // the limit exactly, with the ceiling itself included.
    QTest::newRow("just over the ceiling") << std::nextafter(ReactionCeilingMs, 1e9) << false;
    // 1e308 + 1e308 is beyond the largest double, about 1.8e308, and becomes infinity, which would
    // spoil the mean of a middle pair.
    QTest::newRow("finite, but a sum of two overflows") << 1e308 << false;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << false;
    QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << false;
    // Every ordered comparison with a NaN is false, so a check for "too small" or "too large"
    // would let it through, and it would upset the ordering that a sort needs.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << false;
}

// A time from a file may be anything: one the game could not have measured
// moves no figure, and every figure stays finite.
void TestReactionStats::implausibleTimesCountInNoStatistic()
{
    QFETCH(double, ms);
    QFETCH(bool, counts);

    const QList<AnswerRecord> timed = congruent({400, 410, 420, 430, 440, 450}) + incongruent({500, 510, 520, 530, 540, 550});
    // Two of them in each condition: a median of an even count adds two times.
    const QList<AnswerRecord> odd = congruent({ms, ms}) + incongruent({ms, ms});
    const EffectSummary s = summarizeEffect(timed + odd);
    QCOMPARE(countsInStatistics(odd[0]), counts);
    // Two times in each condition make four left out. At the ceiling they all count, so each
    // condition has 6 + 2 = 8 timed answers.
    QCOMPARE(s.leftOut, counts ? 0 : 4);
    QCOMPARE(s.congruent.timedRight, counts ? 8 : 6);
    QVERIFY(s.effectMs && std::isfinite(*s.effectMs));
    QVERIFY(std::isfinite(s.effectIntervalMs->low) && std::isfinite(s.effectIntervalMs->high));
    // In the ceiling row the extra times take part, so its figures are not held against those of
    // the plain list.
    if (!counts) {
        const EffectSummary plain = summarizeEffect(timed);
        QCOMPARE(s.effectMs, plain.effectMs);
        QCOMPARE(s.effectIntervalMs->high, plain.effectIntervalMs->high);
    }
}

void TestReactionStats::gridByWordAndInk()
{
    // Black in red and red in black both occur, with different counts, so a grid with word and ink
    // swapped would fail the checks below.
    const QList<AnswerRecord> answers = {
        answer(Black, Red, true, 500), answer(Black, Red, false, 300), answer(Black, Red, true, 700),
        answer(Yellow, Yellow, false, 400), answer(Red, Black, true, std::nullopt), answer(Red, Black, true, 650),
    };
    const WordInkGrid grid = summarizeGrid(answers).cells;
    int filled = 0;
    for (size_t word = 0; word < 5; ++word) {
        for (size_t ink = 0; ink < 5; ++ink)
            filled += grid[word][ink].answers > 0;
    }
    // Six answers fall into three of the 25 cells, so nothing has spilled into a cell that had no
    // question.
    QCOMPARE(filled, 3);
    const CellSummary &blackInRed = grid[Black][Red];
    QCOMPARE(blackInRed.answers, 3);
    QCOMPARE(blackInRed.errors, 1);
    // (500 + 700) / 2 from the right answers; with the wrong answer's 300 included, the median
    // would be 500.
    QCOMPARE(blackInRed.medianMs, std::optional<double>(600));
    QCOMPARE(blackInRed.timedRight, 2);
    const CellSummary &yellowInYellow = grid[Yellow][Yellow];
    QCOMPARE(yellowInYellow.answers, 1);
    QCOMPARE(yellowInYellow.errors, 1);
    // The only answer here is wrong, so the cell has an error but no time to take a median from.
    QCOMPARE(yellowInYellow.medianMs, std::optional<double>());
    const CellSummary &redInBlack = grid[Red][Black];
    QCOMPARE(redInBlack.errors, 0);
    // The untimed right answer is not an error and adds no time, so 650 stands alone.
    QCOMPARE(redInBlack.medianMs, std::optional<double>(650));
    QCOMPARE(grid[Red][Red].answers, 0);
}

void TestReactionStats::gridMarginsByInkAndByWord()
{
    const QList<AnswerRecord> answers = {
        answer(Black, Red, true, 500), answer(Blue, Red, true, 700), answer(Red, Red, false, 300),
        answer(Black, Yellow, true, 400), answer(Black, Black, true, 100),
    };
    const WordInkSummary summary = summarizeGrid(answers);
    // Red ink gathers the words black, blue and red: three answers, one of them wrong, and a
    // median of (500 + 700) / 2 = 600 from the two right ones.
    QCOMPARE(summary.byInk[Red].answers, 3);
    QCOMPARE(summary.byInk[Red].errors, 1);
    QCOMPARE(summary.byInk[Red].timedRight, 2);
    QCOMPARE(summary.byInk[Red].medianMs, std::optional<double>(600));
    // The 100 ms anticipation is in no cell.
    QCOMPARE(summary.byWord[Black].answers, 2);
    // (500 + 400) / 2, taken across red and yellow ink; the 100 ms answer in black ink would have
    // brought it down to 400.
    QCOMPARE(summary.byWord[Black].medianMs, std::optional<double>(450));
    QCOMPARE(summary.cells[Black][Black].answers, 0);
    // Blue occurs as a word but not as an ink, so an answer here would mean that the two margins
    // were mixed up.
    QCOMPARE(summary.byInk[Blue].answers, 0);
}

// The test class is declared in this source file, so the moc output is included after it. These
// tests need no application object.
QTEST_APPLESS_MAIN(TestReactionStats)
#include "tst_reactionstats.moc"
