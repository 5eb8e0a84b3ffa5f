#pragma once

// The statements of one save on the server, sent in one round trip. Only for server/.

#include "catalogdb/server/ServerTables.h"

#include <optional>
#include <vector>

namespace qh {

// A save is BEGIN, the statements before the write, the write, those after it, the check that
// the table still has the columns the statements were made for, the notice to the other
// copies and COMMIT, all sent at once. A statement that fails makes the server roll the
// transaction back, so nothing on this side has to look at an answer before the next statement
// goes: the write fails unless it touched exactly one row, and so does the check of the columns
// unless they are those of the TableInfo.
struct ServerStore::SaveStatements {
    // More statements of the save's transaction (the versions of an entry): before the write,
    // and after it, where WrittenRow() finds the row just written.
    std::vector<PgQuery> before;
    std::vector<PgQuery> after;
    // The INSERT or UPDATE, whose RETURNING gives the key (TableInfo::keyOutput) alone.
    PgQuery write;

    // What came back. The written row's key, once the write's answer came.
    std::optional<long long> key;
    // The write touched no row (an UPDATE whose row is gone or changed): nothing was saved.
    bool notWritten = false;
    // The table's columns changed since the statements were made: nothing was saved.
    bool columnsChanged = false;
    // The server refused a statement of `before` or `after` (its place there): nothing was saved.
    std::optional<size_t> refusedBefore;
    std::optional<size_t> refusedAfter;

    // In a statement after the write: the condition that finds the written row, by the key
    // the write left in the transaction's settings.
    static QString WrittenRow(const TableInfo& info);
};

} // namespace qh
