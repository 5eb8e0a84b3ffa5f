/*
 * Copies the tables of a Jet database into a new SQLite file and checks the result.
 * ImportIntoWorkFile runs the whole sequence: it clears leftovers, imports, reopens the file to
 * compare it with the report, and syncs it to disk. The import reads and writes one table at a
 * time inside a single transaction, and the ImportReport it fills is what the check later counts
 * against. Once the target has been created, a failed step removes it again, so a failed report
 * comes with an empty table list.
 */
#include "JetImport.h"

#include "Connection.h"
#include "JetReader.h"
#include "SqlText.h"
#include "Statement.h"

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

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using NewDb = std::unique_ptr<sqlite3, DbCloser>;

// The message belongs to the latest SQLite call on `db`, so fetch it before making another.
QString SqliteError(sqlite3* db) {
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// Characters of a UTF-8 text: every byte that does not continue a sequence starts one.
long long CharacterCount(const QByteArray& utf8) {
    // Continuation bytes look like 10xxxxxx: „Ä“ is C3 84, and 84 & C0 gives 80, so only C3 is
    // counted.
    return std::count_if(utf8.cbegin(), utf8.cend(), [](char byte) {
        return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    });
}

// Column 0 keeps being the automatically numbered key of the catalog tables when its values
// allow it: whole numbers, none missing, none twice.
bool CanBeRowKey(const JetTable& table) {
    if (table.columns.empty() || !table.columns[0].integer)
        return false;
    // Keys 1, 2, 2 fail at the third row, since a primary key would refuse the second 2. A table
    // without rows passes.
    QSet<long long> seen;
    seen.reserve(qsizetype(table.rows.size()));
    for (const auto& row : table.rows) {
        if (!row[0])
            return false;
        bool number = false;
        const long long key = row[0]->toLongLong(&number);
        if (!number || seen.contains(key))
            return false;
        seen.insert(key);
    }
    return true;
}

QString CreateTableSql(const JetTable& table, bool rowKey) {
    QStringList columns;
    for (size_t c = 0; c < table.columns.size(); ++c) {
        // INTEGER PRIMARY KEY makes column 0 another name for SQLite's rowid, so the old keys are
        // kept and a later row without one gets a number. The remaining columns are TEXT whatever
        // their type was in the source.
        columns.append(
            QuoteIdentifier(table.columns[c].name) +
            (c == 0 && rowKey ? QStringLiteral(" INTEGER PRIMARY KEY") : QStringLiteral(" TEXT")));
    }
    return QStringLiteral("CREATE TABLE ") + QuoteIdentifier(table.name) + QStringLiteral(" (") +
           columns.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Creates the table and fills it through one prepared INSERT. The caller holds the transaction, so
// a failure halfway is undone there; `summary` gets its row and column counts only after the last
// row is in.
bool WriteTable(sqlite3* db, const JetTable& table, ImportedTable& summary, QString* error) {
    const auto failed = [&](const QString& what) {
        *error = QStringLiteral("Die Tabelle „%1“ kann nicht geschrieben werden: %2")
                     .arg(table.name, what);
        return false;
    };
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
            // SQLite numbers its parameters from 1, the row's cells from 0.
            const int index = int(c) + 1;
            if (row[c]) {
                insert.BindUtf8(index, *row[c]);
                summary.longestText = std::max(summary.longestText, CharacterCount(*row[c]));
            } else {
                insert.BindNull(index);
            }
        }
        if (insert.Step() != SQLITE_DONE)
            return failed(SqliteError(db));
        // SQLite refuses new bindings on a statement that has been stepped until it is reset.
        insert.Reset();
    }
    summary.rows = (long long)table.rows.size();
    summary.columns = int(table.columns.size());
    return true;
}

void RemoveDatabaseFiles(const QString& path) {
    // The empty suffix is the database itself. The companions must go too: SQLite could take a
    // journal left behind for one belonging to the next file of that name and roll it back into
    // it.
    for (const QString& suffix :
         {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
}

} // namespace

ImportReport ImportAccessCatalog(const QString& source, const QString& target) {
    ImportReport report;
    JetReader reader;
    // The source is opened first, so an unreadable one leaves no target behind.
    if (!reader.Open(source, &report.error))
        return report;
    report.format = reader.FormatName();

    // Made here, and only if no file of that name exists, so that nothing is ever replaced.
    const int created = ::open(QFile::encodeName(target).constData(),
                               O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // Returns without `fail`, which would delete the target: here that may be somebody's existing
    // file.
    if (created < 0) {
        report.error =
            errno == EEXIST
                ? QStringLiteral("%1 gibt es schon; sie wird nicht überschrieben.").arg(target)
                : QStringLiteral("%1 kann nicht angelegt werden: %2")
                      .arg(target, QString::fromLocal8Bit(std::strerror(errno)));
        return report;
    }
    ::close(created);

    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(QFile::encodeName(target).constData(), &raw,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // SQLite usually hands out a handle even when opening fails, so it is owned before the result
    // is looked at.
    NewDb db(raw);
    // Closes before deleting, which also rolls back an open transaction. `why` is a finished text
    // by then, so it survives the loss of the handle it came from.
    const auto fail = [&](const QString& why) {
        report.error = why;
        report.tables.clear();
        db.reset();
        RemoveDatabaseFiles(target);
        return report;
    };
    if (opened != SQLITE_OK)
        return fail(QStringLiteral("%1 kann nicht angelegt werden: %2")
                        .arg(target, raw ? SqliteError(raw) : QString::number(opened)));
    // One transaction around all tables keeps the target from ever holding only some of them, and
    // spares a commit for each inserted row.
    if (sqlite3_exec(db.get(), "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(SqliteError(db.get()));

    const QStringList tables = reader.UserTables();
    if (tables.isEmpty())
        return fail(QStringLiteral("%1 enthält keine Tabellen.").arg(source));
    for (const QString& name : tables) {
        JetTable table;
        QString error;
        if (!reader.ReadTable(name, table, &error))
            return fail(error);
        ImportedTable summary{name, 0, 0, 0};
        if (!WriteTable(db.get(), table, summary, &error))
            return fail(error);
        report.tables.push_back(summary);
    }
    if (sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(QStringLiteral("%1 kann nicht geschrieben werden: %2")
                        .arg(target, SqliteError(db.get())));
    // release() gives the handle up so that the deleter cannot close it a second time; closing by
    // hand lets the result be checked.
    if (sqlite3_close(db.release()) != SQLITE_OK)
        return fail(QStringLiteral("%1 kann nicht geschlossen werden.").arg(target));
    report.ok = true;
    return report;
}

// Opens the file afresh and compares each table's row and column counts with the report. The cell
// texts are not compared.
bool VerifyImportedCatalog(const QString& target, const ImportReport& report, QString* error) {
    Connection connection;
    if (connection.Open(target) != SQLITE_OK) {
        *error = QStringLiteral("Die neue Datenbank %1 lässt sich nicht öffnen.").arg(target);
        return false;
    }
    for (const ImportedTable& table : report.tables) {
        Statement count(connection.handle(),
                        QStringLiteral("SELECT count(*) FROM ") + QuoteIdentifier(table.name));
        // LIMIT 0 yields no row, so the step must end in SQLITE_DONE, yet the statement still
        // knows its column count.
        Statement columns(connection.handle(), QStringLiteral("SELECT * FROM ") +
                                                   QuoteIdentifier(table.name) +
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

QString ImportWorkFileFor(const QString& target) {
    return target + QStringLiteral(".import");
}

ImportReport ImportIntoWorkFile(const QString& source, const QString& workFile) {
    // ImportAccessCatalog refuses an existing file, so the remains of an interrupted run would
    // block this one. Whatever bears the work file's name is lost.
    RemoveDatabaseFiles(workFile);
    ImportReport report = ImportAccessCatalog(source, workFile);
    if (!report.ok)
        return report;
    QString error;
    if (!VerifyImportedCatalog(workFile, report, &error) || !SyncToDisk(workFile)) {
        RemoveDatabaseFiles(workFile);
        report.ok = false;
        // VerifyImportedCatalog writes a text whenever it fails, so an empty one means that
        // SyncToDisk failed.
        report.error = error.isEmpty()
                           ? QStringLiteral("%1 kann nicht gesichert werden.").arg(workFile)
                           : error;
        report.tables.clear();
    }
    return report;
}

bool SyncToDisk(const QString& path) {
    // fsync flushes the file's data whichever descriptor wrote it, so one opened for reading is
    // enough.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace qh
