#pragma once

namespace pekarun {

/// How the player answers: by the colour words on the buttons, or by
/// swatches of the inks.
enum class AnswerStyle { Words, Swatches };

} // namespace pekarun
