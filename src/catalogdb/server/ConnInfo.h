#pragma once

#include <QString>

namespace qh {

// libpq's messages quote the connection string or a part of it; a part that holds, or is part
// of, a password of `conninfo` is shown with "***" in its place.
QString WithoutPasswords(QString message, const QString& conninfo);

} // namespace qh
