#pragma once

#include "QuizColors.h"

#include <QColor>
#include <QFont>
#include <QPalette>

class QLabel;
class QWidget;

namespace pekarun {

/// The family every window is drawn in; it is mapped to a font that exists here.
inline constexpr char16_t DesignFontFamily[] = u"ＭＳ Ｐゴシック";

/// Maps the design's font family to IPAPGothic. Call once, before any window.
void installFontSubstitutes();

/// The design font at a pixel height (a height of -12 at 96 dpi is 9 pt).
QFont designFont(int pixelHeight);

/// Converts a colour value; clWindowText becomes the palette's window text.
QColor toQColor(TColor color);

/// A plain-text label that fits its caption, as the design's auto-sized labels do.
QLabel *addLabel(QWidget *parent, const QString &name, const QString &caption, int left, int top);
/// Changes an auto-sized label's caption and fits the label to it again.
void setCaption(QLabel *label, const QString &caption);

/// Sets one colour of a widget's palette (text, face or background).
void setColor(QWidget *widget, QPalette::ColorRole role, TColor color);
/// The same for the widget while it is enabled; disabled, it keeps the look
/// of every disabled widget.
void setEnabledColor(QWidget *widget, QPalette::ColorRole role, TColor color);

/// Gives a window the design font at height -12, a fixed client-area size and
/// the button-face background.
void setFixedDialogLook(QWidget *window, int clientWidth, int clientHeight);

/// The widths of a window's frame on each side; null before it is shown.
QMargins frameMargins(const QWidget *window);

/// Centres window over owner (over the screen when owner is null).
void centreOn(QWidget *window, const QWidget *owner);

} // namespace pekarun
