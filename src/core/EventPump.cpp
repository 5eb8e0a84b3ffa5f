#include "core/EventPump.h"

#include <QCoreApplication>

namespace qh {

namespace {
std::function<void()> gHook;
}

void DoEvents() {
    if (gHook)
        gHook();
    QCoreApplication::processEvents();
}

void SetDoEventsHook(std::function<void()> hook) {
    gHook = std::move(hook);
}

} // namespace qh
