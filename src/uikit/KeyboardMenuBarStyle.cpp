#include "uikit/KeyboardMenuBarStyle.h"

#include <QMenuBar>
#include <QStyleOptionMenuItem>

namespace qh {

void KeyboardMenuBarStyle::drawControl(ControlElement element, const QStyleOption* option,
                                       QPainter* painter, const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // The bar has the focus only while the keyboard is on it; a title under the mouse is
    // drawn as the desktop's style draws it.
    if (element == CE_MenuBarItem && item && widget && widget->hasFocus() &&
        item->state.testFlag(State_Selected) && !item->state.testFlag(State_Sunken)) {
        QStyleOptionMenuItem chosen = *item;
        chosen.state |= State_Sunken;
        QProxyStyle::drawControl(element, &chosen, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void MarkMenuTitleOfKeyboard(QMenuBar* bar) {
    // Without a style of its own to draw on, the proxy takes the one the application would.
    auto* style = new KeyboardMenuBarStyle;
    style->setParent(bar);
    bar->setStyle(style);
}

} // namespace qh
