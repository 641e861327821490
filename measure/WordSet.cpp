#include "WordSet.h"

namespace pekarun {

namespace {

constexpr std::array<const char16_t *, 4> ScriptNames{u"hiragana", u"katakana", u"kanji", u"english"};

// The katakana set writes the hiragana set's words, so that the script is the one
// thing that differs between the two.
constexpr std::array<WordSet, 4> WordSets{{
    {{u"くろ", u"あか", u"あお", u"みどり", u"きいろ"}, {u"まど", u"みち", u"こえ", u"つくえ", u"はさみ"}},
    {{u"クロ", u"アカ", u"アオ", u"ミドリ", u"キイロ"}, {u"マド", u"ミチ", u"コエ", u"ツクエ", u"ハサミ"}},
    {{u"黒", u"赤", u"青", u"緑", u"黄"}, {u"窓", u"道", u"声", u"机", u"町"}},
    {{u"BLACK", u"RED", u"BLUE", u"GREEN", u"YELLOW"}, {u"CHAIR", u"CUP", u"DOOR", u"TABLE", u"WINDOW"}},
}};

} // namespace

const WordSet &wordSet(WordScript script)
{
    return WordSets.at(size_t(script));
}

QString scriptName(WordScript script)
{
    return QString::fromUtf16(ScriptNames.at(size_t(script)));
}

std::optional<WordScript> scriptNamed(QStringView name)
{
    for (size_t index = 0; index < ScriptNames.size(); ++index) {
        if (name == QStringView(ScriptNames[index]))
            return WordScript(index);
    }
    return std::nullopt;
}

} // namespace pekarun
