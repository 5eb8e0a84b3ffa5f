#pragma once

#include "catalogdb/StoreError.h"

namespace qh {

// What a Transaction needs of a catalog engine.
class Transactional {
public:
    virtual ~Transactional() = default;
    // No error when a transaction was begun, else the engine's failure.
    virtual StoreError BeginTransaction() = 0;
    // No error, or the failure that kept the changes from being committed.
    virtual StoreError CommitTransaction() = 0;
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

    // No error when the transaction was begun.
    const StoreError& status() const { return mStatus; }
    bool ok() const { return !mStatus.failed(); }
    // No error, or the one that kept the changes from being committed (they are then rolled
    // back); kStoreMisuse once the transaction is over.
    StoreError Commit();
    // Rolls back now, where the order of the engine's calls matters; the destructor does
    // nothing afterwards.
    void Rollback();

private:
    Transactional& mEngine;
    StoreError mStatus;
    bool mOpen = false;
};

} // namespace qh
