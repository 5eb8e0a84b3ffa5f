#include "catalogdb/CallFaults.h"

namespace qh {

namespace {

// One thread talks to the catalog, so plain values serve.
struct Armed {
    bool on = false;
    int failAt = 0;
    int calls = 0;
    CallFault kind = CallFault::Error;
    bool locked = false;
};

std::function<bool()>& LockTaker() {
    static std::function<bool()> take;
    return take;
}

Armed& State() {
    static Armed armed;
    return armed;
}

} // namespace

void CallFaults::Arm(int failAt, CallFault kind) {
    State() = Armed{true, failAt, 0, kind, false};
}

void CallFaults::Disarm() {
    State().on = false;
}

int CallFaults::Calls() {
    return State().calls;
}

std::optional<CallFault> CallFaults::Next() {
    Armed& armed = State();
    if (!armed.on)
        return std::nullopt;
    ++armed.calls;
    if (armed.kind == CallFault::Locked) {
        // The call goes on and meets the lock, if it could be taken.
        if (armed.failAt > 0 && armed.calls >= armed.failAt && !armed.locked && LockTaker())
            armed.locked = LockTaker()();
        return std::nullopt;
    }
    if (armed.calls != armed.failAt)
        return std::nullopt;
    return armed.kind;
}

void CallFaults::SetLockTaker(std::function<bool()> take) {
    LockTaker() = std::move(take);
}

} // namespace qh
