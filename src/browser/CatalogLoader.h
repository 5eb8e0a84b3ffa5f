#pragma once

class QString;
class QTreeWidgetItem;

namespace qh {

struct AppState;
struct StoreError;
class TableSnapshot;

struct MainUi;

// Why a load runs: F5 or the start, or the end of a save, whose message of a load that could
// not read everything says that the entry was saved all the same.
enum class LoadCause { Reload, AfterSave };

// Builds the tree of categories and entries and the quick-find list.
class CatalogLoader {
public:
    CatalogLoader(MainUi& ui, AppState& state) : mUi(ui), mState(state) {}

    // A call while a load is running returns at once and changes nothing.
    void LoadCatalog(LoadCause cause = LoadCause::Reload);
    bool IsLoading() const { return sLoading; }
    // Entries read so far by the running (or last) load.
    int EntriesRead() const { return mEntriesRead; }

private:
    struct Run;

    void ShowLoadStarting();
    void StartEmptyTree(Run& run);
    // Adds one category node and its entries; false when the connection is gone.
    bool ReadCategory(Run& run, TableSnapshot& rows, const QString& table);
    void AddEntries(Run& run, const TableSnapshot& rows, QTreeWidgetItem* category,
                    const QString& table);
    // Draws both counters of the load's box when a frame has passed since they were last drawn.
    void ShowCountsIfDue(Run& run);
    void PumpWhileLoading(Run& run);
    void ShowLoadDone(const Run& run);
    void WarnIfIncomplete(const StoreError& readError, LoadCause cause);

    MainUi& mUi;
    AppState& mState;
    bool sLoading = false;
    int mEntriesRead = 0;
};

} // namespace qh
