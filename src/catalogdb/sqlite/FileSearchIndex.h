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

    // Whether a save is to tell the index what it wrote.
    bool Tracking() const;
    // After a save: row `rowid` of `table` holds `row`, and the catalog, which counted `before`
    // while the save held its lock, counts one more.
    void RowWritten(std::uint32_t before, const QString& table, std::int64_t rowid, ChangedRow row);

    // Tells `handler`, from the event loop while `context` lives, what the background work
    // found: a damaged index, or (an empty sentence) an index ready.
    void Watch(QObject* context, std::function<void(const IndexNotice&)> handler);

    // Where the index file is looked for and written, in that order.
    QString BesidePath() const;
    QString CachePath() const;

private:
    enum class Verdict { Missing, Fresh, Stale, OtherCatalog, Damaged, Foreign, Version };
    Verdict Inspect(const QString& path, const searchindex::Stamp& now, bool wholeContent,
                    std::shared_ptr<const SearchIndexImage>* image) const;
    IndexNotice NoticeFor(Verdict verdict, const QString& path, const QString& asideAs) const;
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
    std::uint32_t mCounter = 0; // the header count the content stands for
    bool mValid = false;
    bool mPrepared = false;
    bool mWorking = false;
    bool mGaveUp = false;
    std::uint32_t mGaveUpAt = 0; // the count at which the work last gave up
    bool mToldFault = false;
    std::thread mWorker;
    std::atomic<bool> mStop{false};
    struct Watcher;
    std::shared_ptr<Watcher> mWatcher;
};

// The four searched columns of row `rowid` of `table` (whose columns are `columns`, read by
// the row id `keyColumn`), as a search reads them: for a save, in its transaction.
int ReadSearchedRow(sqlite3* db, const QString& table, const QStringList& columns,
                    const QString& keyColumn, std::int64_t rowid, ChangedRow& row);

} // namespace qh
