/*
 * Explains a failed open in German by looking at the path first and at SQLite's code only when the
 * path tells nothing; the first test that matches decides.
 */
#include "catalogdb/sqlite/OpenFailure.h"

#include <QFileInfo>
#include <sqlite3.h>

namespace qh {

QString DescribeOpenFailure(const QString& path, int error) {
    // QFileInfo follows a link: a link to nothing is a catalog that is not there.
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("Die Datei ist nicht vorhanden.");
    if (info.isDir())
        return QStringLiteral("An ihrer Stelle steht ein Ordner, keine Datenbank.");
    // Asked before the code is looked at, because SQLite takes a file of zero bytes for a new,
    // empty database.
    if (info.isFile() && info.size() == 0)
        return QStringLiteral("Die Datei ist leer.");
    if (!info.isReadable())
        return QStringLiteral("Die Datei darf nicht gelesen werden.");
    if (error == SQLITE_NOTADB || error == SQLITE_CORRUPT || error == SQLITE_CANTOPEN)
        return QStringLiteral("Die Datei ist keine Datenbank (oder sie ist beschädigt).");
    return QStringLiteral("Die Datei ist keine Datenbank, die sich öffnen lässt: %1.")
        .arg(QString::fromUtf8(sqlite3_errstr(error)));
}

} // namespace qh
