#include "shell/KeyPreview.h"

#include "browser/QuickFind.h"
#include "core/AppState.h"
#include "core/KeyTracker.h"
#include "core/VirtualKeys.h"
#include "uikit/MainUi.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QWidget>

namespace qh {

namespace {

bool CarriesCharacter(const QKeyEvent& event) {
    const QString text = event.text();
    return !text.isEmpty() && event.key() != Qt::Key_Delete;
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

bool KeyPreview::PreviewKeyPress(const QKeyEvent& event) {
    if (mState.gBusy)
        return false;
    const auto run = [](const std::function<void()>& action) {
        if (action)
            action();
    };
    switch (VirtualKeyOf(event)) {
    case kVkF1: run(mKeys.f1); break;
    case kVkF3: run(mKeys.f3); break;
    case kVkF5: run(mKeys.f5); break;
    case kVkF9: run(mKeys.f9); break;
    case kVkF12: run(mKeys.f12); break;
    default: break;
    }
    return !CarriesCharacter(event);
}

bool KeyPreview::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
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
        if (PreviewKeyPress(*key))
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
