// quandor-import SOURCE TARGET: converts an Access catalog (Jet 3, Jet 4, ACE) into a new
// SQLite catalog, or copies an Access catalog or an SQLite Data.mdb into an empty database on a
// PostgreSQL server when TARGET is a connection string. An existing TARGET file is never
// replaced, a database with tables never written. Prints one line per table and exits with 1
// on any failure.
#include "JetImport.h"
#include "PgSession.h"
#include "ServerImport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cerrno>
#include <unistd.h>

namespace {

// Gives the checked work file its final name, unless that name is taken by now.
bool MoveWithoutReplacing(const QString& from, const QString& to, QString* error) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        qh::SyncToDisk(QFileInfo(to).absolutePath());
        return true;
    }
    *error = errno == EEXIST
                 ? QStringLiteral("%1 gibt es schon; sie wird nicht überschrieben.").arg(to)
                 : QStringLiteral("%1 kann nicht angelegt werden.").arg(to);
    QFile::remove(from);
    return false;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        err << "Aufruf: quandor-import ACCESS-DATEI ZIEL\n"
               "       quandor-import ACCESS-DATEI|DATA.MDB VERBINDUNG\n"
               "Wandelt eine Access-Datenbank (Jet 3, Jet 4, ACE) in einen Katalog dieses "
               "Programms um; ZIEL darf es noch nicht geben. Mit einer Verbindungsangabe "
               "(\"host=... dbname=...\" oder postgresql://...) kommt der Katalog in eine leere "
               "Datenbank auf einem PostgreSQL-Server.\n";
        return 2;
    }
    const QString& source = arguments[1];
    const QString& target = arguments[2];
    qh::ImportReport report;
    QString shownTarget = target;
    if (qh::IsConnectionString(target)) {
        report = qh::ImportIntoServer(source, target);
        shownTarget = qh::ConnInfoForDisplay(target);
        if (!report.ok) {
            err << "Fehler: " << report.error << '\n';
            return 1;
        }
    } else {
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
            err << target << " gibt es schon; sie wird nicht überschrieben.\n";
            return 1;
        }
        const QString workFile = qh::ImportWorkFileFor(target);
        report = qh::ImportIntoWorkFile(source, workFile);
        QString error = report.error;
        if (!report.ok || !MoveWithoutReplacing(workFile, target, &error)) {
            err << "Fehler: " << error << '\n';
            return 1;
        }
    }

    out << source << " (" << report.format << ") -> " << shownTarget << '\n';
    out << QStringLiteral("%1 %2 %3 %4\n")
               .arg(QStringLiteral("Tabelle"), -32)
               .arg(QStringLiteral("Zeilen"), 8)
               .arg(QStringLiteral("Spalten"), 8)
               .arg(QStringLiteral("Längster Text"), 14);
    long long rows = 0;
    for (const qh::ImportedTable& table : report.tables) {
        out << QStringLiteral("%1 %2 %3 %4\n")
                   .arg(table.name, -32)
                   .arg(table.rows, 8)
                   .arg(table.columns, 8)
                   .arg(table.longestText, 14);
        rows += table.rows;
    }
    out << report.tables.size() << " Tabellen, " << rows << " Zeilen.\n";
    return 0;
}
