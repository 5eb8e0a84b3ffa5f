#include "uikit/WindowHelpers.h"

#include "core/EventPump.h"

#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace qh {

namespace {
constexpr int kInvalidArgument = 5; // as the platform reports an invalid procedure call
}

bool SetTopMost(QWidget* window, bool on) {
    if (!window)
        return false;
    Qt::WindowFlags flags = window->windowFlags();
    if (flags.testFlag(Qt::WindowStaysOnTopHint) == on)
        return true;
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    // QWidget::setWindowFlags would destroy the native window and make a new one (a flicker, and
    // the task bar entry taken away and added again); the window system can change the state of
    // the existing window instead.
    window->overrideWindowFlags(flags);
    if (QWindow* handle = window->windowHandle())
        handle->setFlags(flags);
    return true;
}

int AnimateSize(QWidget* window, int from, int to, int dimension, int step) {
    if (step <= 0)
        return kInvalidArgument;
    const int signedStep = to >= from ? step : -step;
    const QPointer<QWidget> target(window);
    for (long long value = from; to >= from ? value <= to : value >= to; value += signedStep) {
        if (!target)
            return kInvalidArgument;
        const int pixels = TwipsToPixels(int(value));
        if (dimension == 0)
            target->setFixedWidth(pixels);
        else if (dimension == 1)
            target->setFixedHeight(pixels);
        target->repaint();
        DoEvents();
    }
    return 0;
}

void RemoveSizingBorder(QWidget* window) {
    if (window)
        window->setFixedSize(window->size());
}

} // namespace qh
