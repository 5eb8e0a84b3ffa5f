/*
 * Builds a complete SQLite catalog in memory from the tables of an Access file and then puts it
 * under a new file name. ImportAccessCatalog checks the target, lets ImportAccessImage read the
 * source through JetReader, and writes the image last. In between, BuildCatalogImage reads, writes
 * and records one table after the other, commits, checks and serializes. The counts recorded in
 * report.tables are the measure for VerifyTables, first on the image and later, through
 * VerifyImportedCatalog, on the finished file.
 */
#include "catalogimport/JetImport.h"

#include "base/WorkFile.h"
#include "catalogdb/Connection.h"
#include "catalogdb/SqlText.h"
#include "catalogdb/Transaction.h"
#include "catalogdb/sqlite/Statement.h"
#include "catalogimport/CatalogImage.h"
#include "catalogimport/JetReader.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace qh {

namespace {

// sqlite3_errmsg tells of the latest call on the connection, so this has to be asked right after
// the one that failed.
QString SqliteError(sqlite3* db) {
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// As INTEGER PRIMARY KEY the first column is SQLite's own row id. TEXT keeps the others as
// written: 007 stays 007 and does not become 7.
QString CreateTableSql(const SourceTable& table, bool rowKey) {
    QStringList columns;
    for (size_t c = 0; c < table.columns.size(); ++c) {
        columns.append(
            QuoteIdentifier(table.columns[c].name) +
            (c == 0 && rowKey ? QStringLiteral(" INTEGER PRIMARY KEY") : QStringLiteral(" TEXT")));
    }
    return QStringLiteral("CREATE TABLE ") + QuoteIdentifier(table.name) + QStringLiteral(" (") +
           columns.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// SQLite takes names apart by ASCII letters only, whatever their case.
QString NameKey(const QString& name) {
    QString key = name;
    for (QChar& c : key) {
        // Übung and übung stay two names, as they do for SQLite, while Name and NAME both give
        // name; QString::toLower would join the first pair too.
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return key;
}

bool WriteTable(sqlite3* db, const SourceTable& table, ImportedTable& summary, QString* error) {
    const auto failed = [&](const QString& what) {
        *error = QStringLiteral("Die Tabelle „%1“ kann nicht geschrieben werden. Die Datenbank "
                                "meldet: %2")
                     .arg(table.name, what);
        return false;
    };
    // SQLite keeps the names that begin with "sqlite_" for its own tables; Access allows them.
    if (table.name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) {
        *error = QStringLiteral("Die Tabelle „%1“ kann so nicht übernommen werden: Namen, die mit "
                                "„sqlite_“ beginnen, behält die neue Datenbank ihren eigenen "
                                "Tabellen vor. Bitte die Tabelle in Access umbenennen.")
                     .arg(table.name);
        return false;
    }
    // Access keeps column names apart that SQLite would take for one, and a damaged file can
    // hold anything: such a table is refused in words, before SQLite refuses it in English.
    QSet<QString> names;
    for (const SourceColumn& column : table.columns) {
        if (names.contains(NameKey(column.name))) {
            *error = QStringLiteral("Die Tabelle „%1“ hat zwei Spalten mit dem Namen „%2“; "
                                    "sie kann so nicht übernommen werden.")
                         .arg(table.name, column.name);
            return false;
        }
        names.insert(NameKey(column.name));
    }
    // CanBeRowKey goes through the rows, so the table has to be read in full before its CREATE
    // statement can be made.
    Statement create(db, CreateTableSql(table, CanBeRowKey(table)));
    if (!create.ok() || create.Step() != SQLITE_DONE)
        return failed(SqliteError(db));

    QStringList marks;
    for (size_t c = 0; c < table.columns.size(); ++c)
        marks.append(QStringLiteral("?"));
    Statement insert(db, QStringLiteral("INSERT INTO ") + QuoteIdentifier(table.name) +
                             QStringLiteral(" VALUES (") + marks.join(QLatin1Char(',')) +
                             QLatin1Char(')'));
    if (!insert.ok())
        return failed(SqliteError(db));
    for (const auto& row : table.rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            const int index = int(c) + 1;
            int bound = SQLITE_OK;
            if (row[c]) {
                bound = insert.BindUtf8(index, *row[c]);
                summary.longestText = std::max(summary.longestText, CharacterCount(*row[c]));
            } else {
                // A reset statement keeps its bound values, so without this a NULL would take over
                // the value of the row before.
                bound = insert.BindNull(index);
            }
            if (bound != SQLITE_OK)
                return failed(SqliteError(db));
        }
        if (insert.Step() != SQLITE_DONE || insert.Reset() != SQLITE_OK)
            return failed(SqliteError(db));
    }
    summary.rows = (long long)table.rows.size();
    summary.columns = int(table.columns.size());
    return true;
}

// Compares the row and column counts with the report, not the values themselves.
bool VerifyTables(sqlite3* db, const ImportReport& report, QString* error) {
    for (const ImportedTable& table : report.tables) {
        Statement count(db, QStringLiteral("SELECT count(*) FROM ") + QuoteIdentifier(table.name));
        // LIMIT 0 ends at the first step without a row, yet the statement still knows its columns.
        Statement columns(db, QStringLiteral("SELECT * FROM ") + QuoteIdentifier(table.name) +
                                  QStringLiteral(" LIMIT 0"));
        if (count.Step() != SQLITE_ROW || count.ColumnInt64(0) != table.rows ||
            columns.Step() != SQLITE_DONE || columns.ColumnCount() != table.columns) {
            *error = QStringLiteral("In der neuen Datenbank fehlt die Tabelle „%1“ oder ein Teil "
                                    "ihrer %2 Zeilen.")
                         .arg(table.name)
                         .arg(table.rows);
            return false;
        }
    }
    return true;
}

} // namespace

// Characters of a UTF-8 text: every byte that does not continue a sequence starts one.
long long CharacterCount(const QByteArray& utf8) {
    // Größe has 7 bytes; the second bytes of ö and ß have the form 10xxxxxx and are left out, so 5
    // are counted.
    return std::count_if(utf8.cbegin(), utf8.cend(), [](char byte) {
        return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    });
}

// Column 0 keeps being the automatically numbered key of the catalog tables when its values
// allow it: whole numbers, none missing, none twice.
bool CanBeRowKey(const SourceTable& table) {
    if (table.columns.empty() || !table.columns[0].integer)
        return false;
    QSet<long long> seen;
    seen.reserve(qsizetype(table.rows.size()));
    for (const auto& row : table.rows) {
        if (!row[0])
            return false;
        bool number = false;
        // Compared as numbers, for SQLite would store 7 and 07 as the same key. A value beyond 64
        // bits fails the conversion and makes the column TEXT.
        const long long key = row[0]->toLongLong(&number);
        if (!number || seen.contains(key))
            return false;
        seen.insert(key);
    }
    // Also reached by a table without rows, whose whole-number column 0 then becomes the key.
    return true;
}

ImportReport BuildCatalogImage(const QString& source, const QStringList& tables,
                               const TableReader& read, QByteArray* image) {
    ImportReport report;
    const auto fail = [&](const QString& why) {
        report.error = why;
        // A failure reports no tables, even those already written, as the image is not handed out.
        report.tables.clear();
        return report;
    };

    CatalogImage catalog;
    if (!catalog.OpenEmpty(&report.error))
        return report;
    sqlite3* db = catalog.handle();
    // One transaction spans all the tables; it is committed after the last of them.
    Transaction transaction(catalog.transactions());
    if (!transaction.ok())
        return fail(SqliteError(db));

    if (tables.isEmpty())
        return fail(QStringLiteral("%1 enthält keine Tabellen.").arg(source));
    QSet<QString> seen;
    for (const QString& name : tables) {
        // Checked before the table is read, by the key SQLite goes by: Kunden and KUNDEN would be
        // one table there.
        if (seen.contains(NameKey(name)))
            return fail(QStringLiteral("%1 hat zwei Tabellen mit dem Namen „%2“; die Datei ist "
                                       "wohl beschädigt.")
                            .arg(source, name));
        seen.insert(NameKey(name));
        // One table in memory at a time: it is written before the next one is read.
        SourceTable table;
        QString error;
        if (!read(name, table, &error))
            return fail(error);
        ImportedTable summary{name, 0, 0, 0};
        if (!WriteTable(db, table, summary, &error))
            return fail(error);
        report.tables.push_back(summary);
    }
    if (transaction.Commit() != SQLITE_OK)
        return fail(QStringLiteral("Die neue Datenbank kann nicht abgeschlossen werden. Die "
                                   "Datenbank meldet: %1")
                        .arg(SqliteError(db)));
    QString error;
    CatalogCounts counts;
    // The order counts: the image is serialized after both checks have passed, and they look at
    // the committed tables.
    if (!CheckCatalog(db, &counts, &error) || !VerifyTables(db, report, &error) ||
        !catalog.Serialize(image, &error))
        return fail(error);
    report.ok = true;
    return report;
}

ImportReport ImportAccessImage(const QString& source, QByteArray* image) {
    ImportReport report;
    // The lambda below borrows the reader, so it has to outlive the call of BuildCatalogImage.
    JetReader reader;
    if (!reader.Open(source, &report.error))
        return report;
    // Kept aside because BuildCatalogImage returns a report of its own that replaces this one;
    // both are put back afterwards, on failure too.
    const QString format = reader.FormatName();
    const bool password = reader.HasPassword();
    report = BuildCatalogImage(
        source, reader.UserTables(),
        [&reader](const QString& name, SourceTable& table, QString* error) {
            return reader.ReadTable(name, table, error);
        },
        image);
    report.format = format;
    report.password = password;
    if (report.ok)
        report.notices = reader.Notices();
    return report;
}

bool WriteNewCatalogFile(const QString& target, const QByteArray& image, QString* error) {
    // exists() follows a link and says no when what it points to is gone, so isSymLink catches the
    // dangling link that still takes the name.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
        *error = QStringLiteral("%1 gibt es schon; sie wird nicht überschrieben.").arg(target);
        return false;
    }
    if (const QStringList left = ExistingCompanions(target); !left.isEmpty()) {
        *error = QStringLiteral("Neben %1 liegt noch %2 einer früheren Datenbank. SQLite würde "
                                "sie in den neuen Katalog einspielen und ihn damit zerstören; "
                                "bitte die Datei entfernen oder ein anderes Ziel wählen.")
                     .arg(target, left.join(QStringLiteral(", ")));
        return false;
    }
    if (image.isNull())
        return true; // only the checks, before the source is read
    // The work file lies in the target's directory and gets its final name last, after writing and
    // syncing, so that a half-written image does not appear under the target's name.
    WorkFile work;
    return work.Create(QFileInfo(target).absolutePath(), 0644, error) &&
           work.WriteAll(image, error) && work.Sync(error) && work.LinkAs(target, error);
}

ImportReport ImportAccessCatalog(const QString& source, const QString& target,
                                 const std::function<void()>& sourceRead) {
    ImportReport report;
    const auto fail = [&](const QString& why) {
        report.ok = false;
        report.error = why;
        report.tables.clear();
        return report;
    };
    QString error;
    // The target is checked before the source is read, so a taken name costs no time.
    if (!WriteNewCatalogFile(target, QByteArray(), &error))
        return fail(error);
    QByteArray image;
    report = ImportAccessImage(source, &image);
    // Called on failure as well, and before the new file is written.
    if (sourceRead)
        sourceRead();
    if (!report.ok)
        return report;
    // Runs the checks a second time, as the name may have been taken while the source was being
    // read.
    if (!WriteNewCatalogFile(target, image, &error))
        return fail(error);
    return report;
}

bool VerifyImportedCatalog(const QString& target, const ImportReport& report, QString* error) {
    // Opens the finished file afresh, so the counts come from what was written and not from the
    // image in memory.
    Connection connection;
    if (connection.Open(CatalogChoice::File(target)).failed()) {
        *error = QStringLiteral("Die neue Datenbank %1 lässt sich nicht öffnen.").arg(target);
        return false;
    }
    return VerifyTables(connection.handle(), report, error);
}

} // namespace qh
