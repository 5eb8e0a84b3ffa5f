/*
 * Keeps a second SQLite file beside a catalog and decides whether it may be used with it. The two
 * are tied by a number in the catalog's user_version, which the companion repeats in its own
 * table. Open gets that number, looks at the name, creates the file if writing, then has
 * OpenAndCheck compare the content. What doesn't fit is left alone or renamed with its journals,
 * depending on the mode, and told in a notice. A writer then goes round once more to begin a new
 * file.
 */
#include "catalogdb/sqlite/CompanionFile.h"

#include "base/FileNames.h"
#include "base/SystemError.h"
#include "catalogdb/SqlText.h"
#include "catalogdb/sqlite/FileErrors.h"
#include "catalogdb/sqlite/FileStore.h"
#include "catalogdb/sqlite/Statement.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qh {

namespace {

// Stands in each companion beside the tables of its kind; the row 'katalog' holds the number of
// the catalog it belongs to.
const QString kCompanionTable = QStringLiteral("begleitdatei");
// The files SQLite keeps beside a database while it writes it; a journal left there would be
// played into whatever database has the name next.
const QStringList kJournalSuffixes = {QStringLiteral("-journal"), QStringLiteral("-wal"),
                                      QStringLiteral("-shm")};

// The first value of the first row of `sql` with `text` bound as ?1 when given; `found` false
// when the query gives no row.
int ReadNumber(sqlite3* db, const QString& sql, long long& value, bool* found = nullptr,
               const QString* text = nullptr) {
    Statement st(db, sql);
    if (!st.ok())
        return st.status();
    if (text) {
        if (const int rc = st.BindText(1, *text); rc != SQLITE_OK)
            return rc;
    }
    const int rc = st.Step();
    if (rc == SQLITE_ROW) {
        value = st.ColumnInt64(0);
        if (found)
            *found = true;
        return SQLITE_OK;
    }
    // No row is a success here and leaves `value` as it was, so callers set it to 0 beforehand and
    // ask for `found` where the difference matters.
    if (found)
        *found = false;
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int Run(sqlite3* db, const QString& sql) {
    Statement st(db, sql);
    if (!st.ok())
        return st.status();
    const int rc = st.Step();
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

QString ReasonOf(CompanionState state) {
    switch (state) {
    case CompanionState::Damaged: return QStringLiteral("ist beschädigt");
    case CompanionState::OtherKind:
        return QStringLiteral("ist eine Datenbank, aber keine Datei dieser Art");
    case CompanionState::OtherFormat:
        return QStringLiteral("ist in einem anderen Format geschrieben (von einer anderen "
                              "Fassung dieses Programms)");
    case CompanionState::OtherCatalog:
        return QStringLiteral("gehört zu einem anderen Katalog als dem geöffneten");
    case CompanionState::NotAFile: return QStringLiteral("ist keine gewöhnliche Datei");
    case CompanionState::Fits:
    case CompanionState::Empty: break;
    }
    return QStringLiteral("passt nicht zum Katalog");
}

// The text comes from the handle's last error, so this has to run before the handle is closed.
StoreError Failed(sqlite3* db, int rc) {
    return FileError(rc, db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString());
}

} // namespace

// Extended SQLite codes keep the primary code in their low byte: SQLITE_CORRUPT_VTAB is 267, and
// 267 & 0xff is 11, SQLITE_CORRUPT.
bool IsDamageCode(int rc) {
    return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB;
}

// Links are resolved first, so a catalog opened through a symbolic link gets the same companion as
// under its real name. The canonical path is empty for a file that doesn't exist; then the
// absolute path serves.
QString CompanionPath(const QString& catalogPath, const CompanionKind& kind) {
    const QFileInfo info(catalogPath);
    QString real = info.canonicalFilePath();
    if (real.isEmpty())
        real = info.absoluteFilePath();
    return real + QLatin1Char('.') + kind.suffix;
}

int ReadCatalogNumber(sqlite3* db, const QString& schema, int& number) {
    long long value = 0;
    const int rc = ReadNumber(
        db, QStringLiteral("PRAGMA ") + QuoteIdentifier(schema) + QStringLiteral(".user_version"),
        value);
    // 0 is also what SQLite reports for a database whose user_version was never set, so the return
    // code alone tells a failure from a catalog without a number.
    number = rc == SQLITE_OK ? int(value) : 0;
    return rc;
}

// A number already there is kept, since a new one would make every companion of this catalog count
// as another catalog's. Otherwise this writes to the catalog itself.
int EnsureCatalogNumber(sqlite3* db, int& number) {
    if (const int rc = ReadCatalogNumber(db, QStringLiteral("main"), number);
        rc != SQLITE_OK || number != 0)
        return rc;
    // The upper bound is exclusive, so the number lies between 1 and INT_MAX - 1: it fits the
    // signed 32 bits of user_version and is never 0, which means "none yet".
    const int given = int(QRandomGenerator::system()->bounded(1, INT_MAX));
    if (const int rc =
            Run(db, QStringLiteral("PRAGMA main.user_version = ") + QString::number(given));
        rc != SQLITE_OK)
        return rc;
    number = given;
    return SQLITE_OK;
}

// A verdict on the content comes in `state` together with SQLITE_OK; any other return code, such
// as a locked database, means no verdict, and `state` is left untouched. The checks go from the
// header numbers to the tables to the owner, and the first that fails decides.
int CheckCompanion(sqlite3* db, const QString& schema, const CompanionKind& kind, int catalogNumber,
                   CompanionState& state) {
    const QString s = QuoteIdentifier(schema);
    long long application = 0;
    long long format = 0;
    long long objects = 0;
    int rc = ReadNumber(db, QStringLiteral("PRAGMA ") + s + QStringLiteral(".application_id"),
                        application);
    if (rc == SQLITE_OK)
        rc =
            ReadNumber(db, QStringLiteral("PRAGMA ") + s + QStringLiteral(".user_version"), format);
    if (rc == SQLITE_OK)
        rc = ReadNumber(
            db, QStringLiteral("SELECT count(*) FROM ") + s + QStringLiteral(".sqlite_master"),
            objects);
    if (IsDamageCode(rc)) {
        state = CompanionState::Damaged;
        return SQLITE_OK;
    }
    if (rc != SQLITE_OK)
        return rc;
    // A file of zero bytes, as CreateCompanionFile leaves it, reads as 0, 0 and 0. With even one
    // table in it and both numbers 0, it is somebody's database and becomes OtherKind below.
    if (application == 0 && format == 0 && objects == 0) {
        state = CompanionState::Empty;
        return SQLITE_OK;
    }
    if (application != kind.applicationId) {
        state = CompanionState::OtherKind;
        return SQLITE_OK;
    }
    // Compared before the tables are looked for: another format may have other tables, and would
    // otherwise be called damaged.
    if (format != kind.formatVersion) {
        state = CompanionState::OtherFormat;
        return SQLITE_OK;
    }
    // The companion's own table is looked for too, because the owner query below would fail on a
    // missing one with a plain SQL error, which IsDamageCode doesn't count as damage.
    QStringList tables = kind.tables;
    tables.prepend(kCompanionTable);
    for (const QString& table : tables) {
        long long count = 0;
        rc = ReadNumber(db,
                        QStringLiteral("SELECT count(*) FROM ") + s +
                            QStringLiteral(".sqlite_master WHERE type = 'table' AND name = ?1"),
                        count, nullptr, &table);
        if (rc == SQLITE_OK && count == 0) {
            state = CompanionState::Damaged;
            return SQLITE_OK;
        }
        if (rc != SQLITE_OK)
            break;
    }
    // The column has no declared type and can hold anything; a `wert` that isn't an integer comes
    // out of the CASE as NULL rather than being converted to a number.
    long long owner = 0;
    bool found = false;
    if (rc == SQLITE_OK)
        rc = ReadNumber(db,
                        QStringLiteral("SELECT CASE typeof(wert) WHEN 'integer' THEN wert END "
                                       "FROM ") +
                            s + QLatin1Char('.') + kCompanionTable +
                            QStringLiteral(" WHERE schluessel = 'katalog'"),
                        owner, &found);
    if (IsDamageCode(rc)) {
        state = CompanionState::Damaged;
        return SQLITE_OK;
    }
    if (rc != SQLITE_OK)
        return rc;
    // A companion without a usable owner is damaged, whatever the catalog. With owner 500, a
    // catalog numbered 500 fits, while one numbered 700, or 0 for none, is another catalog.
    if (!found || owner == 0)
        state = CompanionState::Damaged;
    else if (catalogNumber == 0 || owner != catalogNumber)
        state = CompanionState::OtherCatalog;
    else
        state = CompanionState::Fits;
    return SQLITE_OK;
}

// Opens no transaction of its own: the caller holds one, so that a failure halfway takes back the
// two header numbers along with the tables. The order inside it therefore doesn't matter to other
// connections.
int BeginCompanion(sqlite3* db, const QString& schema, const CompanionKind& kind,
                   int catalogNumber) {
    const QString s = QuoteIdentifier(schema);
    QStringList statements{
        QStringLiteral("PRAGMA ") + s + QStringLiteral(".application_id = ") +
            QString::number(kind.applicationId),
        QStringLiteral("PRAGMA ") + s + QStringLiteral(".user_version = ") +
            QString::number(kind.formatVersion),
        QStringLiteral("CREATE TABLE ") + s + QLatin1Char('.') + kCompanionTable +
            QStringLiteral(" (schluessel TEXT PRIMARY KEY, wert) WITHOUT ROWID"),
    };
    for (const QString& sql : statements) {
        if (const int rc = Run(db, sql); rc != SQLITE_OK)
            return rc;
    }
    // The number is bound as an integer and the column keeps it so; stored as text it would be
    // refused by CheckCompanion.
    Statement owner(db, QStringLiteral("INSERT INTO ") + s + QLatin1Char('.') + kCompanionTable +
                            QStringLiteral(" VALUES ('art', ?1), ('katalog', ?2)"));
    int rc = owner.BindText(1, kind.suffix);
    if (rc == SQLITE_OK)
        rc = owner.BindInt64(2, catalogNumber);
    if (rc == SQLITE_OK && (rc = owner.Step()) == SQLITE_DONE)
        rc = SQLITE_OK;
    if (rc != SQLITE_OK)
        return rc;
    for (const QString& sql : kind.tablesSql) {
        // Each statement of the kind carries a place marker for the schema name, which arrives
        // here already quoted.
        if ((rc = Run(db, sql.arg(s))) != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

// lstat doesn't follow links, so a symbolic link is NotAFile even when it leads to a regular file.
// Fits is only provisional here: it means there is something to open, and an error other than
// ENOENT also gives it, so that opening the file reports the trouble.
CompanionState LookAtName(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT ? CompanionState::Empty : CompanionState::Fits;
    return S_ISREG(info.st_mode) ? CompanionState::Fits : CompanionState::NotAFile;
}

// Leaves an empty file with the catalog's permissions and returns 0 or an errno value; the content
// is begun later by OpenAndCheck.
int CreateCompanionFile(const QString& catalogPath, const QString& path) {
    struct stat catalog {};
    if (::stat(QFile::encodeName(catalogPath).constData(), &catalog) != 0)
        return errno;
    // Read and write bits are taken from the catalog, and the owner can always read and write:
    // 0640 stays 0640, 0444 becomes 0644.
    const mode_t mode = (catalog.st_mode & 0666) | S_IRUSR | S_IWUSR;
    // O_EXCL makes a name already taken fail with EEXIST instead of opening what is there; Open
    // accepts that error and checks the file.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return errno;
    // The mode exactly, whatever the umask took away; the owner as SQLite gives its journals.
    int failed = ::fchmod(fd, mode) == 0 ? 0 : errno;
    if (geteuid() == 0)
        (void)!::fchown(fd, catalog.st_uid, catalog.st_gid);
    if (::close(fd) != 0 && failed == 0)
        failed = errno;
    // Reached only when this call made the file, so nobody else's is removed.
    if (failed != 0)
        ::unlink(QFile::encodeName(path).constData());
    return failed;
}

bool SetCompanionAside(const QString& path, QString& aside, QString& why) {
    const QString first = path + QStringLiteral(".beiseite");
    // A name counts as taken if a journal lies beside it, even without a database, since that
    // journal would attach itself to the file moved there. The names tried are .beiseite,
    // .beiseite.1, .beiseite.2 and so on.
    const auto taken = [](const QString& candidate) {
        bool any = NameIsTaken(candidate);
        for (const QString& suffix : kJournalSuffixes)
            any = any || NameIsTaken(candidate + suffix);
        return any;
    };
    aside = first;
    for (int number = 1; taken(aside); ++number)
        aside = first + QLatin1Char('.') + QString::number(number);
    if (!MoveWithoutReplacing(path, aside)) {
        why = QStringLiteral("Sie lässt sich nicht beiseitelegen: ") + SystemErrorText(errno);
        aside.clear();
        return false;
    }
    for (const QString& suffix : kJournalSuffixes) {
        if (!NameIsTaken(path + suffix) || MoveWithoutReplacing(path + suffix, aside + suffix))
            continue;
        // A journal left under the name would be played into the new file: all goes back.
        why = QStringLiteral("Ihre Hilfsdatei ") + path + suffix +
              QStringLiteral(" lässt sich nicht beiseitelegen: ") + SystemErrorText(errno);
        for (const QString& moved : kJournalSuffixes)
            MoveWithoutReplacing(aside + moved, path + moved);
        MoveWithoutReplacing(aside, path);
        aside.clear();
        return false;
    }
    return true;
}

// `aside` wins over `why`: the reason for a failed move is told only when no new name is given.
// Open also uses the text as the sentence of its error.
QString NotUsedNotice(const CompanionKind& kind, CompanionState state, const QString& path,
                      const QString& aside, const QString& why, const QString& next) {
    QString text = kind.title + QLatin1Char(' ') + path + QLatin1Char(' ') + ReasonOf(state) +
                   QStringLiteral(" und wird nicht benutzt.");
    if (!aside.isEmpty())
        text += QStringLiteral(" Sie wurde unverändert als ") + aside +
                QStringLiteral(" beiseitegelegt.");
    else if (!why.isEmpty())
        text += QLatin1Char(' ') + why;
    if (!next.isEmpty())
        text += QLatin1Char(' ') + next;
    return text;
}

void CompanionFile::Closer::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

CompanionFile::CompanionFile() = default;
CompanionFile::~CompanionFile() = default;

void CompanionFile::Close() {
    mDb.reset();
}

// Success doesn't mean a companion is open. Writing, it does; reading, the file may be missing,
// empty or unfit, and only the unfit one leaves a notice. An error is returned when the catalog's
// number can't be had, or the file can't be created, opened or, when writing, moved aside.
StoreError CompanionFile::Open(sqlite3* catalog, const QString& catalogPath,
                               const CompanionKind& kind, Mode mode, QString& notice) {
    Close();
    mPath = CompanionPath(catalogPath, kind);
    const bool writing = mode == Mode::Write;
    int number = 0;
    if (const int rc = writing ? EnsureCatalogNumber(catalog, number)
                               : ReadCatalogNumber(catalog, QStringLiteral("main"), number);
        rc != SQLITE_OK)
        return Failed(catalog, rc);
    // A second round follows a companion set aside, for the new one.
    for (int round = 0; round < 2; ++round) {
        CompanionState state = LookAtName(mPath);
        // After a successful creation `state` stays Empty, and OpenAndCheck finds the new file and
        // fills it.
        if (state == CompanionState::Empty) {
            if (!writing)
                return {};
            // Made by another copy meanwhile: that one is looked into.
            if (const int error = CreateCompanionFile(catalogPath, mPath);
                error != 0 && error != EEXIST) {
                StoreError failed(SQLITE_CANTOPEN);
                failed.sentence = kind.title + QLatin1Char(' ') + mPath +
                                  QStringLiteral(" lässt sich nicht anlegen. ") +
                                  SystemErrorText(error);
                return failed;
            }
        }
        if (state != CompanionState::NotAFile) {
            if (const int rc = OpenAndCheck(kind, number, mode, state); rc != SQLITE_OK) {
                StoreError failed = Failed(mDb.get(), rc);
                Close();
                return failed;
            }
        }
        if (state == CompanionState::Fits)
            return {};
        // An empty file is to a reader the same as none: no notice, and it stays for a writer to
        // begin.
        if (state == CompanionState::Empty && !writing) {
            Close();
            return {};
        }
        // Closed before the file is renamed, so that no handle of ours goes on using it under its
        // new name.
        Close();
        if (mode == Mode::ReadOnly) {
            notice = NotUsedNotice(kind, state, mPath, QString(), QString(), QString());
            return {};
        }
        QString aside;
        QString why;
        if (!SetCompanionAside(mPath, aside, why)) {
            notice = NotUsedNotice(kind, state, mPath, QString(), why, QString());
            if (!writing)
                return {};
            StoreError failed(SQLITE_CANTOPEN);
            failed.sentence = notice;
            return failed;
        }
        notice = NotUsedNotice(kind, state, mPath, aside, QString(),
                               writing ? QStringLiteral("Eine neue wurde begonnen.") : QString());
        // A reader stops after moving the file; the next writer finds the name free and begins a
        // new companion.
        if (!writing)
            return {};
    }
    return SQLITE_CANTOPEN; // set aside twice over: something keeps putting files in its place
}

// On SQLITE_OK `state` holds the verdict and the handle is still open, whatever the verdict; Open
// closes it unless the companion fits.
int CompanionFile::OpenAndCheck(const CompanionKind& kind, int number, Mode mode,
                                CompanionState& state) {
    const bool writing = mode == Mode::Write;
    // A write cut off (a save killed, a power cut) leaves a hot journal, which only a writable
    // handle plays back: reading opens the file writable where it may, or the read fails. Read
    // only, it is writable just for that (a journal beside it), and writes nothing else.
    const bool mayWrite = ::access(QFile::encodeName(mPath).constData(), W_OK) == 0;
    const bool queryOnly =
        mode == Mode::ReadOnly && mayWrite && NameIsTaken(mPath + QStringLiteral("-journal"));
    const bool writable = writing || (mode == Mode::Read && mayWrite) || queryOnly;
    sqlite3* raw = nullptr;
    // Without SQLITE_OPEN_CREATE, a file that vanished since LookAtName is an error, not a new one
    // made by SQLite with permissions of its own.
    const int flags =
        (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOFOLLOW;
    int rc = sqlite3_open_v2(QFile::encodeName(mPath).constData(), &raw, flags, nullptr);
    // Taken over before the result is looked at, because SQLite usually gives a handle even when
    // opening fails; it carries the error text and must be closed.
    mDb.reset(raw);
    if (rc != SQLITE_OK)
        return rc;
    sqlite3_busy_timeout(raw, FileStore::kDefaultBusyTimeoutMs);
    sqlite3_extended_result_codes(raw, 0);
    if (queryOnly && (rc = Run(raw, QStringLiteral("PRAGMA query_only = 1"))) != SQLITE_OK)
        return rc;
    // Only a writer facing an empty file goes on from here; every other verdict is for Open to act
    // on.
    if ((rc = CheckCompanion(raw, QStringLiteral("main"), kind, number, state)) != SQLITE_OK ||
        state != CompanionState::Empty || !writing)
        return rc;
    // Begun under the write lock, looked at once more there: another copy may have begun it.
    if ((rc = Run(raw, QStringLiteral("BEGIN IMMEDIATE"))) != SQLITE_OK)
        return rc;
    rc = CheckCompanion(raw, QStringLiteral("main"), kind, number, state);
    if (rc == SQLITE_OK && state == CompanionState::Empty) {
        rc = BeginCompanion(raw, QStringLiteral("main"), kind, number);
        if (rc == SQLITE_OK)
            rc = Run(raw, QStringLiteral("COMMIT"));
        // Set only after the COMMIT, so a companion whose beginning failed is never reported as
        // fitting.
        if (rc == SQLITE_OK)
            state = CompanionState::Fits;
    }
    // Autocommit is off while a transaction is open. That is so after a failure, but also when the
    // second look found the file already begun; without the rollback the write lock would be kept
    // as long as the handle. `rc` keeps the earlier result.
    if (sqlite3_get_autocommit(raw) == 0)
        sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
    return rc;
}

} // namespace qh
