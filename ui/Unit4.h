#pragma once

#include <QDialog>

namespace pekarun {

/// The About box.
class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *owner);

private:
    void OKButtonClick();
};

} // namespace pekarun
