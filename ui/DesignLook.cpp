#include "DesignLook.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace pekarun {

void installFontSubstitutes()
{
    // fontconfig maps these names to a Latin font; Qt would then fall back to
    // the fixed-width IPAGothic for kana. IPAPGothic is made to match them.
    const QString substitute = QStringLiteral("IPAPGothic");
    QFont::insertSubstitution(QString::fromUtf16(DesignFontFamily), substitute);
    QFont::insertSubstitution(QStringLiteral("MS PGothic"), substitute);
}

QFont designFont(int pixelHeight)
{
    // Asked for by the design's name, which no font here has, Qt sorts every
    // installed font for a fallback for each script before it tries the
    // substitute: an eighth of the work before the first paint.
    QFont font(QFont::substitute(QString::fromUtf16(DesignFontFamily)));
    font.setPixelSize(pixelHeight);
    return font;
}

QColor toQColor(TColor color)
{
    if (color == clWindowText)
        return QApplication::palette().color(QPalette::WindowText);
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

QLabel *addLabel(QWidget *parent, const QString &name, const QString &caption, int left, int top)
{
    auto *label = new QLabel(parent);
    // Names and ranks come from a file that may come from anywhere: a tag in
    // one must not make bold text, or an image that loads some file.
    label->setTextFormat(Qt::PlainText);
    label->setText(caption);
    label->setObjectName(name);
    label->move(left, top);
    label->adjustSize();
    return label;
}

void setCaption(QLabel *label, const QString &caption)
{
    label->setText(caption);
    label->adjustSize();
}

void setColor(QWidget *widget, QPalette::ColorRole role, TColor color)
{
    QPalette palette = widget->palette();
    palette.setColor(role, toQColor(color));
    widget->setPalette(palette);
}

void setEnabledColor(QWidget *widget, QPalette::ColorRole role, TColor color)
{
    QPalette palette = widget->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, role, toQColor(color));
    widget->setPalette(palette);
}

void setFixedDialogLook(QWidget *window, int clientWidth, int clientHeight)
{
    window->setFont(designFont(12));
    window->setFixedSize(clientWidth, clientHeight);
    window->setAutoFillBackground(true);
}

QMargins frameMargins(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}

void centreOn(QWidget *window, const QWidget *owner)
{
    const QRect area = owner ? owner->frameGeometry() : window->screen()->availableGeometry();
    // A window that has not been shown has no frame yet; the window manager
    // will give it one like its owner's.
    QMargins margins = frameMargins(window);
    if (margins.isNull() && owner)
        margins = frameMargins(owner);
    QRect frame(QPoint(), window->size().grownBy(margins));
    frame.moveCenter(area.center());
    window->move(frame.topLeft());
}

} // namespace pekarun
