#pragma once

#include "web/WebReply.h"
#include "web/WebRequest.h"
#include "web/WebSearch.h"

#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace qh {

class SearchThread;
class StopSignal;
class TreeKeeper;

// The server's searches, apart from its page serving: a few threads of their own, each with its
// own read-only connection to the catalog and its own pages, at a lower priority than the
// workers, and a bounded queue. A search past the bound is refused at once; one whose reader went
// away or whose time is up is stopped (StopSignal), also while it waits.
class SearchPool {
public:
    struct Options {
        QString programFolder;      // where Data.mdb or Katalog.conf lie
        QString catalogOption;      // --katalog=, null when not given
        int threads = 1;            // searches at once
        int waiting = 4;            // searches that may wait for a thread besides
        SearchFunction search;      // empty: the catalog's own
        TreeKeeper* tree = nullptr; // the tree the threads share; null: each reads its own
    };

    explicit SearchPool(Options options);
    ~SearchPool(); // stops every search and ends the threads
    SearchPool(const SearchPool&) = delete;
    SearchPool& operator=(const SearchPool&) = delete;

    // Starts the threads, each opening the catalog. False with a German reason.
    bool Start(QString* reason);

    // The answer to a search; nullopt when it was stopped before it was done.
    using Done = std::function<void(std::optional<WebReply>)>;
    // Queues the search. False, and nothing called, when as many searches as the bound allows
    // are running and waiting already. Otherwise `done` is called once, from any thread.
    bool Submit(WebRequest request, std::shared_ptr<StopSignal> stop, Done done);

    // Searches taken and not done yet, running or waiting.
    int admitted() const;
    // Waiting searches that were stopped before a thread took them: they will never run.
    int stoppedWhileWaiting() const;

    // For the search threads: the next search, waiting for one; nullopt once the pool ends.
    struct Job {
        WebRequest request;
        std::shared_ptr<StopSignal> stop;
        Done done;
    };
    std::optional<Job> Take();
    // A search taken is done.
    void Finished(const std::shared_ptr<StopSignal>& stop);

private:
    Options mOptions;
    std::vector<std::unique_ptr<SearchThread>> mThreads;
    mutable std::mutex mMutex;
    std::condition_variable mWork;
    std::deque<Job> mQueue;
    std::vector<std::shared_ptr<StopSignal>> mRunningStops; // of the searches taken
    bool mEnding = false;
};

} // namespace qh
