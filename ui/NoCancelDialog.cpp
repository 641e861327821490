/*
 * Swallows Esc by accepting its key event; other keys reach QDialog as usual.
 */
#include "NoCancelDialog.h"

#include <QKeyEvent>

namespace pekarun {

void NoCancelDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Cancel))
        return event->accept();
    QDialog::keyPressEvent(event);
}

} // namespace pekarun
