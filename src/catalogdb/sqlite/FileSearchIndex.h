#pragma once

#include "catalogdb/CatalogStore.h"
#include "catalogdb/SearchIndexContent.h"
#include "catalogdb/SearchIndexFormat.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/types.h>
#include <thread>

struct sqlite3;
class QObject;

namespace qh {

struct FileState;
class SearchIndexImage;

// What a save tells the search's index, read in the save's transaction.
struct IndexedWrite {
    bool known = false;
    std::uint32_t before = 0;       // the file's count while the save held its lock
    std::int32_t catalogNumber = 0; // as the save leaves it (its first one gives the number)
    QString table;
    std::int64_t rowid = 0;
    ChangedRow row;
};

// The full search's index of one catalog file, shared by every store of this process that has
// the file open (the web view's workers too), kept in a file beside the catalog
// ("Data.mdb.suchindex"), or in the user's cache folder when the catalog's folder cannot be
// written, or (when neither can) in a file without a name that lives as long as the program.
//
// It answers a search only for the catalog as its header count says it stands: the index
// records the count it was made at, every save of this program moves it on by one together
// with the row it wrote, and a count that does not fit (another program wrote, or the file
// went to WAL mode) makes the search read every table until the index is made anew in the
// background. A file that is not an index, is damaged, or belongs to another catalog is never
// used.
class FileSearchIndex {
public:
    // The index of the file at `path`, which a store of this process has open.
    static std::shared_ptr<FileSearchIndex> For(const QString& path);
    FileSearchIndex(QString path, dev_t device, ino_t inode);
    ~FileSearchIndex();
    FileSearchIndex(const FileSearchIndex&) = delete;
    FileSearchIndex& operator=(const FileSearchIndex&) = delete;

    // Begins, once, to make the index ready in the background: the file found is checked and
    // taken, or the index is made anew. `db` (the caller's handle) tells where the catalog
    // stands now; what the file found says is for the status line.
    IndexNotice Prepare(sqlite3* db);
    // Waits until the work Prepare or a search began has ended.
    void Settle();
    // The index for the catalog as `state` (read under the caller's lock) has it, or null;
    // one that no longer fits begins to be made anew.
    std::shared_ptr<const SearchIndexContent> ContentFor(const FileState& state);
    // The index turned out damaged while it was read.
    void Distrust();

    // For a save, in its transaction after its write: the row as it is now and where the
    // file's count stands while the save holds the lock. An index that cannot learn it is no
    // longer used. Take, once the save committed, puts the row into the index and counts the
    // save.
    IndexedWrite Learn(sqlite3* db, const QString& table, const TableShape& shape,
                       std::int64_t rowid);
    void Take(IndexedWrite written);

    // Tells `handler`, from the event loop while `context` lives, what the background work
    // found: a damaged index, or (an empty sentence) an index ready.
    void Watch(QObject* context, std::function<void(const IndexNotice&)> handler);

    // Where the index file is looked for and written, in that order.
    QString BesidePath() const;
    QString CachePath() const;

private:
    // What a look at an index file found.
    enum class Verdict {
        Missing,
        Fresh,
        Stale,   // of this catalog at another moment
        Version, // of another format
        OtherCatalog,
        Damaged,
        Foreign,  // a file that is no index
        NotAFile, // a link, a folder
    };
    Verdict Inspect(const QString& path, const searchindex::Stamp& now, bool wholeContent,
                    std::shared_ptr<const SearchIndexImage>* image) const;
    // Whether the user is told of the file and it is set aside.
    static bool IsFault(Verdict verdict);
    // What the status line says of a file that is not taken; one at fault is set aside as
    // companion files are (`keepOut` when it cannot be moved, so that it is not written over).
    IndexNotice Reject(Verdict verdict, const QString& path, bool& keepOut) const;
    void StartWork();
    void Work();
    bool WorkOnce(bool& again);
    void Publish(std::shared_ptr<const SearchIndexImage> image);
    void Tell(const IndexNotice& notice);

    const QString mPath;
    const dev_t mDevice;
    const ino_t mInode;

    mutable std::mutex mMutex;
    std::condition_variable mIdle;
    std::shared_ptr<const SearchIndexContent> mContent;
    std::uint32_t mCounter = 0;      // the header count the content stands for
    std::int32_t mCatalogNumber = 0; // and the catalog's number
    bool mValid = false;
    bool mPrepared = false;
    bool mWorking = false;
    bool mGaveUp = false;
    std::uint32_t mGaveUpAt = 0; // the count at which the work last gave up
    bool mToldFault = false;
    bool mBesideKeptOut = false; // a file beside the catalog that could not be set aside
    std::thread mWorker;
    std::atomic<bool> mStop{false};
    struct Watcher;
    std::shared_ptr<Watcher> mWatcher;
};

} // namespace qh
