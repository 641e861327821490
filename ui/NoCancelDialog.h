#pragma once

#include <QDialog>

namespace pekarun {

/// A modal window without a cancel button: unlike a plain QDialog, Esc does
/// not close it. Its close box still does.
class NoCancelDialog : public QDialog
{
    Q_OBJECT
public:
    using QDialog::QDialog;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace pekarun
