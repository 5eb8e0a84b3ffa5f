#pragma once

namespace qh {

struct AppState;

struct MainUi;

// Builds the tree of categories and entries and the quick-find list.
class CatalogLoader {
public:
    CatalogLoader(MainUi& ui, AppState& state) : mUi(ui), mState(state) {}

    // A call while a load is running returns at once and changes nothing.
    void LoadCatalog();
    bool IsLoading() const { return sLoading; }
    // Entries read so far by the running (or last) load.
    int EntriesRead() const { return mEntriesRead; }

private:
    MainUi& mUi;
    AppState& mState;
    bool sLoading = false;
    int mEntriesRead = 0;
};

} // namespace qh
