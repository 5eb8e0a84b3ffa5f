#pragma once

#include "uikit/WindowHelpers.h"

#include <QFont>
#include <QWidget>

namespace qh {

inline constexpr const char* kSansSerif = "MS Sans Serif";

// A font of the layouts: family (substituted by an installed look-alike), size in points, weight.
inline QFont LayoutFont(const char* family, double points, bool bold) {
    QFont font{QString::fromLatin1(family)};
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// Places a widget at a rectangle given in twips.
inline void PlaceTwips(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width),
                        TwipsToPixels(height));
}

// A control of a layout: created in its parent, named after the layout, placed in twips.
template <typename Widget>
Widget* MakeControl(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* widget = new Widget(parent);
    widget->setObjectName(QLatin1String(name));
    PlaceTwips(widget, left, top, width, height);
    return widget;
}

} // namespace qh
