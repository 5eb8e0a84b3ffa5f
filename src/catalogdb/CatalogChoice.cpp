/*
 * Decides which catalog a run uses and hands back a CatalogChoice holding a file, a server or an
 * error. ChooseCatalog asks the option first, then Katalog.conf, then falls back to Data.mdb; both
 * ways of naming a server pass through CheckedServer. TakeCatalogOption fills the option's value
 * beforehand and leaves it alone when the option is absent.
 */
#include "catalogdb/CatalogChoice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qh {

namespace {

constexpr qint64 kMostConfBytes = qint64{64} * 1024;

CatalogChoice Refused(const QString& why) {
    CatalogChoice choice;
    choice.error = why;
    return choice;
}

CatalogChoice CheckedServer(const QString& conninfo, const QString& where) {
    // The prefix tells the user which source to correct, the option or a line of the file.
    if (const StoreError refused = CheckConnInfo(conninfo); refused.failed())
        return Refused(where + refused.words());
    return CatalogChoice::Server(conninfo);
}

} // namespace

CatalogChoice CatalogChoice::File(const QString& path) {
    CatalogChoice choice;
    choice.file = path;
    return choice;
}

CatalogChoice CatalogChoice::Server(const QString& conninfo) {
    CatalogChoice choice;
    choice.server = conninfo;
    return choice;
}

QString CatalogChoice::ShownName() const {
    return IsServer() ? ConnInfoForDisplay(server) : QDir::toNativeSeparators(file);
}

CatalogChoice ChooseCatalog(const QString& programFolder, const QString& option) {
    // Null means that the option was not given. Once it is given, even a refused value ends the
    // search here: neither Katalog.conf nor Data.mdb steps in for it.
    if (!option.isNull())
        return CheckedServer(option, QStringLiteral("--katalog: "));

    CatalogChoice dataMdb = CatalogChoice::File(QDir(programFolder).filePath(kDataMdbName));
    const QString path = QDir(programFolder).filePath(kCatalogConfName);
    const QFileInfo info(path);
    if (!info.exists())
        return dataMdb;
    const QString where = kCatalogConfName + QStringLiteral(": ");
    QFile file(path);
    // The size is checked before readAll, so an oversized file is never loaded. A file that exists
    // but can't be read is an error, not a reason to open Data.mdb.
    if (!info.isFile() || info.size() > kMostConfBytes || !file.open(QIODevice::ReadOnly))
        return Refused(where + QStringLiteral("Die Datei lässt sich nicht lesen."));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    QString conninfo;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QString atLine =
            where + QStringLiteral("Zeile ") + QString::number(i + 1) + QStringLiteral(": ");
        // Only the first "=" splits the line, since a connection string has its own:
        // "postgresql=host=db port=5432" gives the value "host=db port=5432".
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString key = line.left(equals).trimmed();
        if (equals < 0 || key.compare(QLatin1String("postgresql"), Qt::CaseInsensitive) != 0)
            return Refused(atLine + QStringLiteral("Erwartet wird „postgresql=<Verbindung>“."));
        if (!conninfo.isNull())
            return Refused(atLine + QStringLiteral("Die Datei nennt mehr als einen Katalog."));
        conninfo = line.mid(equals + 1).trimmed();
        // Null stands for "no line has named a catalog yet", so a value that was found must not
        // stay null: a second line would go unnoticed, and the end would choose Data.mdb.
        if (conninfo.isNull())
            conninfo = QLatin1String("");
    }
    if (conninfo.isNull())
        return dataMdb; // only comments: the file
    return CheckedServer(conninfo, where);
}

bool TakeCatalogOption(QStringList& arguments, QString& value) {
    static const QString kOption = QStringLiteral("--katalog=");
    bool found = false;
    // The index moves on only when nothing was removed, because removal shifts the next argument
    // into place i.
    for (qsizetype i = 0; i < arguments.size();) {
        if (arguments.at(i).startsWith(kOption)) {
            value = arguments.at(i).mid(kOption.size());
            if (value.isNull())
                value = QLatin1String("");
            found = true;
            arguments.removeAt(i);
        } else {
            ++i;
        }
    }
    return found;
}

} // namespace qh
