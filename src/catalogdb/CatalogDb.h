#pragma once

#include "catalogdb/CatalogChoice.h"
#include "catalogdb/CatalogColumns.h"
#include "catalogdb/CatalogStore.h"
#include "catalogdb/StoreError.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace qh {

class Connection;
class Recordset;

inline const QString kLogTable = QStringLiteral("_Log_");

// Opens the catalog the choice names (Connection::Open), making the connection when there is
// none: the file, shared with other processes and never created, or a catalog on a PostgreSQL
// server (user and password come from the connection string, ~/.pgpass or a service file, never
// from the program).
StoreError OpenConnection(std::unique_ptr<Connection>& connection, const CatalogChoice& choice,
                          Access access = Access::ReadWrite);

// The category tables: every ordinary table but "_Log_", by ascending name; or why the listing
// could not be read.
StoreResult<QStringList> GetCategoryTables(const Connection* connection);

// Points the recordset at all rows of one table, optionally ordered by a column name or number.
StoreError OpenTable(const Connection* connection, std::unique_ptr<Recordset>& recordset,
                     const QString& table, const QString& order);
// Points the recordset at the rows of one table that may be the entry `name`
// (Recordset::OpenNamed).
StoreError OpenNamedRows(const Connection* connection, std::unique_ptr<Recordset>& recordset,
                         const QString& table, const QString& name);

// Closes the object and releases it; when closing fails the reference stays.
StoreError CloseObject(std::unique_ptr<Connection>& connection);
StoreError CloseObject(std::unique_ptr<Recordset>& recordset);

} // namespace qh
