/*
 * Keeps one process-wide countdown to an injected fault, which Arm restarts and Next advances on
 * each call while it is armed.
 */
#include "catalogdb/CallFaults.h"

namespace qh {

namespace {

// One thread talks to the catalog, so plain values serve.
struct Armed {
    bool on = false;
    int failAt = 0;
    int calls = 0;
    CallFault kind = CallFault::Error;
};

Armed& State() {
    static Armed armed;
    return armed;
}

} // namespace

void CallFaults::Arm(int failAt, CallFault kind) {
    State() = Armed{true, failAt, 0, kind};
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
    // The count rises before the test, so failAt 0 never matches, and the calls after the failing
    // one succeed again.
    if (++armed.calls != armed.failAt)
        return std::nullopt;
    return armed.kind;
}

} // namespace qh
