#pragma once

#include "QuizColors.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace pekarun {

/// The script the words of a measurement are written in.
enum class WordScript { Hiragana, Katakana, Kanji, English };

/// The colour words in the colour table's order, and five words naming no
/// colour, of the same script and of about the same length, for neutral trials.
/// Why each neutral word was chosen is in measure/README.md.
struct WordSet {
    std::array<const char16_t *, QuizColors.size()> colorWords;
    std::array<const char16_t *, QuizColors.size()> neutralWords;
};

const WordSet &wordSet(WordScript script);

/// The script's name in a protocol file and in the files written: hiragana,
/// katakana, kanji or english.
QString scriptName(WordScript script);
std::optional<WordScript> scriptNamed(QStringView name);

} // namespace pekarun
