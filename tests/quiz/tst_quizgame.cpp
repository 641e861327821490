/*
 * Checks a colour-word quiz in which the ink, not the word, decides the right answer: its scoring,
 * the order of its display calls, its seeding and its answer log. The game under test reaches its
 * display and random source through interfaces, so the tests pass in a display that stores what it
 * is told and, where the questions must be known, a scripted random source. A test starts a game,
 * reads the ink the display last received, and answers with a button that matches it or does not.
 * Start has to come first, because ticks and answers have no effect on an idle game.
 */
#include "QuizDisplay.h"
#include "QuizGame.h"
#include "RandomGenerator.h"

#include <QTest>
#include <QUuid>

#include <deque>
#include <functional>
#include <set>

using namespace pekarun;

namespace {

/// Records every display step as one line, so a test can check their order.
class RecordingDisplay : public QuizDisplay
{
public:
    QStringList steps;
    QString question, verdict, remaining, rightRate, summary;
    TColor ink = clBlack;
    // White is not one of the inks, so background and ink can be compared even before the first
    // background call.
    TColor background = clWhite;
    // Runs inside gameOverHandOver, which lets a test read the game's values at that moment,
    // before the play time is cleared.
    std::function<void()> onHandOver;
    AnswerStyle style = AnswerStyle::Words;
    InkPalette palette = InkPalette::Design;

    void showRunningLook() override { steps << "running"; }
    void showQuestion(const QString &word, TColor color) override
    {
        steps << "question";
        question = word;
        ink = color;
    }
    void showBackground(TColor color) override
    {
        steps << "background";
        background = color;
    }
    // These three calls overwrite their text and add no step, so the expected step lists leave
    // them out.
    void showVerdict(const QString &mark) override { verdict = mark; }
    void showRemaining(const QString &text) override { remaining = text; }
    void showRightRate(const QString &text) override { rightRate = text; }
    void showEndLook(const QString &text) override
    {
        steps << "end";
        summary = text;
        // The end look turns the panel white without a "background" step, so the count of those
        // steps covers showBackground alone.
        background = clWhite;
    }
    void disableAnswerButtons() override { steps << "buttons off"; }
    void showIdleLook() override { steps << "idle"; }
    void startTimer() override { steps << "timer on"; }
    void stopTimer() override { steps << "timer off"; }
    void gameOverHandOver() override
    {
        steps << "hand-over";
        // Calling an empty std::function throws std::bad_function_call, so a test that sets no
        // hook must skip the call.
        if (onHandOver)
            onHandOver();
    }
    void unlockCheck() override { steps << "unlock"; }
    AnswerStyle answerStyle() const override { return style; }
    InkPalette inkPalette() override { return palette; }
};

/// Draws values from a script; the seeds it is given are kept.
class ScriptedRandom : public RandomGenerator
{
public:
    // Used up from the front in the order the game draws: word, ink, then the background of an
    // advanced question. For example, {0, 0, 3} gives black in black on green.
    std::deque<int> draws;
    QList<quint32> seeds;

    void Randomize(quint32 seed) override { seeds << seed; }
    int Random(int range) override
    {
        // A script that has run out gives 0, the index of black, so a test lists only the draws it
        // cares about.
        if (draws.empty())
            return 0;
        const int value = draws.front();
        draws.pop_front();
        // Keeps the value below the range, as a real draw would be: 7 with a range of 5 becomes 2.
        // Script values must not be negative, since % keeps the sign.
        return value % range;
    }
};

// Searches the game's own colour table; a colour that is not in it, such as white, gives an empty
// string.
QString buttonFor(TColor color)
{
    for (const QuizColorInfo &info : QuizColors) {
        if (info.color == color)
            return QLatin1String(info.buttonName);
    }
    return {};
}

// Black is wrong for every ink but black, and red stands in there. The result is thus a real
// answer button whose colour differs from the ink.
QString wrongButtonFor(TColor color)
{
    return buttonFor(color == clBlack ? clRed : clBlack);
}

/// A game over the real generator, seeded by a clock that moves on by a
/// different amount each question, so the questions vary.
struct GameFixture {
    RecordingDisplay display;
    RtlRandom random;
    quint32 clock = 1234;
    // Members are initialised in declaration order, so display, random and clock must stay above
    // game, which is built from them. The clock moves before it is read, so the first seed is 1234
    // + 7919 = 9153.
    QuizGame game{display, random, [this] { return clock += 7919; }};

    // Plays a started game to its end. The ink is read again for each answer, because Answer puts
    // the next question on the display.
    void answerAll(bool right, int ticksBeforeEachAnswer = 0)
    {
        for (int i = 0; i < QuizGame::QuestionsPerGame; ++i) {
            for (int t = 0; t < ticksBeforeEachAnswer; ++t)
                game.Tick();
            game.Answer(right ? buttonFor(display.ink) : wrongButtonFor(display.ink));
        }
    }
};

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for its
// namesake, which then runs once per row.
class TestQuizGame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void colourTable();
    void drawCoversEveryColour();
    void rewardBySpeed_data();
    void rewardBySpeed();
    void wholeGameScores_data();
    void wholeGameScores();
    void startStepsInOrder();
    void endOfGameStepsInOrder();
    void firstWrongAnswerTexts();
    void rightRateTruncates();
    void summaryShowsMinutesAndSeconds();
    void inkDecidesWhenWordAgrees();
    void everyQuestionIsSeededFromTheClock();
    void stopLeavesTextsAndClearsPlayTime();
    void stopThenStartClearsAnswerTime();
    void advancedBackgroundNeverEqualsInk();
    void backgroundOnlyChangesOnAdvancedQuestionsAndEnd();
    void answersAndTicksWhileIdleChangeNothing();
    void answerLogKeepsEveryAnswerAndHowItsGameEnded();
};

// Each button name maps to its own colour, and white (the panel) matches none.
void TestQuizGame::colourTable()
{
    std::set<TColor> values;
    for (const QuizColorInfo &info : QuizColors) {
        QCOMPARE(AnswerColor(QLatin1String(info.buttonName)), std::optional<TColor>(info.color));
        values.insert(info.color);
    }
    // A set drops duplicates, so equal sizes show that no two buttons share a colour.
    QCOMPARE(values.size(), QuizColors.size());
    QVERIFY(!values.contains(clWhite));
    QCOMPARE(AnswerColor(QStringLiteral("BlackButton")), std::optional<TColor>(0));
    // Index 3 is green both as a colour and as a word; the scripted draws further down rely on
    // this numbering.
    QCOMPARE(ColorValue(3), TColor(0x008000));
    QCOMPARE(ColorWord(3), QStringLiteral("みどり"));
    QVERIFY(!AnswerColor(QStringLiteral("StartButton")));
}

void TestQuizGame::drawCoversEveryColour()
{
    RtlRandom random;
    // The fixed seed makes the counts repeatable. Five equally likely colours get about 10000 of
    // the 50000 draws each, and chance strays by about 90 (the square root of 50000 * 0.2 * 0.8),
    // so a margin of 1000 is ample.
    random.Randomize(42);
    std::array<int, 5> counts{};
    for (int i = 0; i < 50000; ++i)
        ++counts[size_t(DrawColor(random))];
    for (int count : counts)
        QVERIFY2(count > 9000 && count < 11000, qPrintable(QString::number(count)));
}

void TestQuizGame::rewardBySpeed_data()
{
    QTest::addColumn<int>("ansTime");
    QTest::addColumn<int>("normal");
    QTest::addColumn<int>("advanced");
    // A negative time earns the same as 0. From 3 ticks on the reward stays at its lowest, so 1000
    // gives what 3 does.
    QTest::newRow("negative") << -1 << 60 << 120;
    QTest::newRow("0") << 0 << 60 << 120;
    QTest::newRow("1") << 1 << 40 << 60;
    QTest::newRow("2") << 2 << 5 << 10;
    QTest::newRow("3") << 3 << 1 << 2;
    QTest::newRow("1000") << 1000 << 1 << 2;
}

void TestQuizGame::rewardBySpeed()
{
    QFETCH(int, ansTime);
    QFETCH(int, normal);
    QFETCH(int, advanced);
    QCOMPARE(QuizGame::Reward(ansTime, false), normal);
    QCOMPARE(QuizGame::Reward(ansTime, true), advanced);
}

void TestQuizGame::wholeGameScores_data()
{
    QTest::addColumn<bool>("advanced");
    QTest::addColumn<bool>("right");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("score");
    QTest::addColumn<int>("rightCount");
    // Each score is 50 times one reward: 50 * 60 = 3000 with no ticks, 50 * 10 = 500 for an
    // advanced game at two ticks. A wrong answer costs 100 in both modes, hence -5000.
    QTest::newRow("normal, all fast") << false << true << 0 << 3000 << 50;
    QTest::newRow("advanced, all fast") << true << true << 0 << 6000 << 50;
    QTest::newRow("normal, one tick each") << false << true << 1 << 2000 << 50;
    QTest::newRow("advanced, two ticks each") << true << true << 2 << 500 << 50;
    QTest::newRow("normal, slow") << false << true << 5 << 50 << 50;
    QTest::newRow("normal, all wrong") << false << false << 0 << -5000 << 0;
    QTest::newRow("advanced, all wrong") << true << false << 0 << -5000 << 0;
}

void TestQuizGame::wholeGameScores()
{
    QFETCH(bool, advanced);
    QFETCH(bool, right);
    QFETCH(int, ticks);
    QFETCH(int, score);
    QFETCH(int, rightCount);

    GameFixture f;
    // -1 is not a possible play time here, so a hand-over that never happens fails the check even
    // in the rows without ticks.
    qint32 playTimeAtHandOver = -1;
    f.display.onHandOver = [&] { playTimeAtHandOver = f.game.PlayTime(); };
    f.game.Start(advanced);
    f.answerAll(right, ticks);

    QCOMPARE(f.game.Score(), score);
    QCOMPARE(f.game.RightCount(), rightCount);
    QCOMPARE(f.game.QuestionCount(), 50);
    // The hand-over still sees the whole play time, such as 250 for five ticks on each of 50
    // questions; by the time the last Answer returns it is 0 again.
    QCOMPARE(playTimeAtHandOver, 50 * ticks);
    QCOMPARE(f.game.PlayTime(), 0);
    QVERIFY(!f.game.isRunning());
    QCOMPARE(f.display.verdict, right ? QStringLiteral("○") : QStringLiteral("×"));
    QCOMPARE(f.display.remaining, QStringLiteral("あと0問"));
    // One answer in 50 is 2 %, so the percentage is twice the count. The last % has no digit after
    // it, so arg leaves it alone.
    QCOMPARE(f.display.rightRate, QStringLiteral("%1/50  %2%").arg(rightCount).arg(rightCount * 2));
    QVERIFY(f.display.summary.endsWith(QStringLiteral("\n\rScore : %1").arg(score)));
    QCOMPARE(f.display.steps.count(QStringLiteral("question")), 50);
    QCOMPARE(f.display.steps.count(QStringLiteral("background")), advanced ? 50 : 0);
}

void TestQuizGame::startStepsInOrder()
{
    GameFixture f;
    f.game.Start(true);
    QCOMPARE(f.display.steps, QStringList({"running", "timer on", "question", "background"}));
    QCOMPARE(f.game.QuestionCount(), 1);
    QVERIFY(f.game.isRunning());
}

// The hand-over sees the finished game's values; the idle look and the
// unlock check come after it, and the clock is cleared last.
void TestQuizGame::endOfGameStepsInOrder()
{
    GameFixture f;
    f.game.Start(false);
    f.display.steps.clear();
    qint32 scoreAtHandOver = 0;
    f.display.onHandOver = [&] { scoreAtHandOver = f.game.Score(); };
    for (int i = 0; i < 49; ++i)
        f.game.Answer(buttonFor(f.display.ink));
    // Drops the steps of the first 49 answers, so that only those of the closing answer are
    // compared.
    f.display.steps.clear();
    f.game.Answer(buttonFor(f.display.ink));
    // The timer is stopped before the end look and again after the idle look; Stop closes a
    // running game with the same "idle", "timer off" pair.
    QCOMPARE(f.display.steps,
             QStringList({"timer off", "end", "buttons off", "hand-over", "idle", "timer off", "unlock"}));
    QCOMPARE(scoreAtHandOver, 3000);
}

void TestQuizGame::firstWrongAnswerTexts()
{
    GameFixture f;
    f.game.Start(false);
    f.game.Answer(wrongButtonFor(f.display.ink));
    QCOMPARE(f.display.verdict, QStringLiteral("×"));
    QCOMPARE(f.display.rightRate, QStringLiteral("0/1  0%"));
    // One of 50 answered leaves 49, yet the question count is already 2, as the same Answer call
    // brings up the next question.
    QCOMPARE(f.display.remaining, QStringLiteral("あと49問"));
    QCOMPARE(f.game.Score(), -100);
    QCOMPARE(f.game.QuestionCount(), 2);
}

void TestQuizGame::rightRateTruncates()
{
    GameFixture f;
    f.game.Start(false);
    f.game.Answer(buttonFor(f.display.ink));
    f.game.Answer(wrongButtonFor(f.display.ink));
    f.game.Answer(buttonFor(f.display.ink));
    // 2/3 is 66.67 %; the fraction is cut off, not rounded up to 67.
    QCOMPARE(f.display.rightRate, QStringLiteral("2/3  66%"));
}

void TestQuizGame::summaryShowsMinutesAndSeconds()
{
    GameFixture f;
    f.game.Start(false);
    // All 75 ticks fall on the first question, and 75 = 60 + 15. The delay does not change what a
    // wrong answer costs, so the score is still 50 * -100.
    for (int i = 0; i < 75; ++i)
        f.game.Tick();
    f.answerAll(false);
    const QString expected = QStringLiteral("お疲れ様でした。\n\rTime : 1分15秒\n\rScore : -5000");
    QCOMPARE(f.display.summary, expected);
    // Pins the byte order of the line break: line feed first, then carriage return.
    QVERIFY(f.display.summary.toUtf8().contains("\x0A\x0D" "Time"));
}

void TestQuizGame::inkDecidesWhenWordAgrees()
{
    RecordingDisplay display;
    ScriptedRandom random;
    QuizGame game(display, random, [] { return 0u; });
    // Two pairs of word and ink: blue in blue, then blue in yellow. The same button is right for
    // the first and wrong for the second, so the score is 60 - 100 = -40.
    random.draws = {2, 2, 2, 4};
    game.Start(false);
    QCOMPARE(display.question, QStringLiteral("あお"));
    QCOMPARE(display.ink, clBlue);
    game.Answer(QStringLiteral("BlueButton"));
    QCOMPARE(display.verdict, QStringLiteral("○"));
    QCOMPARE(display.question, QStringLiteral("あお"));
    QCOMPARE(display.ink, clYellow);
    game.Answer(QStringLiteral("BlueButton"));
    QCOMPARE(display.verdict, QStringLiteral("×"));
    QCOMPARE(game.Score(), -40);
}

// The seed is taken again before every question, word first, then ink.
void TestQuizGame::everyQuestionIsSeededFromTheClock()
{
    RecordingDisplay display;
    ScriptedRandom random;
    quint32 clock = 5000;
    QuizGame game(display, random, [&clock] { return clock += 250; });
    // Only the first question's word and ink are scripted; later draws give 0. The second
    // RedButton therefore meets black ink and is wrong, but a wrong answer moves on too. Start and
    // two answers make three questions, and so three seeds.
    random.draws = {3, 1};
    game.Start(true);
    QCOMPARE(display.question, QStringLiteral("みどり"));
    QCOMPARE(display.ink, clRed);
    game.Answer(QStringLiteral("RedButton"));
    game.Answer(QStringLiteral("RedButton"));
    QCOMPARE(random.seeds, QList<quint32>({5250, 5500, 5750}));
}

void TestQuizGame::stopLeavesTextsAndClearsPlayTime()
{
    GameFixture f;
    f.game.Start(false);
    f.game.Tick();
    f.game.Answer(wrongButtonFor(f.display.ink));
    const QString word = f.display.question;
    f.display.steps.clear();
    f.game.Stop();
    // Unlike a game played to its end, a stopped one shows no end look, hands nothing over and
    // does not unlock anything.
    QCOMPARE(f.display.steps, QStringList({"buttons off", "idle", "timer off"}));
    QCOMPARE(f.game.PlayTime(), 0);
    QCOMPARE(f.game.Score(), -100);
    QCOMPARE(f.display.question, word);
    QCOMPARE(f.display.rightRate, QStringLiteral("0/1  0%"));
    QVERIFY(!f.game.isRunning());
}

void TestQuizGame::stopThenStartClearsAnswerTime()
{
    GameFixture f;
    f.game.Start(false);
    // Four ticks would put the next answer in the slowest band, worth 1. The 60 at the end shows
    // that the new game does not inherit them.
    for (int i = 0; i < 4; ++i)
        f.game.Tick();
    f.game.Stop();
    f.game.Start(false);
    QCOMPARE(f.game.AnsTime(), 0);
    QCOMPARE(f.game.PlayTime(), 0);
    QCOMPARE(f.game.Score(), 0);
    QCOMPARE(f.game.QuestionCount(), 1);
    f.game.Answer(buttonFor(f.display.ink));
    QCOMPARE(f.game.Score(), 60);
}

void TestQuizGame::advancedBackgroundNeverEqualsInk()
{
    GameFixture f;
    // Guards against an empty success: a panel that stayed white would pass the comparison in the
    // loop, since no ink is white.
    int coloured = 0;
    for (int game = 0; game < 40; ++game) {
        f.game.Start(true);
        for (int i = 0; i < QuizGame::QuestionsPerGame; ++i) {
            QVERIFY(f.display.background != f.display.ink);
            coloured += f.display.background != clWhite;
            f.game.Answer(buttonFor(f.display.ink));
        }
    }
    QVERIFY(coloured > 0);
}

// Start and Stop leave the panel's colour alone; a normal game keeps the
// colour an advanced game left until it ends.
void TestQuizGame::backgroundOnlyChangesOnAdvancedQuestionsAndEnd()
{
    RecordingDisplay display;
    ScriptedRandom random;
    QuizGame game(display, random, [] { return 0u; });
    random.draws = {0, 0, 3};
    game.Start(true);
    QCOMPARE(display.background, clGreen);
    game.Stop();
    game.Start(false);
    QCOMPARE(display.steps.count(QStringLiteral("background")), 1);
    QCOMPARE(display.background, clGreen);
    for (int i = 0; i < QuizGame::QuestionsPerGame; ++i)
        game.Answer(buttonFor(display.ink));
    // Still one, because the white panel checked next comes from showEndLook and not from
    // showBackground.
    QCOMPARE(display.steps.count(QStringLiteral("background")), 1);
    QCOMPARE(display.background, clWhite);
}

void TestQuizGame::answersAndTicksWhileIdleChangeNothing()
{
    GameFixture f;
    f.game.Tick();
    f.game.Answer(QStringLiteral("BlackButton"));
    f.game.Stop();
    QCOMPARE(f.game.PlayTime(), 0);
    QCOMPARE(f.game.QuestionCount(), 0);
    QVERIFY(f.display.steps.isEmpty());
}

void TestQuizGame::answerLogKeepsEveryAnswerAndHowItsGameEnded()
{
    RecordingDisplay display;
    ScriptedRandom random;
    QuizGame game(display, random, [] { return 0u; });
    // Without a running game this answer creates no record, so the game started below is number 1.
    game.Answer(QStringLiteral("BlackButton"));
    // Word and ink of each question: あお in あお, くろ in あか, きいろ in みどり.
    random.draws = {2, 2, 0, 1, 4, 3};
    game.Start(false);
    game.Tick();
    game.Answer(QStringLiteral("BlueButton"), 432.5);
    game.Answer(QStringLiteral("BlackButton"), 250.0);
    game.Answer(QStringLiteral("GreenButton"));
    // Question 4 is on display but unanswered at this point, so it leaves no record, and neither
    // does the answer given after the stop.
    game.Stop();
    game.Answer(QStringLiteral("GreenButton"), 100.0);

    const AnswerLog &log = game.answerLog();
    QCOMPARE(log.games().size(), 1);
    const GameRecord &stopped = log.games().first();
    QCOMPARE(stopped.number, 1);
    QCOMPARE(stopped.outcome, GameOutcome::Stopped);
    QCOMPARE(stopped.answers.size(), 3);
    struct Expected {
        int question, word, ink, answered;
        bool right, congruent;
        int ticks, reward;
        std::optional<double> reactionMs;
    };
    // Ticks count per question: the single tick lowers question 1 from 60 to 40, and question 2
    // starts at 0 again. Question 2 is answered with its word, black, instead of its red ink.
    // Question 3 was given no reaction time, which is kept as empty and not as 0.
    const Expected expected[] = {
        {1, 2, 2, 2, true, true, 1, 40, 432.5},
        {2, 0, 1, 0, false, false, 0, -100, 250.0},
        {3, 4, 3, 3, true, false, 0, 60, std::nullopt},
    };
    for (int i = 0; i < 3; ++i) {
        const AnswerRecord &a = stopped.answers[i];
        const Expected &e = expected[i];
        QCOMPARE(a.question, e.question);
        QCOMPARE(a.word, e.word);
        QCOMPARE(a.ink, e.ink);
        QCOMPARE(a.answered, e.answered);
        QCOMPARE(a.right, e.right);
        QCOMPARE(a.congruent(), e.congruent);
        QCOMPARE(a.ticks, e.ticks);
        QCOMPARE(a.reward, e.reward);
        QCOMPARE(a.reactionMs, e.reactionMs);
    }
    QVERIFY(!log.lastFinishedGame());

    // Each game keeps how it was answered and drawn as it started.
    display.style = AnswerStyle::Swatches;
    display.palette = InkPalette::ColorVision;
    game.Start(true);
    // Changed while the game runs, so a log that read the style at the end would record Words and
    // fail below.
    display.style = AnswerStyle::Words;
    for (int i = 0; i < QuizGame::QuestionsPerGame; ++i)
        game.Answer(buttonFor(display.ink), 300.0 + i);
    QCOMPARE(log.games().size(), 2);
    QCOMPARE(log.games()[0].style, AnswerStyle::Words);
    QCOMPARE(log.games()[0].palette, InkPalette::Design);
    QCOMPARE(log.games()[1].style, AnswerStyle::Swatches);
    QCOMPARE(log.games()[1].palette, InkPalette::ColorVision);
    // fromString gives a null UUID for text it cannot parse, so this checks the form of the id.
    QVERIFY(!QUuid::fromString(log.games()[0].id).isNull());
    QCOMPARE_NE(log.games()[0].id, log.games()[1].id);
    QCOMPARE(log.games().first().answers.size(), 3);
    const GameRecord *finished = log.lastFinishedGame();
    QVERIFY(finished);
    QCOMPARE(finished->number, 2);
    QVERIFY(finished->advanced);
    QCOMPARE(finished->answers.size(), 50);
    QCOMPARE(finished->answers.last().question, 50);
    QCOMPARE(finished->answers.last().reward, 120);
    // 50 and not 53: the stopped game's three answers stay in the log but are not among the
    // finished ones.
    QCOMPARE(log.finishedAnswers().size(), 50);
}

// The Q_OBJECT class is defined in a source file, so its moc output has to be included at the end.
// The main made here creates no application object.
QTEST_APPLESS_MAIN(TestQuizGame)
#include "tst_quizgame.moc"
