#include "catalogimport/JetPages.h"

#include <cstring>

namespace qh::jet {

namespace {

// The length bits of a memo or OLE header; the two top bits say where the value lies.
constexpr quint32 kLongValueLengthMask = 0x3fffffff;
constexpr quint32 kLongValueInline = 0x80000000;  // the value follows the header in the row
constexpr quint32 kLongValueOnePage = 0x40000000; // the value is one row of another page

} // namespace

quint32 Int32At(const unsigned char* bytes) {
    return quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 |
           quint32(bytes[3]) << 24;
}

int Int16At(const unsigned char* bytes) {
    return bytes[0] | bytes[1] << 8;
}

bool ReadPageRow(MdbHandle* mdb, quint32 pageRow, qint64 pages, QByteArray* bytes, bool longValue) {
    const quint32 page = pageRow >> 8;
    const int row = int(pageRow & 0xff);
    const ssize_t pageSize = mdb->fmt->pg_size;
    if (page == 0 || qint64(page) >= pages || mdb_read_alt_pg(mdb, page) != pageSize)
        return false;
    const unsigned char* buffer = mdb->alt_pg_buf;
    const int rowCountOffset = mdb->fmt->row_count_offset;
    // The row's offset must lie inside the page, whatever the damaged row count says.
    if (buffer[0] != kDataPage || row >= Int16At(buffer + rowCountOffset) ||
        rowCountOffset + 4 + 2 * row > pageSize ||
        (longValue && std::memcmp(buffer + 4, "LVAL", 4) != 0))
        return false;
    const int start = Int16At(buffer + rowCountOffset + 2 + 2L * row) & kRowOffsetMask;
    const int end =
        row == 0 ? int(pageSize) : Int16At(buffer + rowCountOffset + 2L * row) & kRowOffsetMask;
    if (start > end || end > pageSize || start < rowCountOffset)
        return false;
    *bytes = QByteArray(reinterpret_cast<const char*>(buffer) + start, end - start);
    return true;
}

bool ReadLongValue(MdbHandle* mdb, const unsigned char* header, int size, qint64 fileSize,
                   QByteArray* value, LongValueFault* fault, std::vector<quint32>* places) {
    value->clear();
    if (size == 0)
        return true;
    if (size < MDB_MEMO_OVERHEAD)
        return false;
    const quint32 word = Int32At(header);
    const quint32 length = word & kLongValueLengthMask;
    const quint32 kind = word & ~kLongValueLengthMask;
    fault->stored = length;
    if (qint64(length) > fileSize)
        return false;
    const qint64 pages = fileSize / mdb->fmt->pg_size;
    if (kind == kLongValueInline) {
        value->append(reinterpret_cast<const char*>(header) + MDB_MEMO_OVERHEAD,
                      size - MDB_MEMO_OVERHEAD);
    } else if (kind == kLongValueOnePage) {
        if (places)
            places->push_back(Int32At(header + 4));
        if (!ReadPageRow(mdb, Int32At(header + 4), pages, value, true))
            value->clear();
    } else if (kind == 0) {
        // Each row of the chain starts with the page and row of the next one. A chain that
        // goes on after the stored length has been read means a damaged length: a length of 0
        // with a page, or one that ends just where a page of the chain ends.
        quint32 next = Int32At(header + 4);
        QByteArray part;
        for (qint64 hops = 0; next != 0 && hops <= pages; ++hops) {
            if (value->size() >= qint64(length)) {
                fault->goesOn = true;
                break;
            }
            if (places)
                places->push_back(next);
            if (!ReadPageRow(mdb, next, pages, &part, true) || part.size() < 4)
                break;
            next = Int32At(reinterpret_cast<const unsigned char*>(part.constData()));
            value->append(part.constData() + 4, part.size() - 4);
        }
    } else {
        return false;
    }
    fault->readable = value->size();
    return !fault->goesOn && value->size() == qint64(length);
}

bool ReadFieldLongValue(MdbHandle* mdb, const MdbField& field, qint64 fileSize, QByteArray* value,
                        LongValueFault* fault, std::vector<quint32>* places) {
    value->clear();
    if (field.siz == 0)
        return true;
    if (field.siz < 0 || field.start < 0 || field.start + field.siz > int(mdb->fmt->pg_size))
        return false;
    return ReadLongValue(mdb, mdb->pg_buf + field.start, field.siz, fileSize, value, fault, places);
}

unsigned long PageOwner(MdbHandle* mdb) {
    return Int32At(mdb->pg_buf + 4);
}

int MostColumns(MdbHandle* mdb, unsigned long page) {
    if (mdb_read_alt_pg(mdb, page) != mdb->fmt->pg_size)
        return -1;
    return Int16At(mdb->alt_pg_buf + (IS_JET3(mdb) ? 0x15 : 0x29));
}

bool IsTableDefinitionPage(MdbHandle* mdb, unsigned long page) {
    return mdb_read_alt_pg(mdb, page) == mdb->fmt->pg_size &&
           mdb->alt_pg_buf[0] == kTableDefinitionPage;
}

bool IsUserTableDefinition(MdbHandle* mdb, unsigned long page) {
    const int typeOffset = IS_JET3(mdb) ? 0x14 : 0x28;
    return IsTableDefinitionPage(mdb, page) && mdb->alt_pg_buf[typeOffset] == 'N';
}

std::vector<ColumnDescriptor> ColumnDescriptors(MdbHandle* mdb, unsigned long page,
                                                qint64 fileSize) {
    // The definition goes on over a chain of pages, each after its 8-byte header.
    const qint64 pageSize = mdb->fmt->pg_size;
    QByteArray definition;
    for (qint64 hops = 0; page != 0 && hops < fileSize / pageSize; ++hops) {
        if (!IsTableDefinitionPage(mdb, page))
            return {};
        const auto* bytes = reinterpret_cast<const char*>(mdb->alt_pg_buf);
        definition.append(definition.isEmpty() ? bytes : bytes + 8,
                          definition.isEmpty() ? pageSize : pageSize - 8);
        page = Int32At(mdb->alt_pg_buf + 4);
    }
    // Where Jet 3 and Jet 4 (and ACE) keep the counts and each column's entry.
    const bool jet3 = IS_JET3(mdb);
    const int columnCount = jet3 ? 25 : 45;
    const int realIndexCount = jet3 ? 31 : 51;
    const int realIndexes = jet3 ? 43 : 63;
    const int realIndexSize = jet3 ? 8 : 12;
    const int columnSize = jet3 ? 18 : 25;
    const int numberAt = jet3 ? 1 : 5;
    const int lengthAt = jet3 ? 16 : 23;
    const auto* bytes = reinterpret_cast<const unsigned char*>(definition.constData());
    if (definition.size() < realIndexes)
        return {};
    const int columns = Int16At(bytes + columnCount);
    const qint64 start = realIndexes + qint64(Int32At(bytes + realIndexCount)) * realIndexSize;
    if (start + qint64(columns) * columnSize > definition.size())
        return {};
    std::vector<ColumnDescriptor> descriptors;
    for (int c = 0; c < columns; ++c) {
        const unsigned char* entry = bytes + start + qint64(c) * columnSize;
        constexpr unsigned char kCalculated = 0xc0; // of the extended flags, from Access 2010
        descriptors.push_back({entry[0], Int16At(entry + numberAt), Int16At(entry + lengthAt),
                               !jet3 && (entry[16] & kCalculated) != 0,
                               jet3 ? 0 : Int32At(entry + 9)});
    }
    return descriptors;
}

} // namespace qh::jet
