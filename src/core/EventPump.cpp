#include "core/EventPump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>

namespace qh {

namespace {

std::function<void()> gHook;

// How long after a pump that found nothing to do the next ones only deliver posted events.
constexpr qint64 kQuietNs = 1'000'000;

QElapsedTimer& QuietSince() {
    static QElapsedTimer timer;
    return timer;
}

} // namespace

void DoEvents() {
    if (gHook)
        gHook();
    // Long loops pump at every row. Posted events (repaints, queued calls, a close) cost little
    // to deliver and are delivered at every pump; a look at the window system, the timers and
    // the sockets costs a system call, so after one that found nothing the next is taken a
    // millisecond later. Input therefore still comes through at once to the eye.
    QElapsedTimer& quiet = QuietSince();
    if (quiet.isValid() && quiet.nsecsElapsed() < kQuietNs) {
        QCoreApplication::sendPostedEvents();
        return;
    }
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) {
        QCoreApplication::processEvents();
        return;
    }
    if (dispatcher->processEvents(QEventLoop::AllEvents))
        quiet.invalidate();
    else
        quiet.start();
}

void SetDoEventsHook(std::function<void()> hook) {
    gHook = std::move(hook);
}

} // namespace qh
