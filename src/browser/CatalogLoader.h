#pragma once

namespace qh {

struct MainUi;

// Builds the tree of categories and entries and, on the first load, the quick-find list.
class CatalogLoader {
public:
    explicit CatalogLoader(MainUi& ui) : mUi(ui) {}

    // A call while a load is running returns at once and changes nothing.
    void LoadCatalog();
    bool IsLoading() const { return sLoading; }

private:
    MainUi& mUi;
    bool sLoading = false;
};

} // namespace qh
