#pragma once

#include <QElapsedTimer>

namespace qh {

// Says when a running counter is worth drawing again: at most once per screen frame, or per
// longer interval when drawing costs more. Long loops update their labels through it, so that
// letting events run does not repaint on every row.
class FrameClock {
public:
    static constexpr qint64 kFrameMs = 15;

    explicit FrameClock(qint64 intervalMs = kFrameMs) : mIntervalMs(intervalMs) { mTimer.start(); }
    bool Due() {
        if (mTimer.elapsed() < mIntervalMs)
            return false;
        mTimer.restart();
        return true;
    }

private:
    qint64 mIntervalMs;
    QElapsedTimer mTimer;
};

} // namespace qh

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
