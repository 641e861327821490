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

std::optional<TColor> AnswerColor(const QString &buttonName)
{
    for (const QuizColorInfo &info : QuizColors) {
        if (buttonName == QLatin1String(info.buttonName))
            return info.color;
    }
    return std::nullopt;
}

} // namespace pekarun
