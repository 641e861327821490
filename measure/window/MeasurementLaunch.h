#pragma once

namespace pekarun {

class TForm1;

/// Lets the main window's ファイル → 測定… open the measurement dialog, in the
/// palette the main window shows.
void offerMeasurement(TForm1 &form);

} // namespace pekarun
