#pragma once

#include <QColor>
#include <QPalette>
#include <initializer_list>

class QWidget;

namespace qh {

// The least contrast a text needs against its background to be read by most people (WCAG's
// 4.5:1 for normal text).
inline constexpr double kReadableContrast = 4.5;

// The contrast ratio of two colours, from 1 (the same lightness) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);

// `wanted` where it reads on `background`; else the nearest colour of the same hue, towards
// black or towards white, whichever reads better there, that reaches kReadableContrast. A grey
// (black, white) that does not read becomes white or black.
QColor ReadableOn(const QColor& wanted, const QColor& background);

// Gives a widget's text a colour of the program's own (the green of the entry texts, the red of
// a caption): in the palette roles `textRoles`, readable on the widget's `background` role, so
// a dark desktop scheme gets a lighter variant of it. Applied again when the desktop's palette
// changes. FixedTextColor() reads back the colour as it was asked for.
void SetFixedTextColor(QWidget* widget, std::initializer_list<QPalette::ColorRole> textRoles,
                       QPalette::ColorRole background, const QColor& wanted);
QColor FixedTextColor(const QWidget* widget);

} // namespace qh
