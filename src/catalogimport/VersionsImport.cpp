/*
 * Carries the kept versions of catalog entries between a file catalog's versions file and a
 * PostgreSQL server, in both directions. One function per source reads the rows into a
 * VersionsCopy in memory, and one per destination writes that list out. Towards the server the
 * versions get new numbers, so references between them are translated; towards a file they keep
 * the numbers they had. Trouble returns false with a German reason, while a source or server that
 * cannot take part returns true and leaves a notice, so callers have to look at both.
 */
#include "catalogimport/VersionsImport.h"

#include "catalogdb/CatalogChoice.h"
#include "catalogdb/Connection.h"
#include "catalogdb/Transaction.h"
#include "catalogdb/server/PgSession.h"
#include "catalogdb/server/ServerVersions.h"
#include "catalogdb/sqlite/CompanionFile.h"
#include "catalogdb/sqlite/FileVersions.h"
#include "catalogdb/sqlite/Statement.h"
#include "catalogimport/CatalogImage.h"
#include "catalogimport/JetImport.h"

#include <QFile>
#include <QRandomGenerator>

#include <climits>
#include <map>
#include <sqlite3.h>

namespace qh {

namespace {

// The eight names stand for CopiedVersion::columns 0 to 7 in this order, and every SELECT and
// INSERT here shares them. The reads find them from result column 6 on, the file's INSERT binds
// them from parameter 7 on, and the loops count to 8, so a change here touches all of these.
const QString kColumns = QStringLiteral(
    "name, beschreibung, deklaration, argumente, rueckgabe, hinweise, beispiel, stand");
// Versions per statement on the way to the server: 13 values each, far below its limit of
// values per statement.
constexpr size_t kVersionsPerStatement = 500;

// SQLite keeps only the words of the latest call on a handle, so ask for them before anything else
// runs on it.
QString SqliteWords(sqlite3* db) {
    return QString::fromUtf8(sqlite3_errmsg(db));
}

} // namespace

bool ReadFileCatalogVersions(const QString& catalogPath, const QSet<QString>& tables,
                             VersionsCopy& copy, QString* error) {
    // Nothing from an earlier call stays in the copy. After a failure further down it may hold
    // part of the rows, so its contents count only when the result is true.
    copy = VersionsCopy{};
    Connection connection;
    if (connection.Open(CatalogChoice::File(catalogPath), Access::ReadOnly).failed()) {
        *error = QStringLiteral("%1 lässt sich nicht als Katalog öffnen.").arg(catalogPath);
        return false;
    }
    // Declared after the connection whose handle it is opened with, so it is destroyed first.
    CompanionFile file;
    QString notice;
    if (const StoreError opened = file.Open(connection.handle(), catalogPath, VersionsKind(),
                                            CompanionFile::Mode::ReadOnly, notice);
        opened.failed()) {
        *error = QStringLiteral("Die Versionen von %1 lassen sich nicht lesen: %2")
                     .arg(catalogPath, opened.words());
        return false;
    }
    // A notice is not a failure: the list stays empty and the import can go on without versions.
    if (!notice.isEmpty()) {
        copy.notice = notice + QStringLiteral(" Ihre Versionen werden nicht übernommen.");
        return true;
    }
    // Neither an error nor a notice, yet nothing open: there are no versions to copy and nothing
    // to report.
    if (!file.IsOpen())
        return true;
    Statement st(file.handle(), QStringLiteral("SELECT nr, tabelle, zeit, wer, art, aus, ") +
                                    kColumns + QStringLiteral(" FROM fassungen ORDER BY nr"));
    int rc = SQLITE_OK;
    while ((rc = st.Step()) == SQLITE_ROW) {
        CopiedVersion version;
        version.table = st.ColumnText(1);
        if (!tables.contains(version.table))
            continue;
        version.number = st.ColumnInt64(0);
        version.time = st.ColumnText(2);
        version.who = st.ColumnText(3);
        version.kind = st.ColumnText(4);
        // NULL means the version is no restore, which an absent value keeps apart from a number.
        if (!st.IsNull(5))
            version.restoredFrom = st.ColumnInt64(5);
        for (int c = 0; c < 8; ++c) {
            if (!st.IsNull(6 + c))
                version.columns[size_t(c)] = st.ColumnBytes(6 + c);
        }
        copy.versions.push_back(std::move(version));
    }
    // The loop ends on an error as well as at the last row; only SQLITE_DONE shows that the list
    // is whole.
    if (rc != SQLITE_DONE) {
        *error = QStringLiteral("Die Versionen von %1 lassen sich nicht lesen: %2")
                     .arg(catalogPath, SqliteWords(file.handle()));
        return false;
    }
    return true;
}

bool ServerTakesVersions(PgSession& session, QString& notice, QString* error) {
    bool ready = false;
    QString why;
    // A nonzero result means the question itself failed. A server that answers but is not ready
    // gives true with the reason in the notice, so true alone does not mean that versions may be
    // written.
    if (ServerVersions(session).CheckReady(ServerVersions::Purpose::AskToWrite, ready, why) != 0) {
        *error = QStringLiteral("Die Zieldatenbank (%1) lässt sich nicht lesen: %2")
                     .arg(session.displayName(), session.serverWords());
        return false;
    }
    if (!ready)
        notice = why;
    return true;
}

// Neither begins nor commits a transaction: when a later statement fails, the earlier ones have
// already run, and the caller has to roll them back.
bool CopyVersionsToServer(PgSession& session, const std::vector<CopiedVersion>& versions,
                          QString* error) {
    // The server numbers the versions anew, in their order; a restore's reference goes along.
    std::map<long long, long long> renumbered;
    size_t next = 0;
    while (next < versions.size()) {
        QStringList rows;
        PgParams params;
        size_t end = next;
        // Each round sends the versions from next up to, but not including, end. Without restores
        // in the way, 1200 versions go as 500, 500 and 200.
        for (; end < versions.size() && end - next < kVersionsPerStatement; ++end) {
            const CopiedVersion& version = versions[end];
            // A restore of a version in this very statement waits for the next one.
            std::optional<QByteArray> restored;
            if (version.restoredFrom) {
                const auto known = renumbered.find(*version.restoredFrom);
                // New numbers are known only after a statement has run. With versions 4, 7 and 9,
                // where 9 restores 7, the first statement takes 4 and 7, and 9 opens the second,
                // when the new number of 7 is in the map. A version that opens a statement never
                // waits, or the loop would stand still; if its reference is still unknown then, it
                // goes as NULL.
                if (known == renumbered.end() && end > next)
                    break;
                if (known != renumbered.end())
                    restored = QByteArray::number(known->second);
            }
            QStringList marks;
            for (const std::optional<QByteArray>& value :
                 {std::optional<QByteArray>(version.table.toUtf8()),
                  std::optional<QByteArray>(version.time.toUtf8()),
                  std::optional<QByteArray>(version.who.toUtf8()),
                  std::optional<QByteArray>(version.kind.toUtf8()), restored}) {
                params.push_back(value);
                marks << QLatin1Char('$') + QString::number(params.size());
            }
            // Positions 1 and 4 are the time and the restored number in the list above, sent as
            // text like the rest; the casts have to move with them if that list changes.
            marks[1] += QStringLiteral("::timestamptz");
            marks[4] += QStringLiteral("::bigint");
            // An absent column still takes a parameter, so each row has 13: the first uses $1 to
            // $13, the second $14 to $26.
            for (const std::optional<QByteArray>& column : version.columns) {
                params.push_back(column);
                marks << QLatin1Char('$') + QString::number(params.size());
            }
            rows << QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        PgResult added;
        if (session.Exec(QStringLiteral("INSERT INTO versionen.fassungen (tabelle, zeit, wer, art, "
                                        "aus, ") +
                             kColumns + QStringLiteral(") VALUES ") +
                             rows.join(QStringLiteral(", ")) + QStringLiteral(" RETURNING nr"),
                         params, &added) != 0) {
            *error = QStringLiteral("Die Versionen lassen sich nicht auf den Server (%1) "
                                    "übernehmen: %2")
                         .arg(session.displayName(), session.serverWords());
            return false;
        }
        // The numbers come in the order of the rows; rising numbers show it.
        long long previous = 0;
        for (int r = 0; r < added.rows(); ++r) {
            const long long number = added.bytes(r, 0).toLongLong();
            // Starting from 0, this also refuses text that is no number, which toLongLong turns
            // into 0. The row limit keeps the index into the versions within this statement's
            // range.
            if (number <= previous || r >= int(end - next)) {
                *error = QStringLiteral("Die Versionen ließen sich auf dem Server (%1) nicht in "
                                        "ihrer Reihenfolge übernehmen.")
                             .arg(session.displayName());
                return false;
            }
            renumbered[versions[next + size_t(r)].number] = number;
            previous = number;
        }
        if (added.rows() != int(end - next)) {
            *error = QStringLiteral("Die Versionen ließen sich auf dem Server (%1) nicht alle "
                                    "übernehmen.")
                         .arg(session.displayName());
            return false;
        }
        next = end;
    }
    return true;
}

bool ReadServerVersions(PgSession& session, const QSet<QString>& tables, VersionsCopy& copy,
                        QString* error) {
    copy = VersionsCopy{};
    bool ready = false;
    QString why;
    if (ServerVersions(session).CheckReady(ServerVersions::Purpose::Read, ready, why) != 0) {
        *error = QStringLiteral("Der Katalog auf dem Server (%1) lässt sich nicht lesen: %2")
                     .arg(session.displayName(), session.serverWords());
        return false;
    }
    if (!ready) {
        copy.notice = why;
        return true;
    }
    PgResult result;
    // Turning the time to UTC makes the text independent of the session's time zone: 14:05:09.25
    // at +02 becomes 12:05:09.250Z. Digits beyond the milliseconds do not go along.
    if (session.Exec(QStringLiteral("SELECT nr, tabelle, to_char(zeit AT TIME ZONE 'UTC', "
                                    "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), wer, art, aus, ") +
                         kColumns + QStringLiteral(" FROM versionen.fassungen ORDER BY nr"),
                     {}, &result) != 0) {
        *error = QStringLiteral("Die Versionen auf dem Server (%1) lassen sich nicht lesen: %2")
                     .arg(session.displayName(), session.serverWords());
        return false;
    }
    for (int r = 0; r < result.rows(); ++r) {
        CopiedVersion version;
        version.table = result.text(r, 1);
        if (!tables.contains(version.table))
            continue;
        version.number = result.bytes(r, 0).toLongLong();
        version.time = result.text(r, 2);
        version.who = result.text(r, 3);
        version.kind = result.text(r, 4);
        if (!result.isNull(r, 5))
            version.restoredFrom = result.bytes(r, 5).toLongLong();
        for (int c = 0; c < 8; ++c) {
            if (!result.isNull(r, 6 + c))
                version.columns[size_t(c)] = result.bytes(r, 6 + c);
        }
        copy.versions.push_back(std::move(version));
    }
    return true;
}

// Changes the image in place, so the caller must write the catalog from the image as it is after
// this call, or the two files will not carry the same number. An empty list still makes a versions
// file, without rows.
bool WriteVersionsFileFor(const QString& target, QByteArray& image,
                          const std::vector<CopiedVersion>& versions, QString* error) {
    // The new catalog's number, in its header (SQLite's user version: four bytes, big-endian,
    // at offset 60), which its versions file names.
    constexpr qsizetype kUserVersionAt = 60;
    if (image.size() < 100) {
        *error = QStringLiteral("Die neue Datenbank ist unvollständig.");
        return false;
    }
    // The upper bound is exclusive, so the number is never 0, the value a new SQLite database has,
    // and it fits the signed int handed to BeginCompanion.
    const quint32 number = QRandomGenerator::system()->bounded(1U, quint32(INT_MAX));
    // Highest byte first: 0x01020304 puts 01, 02, 03 and 04 at offsets 60 to 63.
    for (int i = 0; i < 4; ++i)
        image[kUserVersionAt + i] = char((number >> (8 * (3 - i))) & 0xff);

    CatalogImage file;
    if (!file.OpenEmpty(error))
        return false;
    sqlite3* db = file.handle();
    Transaction transaction(file.transactions());
    const auto failed = [&] {
        *error =
            QStringLiteral("Die Versionsdatei lässt sich nicht anlegen: %1").arg(SqliteWords(db));
        return false;
    };
    if (!transaction.ok() ||
        BeginCompanion(db, QStringLiteral("main"), VersionsKind(), int(number)) != SQLITE_OK)
        return failed();
    Statement insert(
        db, QStringLiteral("INSERT INTO fassungen (nr, tabelle, zeit, wer, art, aus, ") + kColumns +
                QStringLiteral(") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, "
                               "?11, ?12, ?13, ?14)"));
    // Numbers are written as they were read, so a restore's reference stays right without
    // translation.
    for (const CopiedVersion& version : versions) {
        int rc = insert.Reset();
        rc = rc == SQLITE_OK ? insert.BindInt64(1, version.number) : rc;
        rc = rc == SQLITE_OK ? insert.BindText(2, version.table) : rc;
        rc = rc == SQLITE_OK ? insert.BindText(3, version.time) : rc;
        rc = rc == SQLITE_OK ? insert.BindText(4, version.who) : rc;
        rc = rc == SQLITE_OK ? insert.BindText(5, version.kind) : rc;
        // SQLite keeps bound values across a reset, so an absent value is bound as NULL
        // explicitly; otherwise the previous version's value would be stored again.
        rc = rc != SQLITE_OK        ? rc
             : version.restoredFrom ? insert.BindInt64(6, *version.restoredFrom)
                                    : insert.BindNull(6);
        for (int c = 0; c < 8 && rc == SQLITE_OK; ++c)
            rc = version.columns[size_t(c)] ? insert.BindUtf8(7 + c, *version.columns[size_t(c)])
                                            : insert.BindNull(7 + c);
        if (rc != SQLITE_OK || insert.Step() != SQLITE_DONE)
            return failed();
    }
    // Committed before the image is serialized, so that the bytes hold the finished rows.
    if (transaction.Commit() != SQLITE_OK)
        return failed();
    QByteArray bytes;
    if (!file.Serialize(&bytes, error))
        return false;
    return WriteNewCatalogFile(CompanionPath(target, VersionsKind()), bytes, error);
}

} // namespace qh
