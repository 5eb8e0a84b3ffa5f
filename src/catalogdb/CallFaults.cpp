#include "catalogdb/CallFaults.h"

#include <atomic>
#include <mutex>

namespace qh {

namespace {

// Every thread that talks to the catalog passes here: the window's, and each of the web view's
// workers with a connection of its own; a test may arm the seam while they run. The count is
// over all of them, so it is kept under a lock; a seam that is not armed costs one atomic load.
struct Armed {
    std::atomic<bool> on{false};
    std::mutex lock;
    int failAt = 0;
    int calls = 0;
    CallFault kind = CallFault::Error;
    std::function<bool()> take; // the lock of a Locked fault
    bool locked = false;
};

Armed& State() {
    static Armed armed;
    return armed;
}

} // namespace

void CallFaults::Arm(int failAt, CallFault kind) {
    Armed& armed = State();
    const std::lock_guard<std::mutex> held(armed.lock);
    armed.failAt = failAt;
    armed.calls = 0;
    armed.kind = kind;
    armed.locked = false;
    armed.on = true;
}

void CallFaults::Disarm() {
    Armed& armed = State();
    const std::lock_guard<std::mutex> held(armed.lock);
    armed.on = false;
}

int CallFaults::Calls() {
    Armed& armed = State();
    const std::lock_guard<std::mutex> held(armed.lock);
    return armed.calls;
}

std::optional<CallFault> CallFaults::Next() {
    Armed& armed = State();
    if (!armed.on.load(std::memory_order_relaxed))
        return std::nullopt;
    const std::lock_guard<std::mutex> held(armed.lock);
    if (!armed.on)
        return std::nullopt;
    ++armed.calls;
    if (armed.kind == CallFault::Locked) {
        // The call goes on and meets the lock, once it could be taken.
        if (armed.failAt > 0 && armed.calls >= armed.failAt && !armed.locked && armed.take)
            armed.locked = armed.take();
        return std::nullopt;
    }
    if (armed.calls != armed.failAt)
        return std::nullopt;
    return armed.kind;
}

void CallFaults::SetLockTaker(std::function<bool()> take) {
    Armed& armed = State();
    const std::lock_guard<std::mutex> held(armed.lock);
    armed.take = std::move(take);
}

} // namespace qh
