/*
 * Copies a whole catalog between a file and a PostgreSQL schema, in either direction. Towards the
 * server, an Access or SQLite file is read completely into SourceTable objects first; its tables
 * are then created, filled and counted inside one transaction, so a failure rolls all of them
 * back. From the server, tables and versions are read in one read-only snapshot and built into an
 * image before the catalog and its versions file are written. Values travel as optional bytes both
 * ways, an absent one standing for NULL, which stays distinct from an empty text.
 */
#include "catalogimport/ServerImport.h"

#include "catalogdb/Connection.h"
#include "catalogdb/SqlText.h"
#include "catalogdb/server/ChangeCounter.h"
#include "catalogdb/server/PgSession.h"
#include "catalogdb/sqlite/CompanionFile.h"
#include "catalogdb/sqlite/FileVersions.h"
#include "catalogdb/sqlite/Statement.h"
#include "catalogimport/JetImport.h"
#include "catalogimport/JetReader.h"
#include "catalogimport/VersionsImport.h"

#include <QFile>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace qh {

namespace {

// This is a threshold of 1,048,576 bytes, not a cap: WriteTable looks at it after a complete row,
// so a chunk ends at a row's end and may be larger by most of a row.
constexpr qsizetype kCopyChunk = 1 << 20;
// The server cuts longer names short, which would give a table or column another name.
constexpr qsizetype kLongestName = 63;

// The header is 15 characters and a closing zero byte, which the explicit length 16 takes from the
// literal. An empty or shorter file yields fewer bytes and compares unequal.
bool IsSqliteFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3", 16);
}

// The tables of an Access file, through the reader the in-place conversion uses too.
bool ReadAccessTables(const QString& source, std::vector<SourceTable>& tables, QString& format,
                      QString* error) {
    JetReader reader;
    if (!reader.Open(source, error))
        return false;
    format = reader.FormatName();
    // Each table is read whole into memory. The first unreadable one ends the import, so a damaged
    // file is never brought over in part.
    for (const QString& name : reader.UserTables()) {
        SourceTable table;
        if (!reader.ReadTable(name, table, error))
            return false;
        tables.push_back(std::move(table));
    }
    return true;
}

// The tables of an SQLite catalog in the order they were made, every value as text (blobs as
// hexadecimal digits, as the Access reader gives binary values).
bool ReadSqliteTables(const QString& source, std::vector<SourceTable>& tables, QString* error) {
    Connection connection;
    if (connection.Open(CatalogChoice::File(source)).failed()) {
        *error = QStringLiteral("%1 lässt sich nicht als Katalog öffnen.").arg(source);
        return false;
    }
    sqlite3* db = connection.handle();
    // The underscore is a wildcard in LIKE, so it is escaped: sqlite_sequence is left out, while a
    // user's table called sqlitex stays in.
    Statement list(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                      "name NOT LIKE 'sqlite!_%' ESCAPE '!' ORDER BY rowid"));
    QStringList names;
    while (list.Step() == SQLITE_ROW)
        names << list.ColumnText(0);
    for (const QString& name : names) {
        SourceTable table;
        table.name = name;
        Statement columns(db, QStringLiteral("SELECT name, type FROM pragma_table_info(?1)"));
        columns.BindText(1, name);
        // The flag beside each name says whether the declared type contains INT in any case, so
        // INTEGER and bigint both count. It describes the declaration, not the values stored.
        while (columns.Step() == SQLITE_ROW)
            table.columns.push_back(
                {columns.ColumnText(0),
                 columns.ColumnText(1).contains(QLatin1String("INT"), Qt::CaseInsensitive)});
        QStringList select;
        // SQLite keeps a type with each value, not with the column, so the blob test runs row by
        // row. A blob of the bytes 01 AB arrives as the text 01AB; other values pass through
        // unchanged.
        for (const SourceColumn& column : table.columns) {
            const QString quoted = QuoteIdentifier(column.name);
            select << QStringLiteral("CASE typeof(") + quoted +
                          QStringLiteral(") WHEN 'blob' THEN hex(") + quoted +
                          QStringLiteral(") ELSE ") + quoted + QStringLiteral(" END");
        }
        Statement rows(db, QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) +
                               QStringLiteral(" FROM ") + QuoteIdentifier(name));
        // The last result code is kept because the loop also ends on an error. Without the check
        // below, a table that broke off halfway would pass for a complete one.
        int rc = SQLITE_OK;
        while ((rc = rows.Step()) == SQLITE_ROW) {
            std::vector<SourceValue> row;
            row.reserve(table.columns.size());
            for (int c = 0; c < int(table.columns.size()); ++c) {
                // NULL has to be asked for separately, since an empty text would otherwise be
                // indistinguishable from it.
                if (rows.IsNull(c))
                    row.emplace_back(std::nullopt);
                else
                    row.emplace_back(rows.ColumnBytes(c));
            }
            table.rows.push_back(std::move(row));
        }
        if (rc != SQLITE_DONE) {
            *error = QStringLiteral("Die Tabelle „%1“ lässt sich nicht lesen.").arg(name);
            return false;
        }
        tables.push_back(std::move(table));
    }
    return true;
}

// One value in COPY's text format.
void AppendCopyValue(QByteArray& line, const SourceValue& value) {
    // A bare \N means NULL. A text that consists of those two characters has its backslash doubled
    // and arrives as text, so the two cannot be confused.
    if (!value) {
        line += "\\N";
        return;
    }
    // Tab and newline separate values and rows, so inside a value they must be escaped: a, tab, b
    // is sent as a\tb. Going byte by byte is sound for UTF-8, whose multi-byte characters contain
    // no ASCII bytes.
    for (const char byte : *value) {
        switch (byte) {
        case '\\': line += "\\\\"; break;
        case '\t': line += "\\t"; break;
        case '\n': line += "\\n"; break;
        case '\r': line += "\\r"; break;
        default: line += byte; break;
        }
    }
}

// Creates and fills tables over a session it only borrows, which must outlive it. It neither
// begins nor ends a transaction: the caller opens one before the first WriteTable and rolls back
// when a method returns false.
class ServerWriter {
public:
    explicit ServerWriter(PgSession& session) : mSession(session) {}

    bool WriteTable(const SourceTable& table, ImportedTable& summary, QString* error) {
        const auto failed = [&](const QString& what) {
            *error = QStringLiteral("Die Tabelle „%1“ kann nicht geschrieben werden: %2")
                         .arg(table.name, what);
            return false;
        };
        // The limit counts UTF-8 bytes, not characters: a name of 32 letters ü takes 64 bytes and
        // is refused. Names are checked before the first statement, so nothing has been created
        // yet.
        if (table.name.toUtf8().size() > kLongestName)
            return failed(QStringLiteral("der Name ist länger als %1 Byte.").arg(kLongestName));
        for (const SourceColumn& column : table.columns) {
            if (column.name.toUtf8().size() > kLongestName)
                return failed(QStringLiteral("der Spaltenname „%1“ ist länger als %2 Byte.")
                                  .arg(column.name)
                                  .arg(kLongestName));
        }
        // When the first column qualifies as a row key it becomes a bigint primary key; the other
        // columns are text whatever the source declared. BY DEFAULT accepts a key that is given
        // and numbers a row only when none is.
        const bool rowKey = CanBeRowKey(table);
        QStringList columns;
        QStringList names;
        for (size_t c = 0; c < table.columns.size(); ++c) {
            const QString name = mSession.Quote(table.columns[c].name);
            names << name;
            columns << name + (c == 0 && rowKey
                                   ? QStringLiteral(" bigint GENERATED BY DEFAULT AS IDENTITY "
                                                    "PRIMARY KEY")
                                   : QStringLiteral(" text"));
        }
        const QString quoted = mSession.Quote(table.name);
        if (mSession.ExecScript(QStringLiteral("CREATE TABLE ") + quoted + QStringLiteral(" (") +
                                columns.join(QStringLiteral(", ")) + QLatin1Char(')')) != 0)
            return failed(mSession.serverWords());

        // Once this succeeds the connection is in copy mode and takes no ordinary statement. Each
        // path from here on must therefore end the COPY and drain its results before it returns.
        if (mSession.Exec(QStringLiteral("COPY ") + quoted + QStringLiteral(" (") +
                          names.join(QStringLiteral(", ")) + QStringLiteral(") FROM STDIN")) != 0)
            return failed(mSession.serverWords());
        pg_conn* conn = mSession.handle();
        QByteArray chunk;
        bool sent = true;
        for (const auto& row : table.rows) {
            for (size_t c = 0; c < row.size(); ++c) {
                // PostgreSQL text cannot hold a zero byte. Ending the COPY with a message makes
                // the server discard it, and draining frees the connection for the caller's
                // ROLLBACK; the message itself is not shown to the user.
                if (row[c] && row[c]->contains('\0')) {
                    PQputCopyEnd(conn, "a value holds a zero byte");
                    DrainCopy();
                    return failed(QStringLiteral("ein Wert enthält ein Nullzeichen."));
                }
                if (c > 0)
                    chunk += '\t';
                AppendCopyValue(chunk, row[c]);
                // The longest text is measured in characters, over the values that are not NULL,
                // and before any escaping, so the figure describes the source.
                if (row[c])
                    summary.longestText = std::max(summary.longestText, CharacterCount(*row[c]));
            }
            chunk += '\n';
            if (chunk.size() >= kCopyChunk) {
                // After one failed send the remaining rows are still walked, but the short circuit
                // sends nothing more and the failure is kept until the end.
                sent = sent && PQputCopyData(conn, chunk.constData(), int(chunk.size())) == 1;
                chunk.clear();
            }
        }
        if (!chunk.isEmpty())
            sent = sent && PQputCopyData(conn, chunk.constData(), int(chunk.size())) == 1;
        // The call stands first so that it runs even after a failed send; with the operands
        // swapped, the COPY would be left open.
        sent = PQputCopyEnd(conn, nullptr) == 1 && sent;
        const QString copied = DrainCopy();
        // A failure can come from either side. The server's refusal, such as a duplicate key, is
        // the better explanation and goes first; libpq's own message serves when the data could
        // not be sent.
        if (!sent || !copied.isEmpty())
            return failed(copied.isEmpty() ? QString::fromUtf8(PQerrorMessage(conn)).trimmed()
                                           : copied);

        if (rowKey) {
            // New rows continue after the highest key brought over.
            const int rc = mSession.Exec(
                QStringLiteral("SELECT setval(pg_get_serial_sequence(quote_ident($1), $2), "
                               "(SELECT COALESCE(max(") +
                    names.at(0) + QStringLiteral("), 0) + 1 FROM ") + quoted +
                    QStringLiteral("), false)"),
                {table.name.toUtf8(), table.columns[0].name.toUtf8()});
            if (rc != 0)
                return failed(mSession.serverWords());
        }
        summary.rows = (long long)table.rows.size();
        summary.columns = int(table.columns.size());
        return true;
    }

    // Checks a table as the server holds it now, inside the transaction.
    bool Verify(const ImportedTable& table, QString* error) {
        // Row and column counts are compared with what WriteTable noted in the summary; the values
        // themselves are not. Positive attnum leaves out system columns, and dropped columns keep
        // an entry that must not count.
        PgResult count;
        PgResult width;
        const QString quoted = mSession.Quote(table.name);
        const bool ok =
            mSession.Exec(QStringLiteral("SELECT count(*) FROM ") + quoted, {}, &count) == 0 &&
            mSession.Exec(QStringLiteral("SELECT count(*) FROM pg_attribute WHERE attrelid = "
                                         "to_regclass(quote_ident($1)) AND attnum > 0 AND NOT "
                                         "attisdropped"),
                          {table.name.toUtf8()}, &width) == 0 &&
            count.rows() == 1 && width.rows() == 1 &&
            count.bytes(0, 0).toLongLong() == table.rows &&
            width.bytes(0, 0).toInt() == table.columns;
        if (!ok)
            *error = QStringLiteral("In der Zieldatenbank fehlt die Tabelle „%1“ oder ein Teil "
                                    "ihrer %2 Zeilen.")
                         .arg(table.name)
                         .arg(table.rows);
        return ok;
    }

private:
    // The results that end a COPY; the server's message when it refused it.
    QString DrainCopy() {
        QString message;
        // libpq accepts the next command only after PQgetResult has returned null, so the loop
        // goes on past a failure. The first message is kept, as later ones could only follow from
        // it.
        while (PGresult* result = PQgetResult(mSession.handle())) {
            if (PQresultStatus(result) != PGRES_COMMAND_OK && message.isEmpty()) {
                const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
                message = QString::fromUtf8(primary ? primary : PQerrorMessage(mSession.handle()))
                              .trimmed();
            }
            PQclear(result);
        }
        return message;
    }

    PgSession& mSession;
};

} // namespace

// Decides whether a target names a server or a file. The two URI prefixes settle it without
// parsing, so even a malformed URI counts as a connection string.
bool IsConnectionString(const QString& target) {
    if (target.startsWith(QLatin1String("postgresql://")) ||
        target.startsWith(QLatin1String("postgres://")))
        return true;
    // The keyword form needs at least one equals sign; a plain path ends here.
    if (!target.contains(QLatin1Char('=')))
        return false;
    char* message = nullptr;
    // A file name may contain an equals sign too. For a=b.accdb the parse fails because a is no
    // libpq keyword, and the check below then rejects it as well, so it stays a file name.
    PQconninfoOption* options = PQconninfoParse(target.toUtf8().constData(), &message);
    PQfreemem(message);
    const bool parsed = options != nullptr;
    PQconninfoFree(options);
    if (parsed)
        return true;
    // A connection string libpq cannot parse (a quote left open, a space in a value) is still
    // one when it starts with one of libpq's keywords: taken for a file name it would become
    // a file named after it, password and all, and be printed.
    const QByteArray first = target.left(target.indexOf(QLatin1Char('='))).trimmed().toUtf8();
    PQconninfoOption* defaults = PQconndefaults();
    bool keyword = false;
    // The option array ends with an entry whose keyword is null. A null array, which libpq returns
    // when memory runs out, leaves the answer at false.
    for (const PQconninfoOption* option = defaults; option && option->keyword; ++option)
        keyword = keyword || first == option->keyword;
    PQconninfoFree(defaults);
    return keyword;
}

namespace {

// The tables of the server catalog's schema in the order they were made, with their columns;
// read in one snapshot, so a save of another copy meanwhile is in all of them or in none.
class ServerTables {
public:
    explicit ServerTables(PgSession& session) : mSession(session) {}

    bool List(QStringList& names, QString* error) {
        PgResult tables;
        // The transaction stays open after this method: Read and the reading of versions rely on
        // its snapshot, and ImportFromServer ends it. List must therefore run before any Read.
        if (mSession.ExecScript(
                QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")) != 0 ||
            mSession.Exec(QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON "
                                         "n.oid = c.relnamespace WHERE n.nspname = "
                                         "current_schema() AND c.relkind IN ('r', 'p') ORDER BY "
                                         "c.oid"),
                          {}, &tables) != 0) {
            *error = QStringLiteral("Der Katalog auf dem Server (%1) lässt sich nicht lesen: %2")
                         .arg(mSession.displayName(), mSession.serverWords());
            return false;
        }
        // Ordinary and partitioned tables are listed; views and foreign tables are not part of the
        // copy.
        for (int r = 0; r < tables.rows(); ++r)
            names << tables.text(r, 0);
        return true;
    }

    bool Read(const QString& name, SourceTable& table, QString* error) {
        const auto failed = [&] {
            *error = QStringLiteral("Die Tabelle „%1“ lässt sich vom Server nicht lesen: %2")
                         .arg(name, mSession.serverWords());
            return false;
        };
        table.name = name;
        PgResult columns;
        // The second column tells whether the type is one of the three integer types, and comes
        // back as the text t or f. The name passes through quote_ident since to_regclass would
        // otherwise fold capitals to lower case.
        if (mSession.Exec(QStringLiteral("SELECT attname, atttypid IN ('int2'::regtype, "
                                         "'int4'::regtype, 'int8'::regtype) FROM pg_attribute "
                                         "WHERE attrelid = to_regclass(quote_ident($1)) AND "
                                         "attnum > 0 AND NOT attisdropped ORDER BY attnum"),
                          {name.toUtf8()}, &columns) != 0)
            return failed();
        for (int r = 0; r < columns.rows(); ++r)
            table.columns.push_back({columns.text(r, 0), columns.bytes(r, 1) == "t"});
        if (table.columns.empty())
            return true;
        // Rows in key order, as the file keeps them.
        PgResult rows;
        // Sorting applies only when the first column is an integer; a text column would sort 10
        // before 2. Otherwise the rows come in the order the server gives them.
        if (mSession.Exec(
                QStringLiteral("SELECT * FROM ") + mSession.Quote(name) +
                    (table.columns[0].integer ? QStringLiteral(" ORDER BY 1") : QString()),
                {}, &rows) != 0)
            return failed();
        // The snapshot covers the rows and the pg_attribute query, but the server expands the
        // asterisk by the table's current definition. A column added between the two statements
        // would shift values against their names, so a differing count stops the import.
        if (rows.columns() != int(table.columns.size())) {
            *error = QStringLiteral("Die Tabelle „%1“ hat sich beim Lesen verändert.").arg(name);
            return false;
        }
        table.rows.reserve(size_t(rows.rows()));
        for (int r = 0; r < rows.rows(); ++r) {
            std::vector<SourceValue> row;
            row.reserve(table.columns.size());
            for (int c = 0; c < rows.columns(); ++c) {
                if (rows.isNull(r, c))
                    row.emplace_back(std::nullopt);
                else
                    row.emplace_back(rows.bytes(r, c));
            }
            table.rows.push_back(std::move(row));
        }
        return true;
    }

private:
    PgSession& mSession;
};

} // namespace

ImportReport ImportFromServer(const QString& conninfo, const QString& target) {
    ImportReport report;
    report.format = QStringLiteral("PostgreSQL");
    // The target first: a taken name costs no time on the server.
    if (const StoreError refused = CheckConnInfo(conninfo); refused.failed()) {
        report.error = refused.words();
        return report;
    }
    if (!WriteNewCatalogFile(target, QByteArray(), &report.error))
        return report;
    PgSession session;
    // The 0 lifts the time limit on a single statement, because reading a large table may take
    // long.
    if (session.Connect(conninfo, &report.error, 0) != 0)
        return report;
    ServerTables server(session);
    QStringList names;
    if (!server.List(names, &report.error))
        return report;
    QByteArray image;
    // The callback fetches each table by name over the still open snapshot. The assignment
    // replaces the whole report, which is why the format is set again afterwards.
    report = BuildCatalogImage(
        session.displayName(), names,
        [&server](const QString& name, SourceTable& table, QString* error) {
            return server.Read(name, table, error);
        },
        &image);
    report.format = QStringLiteral("PostgreSQL");
    // The versions of its tables in the same snapshot, into a versions file beside the copy.
    VersionsCopy versions;
    if (report.ok) {
        const QSet<QString> tables(names.begin(), names.end());
        // This has to come before the COMMIT, or the versions could belong to a later state than
        // the tables. On failure the table list is emptied, so a failed report does not look like
        // a partial success.
        if (!ReadServerVersions(session, tables, versions, &report.error)) {
            report.ok = false;
            report.tables.clear();
        }
    }
    // Nothing was written on the server, so this merely ends the snapshot, before the files are
    // written and whether or not the reading succeeded.
    session.ExecScript(QStringLiteral("COMMIT"));
    if (!report.ok)
        return report;
    if (!versions.notice.isEmpty())
        report.notices << versions.notice;
    const bool withVersions = !versions.versions.empty();
    // The versions file is written first, so the catalog appears only once its versions are in
    // place. If the catalog then cannot be written, the versions file just made is removed again.
    if (withVersions && !WriteVersionsFileFor(target, image, versions.versions, &report.error)) {
        report.ok = false;
        report.tables.clear();
        return report;
    }
    if (!WriteNewCatalogFile(target, image, &report.error)) {
        if (withVersions)
            QFile::remove(CompanionPath(target, VersionsKind()));
        report.ok = false;
        report.tables.clear();
        return report;
    }
    report.versions = (long long)versions.versions.size();
    return report;
}

namespace {

// The catalog's change counter and name indexes on the new tables (see ChangeCounter), and the
// watch over the schema where this login is the superuser; without the counter the catalog is
// sound all the same, so what fails is rolled back alone and said. Empty when it counts.
QString SetUpChangeCounter(PgSession& session) {
    // In PostgreSQL one failed statement blocks the whole transaction until a rollback. The
    // savepoint confines that to the counter, so the tables already written can still be
    // committed.
    if (session.ExecScript(QStringLiteral("SAVEPOINT zaehler")) != 0)
        return session.serverWords();
    PgResult superuser;
    int rc = session.ExecScript(QString::fromUtf8(ChangeCounter::SetupSql()));
    if (rc == 0)
        rc = session.Exec(QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = "
                                         "current_user"),
                          {}, &superuser);
    // Creating an event trigger takes a superuser, so other logins skip this step instead of
    // failing in it.
    if (rc == 0 && superuser.rows() == 1 && superuser.bytes(0, 0) == "t")
        rc = session.ExecScript(QString::fromUtf8(ChangeCounter::WatchSql()));
    PgResult watched;
    if (rc == 0)
        rc = session.Exec(QStringLiteral("SELECT EXISTS (SELECT FROM pg_event_trigger WHERE "
                                         "evtname = 'quandor_stand')"),
                          {}, &watched);
    if (rc != 0) {
        // The reason is fetched before the rollback, which is a statement of its own and could
        // replace the session's last message.
        const QString why = session.serverWords();
        session.ExecScript(QStringLiteral("ROLLBACK TO SAVEPOINT zaehler"));
        return QStringLiteral("der Änderungszähler ließ sich nicht anlegen: ") + why;
    }
    session.ExecScript(QStringLiteral("RELEASE SAVEPOINT zaehler"));
    // Without the watch the counter itself is kept, since the savepoint has been released; only
    // the missing part is reported.
    if (watched.rows() == 1 && watched.bytes(0, 0) == "t")
        return QString();
    return QStringLiteral("die Wache über das Schema fehlt, die nur der Verwalter des Servers "
                          "anlegen kann");
}

} // namespace

ImportReport ImportIntoServer(const QString& source, const QString& conninfo,
                              const std::function<void()>& sourceRead) {
    ImportReport report;
    std::vector<SourceTable> tables;
    VersionsCopy versions;
    // Access files bring no versions, so that list stays empty for them. For SQLite the table
    // names go along to the reading of versions.
    if (IsAccessFile(source)) {
        if (!ReadAccessTables(source, tables, report.format, &report.error))
            return report;
    } else if (IsSqliteFile(source)) {
        report.format = QStringLiteral("SQLite");
        if (!ReadSqliteTables(source, tables, &report.error))
            return report;
        QSet<QString> names;
        for (const SourceTable& table : tables)
            names.insert(table.name);
        if (!ReadFileCatalogVersions(source, names, versions, &report.error))
            return report;
    } else {
        report.error =
            QStringLiteral("%1 ist weder eine Access-Datenbank noch ein Katalog dieses Programms.")
                .arg(source);
        return report;
    }
    // The source is completely in memory by now and is not opened again below, so the caller can
    // act on that before the server is contacted.
    if (sourceRead)
        sourceRead();
    if (tables.empty()) {
        report.error = QStringLiteral("%1 enthält keine Tabellen.").arg(source);
        return report;
    }

    if (const StoreError refused = CheckConnInfo(conninfo); refused.failed()) {
        report.error = refused.words();
        return report;
    }
    PgSession session;
    QString reason;
    // Copying a large catalog may take longer than the program lets one statement run.
    if (session.Connect(conninfo, &reason, 0) != 0) {
        report.error = reason;
        return report;
    }
    const QString target = session.displayName();
    PgResult existing;
    // Views, materialized views and foreign tables count as well, as they share one namespace with
    // tables and could collide with a new name.
    if (session.Exec(QStringLiteral("SELECT count(*), current_schema() IS NULL FROM pg_class c "
                                    "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE "
                                    "n.nspname = current_schema() AND c.relkind IN ('r', 'p', "
                                    "'v', 'm', 'f')"),
                     {}, &existing) != 0) {
        report.error = QStringLiteral("Die Zieldatenbank (%1) lässt sich nicht lesen: %2")
                           .arg(target, session.serverWords());
        return report;
    }
    // This test precedes the count: with no current schema the comparison matches nothing and the
    // count is 0, which would otherwise pass for an empty database.
    if (existing.bytes(0, 1) == "t") {
        report.error = QStringLiteral("Die Zieldatenbank (%1) hat kein Schema, in das sich "
                                      "schreiben ließe.")
                           .arg(target);
        return report;
    }
    if (const long long count = existing.bytes(0, 0).toLongLong(); count > 0) {
        report.error = QStringLiteral("Die Zieldatenbank (%1) enthält schon %2 Tabellen; in eine "
                                      "Datenbank, die nicht leer ist, wird nichts geschrieben.")
                           .arg(target)
                           .arg(count);
        return report;
    }

    // Every failure after BEGIN leaves through here. The rollback removes all tables written so
    // far, and the report's list is emptied to match.
    const auto fail = [&](const QString& why) {
        session.ExecScript(QStringLiteral("ROLLBACK"));
        report.error = why;
        report.tables.clear();
        return report;
    };
    if (session.ExecScript(QStringLiteral("BEGIN")) != 0)
        return fail(session.serverWords());
    ServerWriter writer(session);
    for (const SourceTable& table : tables) {
        ImportedTable summary{table.name, 0, 0, 0};
        QString error;
        if (!writer.WriteTable(table, summary, &error))
            return fail(error);
        report.tables.push_back(summary);
    }
    // Checking starts after the last table is written and still before the COMMIT, so a shortfall
    // in any table undoes them all.
    for (const ImportedTable& table : report.tables) {
        QString error;
        if (!writer.Verify(table, &error))
            return fail(error);
    }
    // The entries' versions come along where the server keeps versions, in the same transaction.
    if (!versions.notice.isEmpty())
        report.notices << versions.notice;
    if (!versions.versions.empty()) {
        QString refused;
        QString error;
        // There are two ways to say no: an error ends the import, while a refusal with a reason
        // only leaves the versions behind, and the catalog is imported with a notice.
        if (!ServerTakesVersions(session, refused, &error))
            return fail(error);
        if (!refused.isEmpty()) {
            report.notices << QStringLiteral("Die %1 Versionen aus %2 werden nicht übernommen. ")
                                      .arg(versions.versions.size())
                                      .arg(source) +
                                  refused;
        } else if (!CopyVersionsToServer(session, versions.versions, &error)) {
            return fail(error);
        } else {
            report.versions = (long long)versions.versions.size();
        }
    }
    if (const QString uncounted = SetUpChangeCounter(session); !uncounted.isEmpty())
        report.notices << QStringLiteral("Der Katalog zählt seine Änderungen noch nicht (%1); bis "
                                         "scripts/pg-setup.sh für diese Datenbank gelaufen ist, "
                                         "hält quandor-web jedes Schreiben auf dem Server für "
                                         "eine Änderung des Katalogs.")
                              .arg(uncounted);
    // SetUpChangeCounter turns its failures into a notice, and a lost connection would look like
    // one of them. This check reports the real cause before a COMMIT is tried.
    if (session.IsBroken())
        return fail(QStringLiteral("Die Verbindung zur Zieldatenbank (%1) ist abgerissen: %2")
                        .arg(target, session.serverWords()));
    if (session.ExecScript(QStringLiteral("COMMIT")) != 0)
        return fail(QStringLiteral("Die Zieldatenbank (%1) hat die Tabellen nicht angenommen: %2")
                        .arg(target, session.serverWords()));
    // Success is set only after the server has confirmed the COMMIT; until then none of the tables
    // is permanent.
    report.ok = true;
    return report;
}

} // namespace qh
