#include "ColorDifference.h"
#include "QuizColors.h"
#include "QuizDisplay.h"
#include "QuizGame.h"
#include "RandomGenerator.h"

#include <QTest>

#include <deque>
#include <set>

using namespace pekarun;
using namespace pekarun::test;

namespace {

/// Keeps each ink and background an advanced game puts together on the panel,
/// as an unordered pair.
class BackgroundRecorder : public QuizDisplay
{
public:
    std::set<std::pair<TColor, TColor>> pairs;

    void showQuestion(const QString &, TColor color) override { m_ink = color; }
    void showBackground(TColor color) override { pairs.insert(std::minmax(m_ink, color)); }
    void showRunningLook() override {}
    void showVerdict(const QString &) override {}
    void showRemaining(const QString &) override {}
    void showRightRate(const QString &) override {}
    void showEndLook(const QString &) override {}
    void disableAnswerButtons() override {}
    void showIdleLook() override {}
    void startTimer() override {}
    void stopTimer() override {}
    void gameOverHandOver() override {}
    void unlockCheck() override {}
    AnswerStyle answerStyle() const override { return AnswerStyle::Words; }
    InkPalette inkPalette() override { return InkPalette::Design; }

private:
    TColor m_ink = clBlack;
};

class ScriptedDraws : public RandomGenerator
{
public:
    std::deque<int> draws;
    void Randomize(quint32) override {}
    int Random(int) override
    {
        const int value = draws.front();
        draws.pop_front();
        return value;
    }
};

/// Every two colours that meet on screen: two inks (side by side as squares,
/// one after the other as questions), and an ink on each background an
/// advanced game can draw under it, found by playing every draw of ink and
/// background.
std::set<std::pair<TColor, TColor>> colorsThatMeet()
{
    BackgroundRecorder display;
    ScriptedDraws random;
    for (int ink = 0; ink < 5; ++ink) {
        for (int background = 0; background < 5; ++background)
            random.draws.insert(random.draws.end(), {0, ink, background});
    }
    QuizGame game(display, random, [] { return 0u; });
    game.Start(true);
    while (!random.draws.empty())
        game.Answer(QStringLiteral("BlackButton"));

    std::set<std::pair<TColor, TColor>> pairs = display.pairs;
    for (int first = 0; first < 5; ++first) {
        for (int second = first + 1; second < 5; ++second)
            pairs.insert(std::minmax(ColorValue(first), ColorValue(second)));
    }
    return pairs;
}

QString colorName(TColor color)
{
    const TColor rgb = (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
    return QStringLiteral("#%1").arg(rgb, 6, 16, QLatin1Char('0'));
}

struct Closest {
    double difference = 1e9;
    QString where;
};

/// The two colours that meet and look most alike to someone, in a palette.
Closest closestPair(InkPalette palette, const std::set<std::pair<TColor, TColor>> &pairs)
{
    Closest closest;
    for (const Vision &vision : Visions) {
        for (const auto &[first, second] : pairs) {
            const TColor shownFirst = ShownColor(first, palette), shownSecond = ShownColor(second, palette);
            const double d = difference(vision, shownFirst, shownSecond);
            if (d < closest.difference)
                closest = {d, QStringLiteral("%1 and %2 under %3 vision")
                                  .arg(colorName(shownFirst), colorName(shownSecond), QLatin1String(vision.name))};
        }
    }
    return closest;
}

} // namespace

class TestQuizColors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The formula has several places to go subtly wrong (hue wrap-around, the
    // mean hue across 0°, grey); the published pairs cover each of them.
    void ciede2000MatchesPublishedPairs_data();
    void ciede2000MatchesPublishedPairs();
    void colorVisionPaletteKeepsEveryPairApart();
    void colorVisionInksKeepTheirNames_data();
    void colorVisionInksKeepTheirNames();
    void otherColorsShowAsTheyAre();
};

void TestQuizColors::ciede2000MatchesPublishedPairs_data()
{
    QTest::addColumn<double>("l1");
    QTest::addColumn<double>("a1");
    QTest::addColumn<double>("b1");
    QTest::addColumn<double>("l2");
    QTest::addColumn<double>("a2");
    QTest::addColumn<double>("b2");
    QTest::addColumn<double>("expected");
    // Sharma, Wu and Dalal (2005), table 1.
    const double pairs[][7] = {
        {50.0000, 2.6772, -79.7751, 50.0000, 0.0000, -82.7485, 2.0425},
        {50.0000, 3.1571, -77.2803, 50.0000, 0.0000, -82.7485, 2.8615},
        {50.0000, 2.8361, -74.0200, 50.0000, 0.0000, -82.7485, 3.4412},
        {50.0000, -1.3802, -84.2814, 50.0000, 0.0000, -82.7485, 1.0000},
        {50.0000, -1.1848, -84.8006, 50.0000, 0.0000, -82.7485, 1.0000},
        {50.0000, -0.9009, -85.5211, 50.0000, 0.0000, -82.7485, 1.0000},
        {50.0000, 0.0000, 0.0000, 50.0000, -1.0000, 2.0000, 2.3669},
        {50.0000, -1.0000, 2.0000, 50.0000, 0.0000, 0.0000, 2.3669},
        {50.0000, 2.4900, -0.0010, 50.0000, -2.4900, 0.0009, 7.1792},
        {50.0000, 2.4900, -0.0010, 50.0000, -2.4900, 0.0010, 7.1792},
        {50.0000, 2.4900, -0.0010, 50.0000, -2.4900, 0.0011, 7.2195},
        {50.0000, 2.4900, -0.0010, 50.0000, -2.4900, 0.0012, 7.2195},
        {50.0000, -0.0010, 2.4900, 50.0000, 0.0009, -2.4900, 4.8045},
        {50.0000, -0.0010, 2.4900, 50.0000, 0.0010, -2.4900, 4.8045},
        {50.0000, -0.0010, 2.4900, 50.0000, 0.0011, -2.4900, 4.7461},
        {50.0000, 2.5000, 0.0000, 50.0000, 0.0000, -2.5000, 4.3065},
        {50.0000, 2.5000, 0.0000, 73.0000, 25.0000, -18.0000, 27.1492},
        {50.0000, 2.5000, 0.0000, 61.0000, -5.0000, 29.0000, 22.8977},
        {50.0000, 2.5000, 0.0000, 56.0000, -27.0000, -3.0000, 31.9030},
        {50.0000, 2.5000, 0.0000, 58.0000, 24.0000, 15.0000, 19.4535},
        {50.0000, 2.5000, 0.0000, 50.0000, 3.1736, 0.5854, 1.0000},
        {50.0000, 2.5000, 0.0000, 50.0000, 3.2972, 0.0000, 1.0000},
        {50.0000, 2.5000, 0.0000, 50.0000, 1.8634, 0.5757, 1.0000},
        {50.0000, 2.5000, 0.0000, 50.0000, 3.2592, 0.3350, 1.0000},
        {60.2574, -34.0099, 36.2677, 60.4626, -34.1751, 39.4387, 1.2644},
        {63.0109, -31.0961, -5.8663, 62.8187, -29.7946, -4.0864, 1.2630},
        {61.2901, 3.7196, -5.3901, 61.4292, 2.2480, -4.9620, 1.8731},
        {35.0831, -44.1164, 3.7933, 35.0232, -40.0716, 1.5901, 1.8645},
        {22.7233, 20.0904, -46.6940, 23.0331, 14.9730, -42.5619, 2.0373},
        {36.4612, 47.8580, 18.3852, 36.2715, 50.5065, 21.2231, 1.4146},
        {90.8027, -2.0831, 1.4410, 91.1528, -1.6435, 0.0447, 1.4441},
        {90.9257, -0.5406, -0.9208, 88.6381, -0.8985, -0.7239, 1.5381},
        {6.7747, -0.2908, -2.4247, 5.8714, -0.0985, -2.2286, 0.6377},
        {2.0776, 0.0795, -1.1350, 0.9033, -0.0636, -0.5514, 0.9082},
    };
    int number = 0;
    for (const auto &p : pairs) {
        QTest::addRow("pair %d", ++number) << p[0] << p[1] << p[2] << p[3] << p[4] << p[5] << p[6];
    }
}

void TestQuizColors::ciede2000MatchesPublishedPairs()
{
    QFETCH(double, l1);
    QFETCH(double, a1);
    QFETCH(double, b1);
    QFETCH(double, l2);
    QFETCH(double, a2);
    QFETCH(double, b2);
    QFETCH(double, expected);
    const Lab first{l1, a1, b1}, second{l2, a2, b2};
    QVERIFY2(qAbs(ciede2000(first, second) - expected) < 5e-5, qPrintable(QString::number(ciede2000(first, second), 'f', 6)));
    QVERIFY(qAbs(ciede2000(second, first) - expected) < 5e-5);
}

// For about one man in twenty the design's red and green inks look alike; the
// palette is for them and for the rarer tritanopes, with 20 as the least
// difference anyone may see between two colours that meet.
void TestQuizColors::colorVisionPaletteKeepsEveryPairApart()
{
    const auto pairs = colorsThatMeet();
    QCOMPARE(pairs.size(), size_t(10 + 5)); // every two inks; each ink on white
    const Closest design = closestPair(InkPalette::Design, pairs);
    const Closest colorVision = closestPair(InkPalette::ColorVision, pairs);
    qInfo("closest pair, design palette: %.1f (%s)", design.difference, qPrintable(design.where));
    qInfo("closest pair, colour-vision palette: %.1f (%s)", colorVision.difference, qPrintable(colorVision.where));
    QVERIFY2(colorVision.difference >= 20, qPrintable(colorVision.where));
}

// The words still name the inks: an ink called あか must look red to anyone
// who sees red. Windows of CIELAB hue, chroma and lightness around the design's colours.
void TestQuizColors::colorVisionInksKeepTheirNames_data()
{
    QTest::addColumn<QuizColor>("color");
    QTest::addColumn<double>("hueFrom");
    QTest::addColumn<double>("hueTo");
    QTest::addColumn<double>("chromaFrom");
    QTest::addColumn<double>("chromaTo");
    QTest::addColumn<double>("lightnessFrom");
    QTest::addColumn<double>("lightnessTo");
    QTest::newRow("black") << 0 << 0.0 << 360.0 << 0.0 << 15.0 << 0.0 << 20.0;
    QTest::newRow("red") << 1 << 20.0 << 50.0 << 60.0 << 200.0 << 35.0 << 60.0;
    QTest::newRow("blue") << 2 << 270.0 << 310.0 << 50.0 << 200.0 << 0.0 << 100.0;
    QTest::newRow("green") << 3 << 120.0 << 165.0 << 40.0 << 200.0 << 0.0 << 100.0;
    QTest::newRow("yellow") << 4 << 85.0 << 105.0 << 60.0 << 200.0 << 80.0 << 100.0;
}

void TestQuizColors::colorVisionInksKeepTheirNames()
{
    QFETCH(QuizColor, color);
    QFETCH(double, hueFrom);
    QFETCH(double, hueTo);
    QFETCH(double, chromaFrom);
    QFETCH(double, chromaTo);
    QFETCH(double, lightnessFrom);
    QFETCH(double, lightnessTo);
    const Lab lab = seenAs(Visions[0], ShownColor(ColorValue(color), InkPalette::ColorVision));
    double hue = std::atan2(lab[2], lab[1]) * 180 / std::numbers::pi;
    if (hue < 0)
        hue += 360;
    const double chroma = std::hypot(lab[1], lab[2]);
    QVERIFY2(hue >= hueFrom && hue <= hueTo, qPrintable(QString::number(hue)));
    QVERIFY2(chroma >= chromaFrom && chroma <= chromaTo, qPrintable(QString::number(chroma)));
    QVERIFY2(lab[0] >= lightnessFrom && lab[0] <= lightnessTo, qPrintable(QString::number(lab[0])));
}

// The game judges in the design's values; only what is drawn changes.
void TestQuizColors::otherColorsShowAsTheyAre()
{
    for (const InkPalette palette : {InkPalette::Design, InkPalette::ColorVision}) {
        for (const TColor color : {clWhite, clGray, clWindowText})
            QCOMPARE(ShownColor(color, palette), color);
    }
    for (QuizColor color = 0; color < 5; ++color)
        QCOMPARE(ShownColor(ColorValue(color), InkPalette::Design), ColorValue(color));
}

QTEST_APPLESS_MAIN(TestQuizColors)
#include "tst_quizcolors.moc"
