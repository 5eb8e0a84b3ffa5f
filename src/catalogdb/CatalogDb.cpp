#include "CatalogDb.h"

#include "Connection.h"
#include "Recordset.h"
#include "Statement.h"

#include <algorithm>
#include <sqlite3.h>
#include <vector>

namespace qh {

namespace {

struct SchemaRow {
    QString type;
    QString name;
};

// The tables listing: "TABLE", "VIEW" or "SYSTEM TABLE" for each table and view, by type, then
// name.
int ReadSchemaListing(const Connection& connection, std::vector<SchemaRow>& rows) {
    Statement st(connection.handle(),
                 QStringLiteral("SELECT type, name FROM sqlite_master WHERE type IN "
                                "('table','view')"));
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
        const QString name = st.ColumnText(1);
        QString type = QStringLiteral("VIEW");
        if (st.ColumnText(0) == QLatin1String("table"))
            type = name.startsWith(QLatin1String("sqlite_")) ? QStringLiteral("SYSTEM TABLE")
                                                             : QStringLiteral("TABLE");
        rows.push_back({type, name});
    }
    if (rc != SQLITE_DONE)
        return rc;
    std::sort(rows.begin(), rows.end(), [](const SchemaRow& a, const SchemaRow& b) {
        return a.type != b.type ? a.type < b.type : a.name < b.name;
    });
    return SQLITE_OK;
}

} // namespace

int OpenConnection(std::unique_ptr<Connection>& connection, const QString& dataSource,
                   const QString& /*user*/, const QString& /*password*/) {
    if (!connection)
        connection = std::make_unique<Connection>();
    return connection->Open(dataSource);
}

QStringList GetCategoryTables(const Connection* connection) {
    if (!connection || !connection->IsOpen())
        return {};
    std::vector<SchemaRow> rows;
    if (ReadSchemaListing(*connection, rows) != SQLITE_OK)
        return {};
    QStringList names;
    for (const SchemaRow& row : rows) {
        if (row.type == QLatin1String("TABLE") && row.name != kLogTable)
            names << row.name;
    }
    return names;
}

int OpenTable(const Connection* connection, std::unique_ptr<Recordset>& recordset,
              const QString& table, const QString& order) {
    if (!recordset)
        return SQLITE_MISUSE;
    recordset->Close();
    if (!connection || !connection->IsOpen())
        return SQLITE_MISUSE;
    const int rc = recordset->Open(*connection, table, order);
    if (rc == SQLITE_OK)
        recordset->MoveFirst();
    return rc;
}

int CloseObject(std::unique_ptr<Connection>& connection) {
    if (!connection)
        return SQLITE_MISUSE;
    if (const int rc = connection->Close(); rc != SQLITE_OK)
        return rc;
    connection.reset();
    return SQLITE_OK;
}

int CloseObject(std::unique_ptr<Recordset>& recordset) {
    if (!recordset)
        return SQLITE_MISUSE;
    if (const int rc = recordset->Close(); rc != SQLITE_OK)
        return rc;
    recordset.reset();
    return SQLITE_OK;
}

} // namespace qh
