#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace pekarun {

/// Asks where to save csv, suggesting baseName with the date and time in the
/// home folder, and writes it whole or says why it could not.
void saveCsv(QWidget *parent, const QByteArray &csv, const QString &baseName);

/// Where a CSV made a piece at a time goes, with the progress the player sees.
class CsvOutput
{
public:
    virtual ~CsvOutput() = default;
    /// How many steps the whole CSV takes.
    virtual void setSteps(qint64 steps) = 0;
    /// Writes piece, the last part of step done; false once the player has
    /// cancelled or a write failed, and then nothing more should be made.
    virtual bool put(const QByteArray &piece, qint64 done) = 0;
};

/// Gives why the CSV could not be made to its end, or nothing.
using CsvProducer = std::function<std::optional<QString>(CsvOutput &output)>;

/// Asks where to save first, then writes what produce hands over, beside the
/// file chosen, under a progress dialog that can cancel it, and replaces the file
/// only when every piece was written: a cancelled or failed saving leaves
/// nothing behind. Says why when it could not save.
void saveCsv(QWidget *parent, const CsvProducer &produce, const QString &baseName);

} // namespace pekarun
