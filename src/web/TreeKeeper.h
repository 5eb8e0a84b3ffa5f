#pragma once

#include "web/CatalogTree.h"
#include "web/WebCatalog.h"

#include <QString>
#include <memory>
#include <mutex>

namespace qh {

// The one tree of the catalog that all workers and search threads of the server read: kept with
// a connection of its own, read again once when the catalog changed, however many readers notice
// the change. A reader asks for the tree when its own connection saw the catalog change; the
// keeper then looks at the catalog itself, so the tree it hands out holds every change made
// before the reader asked. Safe from any thread.
class TreeKeeper {
public:
    TreeKeeper(QString programFolder, QString option);
    TreeKeeper(const TreeKeeper&) = delete;
    TreeKeeper& operator=(const TreeKeeper&) = delete;

    // Opens the keeper's connection and reads the tree. False with a German reason.
    bool Open(QString* reason);
    // Where the catalog is, for the start line.
    QString Describe() const;

    // The tree as the catalog is now, read again only when it changed since the last reading;
    // the failure when the catalog cannot be read.
    StoreResult<std::shared_ptr<const CatalogTree>> Fresh();

private:
    mutable std::mutex mMutex;
    WebCatalog mCatalog; // used only under the mutex, by whichever thread asks
};

} // namespace qh
