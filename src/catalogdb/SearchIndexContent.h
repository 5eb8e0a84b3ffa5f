#pragma once

#include "catalogdb/IndexQuery.h"

#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace qh {

class SearchIndexImage;

// A row this program wrote since the image was made: its texts as the search reads them (null
// as empty), in the order of kSearchedColumns (the first is the name).
struct ChangedRow {
    std::array<QString, 4> texts;
};

// The index as it stands for the catalog: an image, and the rows this program changed since it
// was made, which take the place of the image's rows with their ids. Never changed once made; a
// save makes a new one.
class SearchIndexContent {
public:
    explicit SearchIndexContent(std::shared_ptr<const SearchIndexImage> image);

    // A copy in which row `rowid` of `table` holds `row`.
    std::shared_ptr<const SearchIndexContent> WithRow(const QString& table, std::int64_t rowid,
                                                      ChangedRow row) const;
    const SearchIndexImage& image() const { return *mImage; }
    std::size_t changedRows() const;

    // Answers the tables of the query the image holds (the others stay unanswered), the hits in
    // list order: the German order of their names, equal names by row id. A text of fewer than
    // three units (lowered) answers nothing. False when the image turned out damaged.
    bool Answer(const IndexQuery& query, std::vector<IndexAnswer>& answers) const;

private:
    std::shared_ptr<const SearchIndexImage> mImage;
    std::map<QString, std::map<std::int64_t, ChangedRow>> mChanged;
};

} // namespace qh
