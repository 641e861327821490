/*
 * Opens a modal MeasurementDialog each time the main form asks for a measurement, for as long as
 * that form lives.
 */
#include "MeasurementLaunch.h"

#include "MeasurementDialog.h"
#include "Unit1.h"

namespace pekarun {

void offerMeasurement(TForm1 &form)
{
    QObject::connect(&form, &TForm1::measurementRequested, &form, [&form](InkPalette palette) {
        MeasurementDialog dialog(palette, &form);
        dialog.exec();
    });
}

} // namespace pekarun
