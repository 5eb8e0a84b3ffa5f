#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace qh {

// SQLITE_OK, or the failure an armed test seam (CallFaults) gives the call about to be made.
int InjectedSqliteFault();

// One prepared statement; finalized when it goes out of scope. Refuses SQL text that holds a
// second statement after the first.
class Statement {
public:
    Statement(sqlite3* db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // SQLITE_OK when the statement is ready to run, else the preparation's result code.
    int status() const { return mStatus; }
    bool ok() const { return mStatus == 0; }

    int BindText(int index, const QString& value);
    int BindInt64(int index, long long value);
    // Binds bytes that already are UTF-8 text.
    int BindUtf8(int index, const QByteArray& utf8);
    int BindNull(int index);
    // Makes the statement ready to run again; the bound values stay.
    int Reset();
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step();

    int ColumnCount() const;
    QString ColumnName(int column) const;
    bool IsNull(int column) const;
    bool IsText(int column) const;
    // Raw bytes of the column as text; integers and reals come out in SQLite's own notation.
    QByteArray ColumnBytes(int column) const;
    QString ColumnText(int column) const;
    // The same bytes without a copy, valid until the next step or reset.
    QByteArrayView ColumnView(int column) const;
    long long ColumnInt64(int column) const;
    // Whether SQLite prepared the statement anew since it was made, as it does when another
    // connection changed the schema.
    bool Reprepared() const;

private:
    sqlite3_stmt* mStmt = nullptr;
    int mStatus = 0;
};

} // namespace qh
