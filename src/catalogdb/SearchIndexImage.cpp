/*
 * Opens a mapped index file, checks that its header and layout hold together, and finds the rows
 * whose texts hold a given text. Open copies the header and the table records out of the mapping;
 * rows, dictionary and postings are read from it on demand, with their bounds checked at each
 * read. Find narrows the rows down with the postings of the text's trigrams and then lets Verify
 * look into the texts of those left. The image shares ownership of the mapped file, which keeps
 * its pointers valid.
 */
#include "catalogdb/SearchIndexImage.h"

#include "base/ContentHash.h"
#include "base/MappedFile.h"

#include <algorithm>
#include <cstring>

namespace qh {

using namespace searchindex;

namespace {

// a + b <= limit, without overflowing.
bool FitsIn(std::uint64_t a, std::uint64_t b, std::uint64_t limit) {
    // With a = 10, b = UINT64_MAX and limit = 100 the sum would wrap to 9 and seem to fit; here b
    // is compared with 90 and refused.
    return a <= limit && b <= limit - a;
}

// count records of `size` bytes from `offset` on lie in the file before `limit`.
bool RecordsFit(std::uint64_t offset, std::uint64_t count, std::uint64_t size,
                std::uint64_t limit) {
    // The division comes first because it bounds count * size by limit, so the product cannot
    // wrap.
    return count <= limit / size && FitsIn(offset, count * size, limit);
}

// Reads the rows of one list of postings, one after another.
class PostingCursor {
public:
    PostingCursor(const unsigned char* bytes, std::uint32_t length, std::uint64_t rows)
        : mAt(bytes), mEnd(bytes + length), mRows(rows) {}

    // The next row; false at the end of the list, and also (with broken()) at a number that
    // does not fit.
    bool Next(std::uint32_t& row) {
        if (mAt == mEnd)
            return false;
        // Seven bits per byte, the lowest group first, the high bit set on all but the last byte:
        // C8 01 reads as 0x48 + (1 << 7) = 200. A sixth byte would need shift 35 and is refused,
        // as is a list that ends inside a number.
        std::uint64_t value = 0;
        int shift = 0;
        while (true) {
            if (mAt == mEnd || shift > 28)
                return Break();
            const unsigned char byte = *mAt++;
            value |= std::uint64_t(byte & 0x7F) << shift;
            if (!(byte & 0x80))
                break;
            shift += 7;
        }
        // Zero is never a valid number: the first row is stored plus one, and later ones are
        // distances between different rows.
        if (value == 0)
            return Break();
        // The bytes 6, 2 give row 5 and then row 7.
        const std::uint64_t next = mStarted ? mRow + value : value - 1;
        // Open keeps the row count below UINT32_MAX, so a number that passes this check also
        // survives the cast to 32 bits.
        if (next >= mRows)
            return Break();
        mRow = next;
        mStarted = true;
        row = std::uint32_t(next);
        return true;
    }
    bool broken() const { return mBroken; }

private:
    bool Break() {
        mBroken = true;
        // Moving to the end makes every later Next return false as well, so a caller's loop stops
        // and has to ask broken() why.
        mAt = mEnd;
        return false;
    }
    const unsigned char* mAt;
    const unsigned char* mEnd;
    std::uint64_t mRows;
    std::uint64_t mRow = 0;
    bool mStarted = false;
    bool mBroken = false;
};

} // namespace

std::shared_ptr<const SearchIndexImage>
SearchIndexImage::Open(std::shared_ptr<const MappedFile> file, IndexFault* fault) {
    const auto refuse = [&](IndexFault why) {
        if (fault)
            *fault = why;
        return std::shared_ptr<const SearchIndexImage>();
    };
    // An empty file counts as damaged, while a missing one or one too short for a header counts as
    // foreign.
    if (!file || file->size() < kHeaderBytes)
        return refuse(file && file->size() == 0 ? IndexFault::Damaged : IndexFault::Foreign);
    Header header{};
    std::memcpy(&header, file->data(), sizeof header);
    if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0)
        return refuse(IndexFault::Foreign);
    // This comes before the hash check so that an index of another version is reported as such and
    // not as damaged.
    if (header.byteOrder != kByteOrderMark || header.formatVersion != kFormatVersion)
        return refuse(IndexFault::Version);
    const std::uint64_t hash = header.headerHash;
    Header unhashed = header;
    // The hash was taken while its own field was 0, so the field is cleared in a copy before
    // hashing again.
    unhashed.headerHash = 0;
    if (ContentHash(&unhashed, sizeof unhashed) != hash || header.fileBytes != file->size() ||
        header.textCount != kTexts)
        return refuse(IndexFault::Damaged);

    // The sections follow each other in their order, inside the file.
    const std::uint64_t end = header.fileBytes;
    // The order of the conditions matters: each section is shown to fit before its end is added up
    // for the next comparison, so those sums cannot wrap. Names must begin on 8 bytes because they
    // are read in place as char16_t, whereas records are copied out with memcpy. The postings have
    // to follow the dictionary directly and end exactly where the file ends.
    const bool laidOut =
        header.textsOffset == kHeaderBytes && FitsIn(header.textsOffset, header.textsBytes, end) &&
        header.rowsOffset >= header.textsOffset + header.textsBytes && header.rowsOffset % 8 == 0 &&
        RecordsFit(header.rowsOffset, header.rowCount, sizeof(RowRecord), end) &&
        header.tablesOffset >= header.rowsOffset + header.rowCount * sizeof(RowRecord) &&
        RecordsFit(header.tablesOffset, header.tableCount, sizeof(TableRecord), end) &&
        header.namesOffset >= header.tablesOffset + header.tableCount * sizeof(TableRecord) &&
        header.namesOffset % 8 == 0 &&
        RecordsFit(header.namesOffset, header.namesUnits, sizeof(char16_t), end) &&
        header.dictOffset >= header.namesOffset + header.namesUnits * sizeof(char16_t) &&
        header.dictOffset % 8 == 0 &&
        RecordsFit(header.dictOffset, header.trigramCount, sizeof(DictEntry), end) &&
        header.postingsOffset == header.dictOffset + header.trigramCount * sizeof(DictEntry) &&
        FitsIn(header.postingsOffset, header.postingsBytes, end) &&
        header.postingsOffset + header.postingsBytes == end &&
        header.rowCount < std::uint64_t(UINT32_MAX) &&
        header.namesUnits < std::uint64_t(UINT32_MAX);
    if (!laidOut)
        return refuse(IndexFault::Damaged);

    std::shared_ptr<SearchIndexImage> image(new SearchIndexImage);
    image->mData = file->data();
    image->mHeader = header;
    // The layout check has already bounded the count by the file's size, so a wrong number cannot
    // ask for a huge allocation.
    image->mTables.resize(header.tableCount);
    if (header.tableCount > 0)
        std::memcpy(image->mTables.data(), file->data() + header.tablesOffset,
                    header.tableCount * sizeof(TableRecord));
    // The tables hold the rows one after another, and their names lie in the names.
    const auto* names = reinterpret_cast<const char16_t*>(file->data() + header.namesOffset);
    // The running total demands that each table begins where the one before ended and that
    // together they cover every row. Find relies on this when it assigns rows to tables.
    std::uint64_t row = 0;
    for (std::size_t t = 0; t < image->mTables.size(); ++t) {
        const TableRecord& table = image->mTables[t];
        if (table.firstRow != row || !FitsIn(table.nameOffset, table.nameUnits, header.namesUnits))
            return refuse(IndexFault::Damaged);
        row += table.rowCount;
        const QString name =
            QStringView(names + table.nameOffset, qsizetype(table.nameUnits)).toString();
        // FindTable can give just one number per name, so a second table of the same name is
        // refused.
        if (image->mTableByName.contains(name))
            return refuse(IndexFault::Damaged);
        image->mTableByName.insert(name, int(t));
    }
    if (row != header.rowCount)
        return refuse(IndexFault::Damaged);
    image->mFile = std::move(file);
    if (fault)
        *fault = IndexFault::None;
    return image;
}

bool SearchIndexImage::ContentIsWhole() const {
    return ContentHash(mData + kHeaderBytes, mHeader.fileBytes - kHeaderBytes) ==
           mHeader.contentHash;
}

bool SearchIndexImage::FileUnchanged() const {
    return mFile->Unchanged();
}

// Each access to a row goes through here. It fails if the row number is too high or if the
// record's texts or name would reach outside their sections, so Row and Verify can use the offsets
// unchecked afterwards.
bool SearchIndexImage::ReadRecord(std::uint32_t row, RowRecord& record) const {
    if (row >= mHeader.rowCount)
        return false;
    std::memcpy(&record, mData + mHeader.rowsOffset + std::uint64_t(row) * sizeof(RowRecord),
                sizeof record);
    // The four 32-bit lengths are added in 64 bits, where their sum cannot wrap.
    std::uint64_t bytes = 0;
    for (const std::uint32_t length : record.textBytes)
        bytes += length;
    return FitsIn(record.textOffset, bytes, mHeader.textsBytes) &&
           FitsIn(record.nameOffset, record.nameUnits, mHeader.namesUnits);
}

bool SearchIndexImage::Row(std::uint32_t row, std::int64_t& rowid, QStringView& name) const {
    RowRecord record{};
    if (!ReadRecord(row, record))
        return false;
    rowid = record.rowid;
    const auto* names = reinterpret_cast<const char16_t*>(mData + mHeader.namesOffset);
    // The view points into the mapping and copies nothing, so it must not outlive the image.
    name = QStringView(names + record.nameOffset, qsizetype(record.nameUnits));
    return true;
}

// The return value says whether the row could be read, and `holds` whether a tested text has the
// needle. The texts lie next to each other but are searched one by one, since a match across the
// border of two would be false.
bool SearchIndexImage::Verify(std::uint32_t row, const QByteArray& needle,
                              const std::array<bool, kTexts>& tested, bool& holds) const {
    holds = false;
    RowRecord record{};
    if (!ReadRecord(row, record))
        return false;
    const unsigned char* text = mData + mHeader.textsOffset + record.textOffset;
    for (int k = 0; k < kTexts; ++k) {
        const std::uint32_t length = record.textBytes[k];
        if (tested[size_t(k)] && length >= std::uint32_t(needle.size()) &&
            ::memmem(text, length, needle.constData(), size_t(needle.size())) != nullptr) {
            holds = true;
            return true;
        }
        // Columns that are not tested are stepped over too, or the next text would be looked for
        // in the wrong place.
        text += length;
    }
    return true;
}

bool SearchIndexImage::Find(const QString& wanted, const std::array<bool, kTexts>& tested,
                            const std::vector<int>& tables, ImageHits& hits) const {
    hits.rows.assign(tables.size(), {});
    hits.looked.assign(tables.size(), 0);
    if (wanted.size() < 3)
        return false;
    // The lists of the wanted text's trigrams, the shortest first.
    const auto* units = reinterpret_cast<const char16_t*>(wanted.utf16());
    std::vector<std::uint64_t> keys;
    for (qsizetype i = 0; i + 2 < wanted.size(); ++i)
        keys.push_back(TrigramKey(units[i], units[i + 1], units[i + 2]));
    // A trigram that occurs twice needs its list read just once: "aaaa" gives the key of "aaa" two
    // times and keeps one.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    const auto* dictionary = reinterpret_cast<const unsigned char*>(mData + mHeader.dictOffset);
    std::vector<DictEntry> lists;
    for (const std::uint64_t key : keys) {
        std::uint64_t low = 0;
        std::uint64_t high = mHeader.trigramCount;
        DictEntry entry{};
        bool found = false;
        while (low < high) {
            const std::uint64_t middle = low + (high - low) / 2;
            std::memcpy(&entry, dictionary + middle * sizeof(DictEntry), sizeof entry);
            if (entry.key == key) {
                found = true;
                break;
            }
            if (entry.key < key)
                low = middle + 1;
            else
                high = middle;
        }
        if (!found)
            return true; // no row holds this trigram, so none holds the text
        // Checked before any pointer into the postings is formed; the limit on the count also
        // bounds the reserve below.
        if (!FitsIn(entry.offset, entry.bytes, mHeader.postingsBytes) ||
            entry.count > mHeader.rowCount)
            return false;
        lists.push_back(entry);
    }
    std::sort(lists.begin(), lists.end(),
              [](const DictEntry& a, const DictEntry& b) { return a.count < b.count; });
    const unsigned char* postings = mData + mHeader.postingsOffset;

    // The rows of the shortest list, then only those also in the next lists, as long as
    // reading a list costs less than looking into the texts of the rows it would rule out.
    std::vector<std::uint32_t> candidates;
    candidates.reserve(lists.front().count);
    PostingCursor first(postings + lists.front().offset, lists.front().bytes, mHeader.rowCount);
    for (std::uint32_t row = 0; first.Next(row);)
        candidates.push_back(row);
    // A list that yields more or fewer rows than its entry states is treated as damage.
    if (first.broken() || candidates.size() != lists.front().count)
        return false;
    constexpr std::uint64_t kTextPerRow = 32; // a row's texts cost about so many list entries
    std::vector<std::uint32_t> kept;
    std::size_t used = 1;
    for (; used < lists.size() && !candidates.empty(); ++used) {
        const DictEntry& list = lists[used];
        // With 10 candidates a list of 320 rows is still read and one of 321 is not. Stopping
        // altogether is right because the later lists are at least as long and the candidates
        // never grow in number. What the skipped lists would have ruled out is left to Verify.
        if (list.count > candidates.size() * kTextPerRow)
            break;
        PostingCursor cursor(postings + list.offset, list.bytes, mHeader.rowCount);
        kept.clear();
        std::size_t c = 0;
        // Both sides ascend, so one pass suffices: candidates 2, 5, 9 against the list 1, 5, 8, 9
        // keep 5 and 9. The loop ends as soon as the candidates are used up, without reading the
        // rest of the list.
        for (std::uint32_t row = 0; c < candidates.size() && cursor.Next(row);) {
            while (c < candidates.size() && candidates[c] < row)
                ++c;
            if (c < candidates.size() && candidates[c] == row)
                kept.push_back(candidates[c++]);
        }
        if (cursor.broken())
            return false;
        candidates.swap(kept);
    }
    // Three units are one trigram: its list holds exactly the rows with the text somewhere.
    const bool exact = wanted.size() == 3 && used == lists.size() &&
                       std::all_of(tested.begin(), tested.end(), [](bool t) { return t; });

    // Which place in `tables` each table of the image has.
    std::vector<int> place(mTables.size(), -1);
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (tables[i] >= 0 && std::size_t(tables[i]) < mTables.size())
            place[std::size_t(tables[i])] = int(i);
    }
    QByteArray needle;
    AppendUnits(wanted, needle);
    std::size_t table = 0;
    for (const std::uint32_t row : candidates) {
        // Candidates ascend, so the table number only moves forward, past empty tables as well.
        while (table < mTables.size() &&
               row >= std::uint64_t(mTables[table].firstRow) + mTables[table].rowCount)
            ++table;
        if (table == mTables.size())
            return false;
        if (place[table] < 0)
            continue;
        // Counts the candidates that were left, whether or not the text is then found in them.
        ++hits.looked[std::size_t(place[table])];
        // Longer texts need Verify because their trigrams may lie apart: a row with "abcxbcd" has
        // both trigrams of "abcd" but not the text. Verify is also needed when a column is left
        // out, since the postings do not tell which column a trigram came from.
        bool holds = exact;
        if (!exact && !Verify(row, needle, tested, holds))
            return false;
        if (holds)
            hits.rows[std::size_t(place[table])].push_back(row);
    }
    return true;
}

} // namespace qh
