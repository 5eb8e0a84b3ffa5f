#pragma once

#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>

// The layout of the full search's index file, shared by the code that writes it and the code
// that reads it. A flat file, mapped into memory to be searched:
//
//   header (256 bytes)
//   texts      every indexed row's four searched texts, lowered as the search lowers them and
//              written unit by unit as UTF-8 writes a character (a lone surrogate as three bytes
//              of its own), so that one text holds another exactly when its bytes do
//   rows       one RowRecord per row: the tables one after another, in a table its rows in the
//              German order of their names (equal names by row id)
//   tables     one TableRecord per table, in the order of their rows
//   names      UTF-16: every table's name and every row's name as the catalog holds it
//   dictionary one DictEntry per trigram (three lowered UTF-16 units), ascending by key
//   postings   per trigram the rows whose texts hold it: ascending row numbers, each written as
//              its distance to the one before (the first as its number + 1) in 7-bit groups
//
// Numbers are in the machine's byte order, which the header names; sections begin on 8 bytes.
namespace qh::searchindex {

inline constexpr char kMagic[8] = {'Q', 'H', 'S', 'U', 'C', 'H', 'E', '1'};
inline constexpr std::uint32_t kByteOrderMark = 0x01020304;
inline constexpr std::uint32_t kFormatVersion = 1;
inline constexpr std::size_t kHeaderBytes = 256;
inline constexpr int kTexts = 4; // the searched columns, in the order of kSearchedColumns

// Where the catalog stood when the index was made: filled and compared by the engine.
struct Stamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::uint32_t changeCounter = 0;
    std::uint32_t flags = 0;
    std::int32_t catalogNumber = 0; // which catalog it is, where it has a number
    std::uint32_t reserved = 0;
    bool operator==(const Stamp&) const = default;
};

struct Header {
    char magic[8]{};
    std::uint32_t byteOrder{};
    std::uint32_t formatVersion{};
    std::uint64_t fileBytes{};
    std::uint64_t contentHash{}; // of the bytes after the header
    std::uint64_t headerHash{};  // of the header with this field 0
    std::uint32_t tableCount{};
    std::uint32_t textCount{};
    std::uint64_t rowCount{};
    std::uint64_t trigramCount{};
    std::uint64_t textsOffset{};
    std::uint64_t textsBytes{};
    std::uint64_t rowsOffset{};
    std::uint64_t tablesOffset{};
    std::uint64_t namesOffset{};
    std::uint64_t namesUnits{};
    std::uint64_t dictOffset{};
    std::uint64_t postingsOffset{};
    std::uint64_t postingsBytes{};
    Stamp stamp;
    unsigned char reserved[kHeaderBytes - 184]{};
};
static_assert(sizeof(Header) == kHeaderBytes);

struct RowRecord {
    std::int64_t rowid;
    std::uint64_t textOffset; // in the texts section
    std::uint32_t textBytes[kTexts];
    std::uint32_t nameOffset; // in the names section, in units
    std::uint32_t nameUnits;
};
static_assert(sizeof(RowRecord) == 40);

struct TableRecord {
    std::uint32_t nameOffset;
    std::uint32_t nameUnits;
    std::uint32_t firstRow;
    std::uint32_t rowCount;
};
static_assert(sizeof(TableRecord) == 16);

struct DictEntry {
    std::uint64_t key;
    std::uint64_t offset; // in the postings section
    std::uint32_t count;
    std::uint32_t bytes;
};
static_assert(sizeof(DictEntry) == 24);

// The key of three lowered units.
inline std::uint64_t TrigramKey(char16_t a, char16_t b, char16_t c) {
    return std::uint64_t(a) << 32 | std::uint64_t(b) << 16 | std::uint64_t(c);
}

// Appends the lowered text's units, each as UTF-8 writes one character.
void AppendUnits(QStringView lowered, QByteArray& bytes);

} // namespace qh::searchindex
