#include "ApplicationStyle.h"

#include <QEvent>
#include <QMenuBar>
#include <QToolButton>

namespace pekarun {

// Every menu bar makes that button, hidden, and asks for its icon at once. The
// icon is a PNG, and Qt asks every image format plugin whether it reads PNGs
// before it uses its own reader: three plugins and libjpeg loaded before the
// first paint, for a button that on a window of this size never shows.
QIcon ApplicationStyle::standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const
{
    if (icon == SP_ToolBarHorizontalExtensionButton && option == nullptr && qobject_cast<const QMenuBar *>(widget))
        return {};
    return QProxyStyle::standardIcon(icon, option, widget);
}

void ApplicationStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    auto *button = qobject_cast<QToolButton *>(widget);
    if (button && button->objectName() == QLatin1String("qt_menubar_ext_button") && button->icon().isNull())
        button->installEventFilter(this);
}

bool ApplicationStyle::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        watched->removeEventFilter(this);
        auto *button = static_cast<QToolButton *>(watched);
        button->setIcon(QProxyStyle::standardIcon(SP_ToolBarHorizontalExtensionButton, nullptr, button->parentWidget()));
    }
    return QProxyStyle::eventFilter(watched, event);
}

} // namespace pekarun
