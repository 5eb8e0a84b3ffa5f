/*
 * Runs one search thread: it opens a catalog, reports the outcome to whoever waits in
 * WaitUntilOpen, then loops over the pool's jobs until Take returns nullopt. mDone, mOk and
 * mReason pass that outcome between the threads under mMutex.
 */
#include "web/SearchThread.h"

#include "catalogdb/StopSignal.h"
#include "web/SearchPool.h"
#include "web/Site.h"
#include "web/WebCatalog.h"

#include <sys/resource.h>
#include <unistd.h>

namespace qh {

SearchThread::SearchThread(SearchPool& pool, QString programFolder, QString catalogOption,
                           SearchFunction search, TreeKeeper* tree)
    : mPool(pool), mProgramFolder(std::move(programFolder)),
      mCatalogOption(std::move(catalogOption)), mSearch(std::move(search)), mTree(tree) {}

bool SearchThread::WaitUntilOpen(QString* reason) {
    std::unique_lock lock(mMutex);
    // The predicate on mDone also covers a thread that finished opening before the wait began.
    mOpened.wait(lock, [this] { return mDone; });
    if (!mOk && reason)
        *reason = mReason;
    return mOk;
}

void SearchThread::run() {
    // Pages come first: on a busy machine a search waits, not a reader of an entry.
    ::setpriority(PRIO_PROCESS, ::gettid(), 10);
    // Catalog and site are locals of run, so they are made, used and destroyed in this thread.
    WebCatalog catalog(mProgramFolder, mCatalogOption, mTree);
    QString reason;
    bool ok = catalog.Open(&reason);
    if (ok && catalog.Refresh().failed()) {
        ok = false;
        reason = QStringLiteral("Der Katalog konnte nicht gelesen werden.");
    }
    {
        const std::lock_guard lock(mMutex);
        mDone = true;
        mOk = ok;
        mReason = reason;
    }
    mOpened.notify_all();
    if (!ok)
        return;
    Site site(catalog, mSearch);
    while (std::optional<SearchPool::Job> job = mPool.Take()) {
        std::optional<WebReply> reply;
        if (!job->stop->Stopped()) {
            WebReply answer = site.ReplyTo(job->request, job->stop.get());
            // A stop during the search discards the finished answer, so the callback gets nullopt.
            if (!job->stop->Stopped())
                reply = std::move(answer);
        }
        // Before done, so that the place is already free when the callback runs.
        mPool.Finished(job->stop);
        job->done(std::move(reply));
    }
}

} // namespace qh
