#pragma once

#include <QDialog>

namespace pekarun {

/// The About box.
class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *owner);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void OKButtonClick();
};

} // namespace pekarun
