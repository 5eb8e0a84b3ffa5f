#pragma once

#include "catalogdb/CatalogStore.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace qh {

class FileStore;
class Statement;

// The SELECT for one table of the file: "SELECT <rowid>, * FROM "t" ORDER BY ..." with the
// table name quoted and the order text accepted only as a column name of that table or a column
// number.
struct TableQuery {
    QString sql;
    QStringList columns;   // the table's columns as SELECT * yields them
    bool hasRowid = false; // then result column 0 is the row's id and the table columns follow
    QString rowidAlias;
    // The statement for sql when building the query has prepared it already, else null.
    std::unique_ptr<Statement> statement;
};

// The placeholder of a statement's value `number` (from 1): ?1, ?2, ...
QString FilePlaceholder(int number);

// 0 on success, else an SQLite result code (no such table, unknown order column, ...).
int BuildTableQuery(const FileStore& file, const QString& table, const QString& order,
                    TableQuery& query, TableKind kind = TableKind::Unknown);

// Learns the column names of the tables from one statement, ahead of a pass that reads them
// one after another: tables of one shape share the names of one of them.
void LearnFileColumns(const FileStore& file, const QStringList& tables);

// Reads some columns of all rows of a table of the file into `snapshot` (see TableSnapshot).
int ReadFileSnapshot(const FileStore& file, const QString& table, const QString& order,
                     const std::vector<int>& columns, TableKind kind, TableSnapshot& snapshot);

} // namespace qh
