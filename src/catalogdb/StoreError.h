#pragma once

#include <QString>
#include <type_traits>
#include <utility>

namespace qh {

// Codes of the store itself, the same whichever engine holds the catalog.
// The first four have the numbers the file's engine gives the same failures, so that the
// words for them are the same whichever gives them.
inline constexpr int kStoreMisuse = 21;           // the catalog or the recordset is not open
inline constexpr int kStoreReadOnly = 8;          // a view, or a table without keys, takes no rows
inline constexpr int kStoreNoSuchRow = 25;        // past the last row, or no such column
inline constexpr int kStoreCannotOpen = 14;       // the catalog file is not there (any more)
inline constexpr int kRowGone = 0x20000 | 1;      // the row was removed since it was read
inline constexpr int kRowChanged = 0x20000 | 2;   // the row was changed since it was read
inline constexpr int kStoreStopped = 0x20000 | 3; // stopped: nobody waits for it (StopSignal)
// The versions of a save cannot be kept, so the save is not made (the engine says why).
inline constexpr int kVersionsNotKept = 0x20000 | 4;
// The versions file is not this catalog's (the engine sets it aside and saves again).
inline constexpr int kVersionsUnfit = 0x20000 | 5;
// The table is no longer in the catalog (dropped or renamed by another program); the words
// name it.
inline constexpr int kTableGone = 0x20000 | 6;
// The catalog file's path names another file than the one open (one was put in its place), or
// none at all; the engine's sentence names the path.
inline constexpr int kCatalogReplaced = 0x20000 | 7;
inline constexpr int kCatalogRemoved = 0x20000 | 8;

// How an operation of the store failed: the code (0 when it did not), what the database said
// about it in its own words, taken when it happened (never an earlier failure's words), and
// the German sentence for the user. The engine that failed writes the sentence and says what
// the failure means (IsStoreFailure, MayHaveLanded); the store words its own codes itself.
// words() gives the German words either way.
struct StoreError {
    int code = 0;
    QString databaseWords;
    QString sentence;
    // Set by the engine: the catalog could not be read at all (see IsStoreFailure).
    bool storeFailure = false;
    // Set by the engine: a save whose answer was lost may have landed (see MayHaveLanded).
    bool mayHaveLanded = false;
    // Set by the engine: the failure may pass by itself (another program's lock, a connection
    // that broke or a server that went silent), so the same action tried again may succeed. A
    // damaged file, a table gone or a refusal does not pass.
    bool mayPass = false;

    StoreError() = default;
    // One of the store's own codes above (or 0).
    StoreError(int storeCode, QString words = QString()); // NOLINT: a code is a StoreError
    // A failure of an engine, with the sentence it made for it and what it means.
    static StoreError OfEngine(int code, QString databaseWords, QString sentence, bool storeFailure,
                               bool mayHaveLanded = false);

    bool failed() const { return code != 0; }
    QString words() const;
    friend bool operator==(const StoreError& error, int other) { return error.code == other; }
};

// A number that is not the value type: a code meant as a failure.
template <class U, class T>
concept NumberOtherThan = std::is_arithmetic_v<U> && !std::is_same_v<U, T>;

// A result of the store, or how getting it failed (a small std::expected). Only a T is a value:
// a bare code (an int, also for a StoreResult<long long>) must be written StoreError(code).
template <class T> class StoreResult {
public:
    StoreResult(T value) : mValue(std::move(value)) {}          // NOLINT: a value is a result
    template <NumberOtherThan<T> U> StoreResult(U) = delete;    // a bare code: StoreError(code)
    StoreResult(StoreError error) : mError(std::move(error)) {} // NOLINT: so is a failure
    bool has_value() const { return !mError.failed(); }
    explicit operator bool() const { return has_value(); }
    // The value; empty when the operation failed.
    const T& value() const& { return mValue; }
    T& value() & { return mValue; }
    T&& value() && { return std::move(mValue); }
    const T& operator*() const { return mValue; }
    const T* operator->() const { return &mValue; }
    const StoreError& error() const { return mError; }

private:
    T mValue{};
    StoreError mError;
};

// Whether a failure means the catalog could not be read at all (locked, damaged, unreadable,
// the server gone), as opposed to a table that does not fit the catalog's layout.
inline bool IsStoreFailure(const StoreError& error) {
    return error.storeFailure;
}
// Whether a save that failed may have landed after all: the connection broke with its commit on
// the way, and whether the row holds the change could not be told.
inline bool MayHaveLanded(const StoreError& error) {
    return error.mayHaveLanded;
}
// Whether trying the same action again may succeed (see StoreError::mayPass).
inline bool MayPass(const StoreError& error) {
    return error.mayPass;
}
// The engine tells, not the number: a bare code says neither.
bool IsStoreFailure(int code) = delete;
bool MayHaveLanded(int code) = delete;

} // namespace qh
