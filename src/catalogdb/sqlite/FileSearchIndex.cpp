#include "catalogdb/sqlite/FileSearchIndex.h"

#include "base/ContentHash.h"
#include "base/MappedFile.h"
#include "base/UserCacheFolder.h"
#include "catalogdb/EntrySearch.h"
#include "catalogdb/SearchIndexImage.h"
#include "catalogdb/SqlText.h"
#include "catalogdb/TableSnapshot.h"
#include "catalogdb/sqlite/CompanionFile.h"
#include "catalogdb/sqlite/FileState.h"
#include "catalogdb/sqlite/SearchIndexBuilder.h"
#include "catalogdb/sqlite/Statement.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <cerrno>
#include <map>
#include <sqlite3.h>
#include <sys/stat.h>

namespace qh {

namespace {

using searchindex::Stamp;

// Work that found the catalog changed while it read it tries again, this many times in all.
constexpr int kAttempts = 3;

std::mutex& RegistryMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::pair<dev_t, ino_t>, std::weak_ptr<FileSearchIndex>>& Registry() {
    static std::map<std::pair<dev_t, ino_t>, std::weak_ptr<FileSearchIndex>> registry;
    return registry;
}

int BuildThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return int(std::clamp(cores / 2, 1u, 8u));
}

// The index as a companion file of the catalog (CompanionFile.h): its name.
const CompanionKind& SearchIndexKind() {
    static const CompanionKind kind{
        QStringLiteral("suchindex"),          0x51480002, int(searchindex::kFormatVersion),
        QStringLiteral("Die Suchindexdatei"), {},         {}};
    return kind;
}

// The four searched columns of row `rowid` of `table` (whose columns are `columns`, read by
// the row id `keyColumn`), decoded as a snapshot decodes what it reads.
int ReadSearchedRow(sqlite3* db, const QString& table, const QStringList& columns,
                    const QString& keyColumn, std::int64_t rowid, ChangedRow& row) {
    QStringList select;
    for (const int position : kSearchedColumns)
        select << (position < columns.size() ? QuoteIdentifier(columns.at(position))
                                             : QStringLiteral("NULL"));
    Statement st(db, QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) +
                         QStringLiteral(" FROM ") + QuoteIdentifier(table) +
                         QStringLiteral(" WHERE ") + keyColumn + QStringLiteral(" = ?1"));
    if (const int rc = st.BindInt64(1, rowid); rc != SQLITE_OK)
        return rc;
    const int rc = st.Step();
    if (rc != SQLITE_ROW)
        return rc == SQLITE_DONE ? SQLITE_NOTFOUND : rc;
    TableSnapshot snapshot;
    snapshot.Start(int(kSearchedColumns.size()));
    for (int k = 0; k < int(kSearchedColumns.size()); ++k) {
        if (st.IsNull(k)) {
            snapshot.Append(nullptr, 0);
        } else {
            const QByteArrayView bytes = st.ColumnView(k);
            snapshot.Append(bytes.data(), bytes.size());
        }
    }
    for (int k = 0; k < int(kSearchedColumns.size()); ++k)
        row.texts[size_t(k)] = snapshot.at(0, k).toString();
    return SQLITE_OK;
}

} // namespace

struct FileSearchIndex::Watcher {
    std::mutex mutex;
    QPointer<QObject> context; // read in the context's thread only
    std::function<void(const IndexNotice&)> handler;
};

std::shared_ptr<FileSearchIndex> FileSearchIndex::For(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return nullptr;
    const std::lock_guard lock(RegistryMutex());
    auto& registry = Registry();
    for (auto it = registry.begin(); it != registry.end();)
        it = it->second.expired() ? registry.erase(it) : std::next(it);
    std::weak_ptr<FileSearchIndex>& slot = registry[{info.st_dev, info.st_ino}];
    if (auto known = slot.lock())
        return known;
    auto made = std::make_shared<FileSearchIndex>(QFileInfo(path).absoluteFilePath(), info.st_dev,
                                                  info.st_ino);
    slot = made;
    return made;
}

FileSearchIndex::FileSearchIndex(QString path, dev_t device, ino_t inode)
    : mPath(std::move(path)), mDevice(device), mInode(inode),
      mWatcher(std::make_shared<Watcher>()) {}

FileSearchIndex::~FileSearchIndex() {
    mStop = true;
    if (mWorker.joinable())
        mWorker.join();
}

QString FileSearchIndex::BesidePath() const {
    return CompanionPath(mPath, SearchIndexKind());
}

QString FileSearchIndex::CachePath() const {
    const QString folder = UserCacheFolder();
    if (folder.isEmpty())
        return {};
    const QFileInfo catalog(mPath);
    const QString canonical = catalog.canonicalFilePath();
    const QByteArray key = QFile::encodeName(canonical.isEmpty() ? mPath : canonical);
    return folder + QLatin1Char('/') +
           QString::number(ContentHash(key.constData(), size_t(key.size())), 16)
               .rightJustified(16, QLatin1Char('0')) +
           QLatin1Char('.') + SearchIndexKind().suffix;
}

FileSearchIndex::Verdict
FileSearchIndex::Inspect(const QString& path, const Stamp& now, bool wholeContent,
                         std::shared_ptr<const SearchIndexImage>* image) const {
    if (path.isEmpty())
        return Verdict::Missing;
    switch (LookAtName(path)) {
    case CompanionState::Empty: return Verdict::Missing;
    case CompanionState::NotAFile: return Verdict::NotAFile;
    default: break;
    }
    auto file = std::make_shared<MappedFile>();
    int error = 0;
    if (!file->Open(path, &error)) // one that cannot be read is as good as none
        return error == ENOENT || error == EACCES ? Verdict::Missing : Verdict::NotAFile;
    IndexFault fault = IndexFault::None;
    auto opened = SearchIndexImage::Open(std::move(file), &fault);
    switch (fault) {
    case IndexFault::None: break;
    case IndexFault::Foreign: return Verdict::Foreign;
    case IndexFault::Version: return Verdict::Version;
    case IndexFault::Damaged: return Verdict::Damaged;
    }
    // Which catalog: its number where both have one (a copy of the catalog is the same
    // catalog), else the file itself (a catalog that was given its number since is still the
    // same file).
    const Stamp& stamp = opened->stamp();
    const bool sameFile = stamp.device == now.device && stamp.inode == now.inode;
    if (stamp.catalogNumber != 0 && now.catalogNumber != 0
            ? stamp.catalogNumber != now.catalogNumber
            : !sameFile)
        return Verdict::OtherCatalog;
    if (!(stamp == now))
        return Verdict::Stale;
    if (wholeContent && !opened->ContentIsWhole())
        return Verdict::Damaged;
    if (image)
        *image = std::move(opened);
    return Verdict::Fresh;
}

bool FileSearchIndex::IsFault(Verdict verdict) {
    return verdict == Verdict::Damaged || verdict == Verdict::Foreign ||
           verdict == Verdict::OtherCatalog || verdict == Verdict::NotAFile;
}

IndexNotice FileSearchIndex::Reject(Verdict verdict, const QString& path, bool& keepOut) const {
    keepOut = false;
    if (!IsFault(verdict))
        return {QStringLiteral("Der Suchindex wird aufgebaut; bis dahin liest „Suchen“ jeden "
                               "Eintrag."),
                false};
    // A file that does not fit is kept, whole, under a name of its own ("….beiseite"); one that
    // cannot be moved is not written over. The status line says it in a few words.
    QString aside;
    QString why;
    keepOut = !SetCompanionAside(path, aside, why);
    switch (verdict) {
    case Verdict::OtherCatalog:
        return {QStringLiteral("Der Suchindex gehörte zu einem anderen Katalog und wird neu "
                               "aufgebaut."),
                true};
    case Verdict::NotAFile:
        return {QStringLiteral("Der Suchindex war keine gewöhnliche Datei und wird neu aufgebaut."),
                true};
    default: return {QStringLiteral("Der Suchindex war beschädigt und wird neu aufgebaut."), true};
    }
}

IndexNotice FileSearchIndex::Prepare(sqlite3* db) {
    {
        const std::lock_guard lock(mMutex);
        if (mPrepared)
            return {};
        mPrepared = true;
    }
    IndexNotice notice;
    Stamp now;
    if (ReadFileStamp(db, mPath, now) == SQLITE_OK && !(now.flags & kStampWal)) {
        // A first look at the file, which costs no read of its content: what the status line
        // says now. The work checks the content and takes the file, or makes a new one.
        QString path = BesidePath();
        Verdict verdict = Inspect(path, now, false, nullptr);
        if (verdict == Verdict::Missing) {
            const QString cached = CachePath();
            if (const Verdict inCache = Inspect(cached, now, false, nullptr);
                inCache != Verdict::Missing) {
                path = cached;
                verdict = inCache;
            }
        }
        if (verdict != Verdict::Fresh) {
            bool keepOut = false;
            notice = Reject(verdict, path, keepOut);
            if (keepOut && path == BesidePath()) {
                const std::lock_guard lock(mMutex);
                mBesideKeptOut = true;
            }
        }
    }
    const std::lock_guard lock(mMutex);
    mToldFault = notice.fault;
    StartWork();
    return notice;
}

void FileSearchIndex::Settle() {
    std::unique_lock lock(mMutex);
    mIdle.wait(lock, [this] { return !mWorking; });
}

void FileSearchIndex::StartWork() {
    if (mWorking || mStop)
        return;
    if (mWorker.joinable())
        mWorker.join(); // it has ended: it said so as the last thing it did
    mWorking = true;
    mPrepared = true;
    mWorker = std::thread([this] { Work(); });
}

void FileSearchIndex::Work() {
    for (int attempt = 0; attempt < kAttempts && !mStop; ++attempt) {
        bool again = false;
        if (WorkOnce(again) || !again)
            break;
    }
    const std::lock_guard lock(mMutex);
    mWorking = false;
    mIdle.notify_all();
}

bool FileSearchIndex::WorkOnce(bool& again) {
    const auto giveUp = [this](std::uint32_t at) {
        const std::lock_guard lock(mMutex);
        mGaveUp = true;
        mGaveUpAt = at;
        return true;
    };
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(QFile::encodeName(mPath).constData(), &db,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    Stamp now;
    int rc = opened;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        rc = ReadFileStamp(db, mPath, now);
    }
    sqlite3_close_v2(db);
    // The name may stand for another file by now; this index is for the file the stores have.
    if (rc != SQLITE_OK || now.device != std::uint64_t(mDevice) ||
        now.inode != std::uint64_t(mInode) || (now.flags & kStampWal))
        return giveUp(now.changeCounter);

    QString beside;
    {
        const std::lock_guard lock(mMutex);
        beside = mBesideKeptOut ? QString() : BesidePath();
    }
    for (const QString& path : {BesidePath(), CachePath()}) {
        std::shared_ptr<const SearchIndexImage> image;
        const Verdict verdict = Inspect(path, now, true, &image);
        if (verdict == Verdict::Fresh) {
            Publish(std::move(image));
            return true;
        }
        if (!IsFault(verdict))
            continue; // missing or stale: replaced by the one made below
        bool keepOut = false;
        const IndexNotice notice = Reject(verdict, path, keepOut);
        if (keepOut && path == beside)
            beside.clear();
        bool tell = false;
        {
            const std::lock_guard lock(mMutex);
            tell = !mToldFault;
            mToldFault = true;
        }
        if (tell)
            Tell(notice);
    }

    IndexBuildRequest request;
    request.catalogPath = mPath;
    if (!beside.isEmpty())
        request.targets << beside;
    if (const QString cached = CachePath(); !cached.isEmpty())
        request.targets << cached;
    request.targets << QString(); // a file without a name, as the last resort
    struct stat info {};
    request.mode = ::stat(QFile::encodeName(mPath).constData(), &info) == 0
                       ? mode_t(info.st_mode & 0666)
                       : mode_t(0600);
    request.stop = &mStop;
    request.threads = BuildThreads();
    std::shared_ptr<const SearchIndexImage> image;
    switch (BuildSearchIndex(request, image, nullptr)) {
    case IndexBuildEnd::Built:
        if (image->stamp().device != std::uint64_t(mDevice) ||
            image->stamp().inode != std::uint64_t(mInode))
            return giveUp(now.changeCounter);
        Publish(std::move(image));
        return true;
    case IndexBuildEnd::Changed: again = true; return false;
    case IndexBuildEnd::Stopped: return true;
    case IndexBuildEnd::Failed: return giveUp(now.changeCounter);
    }
    return true;
}

void FileSearchIndex::Publish(std::shared_ptr<const SearchIndexImage> image) {
    {
        const std::lock_guard lock(mMutex);
        mCounter = image->stamp().changeCounter;
        mCatalogNumber = image->stamp().catalogNumber;
        mContent = std::make_shared<const SearchIndexContent>(std::move(image));
        mValid = true;
        mGaveUp = false;
    }
    Tell({});
}

std::shared_ptr<const SearchIndexContent> FileSearchIndex::ContentFor(const FileState& state) {
    bool damaged = false;
    std::shared_ptr<const SearchIndexContent> content;
    {
        const std::lock_guard lock(mMutex);
        // The count of writes, and the catalog's number (a file copied over this one in place
        // may have come to the same count).
        if (mValid && !state.wal && state.changeCounter == mCounter &&
            state.catalogNumber == mCatalogNumber) {
            // A file written in place while it is in use holds what nobody checked.
            if (mContent->image().FileUnchanged())
                return mContent;
            damaged = true;
        }
        mValid = false;
        if (!state.wal && !(mGaveUp && mGaveUpAt == state.changeCounter))
            StartWork();
    }
    if (damaged)
        Tell({QStringLiteral("Der Suchindex war beschädigt und wird neu aufgebaut."), true});
    return content;
}

void FileSearchIndex::Distrust() {
    const std::lock_guard lock(mMutex);
    mValid = false;
    mGaveUp = false;
}

IndexedWrite FileSearchIndex::Learn(sqlite3* db, const QString& table, const TableShape& shape,
                                    std::int64_t rowid) {
    {
        const std::lock_guard lock(mMutex);
        if (!mValid)
            return {};
    }
    IndexedWrite written;
    FileState state;
    // The count from the file as it stands before the commit; the number as the transaction
    // sets it, which the header gets only with the commit.
    written.known =
        shape.hasKeys && ReadFileState(db, state, true) == SQLITE_OK &&
        ReadCatalogNumber(db, QStringLiteral("main"), written.catalogNumber) == SQLITE_OK &&
        ReadSearchedRow(db, table, shape.columns, shape.keyColumn, rowid, written.row) == SQLITE_OK;
    if (!written.known) {
        Distrust();
        return {};
    }
    written.before = state.changeCounter;
    written.table = table;
    written.rowid = rowid;
    return written;
}

void FileSearchIndex::Take(IndexedWrite written) {
    if (!written.known)
        return;
    const std::lock_guard lock(mMutex);
    if (!mValid || mCounter != written.before) {
        mValid = false; // what else was written is not known here
        return;
    }
    mContent = mContent->WithRow(written.table, written.rowid, std::move(written.row));
    mCounter = written.before + 1;
    mCatalogNumber = written.catalogNumber;
}

void FileSearchIndex::Watch(QObject* context, std::function<void(const IndexNotice&)> handler) {
    const std::lock_guard lock(mWatcher->mutex);
    mWatcher->context = context;
    mWatcher->handler = std::move(handler);
}

void FileSearchIndex::Tell(const IndexNotice& notice) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    // Delivered in the application's thread, where the context lives and is looked at.
    QMetaObject::invokeMethod(
        application,
        [watcher = std::weak_ptr<Watcher>(mWatcher), notice] {
            const std::shared_ptr<Watcher> alive = watcher.lock();
            if (!alive)
                return;
            std::function<void(const IndexNotice&)> handler;
            {
                const std::lock_guard lock(alive->mutex);
                if (!alive->context)
                    return;
                handler = alive->handler;
            }
            if (handler)
                handler(notice);
        },
        Qt::QueuedConnection);
}

} // namespace qh
