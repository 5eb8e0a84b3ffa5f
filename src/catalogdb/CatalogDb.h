#pragma once

#include "catalogdb/CatalogColumns.h"
#include "catalogdb/StoreError.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace qh {

class Connection;
class Recordset;

inline const QString kLogTable = QStringLiteral("_Log_");

// Opens the catalog file for reading and writing, shared with other processes, without ever
// creating it. User and password are accepted for the callers' sake; SQLite has none.
int OpenConnection(std::unique_ptr<Connection>& connection, const QString& dataSource,
                   const QString& user, const QString& password);
// Opens a catalog on a PostgreSQL server, named by a libpq connection string or URI (user and
// password come from it, from ~/.pgpass or a service file, never from the program). A failure's
// sentence names the server without its password.
StoreError OpenServerConnection(std::unique_ptr<Connection>& connection, const QString& conninfo);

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
int CloseObject(std::unique_ptr<Connection>& connection);
int CloseObject(std::unique_ptr<Recordset>& recordset);

} // namespace qh
