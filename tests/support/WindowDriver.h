#pragma once

#include "CatalogFixture.h"
#include "shell/MainWindow.h"

#include <functional>
#include <memory>

class QAbstractButton;
class QAction;
class QListWidget;
class QMenu;
class QTreeWidgetItem;
class QWindow;

namespace qh {
class SearchDialog;
class VersionsDialog;
} // namespace qh

namespace qh::test {

class FakeDialogs;

// The texts a user types into the form of a new entry (the notes box stays empty).
struct TypedEntry {
    QString description;
    QString declaration;
    QString arguments;
    QString returnValue;
    QString example;
};

// The lines of a list box, top to bottom.
QStringList ListLines(const QListWidget* list);

// Builds the real main window on a fixture catalog and drives it with real keys and clicks.
class WindowDriver {
public:
    explicit WindowDriver(const CatalogFixture& catalog, const QString& commandLine = QString());
    // On the catalog of a program folder made otherwise.
    WindowDriver(const QString& folder, const QString& commandLine);
    ~WindowDriver();

    // The load event; the window is then shown and active, as after a start from the desktop.
    bool Load();
    MainWindow& window() { return *mWindow; }
    MainUi& ui() { return mWindow->ui(); }
    AppState& state() { return mWindow->state(); }

    QTreeWidgetItem* Node(const QString& category, const QString& entry = QString());
    // Clicks the node's row with the mouse, opening its category first so it can be seen.
    void ClickNode(const QString& category, const QString& entry = QString());
    void ClickNode(QTreeWidgetItem* node);
    void Click(QWidget* widget);
    void Type(QWidget* widget, const QString& text);
    void Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Keys as the keyboard sends them: to the active window, which hands them to whatever has
    // the focus, the way the user's last action left it.
    void TypeIntoFocus(const QString& text);
    void KeyIntoFocus(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    QWidget* FocusWidget();
    // Opens the menu on the menu bar with a click and clicks the item.
    void ClickMenuItem(QMenu* menu, QAction* item);
    // A command as a screen reader gives it (an AT-SPI action): the control's accessible action
    // "Press", with no key and no click reaching the window. Returns once the control has acted
    // (a button a little later, as the library animates its press).
    void PressAsScreenReader(QAbstractButton* button);
    // The item of a menu, pressed through the menu's accessible children, the menu left closed.
    void PressAsScreenReader(QMenu* menu, QAction* item);
    void ClickTab(int index);
    // "Neu" as a user chooses it: the menu item, the category clicked in the chooser, the name
    // typed into the input box.
    void ChooseNew(FakeDialogs& dialogs, const QString& category, const QString& name);
    // Fills the form as a user does after "Neu": the first three texts with Tab between them,
    // then on the second tab a click into the return value and one into the example.
    void TypeEntry(const TypedEntry& entry);
    // F3 in the tree, and `script` run while the search dialog it opens is open.
    void WithSearchDialog(FakeDialogs& dialogs, const std::function<void(SearchDialog&)>& script);
    // „Versionen…“ chosen in the menu "Datei" (or with `byKey`, F9 typed where the focus is),
    // and `script` run while the versions dialog it opens is open. False when none opened.
    bool WithVersionsDialog(FakeDialogs& dialogs,
                            const std::function<void(VersionsDialog&)>& script, bool byKey = false);

    // The texts of the six entry boxes.
    QStringList BoxTexts() const;
    QString Heading() const;
    QColor HeadingColour() const;

private:
    QWindow* KeyboardWindow();
    std::unique_ptr<MainWindow> mWindow;
};

} // namespace qh::test
