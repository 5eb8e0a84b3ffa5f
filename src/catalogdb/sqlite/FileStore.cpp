/*
 * Opens a SQLite catalog and keeps one connection to it, together with the identity (device,
 * inode, size, time) of the file that its path named at that moment. Each later look at the path
 * is compared with that identity, which shows whether the open handle still belongs to the file
 * the user means. BeginAction makes this comparison at the start of an action and stores the
 * outcome, and StaleFile turns the stored outcome into an error until the next action. Statements
 * and column names are kept per connection, so they are dropped whenever the handle is closed or
 * replaced.
 */
#include "catalogdb/sqlite/FileStore.h"

#include "catalogdb/sqlite/FileErrors.h"
#include "catalogdb/sqlite/GermanCollation.h"
#include "catalogdb/sqlite/OpenFailure.h"
#include "catalogdb/sqlite/Statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sqlite3.h>
#include <sys/stat.h>

// The store's codes that name the file's own failures.
static_assert(qh::kStoreMisuse == SQLITE_MISUSE && qh::kStoreReadOnly == SQLITE_READONLY &&
              qh::kStoreNoSuchRow == SQLITE_RANGE && qh::kStoreCannotOpen == SQLITE_CANTOPEN);

namespace qh {

namespace {

// SQLite opens lazily and would happily treat an empty file as a new database, so look at the
// header before handing the file over.
int ProbeFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return SQLITE_CANTOPEN;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return SQLITE_CANTOPEN;
    // The array's size counts the closing zero byte, so 16 bytes are compared: the 15 letters and
    // the zero that ends them in the file. An empty file yields 0 of the 100 header bytes and is
    // refused as no database.
    static constexpr char kMagic[] = "SQLite format 3";
    const QByteArray header = file.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArray(kMagic, sizeof kMagic)))
        return SQLITE_NOTADB;
    return SQLITE_OK;
}

// Which file a path names now, and how it looks; false when there is none.
bool IdentityOf(const QString& path, FileStore::FileIdentity& identity) {
    // stat follows links, so a path that is a link gives the identity of its target.
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    // Seconds and nanoseconds become one number: 5 s and 7 ns give 5000000007, so two writes
    // within one second can still differ.
    identity = {info.st_dev, info.st_ino, info.st_size,
                info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
    return true;
}

} // namespace

// Unlike sqlite3_close, the v2 call does not refuse while statements are unfinalized; SQLite then
// frees the connection once the last of them is gone.
void FileStore::Closer::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

// Defined here, where Statement is a complete type; the header only declares it, and the maps own
// statements through unique_ptr.
FileStore::FileStore() = default;
FileStore::~FileStore() = default;

StoreError FileStore::Open(const QString& path, Access access) {
    const int rc = OpenFile(path, access);
    if (rc == SQLITE_OK)
        return {};
    StoreError refused = FileError(rc);
    refused.sentence = DescribeOpenFailure(path, rc);
    return refused;
}

// The members change only at the end, after every check has passed, so a failed open leaves the
// handle, path and identity as they were. OpenAgain relies on this to put the old handle back.
int FileStore::OpenFile(const QString& path, Access access) {
    FileIdentity identity;
    // Taken before the open: if the file is swapped in between, the stored identity is the older
    // one, and the next look at the path sees a difference instead of missing the swap. The result
    // can be ignored because ProbeFile fails for a missing file.
    IdentityOf(path, identity);
    if (const int rc = ProbeFile(path); rc != SQLITE_OK)
        return rc;
    sqlite3* raw = nullptr;
    const QByteArray utf8 = path.toUtf8();
    // Neither mode includes SQLITE_OPEN_CREATE, so a missing file is not created. With READWRITE,
    // SQLite opens a write-protected file for reading only, so success here does not prove that a
    // save will work.
    const int flags = access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    const int rc = sqlite3_open_v2(utf8.constData(), &raw, flags, nullptr);
    // Owned before the result is looked at, since SQLite usually hands out a handle even when
    // opening fails, and that one must be closed too.
    std::unique_ptr<sqlite3, Closer> db(raw);
    if (rc != SQLITE_OK)
        return rc;
    mLockWait.Install(db.get());
    sqlite3_extended_result_codes(db.get(), 0);
    // A collation belongs to one connection, so each new handle needs it registered again before a
    // query can sort by it.
    if (const int collation = RegisterGermanCollation(db.get()); collation != SQLITE_OK)
        return collation;
    // Reading the schema makes SQLite look at the whole header: a truncated or damaged file
    // fails here instead of at the first table.
    const int check =
        sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (check != SQLITE_OK)
        return check;
    // A second guard beside the open mode: statements that would write fail as well.
    if (access == Access::ReadOnly) {
        if (const int guard =
                sqlite3_exec(db.get(), "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
            guard != SQLITE_OK)
            return guard;
    }
    mDb = std::move(db);
    mPath = path;
    mAccess = access;
    mIdentity = identity;
    return SQLITE_OK;
}

// The remembered row ids and column names belong to the old file as well: another file may carry
// the same schema version with other columns. If the open fails, the old handle returns with empty
// caches, which fill again at use.
int FileStore::OpenAgain() {
    // The kept statements read through the old handle: they go first.
    mFinds.clear();
    mKept.clear();
    mKnownColumns = KnownColumns{};
    std::unique_ptr<sqlite3, Closer> old = std::move(mDb);
    const int rc = OpenFile(mPath, mAccess);
    if (rc != SQLITE_OK)
        mDb = std::move(old);
    return rc;
}

// Sets no path, so on a new store mPath stays empty, and the checks of the path treat the catalog
// as unchanged.
StoreError FileStore::OpenInMemory() {
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::unique_ptr<sqlite3, Closer> db(raw);
    if (rc != SQLITE_OK)
        return FileError(rc);
    sqlite3_extended_result_codes(db.get(), 0);
    if (const int collation = RegisterGermanCollation(db.get()); collation != SQLITE_OK)
        return FileError(collation);
    mDb = std::move(db);
    return {};
}

StoreError FileStore::Close() {
    mFinds.clear();
    mKept.clear();
    mKnownColumns = KnownColumns{};
    // sqlite3_close refuses with SQLITE_BUSY while a statement is left and keeps the connection
    // open. The handle is therefore released only after success; releasing it earlier would leak
    // it, and not releasing it would close it twice.
    const int rc = sqlite3_close(mDb.get());
    if (rc != SQLITE_OK)
        return FileError(rc, QString::fromUtf8(sqlite3_errmsg(mDb.get())));
    (void)mDb.release();
    return {};
}

// The store owns the statement; the pointer holds until Close or OpenAgain clears the map. Callers
// with the same SQL share one statement, including its bindings and position.
Statement* FileStore::KeptStatement(const QString& sql) const {
    if (!mDb)
        return nullptr;
    if (const auto kept = mKept.find(sql); kept != mKept.end())
        return kept->second.get();
    auto statement = std::make_unique<Statement>(mDb.get(), sql);
    if (!statement->ok())
        return nullptr;
    return mKept.emplace(sql, std::move(statement)).first->second.get();
}

QStringList FileStore::Describe(const QString& filePath) const {
    return {QStringLiteral("Katalog: ") + QDir::toNativeSeparators(filePath)};
}

QString FileStore::ShownName() const {
    return QDir::toNativeSeparators(mPath);
}

// The mark reads inode:size:time:version, for example 12:4096:5000000007:3, or just the version
// for a catalog in memory. The file's part is needed because data versions compare only within one
// connection: after a reopening, the new one may give the same number.
StoreResult<QString> FileStore::ReadChangeMark() {
    QString file;
    if (!mPath.isEmpty() && mDb) {
        // A catalog put in place of the old one (a conversion, a restored copy) is another
        // file: it is opened in the old one's place.
        FileIdentity now;
        if (!IdentityOf(mPath, now))
            return FileError(SQLITE_CANTOPEN);
        if ((now.device != mIdentity.device || now.inode != mIdentity.inode) &&
            OpenAgain() != SQLITE_OK)
            return FileError(SQLITE_CANTOPEN);
        mIdentity = now;
        file = QString::number(now.inode) + QLatin1Char(':') + QString::number(now.size) +
               QLatin1Char(':') + QString::number(now.modified) + QLatin1Char(':');
    }
    // SQLite's data version changes with every commit of another connection to the file.
    Statement* st = KeptStatement(QStringLiteral("PRAGMA data_version"));
    if (!st)
        return FileError(mDb ? SQLITE_ERROR : SQLITE_MISUSE);
    st->Reset();
    const int step = st->Step();
    const long long version = step == SQLITE_ROW ? st->ColumnInt64(0) : 0;
    // Reset before the result is judged, so that no path out leaves the statement holding its read
    // transaction. The value was copied out first.
    st->Reset();
    if (step != SQLITE_ROW)
        return FileError(step == SQLITE_DONE ? SQLITE_ERROR : step);
    return QString(file + QString::number(version));
}

FileStore::PathState FileStore::LookAtPath() const {
    if (mPath.isEmpty() || !mDb)
        return PathState::Same;
    struct stat info {};
    // Only a missing file or folder counts as removed. Other failures, such as a denied
    // permission, do not show that the file is gone, so the open handle stays in use.
    if (::stat(QFile::encodeName(mPath).constData(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? PathState::Removed : PathState::Same;
    // Size and time are left out, since ordinary saves change them without making it another file.
    return info.st_dev == mIdentity.device && info.st_ino == mIdentity.inode ? PathState::Same
                                                                             : PathState::Replaced;
}

QString FileStore::BeginAction(ActionKind kind) {
    mLockWait.BeginAction();
    mReopenFailure.clear();
    mPathState = LookAtPath();
    // For any action but a Reload the state stays Replaced, so what the window shows is not
    // silently mixed with rows from another file.
    if (mPathState != PathState::Replaced || kind != ActionKind::Reload)
        return {};
    // On failure the state also stays Replaced, and the reason is kept for StaleFile to add to its
    // sentence.
    if (const int rc = OpenAgain(); rc != SQLITE_OK) {
        mReopenFailure = DescribeOpenFailure(mPath, rc);
        return {};
    }
    mPathState = PathState::Same;
    return QStringLiteral("Die Katalogdatei ") + QDir::toNativeSeparators(mPath) +
           QStringLiteral(" ist seit dem letzten Einlesen durch eine andere Datei ersetzt worden "
                          "(etwa eine Kopie oder eine Wiederherstellung). Das Programm hat die "
                          "neue geöffnet und zeigt, was sie enthält.");
}

StoreError FileStore::StaleFile() const {
    if (mPathState == PathState::Same)
        return {};
    const QString path = QDir::toNativeSeparators(mPath);
    if (mPathState == PathState::Removed) {
        StoreError gone(kCatalogRemoved);
        gone.sentence = QStringLiteral("Die Katalogdatei ") + path +
                        QStringLiteral(" gibt es nicht mehr: sie wurde gelöscht oder umbenannt. "
                                       "Was das Fenster zeigt, stammt aus der Datei, wie sie "
                                       "vorher war; gelesen und gespeichert wird erst wieder, "
                                       "wenn sie an ihrem Platz ist.");
        return gone;
    }
    StoreError replaced(kCatalogReplaced);
    replaced.sentence = QStringLiteral("Die Katalogdatei ") + path +
                        QStringLiteral(" ist seit dem letzten Einlesen durch eine andere Datei "
                                       "ersetzt worden; was das Fenster zeigt, stammt aus der "
                                       "alten.");
    replaced.sentence +=
        mReopenFailure.isEmpty()
            ? QStringLiteral(" Mit F5 (Datenbank neu einlesen) öffnet das Programm die neue.")
            : QStringLiteral(" Die neue ließ sich nicht öffnen: ") + mReopenFailure;
    return replaced;
}

void FileStore::EndAction() {
    mLockWait.EndAction();
}

// A failure's words are taken at once, before a rollback puts others in their place.
StoreError FileStore::BeginTransaction() {
    int rc = mDb ? InjectedSqliteFault() : SQLITE_MISUSE;
    // A plain BEGIN is deferred: it takes no lock on the file yet, so a lock held by another
    // program shows at the first read or write, not here.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(mDb.get(), "BEGIN", nullptr, nullptr, nullptr);
    return FileError(rc,
                     rc == SQLITE_OK ? QString() : QString::fromUtf8(sqlite3_errmsg(mDb.get())));
}

StoreError FileStore::CommitTransaction() {
    int rc = InjectedSqliteFault();
    if (rc == SQLITE_OK)
        rc = WithFileSizeLimitAsFull(mDb.get(),
                                     sqlite3_exec(mDb.get(), "COMMIT", nullptr, nullptr, nullptr));
    return FileError(rc,
                     rc == SQLITE_OK ? QString() : QString::fromUtf8(sqlite3_errmsg(mDb.get())));
}

// The result is dropped: when SQLite has already rolled back by itself, ROLLBACK only reports that
// no transaction is active.
void FileStore::RollbackTransaction() {
    sqlite3_exec(mDb.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

bool FileStore::InTransaction() const {
    // A failed COMMIT may leave the transaction open; sqlite3_get_autocommit tells.
    return mDb && sqlite3_get_autocommit(mDb.get()) == 0;
}

} // namespace qh
