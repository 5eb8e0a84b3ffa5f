/*
 * Turns a stop request into at most one run of the armed interrupt, on a detached thread. The
 * mutex guards the interrupt and the count of runs under way, which Disarm waits on. Both live in
 * a shared block, so a thread that outlasts the StopSignal still finds them.
 */
#include "catalogdb/StopSignal.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qh {

namespace {

// How long Disarm waits for an interrupt that cannot reach its server.
constexpr std::chrono::seconds kLongestInterrupt{5};

} // namespace

struct StopSignal::Interrupts {
    std::mutex mutex;
    std::condition_variable finished;
    std::function<void()> interrupt;
    int running = 0;
};

StopSignal::StopSignal() : mInterrupts(std::make_shared<Interrupts>()) {}

StopSignal::~StopSignal() = default;

void StopSignal::Stop() {
    if (mStopped.exchange(true))
        return;
    std::function<void()> interrupt;
    {
        const std::lock_guard lock(mInterrupts->mutex);
        interrupt = mInterrupts->interrupt;
        // Counted under the same lock that copied the interrupt, so a Disarm that comes next
        // already sees this run.
        if (interrupt)
            ++mInterrupts->running;
    }
    if (!interrupt)
        return;
    std::thread([interrupts = mInterrupts, interrupt = std::move(interrupt)] {
        interrupt();
        const std::lock_guard lock(interrupts->mutex);
        --interrupts->running;
        interrupts->finished.notify_all();
    }).detach();
}

// A Stop() that came earlier is not made up for here, so the operation has to look at Stopped()
// after arming.
void StopSignal::Arm(std::function<void()> interrupt) {
    const std::lock_guard lock(mInterrupts->mutex);
    mInterrupts->interrupt = std::move(interrupt);
}

void StopSignal::Disarm() {
    std::unique_lock lock(mInterrupts->mutex);
    mInterrupts->interrupt = nullptr;
    mInterrupts->finished.wait_for(lock, kLongestInterrupt,
                                   [this] { return mInterrupts->running == 0; });
}

} // namespace qh
