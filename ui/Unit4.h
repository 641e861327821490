#pragma once

#include "NoCancelDialog.h"

namespace pekarun {

/// The About box.
class TAboutBox : public NoCancelDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *owner);


private:
    void OKButtonClick();
};

} // namespace pekarun
