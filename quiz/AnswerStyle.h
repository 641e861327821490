#pragma once

#include <QString>

namespace pekarun {

/// How the player answers: by the colour words on the buttons, or by
/// swatches of the inks.
enum class AnswerStyle { Words, Swatches };

/// The style's name in the main window's style box: 文字 or 色.
inline QString answerStyleText(AnswerStyle style)
{
    return style == AnswerStyle::Words ? QStringLiteral("文字") : QStringLiteral("色");
}

} // namespace pekarun
