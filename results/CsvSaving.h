#pragma once

#include <QByteArray>

class QWidget;

namespace pekarun {

/// Asks where to save csv, suggesting baseName with the date and time in the
/// home folder, and writes it whole or says why it could not.
void saveCsv(QWidget *parent, const QByteArray &csv, const QString &baseName);

} // namespace pekarun
