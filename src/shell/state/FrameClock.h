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
