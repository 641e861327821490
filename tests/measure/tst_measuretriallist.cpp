/*
 * Tests how a protocol becomes a list of trials. One test fixes how the shares are rounded to
 * whole numbers of trials. Another generates lists from many seeds and holds each to the same
 * rules: exact counts per condition, inks and words spread evenly, no long run of one ink, and
 * blocks of nearly equal size. The last checks that a seed gives its list again. checkBalance
 * carries the rules that concern conditions and colours, while the numbering and the blocks are
 * checked in the test itself.
 */
#include "TrialList.h"

#include <QTest>

#include <algorithm>
#include <map>

using namespace pekarun;

Q_DECLARE_METATYPE(ConditionCounts)

namespace {

Protocol protocolOf(int trials, int blocks, double congruent, double neutral, int practice)
{
    Protocol protocol;
    protocol.trials = trials;
    protocol.blocks = blocks;
    protocol.congruentShare = congruent;
    protocol.neutralShare = neutral;
    protocol.practiceTrials = practice;
    return protocol;
}

/// Whether the counts of every key seen, with the keys that must appear and do not
/// counted as 0, lie within one of each other.
bool withinOne(const std::map<int, int> &counts, int keys)
{
    // A key that never occurred has no entry in the map, so a map with too few entries starts low
    // at 0. For example, counts of 2 and 2 with keys = 3 give 2 - 0 and fail, though the two
    // entries are equal. An empty map passes.
    int low = int(counts.size()) < keys ? 0 : std::numeric_limits<int>::max(), high = 0;
    for (const auto &[key, count] : counts) {
        low = std::min(low, count);
        high = std::max(high, count);
    }
    return high - low <= 1;
}

// Counts neighbours of the same ink whatever their condition or block: inks 1, 1, 3, 3, 3, 2 give
// 3. An empty list gives 0.
int longestInkRun(const QList<Trial> &trials)
{
    int longest = 0, run = 0;
    for (qsizetype index = 0; index < trials.size(); ++index) {
        run = index > 0 && trials[index].ink == trials[index - 1].ink ? run + 1 : 1;
        longest = std::max(longest, run);
    }
    return longest;
}

/// Everything that holds for a sequence's conditions, whatever the seed.
void checkBalance(const QList<Trial> &trials, const ConditionCounts &expected)
{
    ConditionCounts counts;
    std::map<Condition, std::map<int, int>> inks, words;
    std::map<int, std::map<int, int>> incongruentWordsOfInk;
    for (const Trial &trial : trials) {
        ++inks[trial.condition][trial.ink];
        ++words[trial.condition][trial.word];
        switch (trial.condition) {
        case Condition::Congruent:
            ++counts.congruent;
            QCOMPARE(trial.word, trial.ink);
            break;
        case Condition::Incongruent:
            ++counts.incongruent;
            QVERIFY(trial.word != trial.ink);
            ++incongruentWordsOfInk[trial.ink][trial.word];
            break;
        case Condition::Neutral:
            ++counts.neutral;
            break;
        }
    }
    QCOMPARE(counts, expected);
    for (Condition condition : Conditions) {
        // A condition without trials gets an empty map from operator[], which withinOne accepts.
        // With 24 trials over the five inks the counts must be 5, 5, 5, 5 and 4 in some order.
        QVERIFY2(withinOne(inks[condition], 5), qPrintable(conditionName(condition)));
        QVERIFY2(withinOne(words[condition], 5), qPrintable(conditionName(condition)));
    }
    // An incongruent word can be any of the four colours other than its ink, hence 4 keys. Only
    // inks that occurred are visited.
    for (const auto &[ink, wordCounts] : incongruentWordsOfInk)
        QVERIFY(withinOne(wordCounts, 4));
    QVERIFY2(longestInkRun(trials) <= MaxInkRun, qPrintable(QString::number(longestInkRun(trials))));
}

} // namespace

class TestTrialList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void conditionCountsRound_data();
    void conditionCountsRound();
    void balancedForEverySeed_data();
    void balancedForEverySeed();
    void sameSeedSameList();
};

void TestTrialList::conditionCountsRound_data()
{
    QTest::addColumn<int>("trials");
    QTest::addColumn<double>("congruent");
    QTest::addColumn<double>("neutral");
    QTest::addColumn<ConditionCounts>("expected");
    // The counts stand in the order congruent, incongruent, neutral. Congruent and neutral are
    // rounded from their shares, and incongruent takes what is left.
    QTest::newRow("96, a neutral quarter") << 96 << 0.5 << 0.25 << ConditionCounts{48, 24, 24};
    // 10 × 0.25 = 2.5 goes up to 3; rounding halves to even would give 2. The rest is 10 - 5 - 3 =
    // 2.
    QTest::newRow("halves round away from zero") << 10 << 0.5 << 0.25 << ConditionCounts{5, 2, 3};
    QTest::newRow("thirds") << 7 << 1.0 / 3 << 1.0 / 3 << ConditionCounts{2, 3, 2};
    // Both halves would round up to 1 and make two trials out of one. The congruent count keeps
    // its 1 and the neutral count gives way.
    QTest::newRow("rounding up both would pass the total") << 1 << 0.5 << 0.5 << ConditionCounts{1, 0, 0};
    QTest::newRow("incongruent only") << 100 << 0.0 << 0.0 << ConditionCounts{0, 100, 0};
    QTest::newRow("congruent only") << 3 << 1.0 << 0.0 << ConditionCounts{3, 0, 0};
}

void TestTrialList::conditionCountsRound()
{
    QFETCH(int, trials);
    QFETCH(double, congruent);
    QFETCH(double, neutral);
    QFETCH(ConditionCounts, expected);
    QCOMPARE(conditionCounts(trials, congruent, neutral), expected);
}

// Balance, run lengths and blocks hold for every seed, not only for the ones a
// repair never touches: long lists need one nearly always.
void TestTrialList::balancedForEverySeed_data()
{
    QTest::addColumn<Protocol>("protocol");
    QTest::addColumn<int>("seeds");
    QTest::newRow("the defaults") << Protocol() << 1000;
    QTest::newRow("no neutral, 3 blocks of 40") << protocolOf(120, 3, 0.5, 0, 24) << 500;
    // The shares give 11 congruent, 11 neutral and 15 incongruent trials, and the blocks hold 10,
    // 9, 9 and 9 in some order.
    QTest::newRow("uneven: 37 trials in 4 blocks") << protocolOf(37, 4, 0.3, 0.3, 7) << 1000;
    QTest::newRow("incongruent only") << protocolOf(50, 1, 0, 0, 5) << 500;
    QTest::newRow("congruent only") << protocolOf(20, 20, 1, 0, 3) << 500;
    QTest::newRow("one trial") << protocolOf(1, 1, 0.5, 0.25, 0) << 20;
    QTest::newRow("the most") << protocolOf(1000, 10, 0.5, 0.25, 100) << 30;
}

void TestTrialList::balancedForEverySeed()
{
    QFETCH(Protocol, protocol);
    QFETCH(int, seeds);
    // Makes sure that the row itself is a valid protocol, so a later failure points to the
    // generator.
    QCOMPARE(protocolError(protocol), std::nullopt);
    for (int seed = 0; seed < seeds; ++seed) {
        // The product wraps at 32 bits. As the factor is odd, different loop values still give
        // different seeds. The failure message below names the loop value, so it has to be
        // multiplied again to get the seed that generateTrials received.
        const QList<Trial> trials = generateTrials(protocol, quint32(seed) * 2654435761u);
        QCOMPARE(trials.size(), protocol.practiceTrials + protocol.trials);
        // Practice trials come first. Each part is held to counts worked out from its own length,
        // not from the whole list.
        const QList<Trial> practice = trials.first(protocol.practiceTrials);
        const QList<Trial> analysed = trials.sliced(protocol.practiceTrials);
        checkBalance(practice, conditionCounts(protocol.practiceTrials, protocol.congruentShare, protocol.neutralShare));
        checkBalance(analysed, conditionCounts(protocol.trials, protocol.congruentShare, protocol.neutralShare));
        // A failed check inside checkBalance returns from that function only, so without this test
        // the loop would carry on with the next seed.
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("seed %1").arg(seed)));

        // Practice trials belong to block 0 and are numbered from 1; the analysed trials start
        // again at 1.
        for (qsizetype index = 0; index < practice.size(); ++index)
            QVERIFY(practice[index] .practice && practice[index].block == 0 && practice[index].number == index + 1);
        std::map<int, int> blockSizes;
        for (qsizetype index = 0; index < analysed.size(); ++index) {
            QVERIFY(!analysed[index].practice && analysed[index].number == index + 1);
            QVERIFY(index == 0 || analysed[index].block >= analysed[index - 1].block);
            ++blockSizes[analysed[index].block];
        }
        QCOMPARE(int(blockSizes.size()), protocol.blocks);
        // std::map keeps its keys sorted, so the first one is the lowest block number.
        QCOMPARE(blockSizes.begin()->first, 1);
        QVERIFY(withinOne(blockSizes, protocol.blocks));
    }
}

// A seed recorded in a file gives its trials again.
void TestTrialList::sameSeedSameList()
{
    const Protocol protocol;
    QCOMPARE(generateTrials(protocol, 12345), generateTrials(protocol, 12345));
    // Without this line, a generator that ignored its seed would pass.
    QVERIFY(generateTrials(protocol, 12345) != generateTrials(protocol, 12346));
}

QTEST_APPLESS_MAIN(TestTrialList)
#include "tst_measuretriallist.moc"
