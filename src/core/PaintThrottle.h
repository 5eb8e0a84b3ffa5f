#pragma once

#include <QPointer>
#include <QWidget>

namespace qh {

// Keeps a widget from being repainted at every event pump of a long loop: it is drawn only at
// the pumps the loop allows (once per screen frame, say), and normally again when the throttle
// ends.
class PaintThrottle {
public:
    explicit PaintThrottle(QWidget* widget) : mWidget(widget) { mWidget->setUpdatesEnabled(false); }
    ~PaintThrottle() {
        if (mWidget)
            mWidget->setUpdatesEnabled(true);
    }
    PaintThrottle(const PaintThrottle&) = delete;
    PaintThrottle& operator=(const PaintThrottle&) = delete;

    // Lets the next pump draw the widget.
    void PaintAtNextPump() {
        if (mWidget)
            mWidget->setUpdatesEnabled(true);
    }
    void AfterPump() {
        if (mWidget)
            mWidget->setUpdatesEnabled(false);
    }

private:
    QPointer<QWidget> mWidget;
};

} // namespace qh
