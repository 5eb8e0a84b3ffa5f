/*
 * Lets many threads share one catalog tree: each method holds the mutex through its whole look at
 * the catalog, so a reader that comes during a reading waits for it.
 */
#include "web/TreeKeeper.h"

namespace qh {

// mCatalog gets no keeper, so its Refresh reads the tree itself instead of calling back into
// Fresh, which would lock mMutex again.
TreeKeeper::TreeKeeper(QString programFolder, QString option)
    : mCatalog(std::move(programFolder), std::move(option)) {}

bool TreeKeeper::Open(QString* reason) {
    const std::lock_guard lock(mMutex);
    if (!mCatalog.Open(reason))
        return false;
    if (mCatalog.Refresh().failed()) {
        if (reason)
            *reason = QStringLiteral("Der Katalog konnte nicht gelesen werden.");
        return false;
    }
    return true;
}

QString TreeKeeper::Describe() const {
    const std::lock_guard lock(mMutex);
    return mCatalog.Describe();
}

StoreResult<std::shared_ptr<const CatalogTree>> TreeKeeper::Fresh() {
    const std::lock_guard lock(mMutex);
    // A failed Refresh leaves an empty tree in mCatalog; returning the error keeps that from
    // passing as a catalog without entries.
    if (const StoreError error = mCatalog.Refresh(); error.failed())
        return error;
    return mCatalog.tree();
}

} // namespace qh
