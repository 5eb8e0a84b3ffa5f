/*
 * Ties an engine's transaction to a scope, with mOpen telling whether the destructor may still
 * have to roll back.
 */
#include "catalogdb/Transaction.h"

namespace qh {

Transaction::Transaction(Transactional& engine)
    : mEngine(engine), mStatus(engine.BeginTransaction()), mOpen(!mStatus.failed()) {}

Transaction::~Transaction() {
    if (mOpen && mEngine.InTransaction())
        mEngine.RollbackTransaction();
}

StoreError Transaction::Commit() {
    if (!mOpen)
        return mStatus.failed() ? mStatus : StoreError(kStoreMisuse);
    StoreError error = mEngine.CommitTransaction();
    // After a failed commit mOpen stays set, so the destructor rolls back if the engine still has
    // the transaction open.
    if (!error.failed())
        mOpen = false;
    return error;
}

void Transaction::Rollback() {
    if (mOpen && mEngine.InTransaction())
        mEngine.RollbackTransaction();
    mOpen = false;
}

} // namespace qh
