#pragma once

class QAction;
class QString;

namespace qh {

// Gives a menu on the menu bar the name a screen reader speaks in place of its caption, for a
// caption such as "?" that says nothing when read out.
void SetSpokenMenuTitle(QAction* menuAction, const QString& name);

} // namespace qh
