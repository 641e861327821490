#pragma once

#include "QuizColors.h"

namespace pekarun {

class TForm1;

/// The palette the game shows its inks in, as ファイル → 色覚サポート saved it;
/// the design's when the settings cannot be read.
InkPalette savedInkPalette();

/// Lets the main window's ファイル → 測定… open the measurement dialog, in the
/// palette the main window shows.
void offerMeasurement(TForm1 &form);

} // namespace pekarun
