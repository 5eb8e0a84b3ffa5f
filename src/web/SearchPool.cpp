/*
 * Hands searches from the submitting threads to a fixed set of search threads through one queue
 * guarded by mMutex. Submit counts running and waiting jobs against the bound, Take moves a job's
 * stop signal into mRunningStops, and Finished removes it, which frees the place. Once mEnding is
 * set, Take hands out nothing more, and the destructor answers what is left in the queue.
 */
#include "web/SearchPool.h"

#include "catalogdb/StopSignal.h"
#include "web/SearchThread.h"

#include <algorithm>

namespace qh {

SearchPool::SearchPool(Options options) : mOptions(std::move(options)) {}

SearchPool::~SearchPool() {
    {
        const std::lock_guard lock(mMutex);
        mEnding = true;
        for (Job& job : mQueue)
            job.stop->Stop();
        for (const auto& stop : mRunningStops)
            stop->Stop();
    }
    mWork.notify_all();
    // The joins come before the last loop, which reads mQueue without the lock.
    for (const auto& thread : mThreads)
        thread->wait();
    // What still waits is answered as stopped: every search gets its one call.
    for (Job& job : mQueue)
        job.done(std::nullopt);
}

bool SearchPool::Start(QString* reason) {
    for (int i = 0; i < std::max(1, mOptions.threads); ++i) {
        auto thread = std::make_unique<SearchThread>(
            *this, mOptions.programFolder, mOptions.catalogOption, mOptions.search, mOptions.tree);
        thread->setObjectName(QStringLiteral("suche-%1").arg(i));
        thread->start();
        const bool open = thread->WaitUntilOpen(reason);
        // Kept even when opening failed, so that the destructor waits for this thread too.
        mThreads.push_back(std::move(thread));
        if (!open)
            return false;
    }
    return true;
}

bool SearchPool::Submit(WebRequest request, std::shared_ptr<StopSignal> stop, Done done) {
    {
        const std::lock_guard lock(mMutex);
        // Searches stopped while they wait are dropped here, so that they free their place.
        std::erase_if(mQueue, [](const Job& job) {
            if (!job.stop->Stopped())
                return false;
            // Called with mMutex held, so a callback must not call back into the pool.
            job.done(std::nullopt);
            return true;
        });
        // With 1 thread and 4 waiting places, five searches are admitted and the sixth is refused.
        if (mEnding || int(mRunningStops.size() + mQueue.size()) >=
                           std::max(1, mOptions.threads) + mOptions.waiting)
            return false;
        mQueue.push_back(Job{std::move(request), std::move(stop), std::move(done)});
    }
    mWork.notify_one();
    return true;
}

int SearchPool::admitted() const {
    const std::lock_guard lock(mMutex);
    return int(mRunningStops.size() + mQueue.size());
}

int SearchPool::stoppedWhileWaiting() const {
    const std::lock_guard lock(mMutex);
    return int(std::count_if(mQueue.begin(), mQueue.end(),
                             [](const Job& job) { return job.stop->Stopped(); }));
}

std::optional<SearchPool::Job> SearchPool::Take() {
    std::unique_lock lock(mMutex);
    mWork.wait(lock, [this] { return mEnding || !mQueue.empty(); });
    if (mEnding)
        return std::nullopt;
    Job job = std::move(mQueue.front());
    mQueue.pop_front();
    mRunningStops.push_back(job.stop);
    return job;
}

void SearchPool::Finished(const std::shared_ptr<StopSignal>& stop) {
    const std::lock_guard lock(mMutex);
    // Compares pointers, so each search needs a signal of its own.
    std::erase(mRunningStops, stop);
}

} // namespace qh
