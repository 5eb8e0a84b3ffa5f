#include "catalogdb/Transaction.h"

#include "catalogdb/FileSizeLimit.h"
#include "catalogdb/Statement.h"

#include <sqlite3.h>

namespace qh {

Transaction::Transaction(sqlite3* db) : mDb(db) {
    mStatus = db ? InjectedSqliteFault() : SQLITE_MISUSE;
    if (mStatus == SQLITE_OK)
        mStatus = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    mOpen = mStatus == SQLITE_OK;
}

Transaction::~Transaction() {
    // A failed COMMIT may leave the transaction open; sqlite3_get_autocommit tells.
    if (mOpen && sqlite3_get_autocommit(mDb) == 0)
        sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
}

int Transaction::Commit() {
    if (!mOpen)
        return mStatus != SQLITE_OK ? mStatus : SQLITE_MISUSE;
    int rc = InjectedSqliteFault();
    if (rc == SQLITE_OK)
        rc = WithFileSizeLimitAsFull(mDb, sqlite3_exec(mDb, "COMMIT", nullptr, nullptr, nullptr));
    if (rc == SQLITE_OK)
        mOpen = false;
    return rc;
}

} // namespace qh
