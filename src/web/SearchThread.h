#pragma once

#include "web/WebSearch.h"

#include <QString>
#include <QThread>
#include <condition_variable>
#include <mutex>

namespace qh {

class SearchPool;
class TreeKeeper;

// One thread of the search pool: opens the catalog in the thread, then answers the pool's
// searches one after the other with pages of its own, until the pool ends.
class SearchThread final : public QThread {
    Q_OBJECT
public:
    SearchThread(SearchPool& pool, QString programFolder, QString catalogOption,
                 SearchFunction search, TreeKeeper* tree);

    // After start(): waits until the catalog is open or could not be opened. False with a German
    // reason (the thread has ended then).
    bool WaitUntilOpen(QString* reason);

protected:
    void run() override;

private:
    SearchPool& mPool;
    QString mProgramFolder;
    QString mCatalogOption;
    SearchFunction mSearch;
    TreeKeeper* mTree;
    std::mutex mMutex;
    std::condition_variable mOpened;
    bool mDone = false;
    bool mOk = false;
    QString mReason;
};

} // namespace qh
