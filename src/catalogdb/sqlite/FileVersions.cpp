/*
 * Keeps the history of catalog entries in a second SQLite file, which is attached to the catalog's
 * own connection so that an entry and its version can share one transaction. KeepingVersions
 * drives a save: it refuses a catalog in WAL mode, attaches the file and runs the caller's write,
 * to which it leaves the calls of Prepare, KeepBefore and KeepAfter. These steps report a file
 * that cannot be used through mUnfit; the file is then set aside and the write runs once more
 * against a new one. Reading goes through a CompanionFile instead and treats an unusable history
 * as a notice, not as an error.
 */
#include "catalogdb/sqlite/FileVersions.h"

#include "base/SystemError.h"
#include "catalogdb/SqlText.h"
#include "catalogdb/sqlite/FileErrors.h"
#include "catalogdb/sqlite/FileStore.h"
#include "catalogdb/sqlite/Statement.h"
#include "catalogdb/sqlite/WriteAccess.h"

#include <QFile>

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

namespace qh {

namespace {

const QString kSchema = QStringLiteral("versionen");
// The columns of a version that hold the entry's columns 1 to 8, in their order.
const QStringList kEntryColumns = {QStringLiteral("name"),        QStringLiteral("beschreibung"),
                                   QStringLiteral("deklaration"), QStringLiteral("argumente"),
                                   QStringLiteral("rueckgabe"),   QStringLiteral("hinweise"),
                                   QStringLiteral("beispiel"),    QStringLiteral("stand")};
// UTC with milliseconds and a closing Z, the form ReadFileVersions parses back with
// Qt::ISODateWithMs.
const QString kNow = QStringLiteral("strftime('%Y-%m-%dT%H:%M:%fZ', 'now')");

// Goes by the real user id, not the effective one. An id without a passwd entry is kept as its
// number, so a version still says who saved it.
QString LinuxUser() {
    if (const passwd* user = ::getpwuid(::getuid()))
        return QString::fromLocal8Bit(user->pw_name);
    return QString::number(::getuid());
}

// The row's columns 1 to 8 as the select list of `alias`; null for a column the table lacks.
QStringList RowColumns(const TableShape& shape, const QString& alias) {
    QStringList columns;
    // Position i of the list is column i + 1, which lines it up with kEntryColumns. A table with
    // six columns (0 to 5) yields five names and then NULL for columns 6, 7 and 8, so the INSERTs
    // find eight values whatever the table's shape.
    for (int c = kNameColumn; c <= kStampColumn; ++c)
        columns << (c < shape.columns.size()
                        ? alias + QLatin1Char('.') + QuoteIdentifier(shape.columns.at(c))
                        : QStringLiteral("NULL"));
    return columns;
}

// The values every statement that keeps a version binds: the table (?1), the row's key (?2) and
// who saves (?3).
int BindEntry(Statement& st, const QString& table, long long key) {
    // The first bind that fails ends the chain and its code goes back; callers step the statement
    // only on SQLITE_OK. KeepAfter adds its own values from ?4 on.
    int rc = st.BindText(1, table);
    if (rc == SQLITE_OK)
        rc = st.BindInt64(2, key);
    if (rc == SQLITE_OK)
        rc = st.BindText(3, LinuxUser());
    return rc;
}

// For statements that yield no rows: a row would come back as SQLITE_ROW, which callers take for a
// failure.
int StepDone(Statement& st) {
    const int rc = st.Step();
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

} // namespace

const CompanionKind& VersionsKind() {
    // Built on the first call, since it needs kEntryColumns to be initialized already. The entry
    // columns have no declared type, so SQLite keeps a value as the catalog holds it, number or
    // text. nr grows with each insert, which makes max(nr) the newest version; the index serves
    // that lookup as well as the newest-first reading. art takes the letter of the version's kind,
    // aus the number of the version it was restored from.
    static const CompanionKind kind{
        QStringLiteral("versionen"),
        0x51480001,
        1,
        QStringLiteral("Die Versionsdatei"),
        {QStringLiteral("CREATE TABLE %1.fassungen (nr INTEGER PRIMARY KEY, tabelle TEXT NOT "
                        "NULL, zeit TEXT NOT NULL, wer TEXT NOT NULL, art TEXT NOT NULL, aus "
                        "INTEGER, ") +
             kEntryColumns.join(QStringLiteral(", ")) + QLatin1Char(')'),
         QStringLiteral("CREATE INDEX %1.fassungen_eintrag ON fassungen (tabelle, name, nr)")},
        {QStringLiteral("fassungen")}};
    return kind;
}

// mPath is computed from the member because the parameter has been moved from by then; this needs
// mCatalogPath declared before mPath in the class. A restoredFrom of 0 means that the save
// restores nothing.
SaveVersions::SaveVersions(sqlite3* db, QString catalogPath, long long restoredFrom)
    : mDb(db), mCatalogPath(std::move(catalogPath)),
      mPath(CompanionPath(mCatalogPath, VersionsKind())), mRestoredFrom(restoredFrom) {}

SaveVersions::~SaveVersions() {
    Detach();
}

StoreError SaveVersions::Failed(int rc) const {
    // The versions file grows where the catalog does not: past a file size limit its pages
    // fail as on a full disk.
    return FileError(WithFileSizeLimitAsFull(mDb, rc), QString::fromUtf8(sqlite3_errmsg(mDb)));
}

// Has to run before the write opens its transaction, as SQLite does not change the journal mode
// inside one. kVersionsUnfit asks KeepingVersions to set the file aside and try again; another
// error ends the save.
StoreError SaveVersions::Attach(QString& notice) {
    mUnfit = CompanionState::Fits;
    CompanionState state = LookAtName(mPath);
    // Something other than a file under this name cannot be attached, so it is moved away here and
    // the name then counts as empty. The notice stays filled although the save goes on, to tell
    // the user.
    if (state == CompanionState::NotAFile) {
        QString aside;
        QString why;
        const bool moved = SetCompanionAside(mPath, aside, why);
        notice = NotUsedNotice(VersionsKind(), state, mPath, aside, why,
                               moved ? QStringLiteral("Eine neue wurde begonnen.") : QString());
        if (!moved) {
            StoreError refused(kVersionsNotKept);
            refused.sentence = notice;
            return refused;
        }
        state = CompanionState::Empty;
    }
    if (state == CompanionState::Empty) {
        // EEXIST is no failure: the file is there already, and the ATTACH below opens it.
        if (const int error = CreateCompanionFile(mCatalogPath, mPath);
            error != 0 && error != EEXIST) {
            StoreError refused(kVersionsNotKept);
            refused.sentence = VersionsKind().title + QLatin1Char(' ') + mPath +
                               QStringLiteral(" lässt sich nicht anlegen. ") +
                               SystemErrorText(error);
            return refused;
        }
    }
    Statement attach(mDb, QStringLiteral("ATTACH ?1 AS ") + kSchema);
    int rc = attach.BindText(1, mPath);
    if (rc == SQLITE_OK)
        rc = StepDone(attach);
    if (rc == SQLITE_OK) {
        // Set before the journal mode is looked at, so that Detach also undoes an attachment whose
        // mode turns out wrong.
        mAttached = true;
        // A versions file another program switched to WAL would be committed apart from the
        // catalog: it goes back to the rollback journal, or the save is not made.
        Statement mode(mDb, QStringLiteral("PRAGMA versionen.journal_mode = DELETE"));
        rc = mode.Step();
        if (rc == SQLITE_ROW &&
            mode.ColumnText(0).compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0)
            return {};
        if (IsDamageCode(rc)) {
            mUnfit = CompanionState::Damaged;
            return kVersionsUnfit;
        }
        // A row naming another mode means the switch did not happen. SQLITE_ROW is no error code,
        // so this is reported as busy.
        return Failed(rc == SQLITE_ROW ? SQLITE_BUSY : rc);
    }
    if (IsDamageCode(rc)) {
        mUnfit = CompanionState::Damaged;
        return kVersionsUnfit;
    }
    return Failed(rc);
}

// May be called twice: KeepingVersions detaches before it moves the file, and the destructor then
// finds nothing to do. SQLite refuses to detach a database that is still part of a transaction, so
// the write must have committed or rolled back before it returns.
void SaveVersions::Detach() {
    if (!mAttached)
        return;
    // A statement of the program's own, never a step of the user's action: not counted.
    sqlite3_exec(mDb, "DETACH versionen", nullptr, nullptr, nullptr);
    mAttached = false;
}

// Needs the schema name that Attach sets up, and comes before KeepBefore and KeepAfter, which need
// the table. The catalog's number ties the two files together: a new versions file is begun with
// it, an existing one is checked against it.
StoreError SaveVersions::Prepare() {
    int number = 0;
    if (const int rc = EnsureCatalogNumber(mDb, number); rc != SQLITE_OK)
        return Failed(rc);
    CompanionState state = CompanionState::Fits;
    if (const int rc = CheckCompanion(mDb, kSchema, VersionsKind(), number, state); rc != SQLITE_OK)
        return Failed(rc);
    if (state == CompanionState::Empty) {
        if (const int rc = BeginCompanion(mDb, kSchema, VersionsKind(), number); rc != SQLITE_OK)
            return Failed(rc);
        return {};
    }
    if (state != CompanionState::Fits) {
        // The write has to undo its work on this result, because KeepingVersions runs it again
        // from the start with a new file.
        mUnfit = state;
        return kVersionsUnfit;
    }
    return {};
}

// Call it before the row is changed: it copies the row as it stands in main, which keeps a text
// that got there without a version. A key without a row inserts nothing and still counts as
// success.
StoreError SaveVersions::KeepBefore(const QString& table, const TableShape& shape, long long key) {
    const QStringList row = RowColumns(shape, QStringLiteral("r"));
    // The newest version holds the row's texts (a null and an empty text alike): nothing to keep.
    QStringList same;
    // Compares as text, so 5 equals '5' and null equals '', while 'a' and 'A' differ.
    for (int i = 0; i < kEntryColumns.size(); ++i)
        same << QStringLiteral("ifnull(CAST(n.") + kEntryColumns.at(i) +
                    QStringLiteral(" AS TEXT), '') = ifnull(CAST(") + row.at(i) +
                    QStringLiteral(" AS TEXT), '') COLLATE BINARY");
    // Only the newest version under the same table and name is compared. With version 4 holding
    // 'a' and version 7 holding 'b', a row that reads 'a' again differs from 7 and is kept,
    // although 4 has the same text.
    Statement st(mDb,
                 QStringLiteral("INSERT INTO versionen.fassungen (tabelle, zeit, wer, art, ") +
                     kEntryColumns.join(QStringLiteral(", ")) + QStringLiteral(") SELECT ?1, ") +
                     kNow + QStringLiteral(", ?3, 'V', ") + row.join(QStringLiteral(", ")) +
                     QStringLiteral(" FROM main.") + QuoteIdentifier(table) +
                     QStringLiteral(" AS r WHERE r.") + shape.keyColumn +
                     QStringLiteral(" = ?2 AND NOT EXISTS (SELECT 1 FROM versionen.fassungen AS "
                                    "n WHERE n.nr = (SELECT max(nr) FROM versionen.fassungen "
                                    "WHERE tabelle = ?1 AND name = ") +
                     row.at(0) + QStringLiteral(") AND ") + same.join(QStringLiteral(" AND ")) +
                     QLatin1Char(')'));
    int rc = BindEntry(st, table, key);
    if (rc == SQLITE_OK)
        rc = StepDone(st);
    return rc == SQLITE_OK ? StoreError() : Failed(rc);
}

// Call it after the row is written: the values are read back from main, so the version holds what
// SQLite stored.
StoreError SaveVersions::KeepAfter(const QString& table, const TableShape& shape, long long key,
                                   bool added) {
    // Being new outranks being restored: an entry added again from version 12 is kept as New, yet
    // its aus still says 12.
    const VersionKind kind = added           ? VersionKind::New
                             : mRestoredFrom ? VersionKind::Restored
                                             : VersionKind::Edit;
    Statement st(mDb,
                 QStringLiteral("INSERT INTO versionen.fassungen (tabelle, zeit, wer, art, aus, ") +
                     kEntryColumns.join(QStringLiteral(", ")) + QStringLiteral(") SELECT ?1, ") +
                     kNow + QStringLiteral(", ?3, ?4, ?5, ") +
                     RowColumns(shape, QStringLiteral("r")).join(QStringLiteral(", ")) +
                     QStringLiteral(" FROM main.") + QuoteIdentifier(table) +
                     QStringLiteral(" AS r WHERE r.") + shape.keyColumn + QStringLiteral(" = ?2"));
    int rc = BindEntry(st, table, key);
    if (rc == SQLITE_OK)
        rc = st.BindText(4, QString(VersionKindLetter(kind)));
    if (rc == SQLITE_OK)
        rc = mRestoredFrom ? st.BindInt64(5, mRestoredFrom) : st.BindNull(5);
    if (rc == SQLITE_OK)
        rc = StepDone(st);
    // sqlite3_changes counts the rows of the INSERT just finished, and an INSERT from a SELECT
    // that finds no row succeeds with 0.
    if (rc == SQLITE_OK && sqlite3_changes(mDb) != 1)
        rc = SQLITE_CORRUPT; // the row just written is not there to be kept
    return rc == SQLITE_OK ? StoreError() : Failed(rc);
}

// Works only while the file is attached. quick_check(1) stops at the first problem and answers
// "ok" when there is none. Another failure, such as a locked file, does not count as damage and
// leaves mUnfit alone.
bool SaveVersions::FileDamaged() {
    if (!mAttached)
        return false;
    Statement check(mDb, QStringLiteral("PRAGMA versionen.quick_check(1)"));
    const int rc = check.Step();
    if (IsDamageCode(rc) || (rc == SQLITE_ROW && check.ColumnText(0) != QLatin1String("ok"))) {
        mUnfit = CompanionState::Damaged;
        return true;
    }
    return false;
}

// The write may be called twice and must leave nothing behind when it fails. The notice in `note`
// can be filled although the save succeeds.
StoreError KeepingVersions(sqlite3* db, const QString& catalogPath, SaveNote& note,
                           const std::function<StoreError(SaveVersions&)>& write) {
    {
        // In WAL mode SQLite commits each attached file on its own: a save could land without
        // its version.
        Statement mode(db, QStringLiteral("PRAGMA main.journal_mode"));
        const int rc = mode.Step();
        if (rc != SQLITE_ROW)
            return FileError(rc, QString::fromUtf8(sqlite3_errmsg(db)));
        if (mode.ColumnText(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0) {
            StoreError refused(kVersionsNotKept);
            refused.sentence = QStringLiteral(
                "Der Katalog ist von einem anderen Programm auf das Write-Ahead-Log (WAL) "
                "umgestellt worden; damit lassen sich ein Eintrag und seine Version nicht in "
                "einem Zug speichern, und ohne seine Version wird nichts gespeichert.\r\nZurück "
                "stellt ihn, während kein Programm ihn offen hat:\r\n    sqlite3 Data.mdb "
                "\"PRAGMA journal_mode=DELETE\"");
            return refused;
        }
    }
    SaveVersions versions(db, catalogPath, note.restoredFrom);
    // The first round may find the file unfit and move it away; the second then starts with a new
    // one.
    for (int round = 0; round < 2; ++round) {
        StoreError error = versions.Attach(note.notice);
        if (!error.failed())
            error = write(versions);
        // One connection serves both files, so a damage code does not tell which of them is
        // broken. Only if the check blames the versions file is there another round; otherwise the
        // error goes to the caller.
        if (error.failed() && error != kVersionsUnfit && IsDamageCode(error.code))
            versions.FileDamaged();
        // mUnfit decides here, not the error: success and failures that a new versions file would
        // not cure both return.
        if (versions.mUnfit == CompanionState::Fits)
            return error;
        // The file must be detached before it is moved, or the connection would still hold it open
        // under its new name.
        versions.Detach();
        QString aside;
        QString why;
        const bool moved = SetCompanionAside(versions.mPath, aside, why);
        // Survives the second round, since Attach writes a notice only when it finds something
        // that is not a file.
        note.notice = NotUsedNotice(VersionsKind(), versions.mUnfit, versions.mPath, aside, why,
                                    moved ? QStringLiteral("Eine neue wurde begonnen; sie hält "
                                                           "die Versionen ab diesem Speichern.")
                                          : QString());
        if (!moved) {
            StoreError refused(kVersionsNotKept);
            refused.sentence = note.notice;
            return refused;
        }
    }
    // Reached when the file begun anew proved unfit as well.
    return kVersionsUnfit;
}

int CheckVersionsWritable(const QString& catalogPath, QString* why) {
    const QString path = CompanionPath(catalogPath, VersionsKind());
    // A file that does not fit is set aside and one made anew, which the folder allows.
    if (LookAtName(path) != CompanionState::Fits ||
        ::access(QFile::encodeName(path).constData(), W_OK) == 0)
        return SQLITE_OK;
    return CheckFileWritable(path, false, why, QStringLiteral("Die Versionsdatei "));
}

StoreError ReadFileVersions(sqlite3* db, const QString& catalogPath, const QString& table,
                            const QString& name, bool readOnly, VersionHistory& history) {
    // Cleared first, so that an early return never leaves the versions of an earlier call behind.
    history = VersionHistory{};
    CompanionFile file;
    QString notice;
    if (StoreError error =
            file.Open(db, catalogPath, VersionsKind(),
                      readOnly ? CompanionFile::Mode::ReadOnly : CompanionFile::Mode::Read, notice);
        error.failed())
        return error;
    if (!notice.isEmpty()) {
        history.state = VersionHistory::State::NotRead;
        history.notice = notice + (readOnly ? QString()
                                            : QStringLiteral(" Beim nächsten Speichern wird eine "
                                                             "neue begonnen."));
        return {};
    }
    // Neither a notice nor an open file: the history stays empty, and that is no error.
    if (!file.IsOpen())
        return {};
    Statement st(file.handle(), QStringLiteral("SELECT nr, zeit, wer, art, aus, ") +
                                    kEntryColumns.join(QStringLiteral(", ")) +
                                    QStringLiteral(" FROM fassungen WHERE tabelle = ?1 AND "
                                                   "name = ?2 ORDER BY nr DESC"));
    int rc = st.BindText(1, table);
    if (rc == SQLITE_OK)
        rc = st.BindText(2, name);
    std::vector<EntryVersion> versions;
    // SQLITE_ROW is turned back into SQLITE_OK at the end of the body to keep the loop going;
    // afterwards rc is SQLITE_DONE or the code of a failure.
    while (rc == SQLITE_OK && (rc = st.Step()) == SQLITE_ROW) {
        EntryVersion version;
        version.number = st.ColumnInt64(0);
        version.time = QDateTime::fromString(st.ColumnText(1), Qt::ISODateWithMs);
        version.who = st.ColumnText(2);
        version.kind = VersionKindOfLetter(st.ColumnText(3));
        version.restoredFrom = st.IsNull(4) ? 0 : st.ColumnInt64(4);
        // Five columns come before the entry's, so column c is result column 4 + c: 1 is at 5, 8
        // at 12. A null leaves the field as it was constructed.
        for (int c = kNameColumn; c <= kStampColumn; ++c) {
            if (!st.IsNull(4 + c))
                version.row.column(c) = st.ColumnText(4 + c);
        }
        versions.push_back(std::move(version));
        rc = SQLITE_OK;
    }
    if (IsDamageCode(rc)) {
        // Damaged past what opening it looks at: not read, and set aside where that may be.
        file.Close();
        QString aside;
        QString why;
        // With read-only access nothing is moved, and the notice goes out without a reason or a
        // new name.
        const bool moved = !readOnly && SetCompanionAside(file.path(), aside, why);
        history.state = VersionHistory::State::NotRead;
        history.notice =
            NotUsedNotice(VersionsKind(), CompanionState::Damaged, file.path(), aside, why,
                          moved ? QStringLiteral("Beim nächsten Speichern wird eine "
                                                 "neue begonnen.")
                                : QString());
        return {};
    }
    if (rc != SQLITE_DONE)
        return FileError(rc, QString::fromUtf8(sqlite3_errmsg(file.handle())));
    // Handed over only after the last row, so a reading that fails halfway shows no partial
    // history.
    history.versions = std::move(versions);
    return {};
}

// An unusable versions file or a catalog in memory comes back as a history with a state and a
// notice; errors are left for a closed store, a stale catalog file and failed reads.
StoreResult<VersionHistory> FileStore::ReadVersions(const QString& table, const QString& name) {
    if (!mDb)
        return FileError(SQLITE_MISUSE);
    // The versions beside a file put in the catalog's place, or left behind by one removed, are
    // not the open catalog's.
    if (StoreError stale = StaleFile(); stale.failed())
        return stale;
    VersionHistory history;
    if (mPath.isEmpty()) {
        history.state = VersionHistory::State::NotKept;
        history.notice = QStringLiteral("Ein Katalog im Arbeitsspeicher führt keine Versionen.");
        return history;
    }
    if (StoreError error =
            ReadFileVersions(mDb.get(), mPath, table, name, mAccess == Access::ReadOnly, history);
        error.failed())
        return error;
    return history;
}

} // namespace qh
