#pragma once

#include <QProxyStyle>

class QMenuBar;

namespace qh {

// The desktop's style for a menu bar, except that the title the keyboard is on shows as chosen
// before its menu opens. Fusion, Qt's own style, marks a title only while its menu is open:
// after Alt or F10 nothing on the screen would tell that the menu bar has the keyboard.
class KeyboardMenuBarStyle final : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
};

// Gives the menu bar that style, owned by the bar.
void MarkMenuTitleOfKeyboard(QMenuBar* bar);

} // namespace qh
