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
    TColor colorVisionColor; // shown instead of color by the colour-vision palette
    const char *buttonName;
    int mainRowKey;  // virtual key code of "1".."5"
    int numpadKey;   // virtual key code of numeric-pad 1..5
};

/// The table's row order is the draw order, the button order and the key order.
/// The colour-vision colours were searched for the largest CIEDE2000 difference
/// between any two inks and between each ink and white, under normal vision and
/// simulated protanopia, deuteranopia and tritanopia, among colours that keep
/// their names; the smallest is 24.
inline constexpr std::array<QuizColorInfo, 5> QuizColors{{
    {u"くろ", clBlack, 0x090200, "BlackButton", 0x31, 0x61},
    {u"あか", clRed, 0x1200AA, "RedButton", 0x32, 0x62},
    {u"あお", clBlue, 0xE03006, "BlueButton", 0x33, 0x63},
    {u"みどり", clGreen, 0x7CA138, "GreenButton", 0x34, 0x64},
    {u"きいろ", clYellow, 0x00C7FF, "YellowButton", 0x35, 0x65},
}};

/// Which colours the inks and the question panel's backgrounds are shown in.
enum class InkPalette {
    Design,
    /// Told apart also by people with any of the three kinds of dichromacy.
    ColorVision,
};

/// A uniform draw from 0..4; seeding is the caller's business.
QuizColor DrawColor(RandomGenerator &random);

QString ColorWord(QuizColor color);
TColor ColorValue(QuizColor color);
/// The colour on screen for a colour value of the game: a quiz colour (as an
/// ink, a square or a background) in the palette's own shade; any other colour
/// (white, grey, the window text) as it is. The game itself judges and draws in
/// the design's values only.
TColor ShownColor(TColor color, InkPalette palette);

/// The colour an answer button stands for, found by its component name.
std::optional<TColor> AnswerColor(const QString &buttonName);
/// The same colour as its index into the table.
std::optional<QuizColor> AnswerIndex(const QString &buttonName);

} // namespace pekarun
