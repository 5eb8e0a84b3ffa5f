#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace qh {

// Tells a long operation on the store, from another thread, that nobody waits for it any more:
// the reader went away, or its time is up. The operation looks at Stopped() between its steps;
// a statement it runs meanwhile is stopped by the engine's interrupt (CatalogStore::
// MakeInterrupt), which the operation arms while it runs.
class StopSignal {
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    bool Stopped() const { return mStopped.load(); }
    // Any thread; never waits: the engine's interrupt (which may have to reach a server) runs in
    // a thread of its own.
    void Stop();

    // The thread of the operation: the interrupt for the statements it runs from now on; Disarm
    // before the store may run anything else, which waits for an interrupt under way (a few
    // seconds at most) so that it cannot stop a later statement.
    void Arm(std::function<void()> interrupt);
    void Disarm();

private:
    struct Interrupts;
    std::atomic<bool> mStopped{false};
    std::shared_ptr<Interrupts> mInterrupts; // shared with the threads that run them
};

} // namespace qh
