#pragma once

#include <QByteArray>
#include <QString>

struct pg_conn;

namespace qh {

// libpq's messages quote the connection string or a part of it; a part that holds, or is part
// of, a password of `conninfo` is shown with "***" in its place.
QString WithoutPasswords(QString message, const QString& conninfo);

// A setting of the connection as libpq took it from the connection string, the environment
// and its defaults; empty when it has none.
QByteArray ConnOption(pg_conn* conn, const char* keyword);

} // namespace qh
