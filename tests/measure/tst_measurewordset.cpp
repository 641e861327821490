/*
 * Checks the word lists that wordSet() gives for each script. The helpers turn its arrays of
 * UTF-16 pointers into QStringLists, and the tests compare those lists within a script, between
 * scripts and with the game's own colour words. Each test reads the sets afresh and shares no
 * state, so they can run in any order.
 */
#include "WordSet.h"

#include <QTest>

#include <algorithm>

using namespace pekarun;

Q_DECLARE_METATYPE(WordScript)

namespace {

constexpr std::array<WordScript, 4> Scripts{WordScript::Hiragana, WordScript::Katakana, WordScript::Kanji,
                                            WordScript::English};

// Each entry must be zero-terminated, since no length is passed. The array size is tied to
// QuizColors, so a set holds as many words per list as there are colours.
QStringList words(const std::array<const char16_t *, QuizColors.size()> &list)
{
    QStringList result;
    for (const char16_t *word : list)
        result << QString::fromUtf16(word);
    return result;
}

// Sorting makes the comparison one of lengths alone: lists with lengths 2, 2, 3 and 3, 2, 2 match
// whatever their order.
QList<qsizetype> sortedLengths(const QStringList &list)
{
    QList<qsizetype> lengths;
    for (const QString &word : list)
        lengths << word.size();
    std::sort(lengths.begin(), lengths.end());
    return lengths;
}

} // namespace

class TestWordSet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void neutralWordsMatchTheColorWords_data();
    void neutralWordsMatchTheColorWords();
    void hiraganaColorWordsAreTheGames();
    void kanaSetsDifferOnlyInScript();
    void scriptNamesReadBack();
};

// A neutral word is to differ from a colour word in naming no colour, and in
// nothing a reader sees at a glance: script and length.
void TestWordSet::neutralWordsMatchTheColorWords_data()
{
    QTest::addColumn<WordScript>("script");
    QTest::addColumn<char16_t>("first");
    QTest::addColumn<char16_t>("last");
    QTest::newRow("hiragana") << WordScript::Hiragana << u'\u3041' << u'\u3096';
    // The range runs on to U+30FC to admit the long vowel mark; the hiragana range above does not
    // include it.
    QTest::newRow("katakana") << WordScript::Katakana << u'\u30A1' << u'\u30FC';
    QTest::newRow("kanji") << WordScript::Kanji << u'\u4E00' << u'\u9FFF';
    QTest::newRow("english") << WordScript::English << u'A' << u'Z';
}

void TestWordSet::neutralWordsMatchTheColorWords()
{
    QFETCH(WordScript, script);
    QFETCH(char16_t, first);
    QFETCH(char16_t, last);
    const QStringList colorWords = words(wordSet(script).colorWords);
    const QStringList neutralWords = words(wordSet(script).neutralWords);
    QCOMPARE(sortedLengths(neutralWords), sortedLengths(colorWords));
    const QStringList all = colorWords + neutralWords;
    // A set drops duplicates, so equal sizes mean that no word occurs twice, within a list or
    // across the two.
    QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), all.size());
    for (const QString &word : all) {
        for (QChar c : word)
            QVERIFY2(c.unicode() >= first && c.unicode() <= last, qPrintable(word));
    }
    // A neutral word must not be a colour word in another script either.
    for (WordScript other : Scripts) {
        for (const QString &word : neutralWords)
            QVERIFY2(!words(wordSet(other).colorWords).contains(word), qPrintable(word));
    }
}

void TestWordSet::hiraganaColorWordsAreTheGames()
{
    // The index is the colour, so the order of the words counts, not just their presence.
    for (QuizColor color = 0; color < QuizColor(QuizColors.size()); ++color)
        QCOMPARE(QString::fromUtf16(wordSet(WordScript::Hiragana).colorWords.at(size_t(color))), ColorWord(color));
}

// Comparing hiragana with katakana measures the script alone only if the
// words are the same.
void TestWordSet::kanaSetsDifferOnlyInScript()
{
    const auto toKatakana = [](QString word) {
        // Katakana letters lie 0x60 above their hiragana: U+3042 becomes U+30A2. The word is taken
        // by value, so only a copy changes.
        for (QChar &c : word)
            c = QChar(c.unicode() + 0x60);
        return word;
    };
    const WordSet &hiragana = wordSet(WordScript::Hiragana);
    const WordSet &katakana = wordSet(WordScript::Katakana);
    for (size_t index = 0; index < QuizColors.size(); ++index) {
        QCOMPARE(toKatakana(QString::fromUtf16(hiragana.colorWords[index])), QString::fromUtf16(katakana.colorWords[index]));
        QCOMPARE(toKatakana(QString::fromUtf16(hiragana.neutralWords[index])),
                 QString::fromUtf16(katakana.neutralWords[index]));
    }
}

void TestWordSet::scriptNamesReadBack()
{
    QStringList names;
    for (WordScript script : Scripts) {
        names << scriptName(script);
        QCOMPARE(scriptNamed(scriptName(script)), std::optional(script));
    }
    // The literals pin the spelling and order; the round trip alone would still pass if both
    // functions changed a name together.
    QCOMPARE(names, QStringList({"hiragana", "katakana", "kanji", "english"}));
    // Reading a name is case-sensitive, and an unknown or empty name gives no script.
    QCOMPARE(scriptNamed(u"Kanji"), std::nullopt);
    QCOMPARE(scriptNamed(u""), std::nullopt);
}

QTEST_APPLESS_MAIN(TestWordSet)
#include "tst_measurewordset.moc"
