/*
 * Makes screen readers speak a chosen name for a menu on the menu bar. SetSpokenMenuTitle stores
 * the name as a property of the menu's action and installs a factory with Qt's accessibility once.
 * When Qt looks for the interface of an object, SpokenMenuFactory answers for actions that carry
 * the property, and SpokenMenuItem then describes the item from the live state of the action and
 * its bar.
 */
#include "uikit/SpokenMenuTitle.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QString>

namespace qh {

namespace {

constexpr char kSpokenName[] = "qhSpokenName";

// The menu bar's item for one menu, as Qt's own item is, but with its spoken name.
class SpokenMenuItem final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit SpokenMenuItem(QAction* action) : mAction(action) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast is needed because the action interface is a second base class, whose address
        // inside the object differs from that of the first.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    bool isValid() const override { return mAction && Bar(); }
    QObject* object() const override { return mAction; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(Bar());
    }
    QAccessibleInterface* child(int index) const override {
        QMenu* menu = mAction ? mAction->menu() : nullptr;
        return index == 0 && menu ? QAccessible::queryAccessibleInterface(menu) : nullptr;
    }
    int childCount() const override { return mAction && mAction->menu() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // The menu is the one child, so its index is 0; -1 stands for anything else.
        return child && mAction && child->object() == mAction->menu() ? 0 : -1;
    }
    QString text(QAccessible::Text t) const override {
        if (!mAction)
            return QString();
        if (t == QAccessible::Name)
            return mAction->property(kSpokenName).toString();
        // The visible caption stays available as the description, so it is not lost to the user.
        if (t == QAccessible::Description)
            return mAction->text();
        return QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        QMenuBar* bar = Bar();
        if (!bar || !mAction)
            return QRect();
        // The bar gives the item's place in its own coordinates, while accessibility wants screen
        // coordinates; only the corner needs mapping, the size is the same.
        const QRect local = bar->actionGeometry(mAction);
        return QRect(bar->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        QMenuBar* bar = Bar();
        if (!mAction || !bar)
            return s;
        s.focusable = true;
        s.disabled = !mAction->isEnabled();
        s.invisible = !mAction->isVisible() || !bar->isVisible();
        s.focused = bar->activeAction() == mAction;
        s.hasPopup = mAction->menu() != nullptr;
        return s;
    }

    QStringList actionNames() const override { return {showMenuAction()}; }
    void doAction(const QString& name) override {
        if (name == showMenuAction() && Bar() && mAction)
            Bar()->setActiveAction(mAction);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QMenuBar* Bar() const {
        if (!mAction)
            return nullptr;
        // An action can be attached to several widgets; the first menu bar among them counts, and
        // without one the item reports itself invalid.
        for (QObject* widget : mAction->associatedObjects()) {
            if (auto* bar = qobject_cast<QMenuBar*>(widget))
                return bar;
        }
        return nullptr;
    }

    // Turns null when the action is deleted while a screen reader still holds the item, hence the
    // null checks in the methods.
    QPointer<QAction> mAction;
};

QAccessibleInterface* SpokenMenuFactory(const QString&, QObject* object) {
    auto* action = qobject_cast<QAction*>(object);
    // Null leaves the object to Qt's other factories, so untagged actions keep their usual
    // interface.
    if (!action || !action->property(kSpokenName).isValid())
        return nullptr;
    return new SpokenMenuItem(action);
}

} // namespace

void SetSpokenMenuTitle(QAction* menuAction, const QString& name) {
    static const bool installed = [] {
        QAccessible::installFactory(SpokenMenuFactory);
        return true;
    }();
    (void)installed;
    menuAction->setProperty(kSpokenName, name);
}

} // namespace qh
