// The file's full search from its index (FileSearchIndex), for FileStore.
#include "catalogdb/sqlite/FileStore.h"

#include "catalogdb/sqlite/FileSearchIndex.h"
#include "catalogdb/sqlite/FileState.h"
#include "catalogdb/sqlite/Statement.h"

#include <sqlite3.h>

namespace qh {

void FileStore::SearchByIndex(const IndexQuery& query, std::vector<IndexAnswer>& answers) {
    answers.assign(size_t(query.tables.size()), IndexAnswer{});
    // A file put in the open one's place or gone is not answered for: reading its tables says so.
    if (!mIndex || !mDb || InTransaction() || StaleFile().failed() ||
        InjectedSqliteFault() != SQLITE_OK)
        return;
    FileState state;
    if (ReadFileState(mDb.get(), state) != SQLITE_OK)
        return; // the rows are read, which tells what stops them
    const std::shared_ptr<const SearchIndexContent> content = mIndex->ContentFor(state);
    if (content && !content->Answer(query, answers)) {
        answers.assign(size_t(query.tables.size()), IndexAnswer{});
        mIndex->Distrust();
    }
}

IndexNotice FileStore::PrepareSearch() {
    return mIndex && mDb && !StaleFile().failed() ? mIndex->Prepare(mDb.get()) : IndexNotice{};
}

void FileStore::WatchSearchIndex(QObject* context,
                                 const std::function<void(const IndexNotice&)>& handler) {
    if (mIndex)
        mIndex->Watch(context, handler);
}

void FileStore::SettleSearchIndex() {
    if (mIndex)
        mIndex->Settle();
}

} // namespace qh
