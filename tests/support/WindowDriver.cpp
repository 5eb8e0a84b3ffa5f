/*
 * Drives a real main window the way a user does, with mouse clicks, key presses and the press
 * action of a screen reader, and reads back what it shows. Load has to come before the other
 * steps, since it waits until the window is exposed and active. Methods that take a widget send
 * events straight to it, while the IntoFocus ones go through the active window to whatever has the
 * focus. Steps that open a modal dialog place a script in FakeDialogs::onModal first, because the
 * dialog runs and closes before the opening click or key returns.
 */
#include "WindowDriver.h"

#include "FakeDialogs.h"

#include "browser/BoxText.h"
#include "browser/TreeNodes.h"
#include "core/AppState.h"
#include "editor/CategoryChooser.h"
#include "editor/VersionsDialog.h"
#include "search/SearchDialog.h"
#include "uikit/Heading.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace qh::test {

QStringList ListLines(const QListWidget* list) {
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

WindowDriver::WindowDriver(const CatalogFixture& catalog, const QString& commandLine)
    : WindowDriver(catalog.dir(), commandLine) {}

WindowDriver::WindowDriver(const QString& folder, const QString& commandLine) {
    // The window is only built here, so a test can still prepare things before it calls Load.
    mWindow = std::make_unique<MainWindow>(StartupOptions{folder, commandLine});
}

WindowDriver::~WindowDriver() {
    mWindow.reset();
}

bool WindowDriver::Load() {
    const bool loaded = mWindow->Load();
    if (loaded) {
        // These waits only mark a failure, so a window that is slow to become active still returns
        // true from Load.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(mWindow.get(), 30000));
        mWindow->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(mWindow.get(), 30000));
    }
    return loaded;
}

QTreeWidgetItem* WindowDriver::Node(const QString& category, const QString& entry) {
    QTreeWidgetItem* found = nullptr;
    // An empty entry asks for the category itself: ("A", "") matches the top-level node A, and
    // ("A", "B") the node B directly below an A. The result is null when nothing matches.
    FindNode(ui().TV, [&](QTreeWidgetItem* node) {
        if (node->parent() ? node->parent()->text(0) == category && node->text(0) == entry
                           : entry.isEmpty() && node->text(0) == category) {
            found = node;
            return true;
        }
        return false;
    });
    return found;
}

void WindowDriver::ClickNode(const QString& category, const QString& entry) {
    QTreeWidgetItem* node = Node(category, entry);
    // A failed ASSERT leaves just this method; the calling test goes on unless it checks for the
    // failure itself.
    ASSERT_NE(node, nullptr) << category.toStdString() << "." << entry.toStdString();
    ClickNode(node);
}

void WindowDriver::ClickNode(QTreeWidgetItem* node) {
    QTreeWidget* tree = ui().TV;
    // An item under a collapsed parent has no valid rectangle, so the parent is opened before the
    // item is scrolled to and measured.
    if (node->parent())
        tree->expandItem(node->parent());
    tree->scrollToItem(node);
    const QRect rect = tree->visualItemRect(node);
    ASSERT_TRUE(rect.isValid());
    // visualItemRect counts in viewport coordinates, so the click goes to the viewport and not to
    // the tree.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

void WindowDriver::Click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

// The keys go to this widget whether or not it has the focus.
void WindowDriver::Type(QWidget* widget, const QString& text) {
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80) {
            QTest::keyClick(widget, char(ch.unicode()));
        } else {
            // QTest knows keys only for ASCII; umlauts arrive as their Latin-1 key codes.
            const auto key = Qt::Key(ch.toUpper().unicode() <= 0xff ? ch.toUpper().unicode()
                                                                    : int(Qt::Key_unknown));
            QTest::sendKeyEvent(QTest::Click, widget, key, QString(ch), Qt::NoModifier);
        }
    }
}

namespace {

// QTest gives Backtab the character of a vertical tab; a keyboard sends Shift+Tab with none.
bool SendsNoCharacter(int key) {
    return key == Qt::Key_Backtab;
}

} // namespace

void WindowDriver::Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers) {
    if (SendsNoCharacter(key))
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(key), QString(), modifiers);
    else
        QTest::keyClick(widget, Qt::Key(key), modifiers);
}

QWindow* WindowDriver::KeyboardWindow() {
    // A desktop gives the keyboard back to the window below when a menu or dialog closes; the
    // offscreen platform activates popups too and leaves the closed one active.
    // A modal dialog that is open takes the keyboard.
    QWidget* active = QApplication::activeWindow();
    QWidget* modal = QApplication::activeModalWidget();
    // A visible popup keeps the keyboard as long as no modal dialog is open, so keys can reach an
    // open menu. With a modal dialog open, any other active window, popups included, gives way to
    // the dialog.
    if (!active || !active->isVisible() || (modal && active != modal)) {
        QApplication::setActiveWindow(modal ? modal : mWindow.get());
        active = QApplication::activeWindow();
    }
    return active ? active->windowHandle() : nullptr;
}

void WindowDriver::TypeIntoFocus(const QString& text) {
    QWindow* window = KeyboardWindow();
    ASSERT_NE(window, nullptr) << "no active window takes the keys";
    // The window was looked up once, so the whole text goes to it even if one of the keys opens
    // another window. Inside it, each key reaches the widget that has the focus at that moment.
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\n')) {
            QTest::keyClick(window, Qt::Key_Return);
        } else if (ch.unicode() < 0x80) {
            QTest::keyClick(window, char(ch.unicode()));
        } else {
            // For ü the upper case Ü gives the key code 0xdc. The euro sign lies above 0xff and is
            // sent as Key_unknown, but its text still arrives.
            const auto key = Qt::Key(ch.toUpper().unicode() <= 0xff ? ch.toUpper().unicode()
                                                                    : int(Qt::Key_unknown));
            QTest::sendKeyEvent(QTest::Click, window, key, QString(ch), Qt::NoModifier);
        }
    }
}

void WindowDriver::KeyIntoFocus(int key, Qt::KeyboardModifiers modifiers) {
    QWindow* window = KeyboardWindow();
    ASSERT_NE(window, nullptr) << "no active window takes the keys";
    if (SendsNoCharacter(key))
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key(key), QString(), modifiers);
    else
        QTest::keyClick(window, Qt::Key(key), modifiers);
}

QWidget* WindowDriver::FocusWidget() {
    // Called for its effect: it moves the activation away from a closed window first, as the focus
    // widget belongs to the active window.
    KeyboardWindow();
    return QApplication::focusWidget();
}

void WindowDriver::ClickMenuItem(QMenu* menu, QAction* item) {
    QMenuBar* bar = mWindow->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                      bar->actionGeometry(menu->menuAction()).center());
    // The entry can be measured and clicked only once the menu is on the screen.
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 30000));
    const QRect rect = menu->actionGeometry(item);
    ASSERT_TRUE(rect.isValid());
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, rect.center());
    EXPECT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 30000));
    // Gives the keyboard back to the main window or an open modal dialog after the menu has
    // closed.
    KeyboardWindow();
}

namespace {

// The action names a screen reader lists for the control, and "Press" done.
void Press(QAccessibleInterface* control) {
    ASSERT_NE(control, nullptr);
    QAccessibleActionInterface* actions = control->actionInterface();
    ASSERT_NE(actions, nullptr) << control->text(QAccessible::Name).toStdString();
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
        << actions->actionNames().join(QLatin1Char(',')).toStdString();
    actions->doAction(QAccessibleActionInterface::pressAction());
}

} // namespace

void WindowDriver::PressAsScreenReader(QAbstractButton* button) {
    // The spy must listen before the press; the wait below covers a click that comes only later
    // from the event loop.
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    Press(QAccessible::queryAccessibleInterface(button));
    // The window's own handler is connected first, so it has run once the spy hears the click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !clicked.isEmpty(); }, 30000))
        << "the press never became a click";
}

void WindowDriver::PressAsScreenReader(QMenu* menu, QAction* item) {
    QSignalSpy triggered(item, &QAction::triggered);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(menu);
    ASSERT_NE(list, nullptr);
    QAccessibleInterface* entry = nullptr;
    for (int i = 0; i < list->childCount() && !entry; ++i) {
        // The entry is found by the action behind it and not by its text, so equal captions cannot
        // be mixed up.
        if (QAccessibleInterface* child = list->child(i); child && child->object() == item)
            entry = child;
    }
    ASSERT_NE(entry, nullptr) << "no accessible entry for " << item->text().toStdString();
    Press(entry);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !triggered.isEmpty(); }, 30000))
        << "the press never triggered " << item->text().toStdString();
}

void WindowDriver::ClickTab(int index) {
    QTabBar* tabs = ui().TS;
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(index).center());
}

void WindowDriver::ChooseNew(FakeDialogs& dialogs, const QString& category, const QString& name) {
    // The script and the answer must be in place before the menu click, since choosing the
    // category and asking for the name both happen inside it. If an ASSERT ends the script early,
    // RunModal rejects the dialog that is still open, so the test does not hang.
    dialogs.onModal = [this, category](QDialog& dialog) {
        auto& chooser = static_cast<CategoryChooser&>(dialog);
        const auto items = chooser.lb->findItems(category, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        QTest::mouseClick(chooser.lb->viewport(), Qt::LeftButton, Qt::NoModifier,
                          chooser.lb->visualItemRect(items.first()).center());
        Click(chooser.butOK);
    };
    // Replaces whatever answers were still queued, so the next prompt gets this name.
    dialogs.inputAnswers = QStringList{name};
    ClickMenuItem(ui().mnuFile, ui().mnuNew);
    dialogs.onModal = nullptr;
}

void WindowDriver::TypeEntry(const TypedEntry& entry) {
    // Expects the focus to be in the description box already; the Tab keys then lead on to the
    // declaration and the arguments.
    TypeIntoFocus(entry.description);
    KeyIntoFocus(Qt::Key_Tab);
    TypeIntoFocus(entry.declaration);
    KeyIntoFocus(Qt::Key_Tab);
    TypeIntoFocus(entry.arguments);
    ClickTab(1);
    // The remaining boxes are reached by clicks, after the second tab has been brought up, and not
    // by Tab keys.
    Click(ui().txt[3]);
    TypeIntoFocus(entry.returnValue);
    Click(ui().txt[5]);
    TypeIntoFocus(entry.example);
}

void WindowDriver::WithSearchDialog(FakeDialogs& dialogs,
                                    const std::function<void(SearchDialog&)>& script) {
    bool ran = false;
    // The script refers to local variables, so it must be removed before this method returns; a
    // later dialog would otherwise call it with variables that are gone.
    dialogs.onModal = [&](QDialog& dialog) {
        auto* search = qobject_cast<SearchDialog*>(&dialog);
        ASSERT_NE(search, nullptr);
        // Set before the script runs, so a failure inside the script is not also reported as a
        // dialog that never opened.
        ran = true;
        script(*search);
    };
    Key(ui().TV, Qt::Key_F3);
    dialogs.onModal = nullptr;
    EXPECT_TRUE(ran) << "F3 opened no search dialog";
}

bool WindowDriver::WithVersionsDialog(FakeDialogs& dialogs,
                                      const std::function<void(VersionsDialog&)>& script,
                                      bool byKey) {
    bool ran = false;
    dialogs.onModal = [&](QDialog& dialog) {
        auto* versions = qobject_cast<VersionsDialog*>(&dialog);
        ASSERT_NE(versions, nullptr);
        ran = true;
        script(*versions);
    };
    if (byKey)
        KeyIntoFocus(Qt::Key_F9);
    else
        ClickMenuItem(ui().mnuFile, ui().mnuVersions);
    dialogs.onModal = nullptr;
    // Returned and not checked here, so a test can also show that the dialog stays closed.
    return ran;
}

QStringList WindowDriver::BoxTexts() const {
    QStringList texts;
    for (const QPlainTextEdit* box : mWindow->ui().txt)
        texts << BoxText(box);
    return texts;
}

QString WindowDriver::Heading() const {
    return HeadingText(mWindow->ui().lbl[0]);
}

QColor WindowDriver::HeadingColour() const {
    return HeadingColor(mWindow->ui().lbl[0]);
}

} // namespace qh::test
