/*
 * Builds the index file from parts that each collect tables, rows, names and trigram postings in
 * memory. The bulky lowered texts go to the file early: Flush appends them through the shared
 * SearchIndexOutput, which hands every part its own range. Within a part, BeginTable comes before
 * the AddRow calls of its table, and a Flush after the last row. FinishSearchIndex then shifts the
 * parts' numbers to those of the whole, merges the postings, and writes the header last, once
 * everything it describes is in the file.
 */
#include "catalogdb/SearchIndexWriter.h"

#include "base/ContentHash.h"
#include "base/MappedFile.h"
#include "base/WriteAll.h"
#include "catalogdb/TextMatcher.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace qh {

using namespace searchindex;

namespace {

// Texts are written once this many bytes are held.
constexpr qsizetype kTextsRun = 1 << 20;
// The first size of a part's trigram table, as a power of two.
constexpr int kFirstSlotBits = 12;

// Writes the low seven bits first and sets the high bit while more follow; the cast drops what
// lies above the byte. 300 becomes AC 02: 300 | 0x80 cut to a byte is AC, and 300 >> 7 is 2.
void PutVarint(std::vector<std::uint8_t>& out, std::uint32_t value) {
    while (value >= 0x80) {
        out.push_back(std::uint8_t(value | 0x80));
        value >>= 7;
    }
    out.push_back(std::uint8_t(value));
}

void PutVarint(QByteArray& out, std::uint32_t value) {
    while (value >= 0x80) {
        out.append(char(value | 0x80));
        value >>= 7;
    }
    out.append(char(value));
}

// The length of the first number of a list the part wrote itself.
std::size_t VarintLength(const std::vector<std::uint8_t>& bytes) {
    // Counts the bytes with the high bit set and adds the last one, which lacks it. The list must
    // hold at least one number, which Note ensures by writing a row as soon as it creates a
    // posting.
    std::size_t length = 0;
    while (length < bytes.size() && (bytes[length] & 0x80))
        ++length;
    return length + 1;
}

// Takes the top bits of the product, so `bits` must match the table's size: 12 bits give a slot
// from 0 to 4095.
std::size_t SlotOf(std::uint64_t key, int bits) {
    return std::size_t((key * 0x9E3779B97F4A7C15ULL) >> (64 - bits));
}

std::uint64_t AlignUp(std::uint64_t offset) {
    // 13 becomes 16, and 16 stays 16.
    return (offset + 7) & ~std::uint64_t(7);
}

template <class Record> QByteArrayView BytesOf(const std::vector<Record>& records) {
    // The view borrows the vector's memory, so the vector must live and stay unchanged until the
    // bytes are written.
    return {reinterpret_cast<const char*>(records.data()),
            qsizetype(records.size() * sizeof(Record))};
}

// Writes the file's sections in order, each from its offset on.
class SectionWriter {
public:
    SectionWriter(int fd, std::uint64_t at) : mFd(fd), mAt(at) {}
    bool Put(QByteArrayView bytes) {
        // After the first failure nothing more is written, but the position still advances. The
        // callers can therefore go on computing offsets and check the error once at the end.
        if (mError == 0 && !bytes.isEmpty())
            mError = WriteAllAt(mFd, bytes, off_t(mAt));
        mAt += std::uint64_t(bytes.size());
        return mError == 0;
    }
    bool PadTo8() {
        static const char kZeros[8] = {};
        return Put(QByteArrayView(kZeros, qsizetype(AlignUp(mAt) - mAt)));
    }
    std::uint64_t at() const { return mAt; }
    int error() const { return mError; }

private:
    int mFd;
    std::uint64_t mAt;
    int mError = 0;
};

} // namespace

// Each unit is encoded by itself, so a surrogate pair takes six bytes instead of the four of
// ordinary UTF-8. U+00E4 becomes C3 A4. The index texts and the needle in SearchIndexImage::Find
// both come from here, which is what makes comparing their bytes valid.
void searchindex::AppendUnits(QStringView lowered, QByteArray& bytes) {
    const qsizetype start = bytes.size();
    // Three bytes per unit is the most any unit needs; the surplus is cut off at the end.
    bytes.resize(start + 3 * lowered.size());
    char* out = bytes.data() + start;
    for (const QChar c : lowered) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            *out++ = char(u);
        } else if (u < 0x800) {
            *out++ = char(0xC0 | (u >> 6));
            *out++ = char(0x80 | (u & 0x3F));
        } else {
            *out++ = char(0xE0 | (u >> 12));
            *out++ = char(0x80 | ((u >> 6) & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
        }
    }
    bytes.resize(out - bytes.constData());
}

bool SearchIndexOutput::AddTexts(QByteArrayView bytes, std::uint64_t& offset) {
    // The range is claimed in one atomic step before the write, so parts working at the same time
    // get ranges that do not overlap. The claim stands even if the write fails.
    offset = mTextsEnd.fetch_add(std::uint64_t(bytes.size()));
    if (mError.load() != 0)
        return false;
    if (const int error = WriteAllAt(mFd, bytes, off_t(kHeaderBytes + offset)); error != 0) {
        int none = 0;
        // Succeeds just while no error is stored, so the first failure is the one that gets
        // reported.
        mError.compare_exchange_strong(none, error);
        return false;
    }
    return true;
}

SearchIndexPart::SearchIndexPart(SearchIndexOutput& output)
    : mOutput(output), mSlots(std::size_t(1) << kFirstSlotBits), mSlotBits(kFirstSlotBits) {}

// The offsets and the first row count from the start of this part; FinishSearchIndex adds what the
// parts before it hold.
void SearchIndexPart::BeginTable(const QString& name) {
    TableRecord table{};
    table.nameOffset = std::uint32_t(mNames.size());
    table.nameUnits = std::uint32_t(name.size());
    table.firstRow = std::uint32_t(mRows.size());
    mNames += name;
    mTables.push_back(table);
}

// Rows are numbered in the order of the calls, so the caller has to add them in list order, after
// BeginTable. The name is kept as given for display, while all four texts are lowered for the
// search.
void SearchIndexPart::AddRow(std::int64_t rowid, const std::array<QStringView, kTexts>& texts) {
    const auto row = std::uint32_t(mRows.size());
    RowRecord record{};
    record.rowid = rowid;
    record.nameOffset = std::uint32_t(mNames.size());
    record.nameUnits = std::uint32_t(texts[0].size());
    mNames += texts[0];
    record.textOffset = std::uint64_t(mTexts.size()); // in what is held; placed by Flush
    for (int k = 0; k < kTexts; ++k) {
        TextMatcher::Lower(texts[size_t(k)], mLowered);
        const qsizetype before = mTexts.size();
        AppendUnits(mLowered, mTexts);
        record.textBytes[k] = std::uint32_t(mTexts.size() - before);
        const auto* units = reinterpret_cast<const char16_t*>(mLowered.utf16());
        // A text of fewer than three units yields no trigram, so its row cannot be found through
        // it.
        for (qsizetype i = 0; i + 2 < mLowered.size(); ++i)
            Note(TrigramKey(units[i], units[i + 1], units[i + 2]), row);
    }
    mRows.push_back(record);
    ++mTables.back().rowCount;
    // The result can be ignored here because the output keeps the error, and FinishSearchIndex
    // asks for it first.
    if (mTexts.size() >= kTextsRun)
        Flush();
}

// Adds the row to the trigram's list, which is found through a hash table with linear probing. A
// slot holds the posting's number plus one, so that 0 can mean empty.
void SearchIndexPart::Note(std::uint64_t key, std::uint32_t row) {
    std::size_t mask = mSlots.size() - 1;
    std::size_t place = SlotOf(key, mSlotBits);
    while (mSlots[place].posting != 0 && mSlots[place].key != key)
        place = (place + 1) & mask;
    if (mSlots[place].posting == 0) {
        // Keeps at least half of the slots empty, so probing always reaches a free one: 4096 slots
        // take 2048 trigrams, and the next new one doubles the table. The place found before is
        // void after that and is looked up again.
        if ((mPostings.size() + 1) * 2 > mSlots.size()) {
            Grow();
            mask = mSlots.size() - 1;
            place = SlotOf(key, mSlotBits);
            while (mSlots[place].posting != 0)
                place = (place + 1) & mask;
        }
        mPostings.push_back(Posting{key, 0, 0, 0, {}});
        mSlots[place] = Slot{key, std::uint32_t(mPostings.size()), 0};
    }
    Slot& slot = mSlots[place];
    // The row is stored plus one, so that 0 means none yet. A trigram that recurs in the same row,
    // in the same text or another, is listed once.
    if (slot.lastRow == row + 1)
        return;
    slot.lastRow = row + 1;
    Posting& posting = mPostings[slot.posting - 1];
    // Rows 4 and 10 are written as 5 and 6.
    PutVarint(posting.bytes, posting.count == 0 ? row + 1 : row - posting.last);
    if (posting.count == 0)
        posting.first = row;
    posting.last = row;
    ++posting.count;
}

// Doubles the table and places every used slot anew, since its place depends on the number of
// bits. The postings themselves do not move, so the numbers in the slots stay valid.
void SearchIndexPart::Grow() {
    const std::vector<Slot> old = std::move(mSlots);
    ++mSlotBits;
    mSlots.assign(std::size_t(1) << mSlotBits, Slot{});
    const std::size_t mask = mSlots.size() - 1;
    for (const Slot& slot : old) {
        if (slot.posting == 0)
            continue;
        std::size_t place = SlotOf(slot.key, mSlotBits);
        while (mSlots[place].posting != 0)
            place = (place + 1) & mask;
        mSlots[place] = slot;
    }
}

bool SearchIndexPart::Flush() {
    if (mTexts.isEmpty())
        return mOutput.error() == 0;
    std::uint64_t base = 0;
    const bool written = mOutput.AddTexts(mTexts, base);
    // Moves offsets from the held buffer to the texts section. It starts at the first row not yet
    // placed, since earlier rows would otherwise be shifted a second time.
    for (std::size_t r = mFirstHeld; r < mRows.size(); ++r)
        mRows[r].textOffset += base;
    mFirstHeld = mRows.size();
    mTexts.clear();
    return written;
}

// The order of `parts` becomes the order of tables and rows in the file. The row numbers in the
// postings rest on the same order, so it must not change between the steps below.
bool FinishSearchIndex(SearchIndexOutput& output, const std::vector<const SearchIndexPart*>& parts,
                       const Stamp& stamp, int* error) {
    const auto fail = [&](int code) {
        if (error)
            *error = code;
        return false;
    };
    if (output.error() != 0)
        return fail(output.error());
    // Where each part's rows and names begin in the whole.
    std::vector<std::uint64_t> rowBase;
    std::vector<std::uint64_t> nameBase;
    std::uint64_t rows = 0;
    std::uint64_t names = 0;
    std::uint64_t tables = 0;
    for (const SearchIndexPart* part : parts) {
        if (!part->mTexts.isEmpty())
            return fail(EINVAL); // not flushed
        rowBase.push_back(rows);
        nameBase.push_back(names);
        rows += part->mRows.size();
        names += std::uint64_t(part->mNames.size());
        tables += part->mTables.size();
    }
    // Matches SearchIndexImage::Open, which wants counts below UINT32_MAX, and leaves room for a
    // row number plus one in 32 bits.
    constexpr std::uint64_t kMost = std::numeric_limits<std::uint32_t>::max() - 1;
    if (rows > kMost || names > kMost || tables > kMost)
        return fail(EFBIG);

    Header header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.byteOrder = kByteOrderMark;
    header.formatVersion = kFormatVersion;
    header.tableCount = std::uint32_t(tables);
    header.textCount = kTexts;
    header.rowCount = rows;
    header.textsOffset = kHeaderBytes;
    header.textsBytes = output.textsBytes();
    header.stamp = stamp;

    SectionWriter file(output.fd(), kHeaderBytes + header.textsBytes);
    file.PadTo8();
    header.rowsOffset = file.at();
    for (std::size_t p = 0; p < parts.size(); ++p) {
        // Works on a copy because the parts are const. The text offsets are already those of the
        // whole file's section, set by Flush, so just the names are shifted.
        std::vector<RowRecord> records = parts[p]->mRows;
        for (RowRecord& record : records)
            record.nameOffset += std::uint32_t(nameBase[p]);
        file.Put(BytesOf(records));
    }
    header.tablesOffset = file.at();
    for (std::size_t p = 0; p < parts.size(); ++p) {
        std::vector<TableRecord> records = parts[p]->mTables;
        for (TableRecord& record : records) {
            record.nameOffset += std::uint32_t(nameBase[p]);
            record.firstRow += std::uint32_t(rowBase[p]);
        }
        file.Put(BytesOf(records));
    }
    file.PadTo8();
    header.namesOffset = file.at();
    header.namesUnits = names;
    for (const SearchIndexPart* part : parts)
        file.Put(QByteArrayView(reinterpret_cast<const char*>(part->mNames.utf16()),
                                part->mNames.size() * qsizetype(sizeof(char16_t))));
    file.PadTo8();

    // Every part's lists of one trigram become one list: the parts' rows follow each other.
    struct Piece {
        std::uint64_t key;
        std::uint32_t part;
        std::uint32_t posting;
    };
    std::vector<Piece> pieces;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        for (std::size_t k = 0; k < parts[p]->mPostings.size(); ++k)
            pieces.push_back({parts[p]->mPostings[k].key, std::uint32_t(p), std::uint32_t(k)});
    }
    // Within one trigram the pieces go by part, which keeps the row numbers of the merged list
    // ascending.
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
        return a.key != b.key ? a.key < b.key : a.part < b.part;
    });
    std::vector<DictEntry> dictionary;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i == 0 || pieces[i].key != pieces[i - 1].key)
            dictionary.push_back(DictEntry{pieces[i].key, 0, 0, 0});
    }
    header.trigramCount = dictionary.size();
    header.dictOffset = file.at();
    // The dictionary's size is known now but its offsets and lengths are not, so its place is left
    // free, the postings are written behind it, and the entries follow afterwards.
    header.postingsOffset = header.dictOffset + dictionary.size() * sizeof(DictEntry);
    SectionWriter postings(output.fd(), header.postingsOffset);
    QByteArray run;
    std::uint64_t written = 0;
    std::size_t entry = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0 && pieces[i].key != pieces[i - 1].key)
            ++entry;
        DictEntry& list = dictionary[entry];
        const bool firstPiece = i == 0 || pieces[i].key != pieces[i - 1].key;
        // The bytes still held in `run` count as well, as they will land before this list.
        if (firstPiece)
            list.offset = written + std::uint64_t(run.size());
        const SearchIndexPart::Posting& posting =
            parts[pieces[i].part]->mPostings[pieces[i].posting];
        const std::uint64_t base = rowBase[pieces[i].part];
        const std::uint64_t first = base + posting.first;
        const std::uint64_t previous =
            firstPiece ? 0
                       : rowBase[pieces[i - 1].part] +
                             parts[pieces[i - 1].part]->mPostings[pieces[i - 1].posting].last;
        const qsizetype before = run.size();
        // Only a piece's first number depends on what precedes it; the remaining distances are
        // copied as they are. Say the trigram's last row so far is 90 and the next part begins at
        // row 100 with the list 5, 2 (its rows 4 and 6): the whole rows are 104 and 106, so 14, 2
        // is written.
        PutVarint(run, std::uint32_t(firstPiece ? first + 1 : first - previous));
        const std::size_t skip = VarintLength(posting.bytes);
        run.append(reinterpret_cast<const char*>(posting.bytes.data()) + skip,
                   qsizetype(posting.bytes.size() - skip));
        list.count += posting.count;
        list.bytes += std::uint32_t(run.size() - before);
        if (run.size() >= kTextsRun) {
            postings.Put(run);
            written += std::uint64_t(run.size());
            run.clear();
        }
    }
    postings.Put(run);
    written += std::uint64_t(run.size());
    header.postingsBytes = written;
    file.Put(BytesOf(dictionary));
    if (file.error() != 0 || postings.error() != 0)
        return fail(file.error() != 0 ? file.error() : postings.error());
    header.fileBytes = header.postingsOffset + header.postingsBytes;
    // Sets the exact length, since Open refuses a file whose size differs from fileBytes.
    if (::ftruncate(output.fd(), off_t(header.fileBytes)) != 0)
        return fail(errno);

    // The content's hash from the file as written, which also finds a write the system lost.
    {
        MappedFile mapped;
        int mapError = 0;
        // Adopt takes the descriptor over, so it gets a duplicate and the output's own stays open
        // for writing the header.
        UniqueFd again(::fcntl(output.fd(), F_DUPFD_CLOEXEC, 0));
        if (!again.IsValid() || !mapped.Adopt(std::move(again), &mapError))
            return fail(mapError != 0 ? mapError : errno);
        if (mapped.size() != header.fileBytes)
            return fail(EIO);
        header.contentHash =
            ContentHash(mapped.data() + kHeaderBytes, mapped.size() - kHeaderBytes);
    }
    // Has to come after every other field is filled in, with this one at 0, just as Open computes
    // it when checking.
    header.headerHash = 0;
    header.headerHash = ContentHash(&header, sizeof header);
    if (const int rc = WriteAllAt(
            output.fd(), QByteArrayView(reinterpret_cast<const char*>(&header), sizeof header), 0);
        rc != 0)
        return fail(rc);
    return true;
}

} // namespace qh
