#pragma once

// What the server engine's files share of its tables: how a table looks to a statement, and what
// the server last told of each. Only for server/.

#include "catalogdb/server/ServerStore.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace qh {

// The placeholder of the statement's value `number` (from 1): $1, $2, ...
QString Placeholder(int number);
// Whether a column of a result holds the text exactly, null matching no text.
bool Holds(const PgResult& result, int row, int column, const std::optional<QByteArray>& text);
// A text[] value as the server reads it: {"a","b"}, with quotes and backslashes escaped.
QByteArray TextArray(const QStringList& texts);
// One row per column of each relation that `where` picks: the relation's name, the column's
// name, the kind of relation, whether the column holds text, and whether it is the table's
// integer primary key.
QString ColumnsQuery(const QString& where);

// What a statement needs to know of a table: its columns, which of them hold text, and how a
// row is found again.
struct ServerStore::TableInfo {
    QString quoted;
    QStringList columns;
    std::vector<bool> isText;
    bool isTable = false;
    bool partitioned = false;
    QString keyColumn; // an integer primary key; empty: rows are found by their ctid
    bool operator==(const TableInfo& other) const {
        return columns == other.columns && isText == other.isText && isTable == other.isTable &&
               partitioned == other.partitioned && keyColumn == other.keyColumn;
    }
    QString keyExpression() const {
        return keyColumn.isEmpty() ? QStringLiteral("ctid") : keyColumn;
    }
    QString keyOutput() const {
        return keyColumn.isEmpty() ? QStringLiteral("ctid::text") : keyColumn;
    }
    QString keyMatch(int number) const {
        return keyExpression() + QStringLiteral(" = ") + Placeholder(number) +
               (keyColumn.isEmpty() ? QStringLiteral("::tid") : QString());
    }
    long long ReadKey(const PgResult& result, int row, int column) const;
    QByteArray KeyParam(long long key) const;
};

// What the server last told of each table. A read checks it in the same round trip as it reads
// the rows; a write always asks afresh. And the rows read ahead for the reads to come.
struct ServerStore::Tables {
    struct Ahead {
        QString order;
        std::vector<int> columns;
        bool withKeys = false;
        TableInfo info;
        SelectPlan plan;
        PgResult result;
        QByteArrayList named; // for the rows of one entry: the names asked for
    };
    // The reads the next listing sends along (ServerStore::PlanPass, PlanNamedRead).
    struct Plan {
        bool pass = false;
        QString order;
        std::vector<int> columns;
        QString namedTable;
        QByteArrayList named;
    };
    std::map<QString, TableInfo> byName;
    std::map<QString, Ahead> ahead;
    Plan plan;
    // The planned reads on their way with a listing, in the order of their statements.
    std::vector<std::pair<QString, Ahead>> sent;
    // The rows of one entry read with the listing, for the one read that asks for them within
    // the same action of the user.
    QString namedTable;
    std::optional<Ahead> namedAhead;
};

} // namespace qh
