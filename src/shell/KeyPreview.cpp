#include "shell/KeyPreview.h"

#include "browser/QuickFind.h"
#include "core/AppState.h"
#include "core/KeyTracker.h"
#include "core/VirtualKeys.h"
#include "uikit/MainUi.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QWidget>

namespace qh {

namespace {

// Delete may arrive with a control character as its text, so it is told apart by its key code.
bool CarriesCharacter(const QKeyEvent& event) {
    const QString text = event.text();
    return !text.isEmpty() && event.key() != Qt::Key_Delete;
}

bool IsFunctionKey(int virtualKey) {
    return virtualKey == kVkF1 || virtualKey == kVkF3 || virtualKey == kVkF5 ||
           virtualKey == kVkF9 || virtualKey == kVkF12;
}

// Keys the desktop acts on before a program's own key handling: the focus moves, the menu bar
// and the menus open, Alt combinations reach the window's access keys and the window manager.
bool DesktopHandles(const QKeyEvent& event, const QWidget* receiver) {
    // The menu bar has the keyboard only after Alt or F10, and walks its menus with the arrows.
    if (qobject_cast<const QMenuBar*>(receiver))
        return true;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    switch (event.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return !modifiers.testFlag(Qt::ControlModifier);
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Menu: return true;
    default: return modifiers.testFlag(Qt::AltModifier);
    }
}

} // namespace

KeyPreview::KeyPreview(QWidget* window, MainUi& ui, AppState& state, QuickFind& quickFind,
                       FunctionKeys keys)
    : mWindow(window), mUi(ui), mState(state), mQuickFind(quickFind), mKeys(std::move(keys)) {
    qApp->installEventFilter(this);
}

KeyPreview::~KeyPreview() {
    qApp->removeEventFilter(this);
}

bool KeyPreview::SwitchTabByKey(const QKeyEvent& event) {
    if (!event.modifiers().testFlag(Qt::ControlModifier) ||
        event.modifiers().testFlag(Qt::AltModifier))
        return false;
    int step = 0;
    switch (event.key()) {
    case Qt::Key_Tab: step = event.modifiers().testFlag(Qt::ShiftModifier) ? -1 : 1; break;
    case Qt::Key_Backtab:
    case Qt::Key_PageUp: step = -1; break;
    case Qt::Key_PageDown: step = 1; break;
    default: return false;
    }
    QTabBar* tabs = mUi.TS;
    if (!tabs || !tabs->isVisible() || !tabs->isEnabled() || tabs->count() == 0)
        return false;
    QWidget* focus = QApplication::focusWidget();
    const int next = (tabs->currentIndex() + step + tabs->count()) % tabs->count();
    if (next == tabs->currentIndex())
        return true;
    tabs->setCurrentIndex(next); // shows its page, as a click on the tab does
    // A control on the page that went away cannot keep the focus: the tabs take it, so that
    // the next Tab goes on from there.
    if (!focus || !focus->isVisible())
        tabs->setFocus(Qt::TabFocusReason);
    return true;
}

void KeyPreview::OpenFirstMenu() {
    auto* window = qobject_cast<QMainWindow*>(mWindow);
    if (!window || !mUi.mnuFile || !mUi.mnuFile->isEnabled())
        return;
    window->menuBar()->setActiveAction(mUi.mnuFile->menuAction());
}

bool KeyPreview::PreviewKeyPress(const QKeyEvent& event, const QWidget* receiver) {
    // The tabs switch in edit mode too: the form's last three boxes lie on the second tab.
    if (SwitchTabByKey(event))
        return true;
    if (mState.gBusy)
        return false;
    const auto run = [](const std::function<void()>& action) {
        if (action)
            action();
    };
    switch (VirtualKeyOf(event)) {
    case kVkF1: run(mKeys.f1); return true;
    case kVkF3: run(mKeys.f3); return true;
    case kVkF5: run(mKeys.f5); return true;
    case kVkF9: run(mKeys.f9); return true;
    case kVkF12: run(mKeys.f12); return true;
    default: break;
    }
    if (event.key() == Qt::Key_F10 && event.modifiers() == Qt::NoModifier) {
        OpenFirstMenu();
        return true;
    }
    if (DesktopHandles(event, receiver))
        return false;
    return !CarriesCharacter(event);
}

bool KeyPreview::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::ShortcutOverride) {
        // The menus show F1, F3, F5, F9 and F12 beside their items, but the keys are this
        // preview's: taken as shortcuts they would run in edit mode too, and never reach the
        // control with the focus there.
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsFunctionKey(VirtualKeyOf(*key))) {
            key->accept();
            return true;
        }
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    // A key the receiver ignored travels on to its parents; look at it only where it arrived.
    if (event == mLastKeyEvent && mLastKeyReceiver && widget != mLastKeyReceiver &&
        widget->isAncestorOf(mLastKeyReceiver))
        return false;
    mLastKeyEvent = event;
    mLastKeyReceiver = widget;

    if (type == QEvent::KeyPress) {
        mState.keys.Press(VirtualKeyOf(*key));
        if (widget->window() != mWindow)
            return false;
        if (PreviewKeyPress(*key, widget))
            return true;
        if (widget == mUi.cbSearch &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            mQuickFind.Jump();
            return true;
        }
        return false;
    }
    if (!key->isAutoRepeat())
        mState.keys.Release(VirtualKeyOf(*key));
    if (widget == mUi.cbSearch)
        mQuickFind.KeyUp(VirtualKeyOf(*key));
    return false;
}

} // namespace qh
