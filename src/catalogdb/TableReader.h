#pragma once

#include "catalogdb/Statement.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace qh {

class Connection;

// The SELECT for one table: "SELECT <rowid>, * FROM "t" ORDER BY ..." with the table name quoted
// and the order text accepted only as a column name of that table or a column number.
struct TableQuery {
    QString sql;
    QStringList columns;   // the table's columns as SELECT * yields them
    bool hasRowid = false; // then result column 0 is the row's id and the table columns follow
    QString rowidAlias;
    // The statement for sql when building the query has prepared it already, else null.
    std::unique_ptr<Statement> statement;
};

// What a caller knows of a table's kind from a schema listing it has read. Unknown makes the
// query look the table up in the schema, which scans the entry of every table in the file.
enum class TableKind { Unknown, Table, View };

// 0 on success, else an SQLite result code (no such table, unknown order column, ...).
int BuildTableQuery(const Connection& connection, const QString& table, const QString& order,
                    TableQuery& query, TableKind kind = TableKind::Unknown);

// Says that the rows of these tables are about to be read one table after another, with the
// same order and columns (a load, a search): a server catalog fetches them all in one round
// trip instead of one or two per table. Nothing for the file, whose reads cost no round trip.
// Each read afterwards still reports its own failure.
void ReadAhead(const Connection& connection, const QStringList& tables, const QString& order,
               const std::vector<int>& columns);

// A read-only snapshot of some columns of all rows of one table, read in one go so that no
// statement stays open while the caller lets window events run. Columns are positions 0..n of
// the table; a missing, null or unreadable column reads as empty text.
class TableSnapshot {
public:
    int Read(const Connection& connection, const QString& table, const QString& order,
             std::vector<int> columns, TableKind kind = TableKind::Unknown);
    int rowCount() const { return mWidth == 0 ? 0 : int(mCells.size() / mWidth); }
    // The k-th of the columns read, of one row; throws std::out_of_range outside the snapshot.
    const QString& at(int row, int k) const;

private:
    std::vector<QString> mCells;
    size_t mWidth = 0;
};

} // namespace qh
