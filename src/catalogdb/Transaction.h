#pragma once

struct sqlite3;

namespace qh {

// One transaction on a database: begun when made, rolled back when it goes out of scope unless
// Commit() succeeded, so every early return of a write leaves the database as it was.
class Transaction {
public:
    explicit Transaction(sqlite3* db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // SQLITE_OK when the transaction was begun.
    int status() const { return mStatus; }
    bool ok() const { return mStatus == 0; }
    // SQLITE_OK, or the error that kept the changes from being committed (they are then
    // rolled back).
    int Commit();

private:
    sqlite3* mDb;
    int mStatus;
    bool mOpen = false;
};

} // namespace qh
