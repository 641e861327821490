#pragma once

#include "NoCancelDialog.h"

class QLabel;

namespace pekarun {

/// The ranking window: both top-five tables, read from the score file when
/// the window is created.
class TForm2 : public NoCancelDialog
{
    Q_OBJECT
public:
    TForm2(QWidget *owner, const QString &dataFile);

    /// Paints the four labels of global row k (1..10) red.
    void MarkRow(int k);


private:
    void FormCreate(const QString &dataFile);
    void Button1Click();
    QLabel *rowLabel(const QString &column, int row) const;
};

} // namespace pekarun
