#pragma once

#include "catalogdb/CatalogColumns.h"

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
// password come from it, from ~/.pgpass or a service file, never from the program). `reason`
// receives a German sentence about a failure, naming the server without its password.
int OpenServerConnection(std::unique_ptr<Connection>& connection, const QString& conninfo,
                         QString* reason = nullptr);

// The category tables: every ordinary table but "_Log_", by ascending name. Empty on failure;
// `error`, when given, receives the failure's number (0 when the listing could be read).
QStringList GetCategoryTables(const Connection* connection, int* error = nullptr);

// Whether a failure means the file could not be read at all (locked, damaged, unreadable), as
// opposed to a table that does not fit the catalog's layout.
bool IsStoreFailure(int error);
// Whether a save that failed may have landed after all: the connection broke with its commit on
// the way, and whether the row holds the change could not be told.
bool MayHaveLanded(int error);
// A German sentence for a failure of the catalog file or server.
QString DescribeStoreError(int error, const QString& databaseMessage = QString());

// Points the recordset at all rows of one table, optionally ordered by a column name or number.
int OpenTable(const Connection* connection, std::unique_ptr<Recordset>& recordset,
              const QString& table, const QString& order);
// Points the recordset at the rows of one table that may be the entry `name`
// (Recordset::OpenNamed).
int OpenNamedRows(const Connection* connection, std::unique_ptr<Recordset>& recordset,
                  const QString& table, const QString& name);

// Closes the object and releases it; when closing fails the reference stays.
int CloseObject(std::unique_ptr<Connection>& connection);
int CloseObject(std::unique_ptr<Recordset>& recordset);

} // namespace qh
