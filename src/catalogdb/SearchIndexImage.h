#pragma once

#include "catalogdb/SearchIndexFormat.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace qh {

class MappedFile;

// Why a file is not an index this program can use.
enum class IndexFault {
    None,
    Foreign, // not an index of the full search at all
    Version, // one of another format version or another machine's byte order
    Damaged, // one whose layout or content does not hold together
};

// The rows of an index that hold a text, for the tables asked for.
struct ImageHits {
    // Per table asked for: the rows (the image's numbers) holding the text, in list order.
    std::vector<std::vector<std::uint32_t>> rows;
    // Per table asked for: how many of its rows were looked at.
    std::vector<int> looked;
};

// An index of the full search as its file lies in memory (see SearchIndexFormat.h). Reading it
// never trusts a number of the file: whatever points outside makes the read fail, never the
// program.
class SearchIndexImage {
public:
    // Checks the header and the layout of a mapped file, not yet the content's hash. Null, with
    // the fault, when it is no whole index.
    static std::shared_ptr<const SearchIndexImage> Open(std::shared_ptr<const MappedFile> file,
                                                        IndexFault* fault);
    // Whether the content still has the hash the header gives: reads the whole file.
    bool ContentIsWhole() const;
    // Whether the file was left as it was mapped (see MappedFile::Unchanged).
    bool FileUnchanged() const;

    const searchindex::Stamp& stamp() const { return mHeader.stamp; }
    std::uint64_t rowCount() const { return mHeader.rowCount; }
    std::uint64_t fileBytes() const { return mHeader.fileBytes; }
    int tableCount() const { return int(mTables.size()); }
    // The table of that name, or -1.
    int FindTable(const QString& name) const { return mTableByName.value(name, -1); }
    std::uint32_t tableRows(int table) const { return mTables[std::size_t(table)].rowCount; }

    // The rows of `tables` (numbers of FindTable; -1 is left out) that hold `wanted` (lowered as
    // TextMatcher lowers, at least three units) in a column whose flag is set, as
    // TextMatcher(wanted).Matches on the row's text would find. False when the image is damaged
    // where it was read.
    bool Find(const QString& wanted, const std::array<bool, searchindex::kTexts>& tested,
              const std::vector<int>& tables, ImageHits& hits) const;
    // A row's id and name; false for a row the image does not hold whole.
    bool Row(std::uint32_t row, std::int64_t& rowid, QStringView& name) const;

private:
    SearchIndexImage() = default;
    bool ReadRecord(std::uint32_t row, searchindex::RowRecord& record) const;
    bool Verify(std::uint32_t row, const QByteArray& needle,
                const std::array<bool, searchindex::kTexts>& tested, bool& holds) const;

    std::shared_ptr<const MappedFile> mFile;
    const unsigned char* mData = nullptr;
    searchindex::Header mHeader{};
    std::vector<searchindex::TableRecord> mTables;
    QHash<QString, int> mTableByName;
};

} // namespace qh
