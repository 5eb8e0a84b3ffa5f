/*
 * Fits a window into its screen's available area in two passes. FitWindow makes the first at once,
 * with an estimated frame; the event filter makes the second when a move first finds real frame
 * margins, and only if the framed window sticks out. Both go through FitInto, which tells main
 * windows from other widgets.
 */
#include "uikit/ScreenFit.h"

#include "uikit/WindowHelpers.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMargins>
#include <QScreen>
#include <QStyle>
#include <QWindow>

namespace qh {

ScreenFit::ScreenFit(QWidget* window) : QObject(window), mWindow(window) {
    window->installEventFilter(this);
}

bool ScreenFit::FitWindow(QWidget* window) {
    if (!window)
        return false;
    // Direct children only, so that the ScreenFit of a dialog below this window is not taken for
    // its own.
    auto* fit = window->findChild<ScreenFit*>(QString(), Qt::FindDirectChildrenOnly);
    if (!fit)
        fit = new ScreenFit(window);
    return fit->Fit();
}

bool ScreenFit::Fit() {
    const QScreen* screen =
        mWindow->screen() ? mWindow->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    const int titleBar = mWindow->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return FitInto(screen->availableGeometry(), QMargins(0, titleBar, 0, 0));
}

bool ScreenFit::FitInto(const QRect& available, const QMargins& frame) {
    if (auto* window = qobject_cast<QMainWindow*>(mWindow))
        return FitWindowInto(window, available, frame);
    return FitDialogInto(mWindow, available, frame);
}

bool ScreenFit::eventFilter(QObject* watched, QEvent* event) {
    // The window manager's frame shows as a move of the window once it is there.
    if (watched == mWindow && event->type() == QEvent::Move && !mFramed) {
        const QWindow* handle = mWindow->windowHandle();
        const QScreen* screen = mWindow->screen();
        if (handle && screen && !handle->frameMargins().isNull()) {
            // Set before fitting, since a fit that moves the window comes back here; later moves
            // by the user are left alone too.
            mFramed = true;
            const QRect available = screen->availableGeometry();
            if (!available.contains(mWindow->frameGeometry()))
                FitInto(available, handle->frameMargins());
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qh
