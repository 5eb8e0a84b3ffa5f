#include "catalogdb/LockWait.h"

#include <atomic>

namespace qh {

namespace {

// Read by the web view's workers too.
std::atomic<int> gBoundMs{0};

} // namespace

int LockWait::BoundMs() {
    const int ms = gBoundMs.load(std::memory_order_relaxed);
    return ms > 0 ? ms : kDefaultMs;
}

void LockWait::SetBoundMs(int ms) {
    gBoundMs.store(ms, std::memory_order_relaxed);
}

} // namespace qh
