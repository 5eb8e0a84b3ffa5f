#pragma once

#include "catalogdb/SearchIndexFormat.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace qh {

// The index file being made (see SearchIndexFormat.h): the parts, each made by a thread of its
// own, put their texts into it as they go; FinishSearchIndex writes everything else.
class SearchIndexOutput {
public:
    // `fd`: an empty file open for writing, which stays the caller's.
    explicit SearchIndexOutput(int fd) : mFd(fd) {}

    // Writes a run of texts behind those already written; `offset` receives its place in the
    // texts section. False once any write failed.
    bool AddTexts(QByteArrayView bytes, std::uint64_t& offset);
    int fd() const { return mFd; }
    // The system's error number of the first write that failed, or 0.
    int error() const { return mError.load(); }
    std::uint64_t textsBytes() const { return mTextsEnd.load(); }

private:
    int mFd;
    std::atomic<std::uint64_t> mTextsEnd{0};
    std::atomic<int> mError{0};
};

// The rows of consecutive tables of the index, made by one thread: each table's rows are added
// in the order they are to be listed (the German order of their names, equal names by row id).
class SearchIndexPart {
public:
    explicit SearchIndexPart(SearchIndexOutput& output);

    void BeginTable(const QString& name);
    // The row's texts in the order of kSearchedColumns: name, declaration, example, description.
    void AddRow(std::int64_t rowid, const std::array<QStringView, searchindex::kTexts>& texts);
    // Writes the texts still held here; false when the output failed.
    bool Flush();

    std::size_t rowCount() const { return mRows.size(); }

private:
    friend bool FinishSearchIndex(SearchIndexOutput& output,
                                  const std::vector<const SearchIndexPart*>& parts,
                                  const searchindex::Stamp& stamp, int* error);
    struct Posting {
        std::uint64_t key = 0;
        std::uint32_t count = 0;
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        std::vector<std::uint8_t> bytes;
    };
    // A place of the open-addressing table of trigrams: the key, its posting's place + 1 (0 for
    // a free place), and the row + 1 that noted it last, so that a row counts once.
    struct Slot {
        std::uint64_t key = 0;
        std::uint32_t posting = 0;
        std::uint32_t lastRow = 0;
    };
    void Note(std::uint64_t key, std::uint32_t row);
    void Grow();

    SearchIndexOutput& mOutput;
    std::vector<searchindex::RowRecord> mRows;
    std::vector<searchindex::TableRecord> mTables;
    QString mNames;
    QByteArray mTexts; // of the rows from mFirstHeld on, not yet written
    std::size_t mFirstHeld = 0;
    QString mLowered;
    std::vector<Posting> mPostings;
    std::vector<Slot> mSlots;
    int mSlotBits = 0;
};

// Writes the parts' rows (in the order of the parts), tables, names, dictionary and postings
// behind the texts, then the header with both hashes. False with the system's error number.
bool FinishSearchIndex(SearchIndexOutput& output, const std::vector<const SearchIndexPart*>& parts,
                       const searchindex::Stamp& stamp, int* error);

} // namespace qh
