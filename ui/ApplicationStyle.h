#pragma once

#include <QProxyStyle>

namespace pekarun {

/// The desktop's own style, with one thing put off: the icon of the button a
/// menu bar shows when its menus do not fit is read when that button first shows.
class ApplicationStyle : public QProxyStyle
{
public:
    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
    void polish(QWidget *widget) override;
    using QProxyStyle::polish;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace pekarun
