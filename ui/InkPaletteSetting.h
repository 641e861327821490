#pragma once

#include "QuizColors.h"

namespace pekarun {

/// The colour-vision choice, the program's only setting, kept in
/// ${XDG_CONFIG_HOME:-~/.config}/Pekarun.conf; the scores live in Data.dat.
InkPalette savedInkPalette();
void saveInkPalette(InkPalette palette);

} // namespace pekarun
