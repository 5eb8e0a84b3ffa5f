/*
 * Opens and closes the catalog, lists its category tables and points recordsets at rows, working
 * on pointers the caller owns. OpenConnection makes a missing connection itself, while a recordset
 * must already exist before OpenTable or OpenNamedRows, which both run through OpenRecordset.
 * Failures come back as a StoreError, kStoreMisuse for a missing object.
 */
#include "catalogdb/CatalogDb.h"

#include "catalogdb/Connection.h"
#include "catalogdb/GermanOrder.h"
#include "catalogdb/Recordset.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace qh {

namespace {

// Both engines list in one order: by type, then name.
void SortSchemaListing(std::vector<Relation>& rows) {
    // The type decides first, by plain string comparison, so "SYSTEM TABLE" comes before "TABLE"
    // and "TABLE" before "VIEW"; names follow the German order only within one type.
    std::sort(rows.begin(), rows.end(), [](const Relation& a, const Relation& b) {
        return a.type != b.type ? a.type < b.type : GermanCompare(a.name, b.name) < 0;
    });
}

// The tables listing: "TABLE", "VIEW" or "SYSTEM TABLE" for each table and view, by type, then
// name.
StoreResult<std::vector<Relation>> ReadSchemaListing(const Connection& connection) {
    StoreResult<std::vector<Relation>> rows = connection.store()->ListRelations();
    if (rows)
        SortSchemaListing(rows.value());
    return rows;
}

} // namespace

StoreError OpenConnection(std::unique_ptr<Connection>& connection, const CatalogChoice& choice,
                          Access access) {
    // An existing Connection object is used again, so references to the holder and the object stay
    // valid. After a failed Open the holder still has its object, which is why the functions below
    // ask IsOpen as well as for null.
    if (!connection)
        connection = std::make_unique<Connection>();
    return connection->Open(choice, access);
}

StoreResult<QStringList> GetCategoryTables(const Connection* connection) {
    if (!connection || !connection->IsOpen())
        return StoreError(kStoreMisuse);
    const StoreResult<std::vector<Relation>> rows = ReadSchemaListing(*connection);
    if (!rows)
        return rows.error();
    QStringList names;
    for (const Relation& row : *rows) {
        // Views and system tables drop out here. The names need no sorting of their own, since the
        // rows of one type already stand in order.
        if (row.type == QLatin1String("TABLE") && row.name != kLogTable)
            names << row.name;
    }
    return names;
}

namespace {

StoreError OpenRecordset(const Connection* connection, std::unique_ptr<Recordset>& recordset,
                         const std::function<StoreError(Recordset&)>& open) {
    if (!recordset)
        return kStoreMisuse;
    // The old rows are closed before the connection is checked, so after any failure from here on
    // the recordset no longer shows the previous table.
    recordset->Close();
    if (!connection || !connection->IsOpen())
        return kStoreMisuse;
    StoreError error = open(*recordset);
    // Callers start on the first row and need no MoveFirst of their own; after a failed open the
    // position isn't touched.
    if (!error.failed())
        recordset->MoveFirst();
    return error;
}

} // namespace

StoreError OpenTable(const Connection* connection, std::unique_ptr<Recordset>& recordset,
                     const QString& table, const QString& order) {
    return OpenRecordset(connection, recordset,
                         [&](Recordset& rows) { return rows.Open(*connection, table, order); });
}

StoreError OpenNamedRows(const Connection* connection, std::unique_ptr<Recordset>& recordset,
                         const QString& table, const QString& name) {
    return OpenRecordset(connection, recordset,
                         [&](Recordset& rows) { return rows.OpenNamed(*connection, table, name); });
}

StoreError CloseObject(std::unique_ptr<Connection>& connection) {
    if (!connection)
        return kStoreMisuse;
    // The object is released only after Close succeeded, so the caller can still use it or try
    // again after an error.
    if (StoreError error = connection->Close(); error.failed())
        return error;
    connection.reset();
    return {};
}

StoreError CloseObject(std::unique_ptr<Recordset>& recordset) {
    if (!recordset)
        return kStoreMisuse;
    if (StoreError error = recordset->Close(); error.failed())
        return error;
    recordset.reset();
    return {};
}

} // namespace qh
