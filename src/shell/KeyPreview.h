#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QKeyEvent;
class QWidget;

namespace qh {

struct AppState;

struct MainUi;
class QuickFind;

// The main window's key preview: it sees every key of the application before the control that
// has the focus. It keeps the key state, runs F1, F3, F5, F9 and F12, swallows every other key-down
// that carries no character while the program is not busy, and hands Enter and the arrow keys
// of the quick-find box to the quick find.
//
// What the desktop handles before a program sees a key passes untouched: Tab and Shift+Tab
// move the focus, Alt and Alt combinations, the menu key and every key of the menu bar once
// Alt or F10 gave it the keyboard. Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PgDn and Ctrl+PgUp switch
// between the tabs "Funktion" and "Rückgabe", in edit mode too; F10 opens the first menu.
class KeyPreview final : public QObject {
public:
    struct FunctionKeys {
        std::function<void()> f1, f3, f5, f9, f12;
    };

    // Watches the whole application while it lives; keys of other windows only count towards
    // the key state. The window owns it and must outlive it.
    KeyPreview(QWidget* window, MainUi& ui, AppState& state, QuickFind& quickFind,
               FunctionKeys keys);
    ~KeyPreview() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool PreviewKeyPress(const QKeyEvent& event, const QWidget* receiver);
    // Ctrl+Tab and the like: true when the key switched the tab.
    bool SwitchTabByKey(const QKeyEvent& event);
    void OpenFirstMenu();

    QWidget* mWindow;
    MainUi& mUi;
    AppState& mState;
    QuickFind& mQuickFind;
    FunctionKeys mKeys;
    const QEvent* mLastKeyEvent = nullptr;
    QPointer<QWidget> mLastKeyReceiver;
};

} // namespace qh
