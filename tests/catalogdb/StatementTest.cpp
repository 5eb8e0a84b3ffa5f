/*
 * Runs Statement and Transaction against a real SQLite database in memory. Each test builds a
 * MemoryDb, whose FileStore opens the connection; statements take its raw handle and transactions
 * take the store, so both act on one connection and a rollback undoes the rows inserted through
 * Insert.
 */
#include "catalogdb/sqlite/Statement.h"
#include "catalogdb/Transaction.h"
#include "catalogdb/sqlite/FileStore.h"

#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

namespace qh {
namespace {

struct MemoryDb {
    MemoryDb() : db(Opened(file)) {
        sqlite3_exec(db, "CREATE TABLE t (a)", nullptr, nullptr, nullptr);
    }
    // Gives -1 when the count cannot be read, so that a failed query is not mistaken for the 0 of
    // an empty table.
    long long Rows() const {
        Statement count(db, QStringLiteral("SELECT count(*) FROM t"));
        return count.Step() == SQLITE_ROW ? count.ColumnInt64(0) : -1;
    }
    // Success is SQLITE_DONE, not SQLITE_OK: an INSERT returns no row, so its first step finishes
    // it. A failed bind returns its own code and nothing is run.
    int Insert(int value) const {
        Statement insert(db, QStringLiteral("INSERT INTO t VALUES (?1)"));
        const int bound = insert.BindInt64(1, value);
        return bound != SQLITE_OK ? bound : insert.Step();
    }
    static sqlite3* Opened(FileStore& store) {
        store.OpenInMemory();
        return store.handle();
    }
    FileStore file; // before db, which the constructor takes from it
    sqlite3* db = nullptr;
};

TEST(Statement, RefusesASecondStatementAfterTheFirst) {
    MemoryDb m;
    struct Case {
        const char* sql;
        bool ok;
    };
    // White space and further semicolons may follow the first statement. SQLite prepares an empty
    // text or a lone comment without an error but yields no statement, so a good return code alone
    // does not make ok() true.
    for (const Case& c :
         {Case{"SELECT 1", true}, Case{"SELECT 1;", true}, Case{"SELECT 1; \n\t;", true},
          Case{"SELECT 1; DELETE FROM t", false}, Case{"SELECT 1;SELECT 2", false}, Case{"", false},
          Case{"-- nur", false}, Case{"SELEC 1", false}}) {
        const Statement st(m.db, QString::fromLatin1(c.sql));
        EXPECT_EQ(st.ok(), c.ok) << c.sql;
    }
    // Nothing of a refused text ran.
    m.Insert(1);
    { Statement st(m.db, QStringLiteral("SELECT 1; DELETE FROM t")); }
    EXPECT_EQ(m.Rows(), 1);
}

TEST(Transaction, RollsBackUnlessCommitted) {
    MemoryDb m;
    {
        Transaction transaction(m.file);
        ASSERT_TRUE(transaction.ok());
        ASSERT_EQ(m.Insert(1), SQLITE_DONE);
        // leaves without committing, as an early return does
    }
    EXPECT_EQ(m.Rows(), 0);
    // Autocommit is nonzero when no BEGIN is pending; a row count of 0 alone would not show that.
    EXPECT_NE(sqlite3_get_autocommit(m.db), 0) << "no transaction left open";
    {
        Transaction transaction(m.file);
        ASSERT_EQ(m.Insert(2), SQLITE_DONE);
        EXPECT_EQ(transaction.Commit(), SQLITE_OK);
    }
    EXPECT_EQ(m.Rows(), 1);
    {
        Transaction outer(m.file);
        const Transaction nested(m.file); // SQLite has no nested BEGIN
        EXPECT_FALSE(nested.ok());
    }
    FileStore closed;
    EXPECT_NE(Transaction(closed).status(), SQLITE_OK);
}

} // namespace
} // namespace qh
