#pragma once

#include <QString>
#include <array>
#include <optional>

namespace pekarun {

class RandomGenerator;

/// A colour value as the original platform stores it: 0x00BBGGRR, or a system
/// colour index with the top bit set.
using TColor = quint32;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clWindowText = 0x80000008;

/// Index 0..4 into the quiz colour table.
using QuizColor = int;

struct QuizColorInfo {
    const char16_t *word;
    TColor color;
    const char *buttonName;
    int mainRowKey;  // virtual key code of "1".."5"
    int numpadKey;   // virtual key code of numeric-pad 1..5
};

/// The table's row order is the draw order, the button order and the key order.
inline constexpr std::array<QuizColorInfo, 5> QuizColors{{
    {u"くろ", clBlack, "BlackButton", 0x31, 0x61},
    {u"あか", clRed, "RedButton", 0x32, 0x62},
    {u"あお", clBlue, "BlueButton", 0x33, 0x63},
    {u"みどり", clGreen, "GreenButton", 0x34, 0x64},
    {u"きいろ", clYellow, "YellowButton", 0x35, 0x65},
}};

/// A uniform draw from 0..4; seeding is the caller's business.
QuizColor DrawColor(RandomGenerator &random);

QString ColorWord(QuizColor color);
TColor ColorValue(QuizColor color);

/// The colour an answer button stands for, found by its component name.
std::optional<TColor> AnswerColor(const QString &buttonName);
/// The same colour as its index into the table.
std::optional<QuizColor> AnswerIndex(const QString &buttonName);

} // namespace pekarun
