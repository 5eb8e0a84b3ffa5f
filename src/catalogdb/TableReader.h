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
// trip instead of one or two per table; the file's connection learns the column names of all of
// them from one statement instead of preparing one per table. Each read afterwards still
// reports its own failure.
void ReadAhead(const Connection& connection, const QStringList& tables, const QString& order,
               const std::vector<int>& columns);

// A read-only snapshot of some columns of all rows of one table, read in one go so that no
// statement stays open while the caller lets window events run. Columns are positions 0..n of
// the table; a missing, null or unreadable column reads as empty text. Only the asked columns
// are read, and all texts of the snapshot share one buffer, so a large table costs no
// allocation per row. Without an order the rows come in the table's own order (by row id).
class TableSnapshot {
public:
    int Read(const Connection& connection, const QString& table, const QString& order,
             std::vector<int> columns, TableKind kind = TableKind::Unknown);
    int rowCount() const { return mWidth == 0 ? 0 : int((mStarts.size() - 1) / mWidth); }
    // The k-th of the columns read, of one row; throws std::out_of_range outside the snapshot.
    // Valid until the next Read.
    QStringView at(int row, int k) const;
    // Whether the rows were put in the order asked for here, by GermanCompare of the order
    // column's texts as `at` gives them (null ones first, as empty texts); false when SQLite
    // sorted them or no order was asked for.
    bool sortedByText() const { return mSortedByText; }

private:
    int ReadFile(const Connection& connection, const QString& table, const QString& order,
                 const std::vector<int>& columns, TableKind kind);
    int ReadFileWith(const Connection& connection, const QString& table, const QString& order,
                     const std::vector<int>& columns, TableKind kind, bool currentSchema,
                     bool sortInSql = false);
    void Clear();
    // Appends one cell, decoding UTF-8 as QString::fromUtf8 does; false when the bytes were
    // not valid UTF-8.
    bool Append(const char* utf8, qsizetype bytes);

    QString mText;
    std::vector<qsizetype> mStarts{0}; // where each cell begins in mText, and the end
    std::vector<int> mRowOrder;        // the rows as read, in the order asked for; empty: as read
    size_t mWidth = 0;
    bool mSchemaChecked = false; // the kept column names fit the file's schema version
    bool mSortedByText = false;
};
} // namespace qh
