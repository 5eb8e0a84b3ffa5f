#pragma once

#include <QElapsedTimer>

namespace qh {

// Says when a running counter is worth drawing again: at most once per screen frame. Long loops
// update their labels through it, so that letting events run does not repaint on every row.
class FrameClock {
public:
    FrameClock() { mTimer.start(); }
    bool Due() {
        if (mTimer.elapsed() < kFrameMs)
            return false;
        mTimer.restart();
        return true;
    }

private:
    static constexpr qint64 kFrameMs = 15;
    QElapsedTimer mTimer;
};

} // namespace qh

#include <QPointer>
#include <QWidget>

namespace qh {

// Keeps a widget from being repainted at every event pump of a long loop: it is drawn at most
// once per screen frame while the loop runs, and normally again when the throttle ends.
class PaintThrottle {
public:
    explicit PaintThrottle(QWidget* widget) : mWidget(widget) { mWidget->setUpdatesEnabled(false); }
    ~PaintThrottle() {
        if (mWidget)
            mWidget->setUpdatesEnabled(true);
    }
    PaintThrottle(const PaintThrottle&) = delete;
    PaintThrottle& operator=(const PaintThrottle&) = delete;

    // Call before letting events run: lets this pump draw the widget when a frame is due.
    void BeforePump() {
        if (mWidget && mClock.Due())
            mWidget->setUpdatesEnabled(true);
    }
    void AfterPump() {
        if (mWidget)
            mWidget->setUpdatesEnabled(false);
    }

private:
    QPointer<QWidget> mWidget;
    FrameClock mClock;
};

} // namespace qh
