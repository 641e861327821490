/*
 * Looks up the quiz colour table both ways: from an index to its word and value, and from a
 * button's component name back to the index. An index outside 0 to 4 makes at() throw
 * std::out_of_range.
 */
#include "QuizColors.h"

#include "RandomGenerator.h"

namespace pekarun {

QuizColor DrawColor(RandomGenerator &random)
{
    return random.Random(int(QuizColors.size()));
}

QString ColorWord(QuizColor color)
{
    return QString::fromUtf16(QuizColors.at(color).word);
}

TColor ColorValue(QuizColor color)
{
    return QuizColors.at(color).color;
}

TColor ShownColor(TColor color, InkPalette palette)
{
    if (palette == InkPalette::ColorVision) {
        // Matches on the design's value: clRed 0x0000FF becomes 0x1200AA, while clWhite matches no
        // row and stays as it is.
        for (const QuizColorInfo &info : QuizColors) {
            if (info.color == color)
                return info.colorVisionColor;
        }
    }
    return color;
}

std::optional<TColor> AnswerColor(const QString &buttonName)
{
    const std::optional<QuizColor> index = AnswerIndex(buttonName);
    return index ? std::optional(ColorValue(*index)) : std::nullopt;
}

std::optional<QuizColor> AnswerIndex(const QString &buttonName)
{
    for (QuizColor index = 0; index < QuizColor(QuizColors.size()); ++index) {
        if (buttonName == QLatin1String(QuizColors[size_t(index)].buttonName))
            return index;
    }
    return std::nullopt;
}

} // namespace pekarun
