#include "catalogdb/CatalogDb.h"

#include "catalogdb/Connection.h"
#include "catalogdb/GermanOrder.h"
#include "catalogdb/Recordset.h"
#include "catalogdb/ServerCatalog.h"
#include "catalogdb/Statement.h"

#include <algorithm>
#include <functional>
#include <sqlite3.h>
#include <vector>

namespace qh {

namespace {

struct SchemaRow {
    QString type;
    QString name;
};

// Both engines list in one order: by type, then name.
void SortSchemaListing(std::vector<SchemaRow>& rows) {
    std::sort(rows.begin(), rows.end(), [](const SchemaRow& a, const SchemaRow& b) {
        return a.type != b.type ? a.type < b.type : GermanCompare(a.name, b.name) < 0;
    });
}

// The tables listing: "TABLE", "VIEW" or "SYSTEM TABLE" for each table and view, by type, then
// name.
int ReadSchemaListing(const Connection& connection, std::vector<SchemaRow>& rows) {
    if (ServerCatalog* server = connection.server()) {
        std::vector<std::pair<QString, QString>> relations;
        if (const int rc = server->ListRelations(relations); rc != 0)
            return rc;
        for (auto& [type, name] : relations)
            rows.push_back({std::move(type), std::move(name)});
        SortSchemaListing(rows);
        return SQLITE_OK;
    }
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
    SortSchemaListing(rows);
    return SQLITE_OK;
}

} // namespace

int OpenConnection(std::unique_ptr<Connection>& connection, const QString& dataSource,
                   const QString& /*user*/, const QString& /*password*/) {
    if (!connection)
        connection = std::make_unique<Connection>();
    return connection->Open(dataSource);
}

int OpenServerConnection(std::unique_ptr<Connection>& connection, const QString& conninfo,
                         QString* reason) {
    if (!connection)
        connection = std::make_unique<Connection>();
    return connection->OpenServer(conninfo, reason);
}

QStringList GetCategoryTables(const Connection* connection, int* error) {
    if (error)
        *error = SQLITE_OK;
    if (!connection || !connection->IsOpen()) {
        if (error)
            *error = SQLITE_MISUSE;
        return {};
    }
    std::vector<SchemaRow> rows;
    if (const int rc = ReadSchemaListing(*connection, rows); rc != SQLITE_OK) {
        if (error)
            *error = rc;
        return {};
    }
    QStringList names;
    for (const SchemaRow& row : rows) {
        if (row.type == QLatin1String("TABLE") && row.name != kLogTable)
            names << row.name;
    }
    return names;
}

namespace {

int OpenRecordset(const Connection* connection, std::unique_ptr<Recordset>& recordset,
                  const std::function<int(Recordset&)>& open) {
    if (!recordset)
        return SQLITE_MISUSE;
    recordset->Close();
    if (!connection || !connection->IsOpen())
        return SQLITE_MISUSE;
    const int rc = open(*recordset);
    if (rc == SQLITE_OK)
        recordset->MoveFirst();
    return rc;
}

} // namespace

int OpenTable(const Connection* connection, std::unique_ptr<Recordset>& recordset,
              const QString& table, const QString& order) {
    return OpenRecordset(connection, recordset,
                         [&](Recordset& rows) { return rows.Open(*connection, table, order); });
}

int OpenNamedRows(const Connection* connection, std::unique_ptr<Recordset>& recordset,
                  const QString& table, const QString& name) {
    return OpenRecordset(connection, recordset,
                         [&](Recordset& rows) { return rows.OpenNamed(*connection, table, name); });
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

namespace qh {

bool IsStoreFailure(int error) {
    switch (error & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN:
    case SQLITE_NOMEM:
    case SQLITE_PERM: return true;
    default: return false;
    }
}

bool MayHaveLanded(int error) {
    return error == kServerUnsure;
}

QString DescribeStoreError(int error, const QString& databaseMessage) {
    if (IsServerError(error))
        return DescribeServerError(error);
    if (error == kRowChanged)
        return QStringLiteral("Der Eintrag wurde inzwischen von einem anderen Programm geändert.");
    // The database's own text after the German sentence: a trigger's refusal says why there.
    const QString own =
        databaseMessage.isEmpty() || databaseMessage == QLatin1String("not an error")
            ? QString::fromUtf8(sqlite3_errstr(error))
            : databaseMessage;
    switch (error & 0xff) {
    case SQLITE_READONLY: return QStringLiteral("Die Datenbank ist schreibgeschützt.");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("Die Datenbank wird gerade von einem anderen Programm benutzt.");
    case SQLITE_FULL: return QStringLiteral("Auf dem Datenträger ist kein Platz mehr.");
    case SQLITE_NOTFOUND:
        return QStringLiteral("Der Eintrag ist nicht mehr in der Tabelle; ein anderes Programm hat "
                              "sie geändert.");
    case SQLITE_IOERR:
        return QStringLiteral("Die Datenbank konnte nicht gelesen oder geschrieben werden.");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return QStringLiteral("Die Datenbank ist beschädigt.");
    case SQLITE_CONSTRAINT:
        return QStringLiteral("Die Datenbank hat die Änderung abgewiesen. Sie meldet: ") + own;
    default: return QStringLiteral("Die Datenbank meldet den Fehler %1: ").arg(error) + own;
    }
}

} // namespace qh
