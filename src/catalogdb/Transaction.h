#pragma once

namespace qh {

// What a Transaction needs of a catalog engine.
class Transactional {
public:
    virtual ~Transactional() = default;
    // 0 when a transaction was begun, else the engine's number of the failure.
    virtual int BeginTransaction() = 0;
    // 0, or the failure that kept the changes from being committed.
    virtual int CommitTransaction() = 0;
    virtual void RollbackTransaction() = 0;
    // Whether a transaction is still open (a failed commit may have ended it, or not).
    virtual bool InTransaction() const = 0;
};

// One transaction on a catalog: begun when made, rolled back when it goes out of scope unless
// Commit() succeeded, so every early return of a write leaves the catalog as it was.
class Transaction {
public:
    explicit Transaction(Transactional& engine);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // 0 when the transaction was begun.
    int status() const { return mStatus; }
    bool ok() const { return mStatus == 0; }
    // 0, or the error that kept the changes from being committed (they are then rolled back).
    int Commit();
    // Rolls back now, where the order of the engine's calls matters; the destructor does
    // nothing afterwards.
    void Rollback();

private:
    Transactional& mEngine;
    int mStatus;
    bool mOpen = false;
};

} // namespace qh
