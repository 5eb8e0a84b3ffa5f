#include "catalogdb/Transaction.h"

namespace qh {

namespace {
constexpr int kMisuse = 21; // the number every engine gives a call on a closed catalog
} // namespace

Transaction::Transaction(Transactional& engine)
    : mEngine(engine), mStatus(engine.BeginTransaction()), mOpen(mStatus == 0) {}

Transaction::~Transaction() {
    if (mOpen && mEngine.InTransaction())
        mEngine.RollbackTransaction();
}

int Transaction::Commit() {
    if (!mOpen)
        return mStatus != 0 ? mStatus : kMisuse;
    const int rc = mEngine.CommitTransaction();
    if (rc == 0)
        mOpen = false;
    return rc;
}

void Transaction::Rollback() {
    if (mOpen && mEngine.InTransaction())
        mEngine.RollbackTransaction();
    mOpen = false;
}

} // namespace qh
