#pragma once

#include <QString>
#include <QStringList>

namespace qh {

class Connection;
struct CatalogChoice;

// What the open catalog is, for the about box, as lines: the file's path; or the database,
// the server (a host and port, or the folder of a local socket) and the login, then whether the
// connection is encrypted (with TLS's protocol and cipher), as psql says at its start. Never a
// password: the names come from the live connection, not from the connection string.
QStringList DescribeOpenCatalog(const Connection& connection, const QString& filePath);

// The catalog a start would open, for --help and --version: the line "Katalog: …" and a line
// that says how another one is chosen. `programFolder` is where Data.mdb and Katalog.conf lie;
// `option` is what --katalog= gives, null without it.
QStringList DescribeCatalogChoice(const QString& programFolder, const QString& option = QString());

} // namespace qh
