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
