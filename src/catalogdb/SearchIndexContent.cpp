/*
 * Answers a full-search query from two layers: the image, and the rows written since it was made.
 * Answer lets the image find its matching rows, drops those whose ids stand in mChanged, tests the
 * changed rows' own texts and merges both into one ordered list of names. WithRow leaves the
 * object it is called on as it was, so a reader still holding the older content sees no change.
 */
#include "catalogdb/SearchIndexContent.h"

#include "catalogdb/GermanOrder.h"
#include "catalogdb/SearchIndexImage.h"
#include "catalogdb/TextMatcher.h"

#include <algorithm>

namespace qh {

SearchIndexContent::SearchIndexContent(std::shared_ptr<const SearchIndexImage> image)
    : mImage(std::move(image)) {}

std::shared_ptr<const SearchIndexContent>
SearchIndexContent::WithRow(const QString& table, std::int64_t rowid, ChangedRow row) const {
    // The image is shared by pointer, but the map of changed rows is copied whole, so a save costs
    // more the more changes have piled up.
    auto copy = std::make_shared<SearchIndexContent>(*this);
    copy->mChanged[table][rowid] = std::move(row);
    return copy;
}

std::size_t SearchIndexContent::changedRows() const {
    std::size_t rows = 0;
    for (const auto& [table, changed] : mChanged)
        rows += changed.size();
    return rows;
}

bool SearchIndexContent::Answer(const IndexQuery& query, std::vector<IndexAnswer>& answers) const {
    answers.assign(size_t(query.tables.size()), IndexAnswer{});
    const TextMatcher matcher(query.typed);
    if (matcher.wanted().size() < 3)
        return true;
    std::vector<int> tables;
    tables.reserve(size_t(query.tables.size()));
    for (const QString& table : query.tables)
        tables.push_back(mImage->FindTable(table));
    ImageHits found;
    if (!mImage->Find(matcher.wanted(), query.tested, tables, found))
        return false;

    struct Hit {
        QStringView name;
        std::int64_t rowid;
    };
    std::vector<Hit> hits;
    for (size_t i = 0; i < tables.size(); ++i) {
        if (tables[i] < 0)
            continue;
        IndexAnswer& answer = answers[i];
        answer.answered = true;
        answer.looked = found.looked[i];
        const auto changed = mChanged.find(query.tables.at(qsizetype(i)));
        hits.clear();
        for (const std::uint32_t row : found.rows[i]) {
            Hit hit{};
            if (!mImage->Row(row, hit.rowid, hit.name))
                return false;
            // A changed row is dropped here even if its old text matched; the loop below puts it
            // back if its new text does.
            if (changed == mChanged.end() || !changed->second.contains(hit.rowid))
                hits.push_back(hit);
        }
        if (changed != mChanged.end()) {
            // The rows written since take their place among the image's rows by their names.
            const std::size_t fromImage = hits.size();
            for (const auto& [rowid, row] : changed->second) {
                ++answer.looked;
                for (size_t k = 0; k < row.texts.size(); ++k) {
                    // One matching column is enough: without the break, a row with the text in two
                    // columns would be listed twice.
                    if (query.tested[k] && matcher.Matches(row.texts[k])) {
                        hits.push_back({row.texts[0], rowid});
                        break;
                    }
                }
            }
            const auto before = [](const Hit& a, const Hit& b) {
                const int order = GermanCompare(a.name, b.name);
                return order != 0 ? order < 0 : a.rowid < b.rowid;
            };
            // The image's hits arrive by ascending row number, which already is this order, so
            // just the changed rows behind them need sorting before the merge.
            std::sort(hits.begin() + qsizetype(fromImage), hits.end(), before);
            std::inplace_merge(hits.begin(), hits.begin() + qsizetype(fromImage), hits.end(),
                               before);
        }
        answer.names.reserve(qsizetype(hits.size()));
        for (const Hit& hit : hits)
            answer.names << hit.name.toString();
    }
    return true;
}

} // namespace qh
