#include "catalogimport/JetReader.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QString>
#include <QStringList>

// glib first: mdbtools.h uses its types without including it in C++.
#include <glib.h>
#include <mdbtools.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sys/stat.h>

namespace qh {

namespace {

// libmdb's own buffer size for one bound value; text columns hold at most 255 characters.
constexpr size_t kBindSize = 16384;
// The length bits of a memo or OLE header; the two top bits say where the value lies.
constexpr unsigned long kLongValueLengthMask = 0x3fffffff;
constexpr int kRowOffsetMask = 0x1fff;
constexpr quint32 kLongValueInline = 0x80000000;  // the value follows the header in the row
constexpr quint32 kLongValueOnePage = 0x40000000; // the value is one row of another page
constexpr unsigned char kDataPage = 0x01;
constexpr unsigned char kTableDefinitionPage = 0x02;
// The catalog table MSysObjects starts on this page in every Access file.
constexpr unsigned long kCatalogPage = 2;

// libmdb reads these variables when it opens a file: they choose the character sets it
// converts from and to, and switch on debug output. A user's settings must not change what
// an import writes, so they are fixed while a file is open and put back afterwards.
class LibmdbEnvironment {
public:
    LibmdbEnvironment() {
        Set("MDBICONV", "UTF-8");
        Set("MDB_JET3_CHARSET", "CP1252");
        Set("MDBOPTS", nullptr);
        Set("MDBPATH", nullptr);
    }
    ~LibmdbEnvironment() {
        for (const Saved& saved : mSaved) {
            if (saved.had)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
    }
    LibmdbEnvironment(const LibmdbEnvironment&) = delete;
    LibmdbEnvironment& operator=(const LibmdbEnvironment&) = delete;

private:
    struct Saved {
        const char* name;
        bool had;
        QByteArray value;
    };
    void Set(const char* name, const char* value) {
        mSaved.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    std::vector<Saved> mSaved;
};

// Numbers are printed with printf; the user's locale would turn 3.5 into "3,5".
class CNumericLocale {
public:
    CNumericLocale() : mC(newlocale(LC_ALL_MASK, "C", locale_t(nullptr))) {
        if (mC)
            mPrevious = uselocale(mC);
    }
    ~CNumericLocale() {
        if (mC) {
            uselocale(mPrevious);
            freelocale(mC);
        }
    }
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    locale_t mC;
    locale_t mPrevious = locale_t(nullptr);
};

bool IsIntegerType(int type) {
    return type == MDB_BYTE || type == MDB_INT || type == MDB_LONGINT;
}

bool IsLeftOut(const QString& name) {
    return name.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive) ||
           name.startsWith(QLatin1Char('~'));
}

// Access keeps a date as days since 30 Dec 1899, the fraction being the time of day; before
// that day the whole part counts back and the fraction still counts forward.
QByteArray AccessDateText(double value) {
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6)
        return QByteArray::number(value, 'g', 17);
    double whole = std::trunc(value);
    long long seconds = std::llround(std::fabs(value - whole) * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        whole += 1;
    }
    const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(whole));
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", date.year(), date.month(), date.day(),
                             int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60))
        .toLatin1();
}

quint32 Int32At(const unsigned char* bytes) {
    return quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 |
           quint32(bytes[3]) << 24;
}

int Int16At(const unsigned char* bytes) {
    return bytes[0] | bytes[1] << 8;
}

// The first page of an Access file hides part of its header (from byte 0x18 on) under an RC4
// stream with a fixed key; this returns that part in clear.
QByteArray ClearHeader(const QByteArray& page, bool jet3) {
    QByteArray clear = page;
    std::array<unsigned char, 256> state{};
    for (int i = 0; i < 256; ++i)
        state[size_t(i)] = static_cast<unsigned char>(i);
    static constexpr unsigned char kKey[] = {0xc7, 0xda, 0x39, 0x6b};
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + state[size_t(i)] + kKey[i % 4]) & 0xff;
        std::swap(state[size_t(i)], state[size_t(j)]);
    }
    const int length = jet3 ? 126 : 128;
    for (int n = 0, i = 0, j = 0; n < length && 0x18 + n < clear.size(); ++n) {
        i = (i + 1) & 0xff;
        j = (j + state[size_t(i)]) & 0xff;
        std::swap(state[size_t(i)], state[size_t(j)]);
        clear[0x18 + n] =
            char(clear[0x18 + n] ^ state[(state[size_t(i)] + state[size_t(j)]) & 0xff]);
    }
    return clear;
}

// Access keeps the database password in the header: 20 bytes in Jet 3, 20 UCS-2 characters
// from Jet 4 on, there masked with the whole days of the file's creation date as well.
bool HeaderHoldsPassword(const QByteArray& page, bool jet3) {
    if (page.size() < 0x80)
        return false;
    const QByteArray clear = ClearHeader(page, jet3);
    std::array<unsigned char, 4> mask{};
    if (!jet3) {
        double created = 0;
        std::memcpy(&created, clear.constData() + 0x72, sizeof created);
        const qint32 days =
            std::isfinite(created) && std::fabs(created) < 2.0e9 ? qint32(created) : 0;
        for (size_t i = 0; i < 4; ++i)
            mask[i] = static_cast<unsigned char>(quint32(days) >> (8 * i));
    }
    const int length = jet3 ? 20 : 40;
    for (int i = 0; i < length; ++i) {
        if ((static_cast<unsigned char>(clear[0x42 + i]) ^ mask[size_t(i % 4)]) != 0)
            return true;
    }
    return false;
}

// An encrypted page looks like noise: nearly every byte value occurs. A damaged one mostly
// holds zeros or a pattern.
bool LooksEncrypted(const unsigned char* page, size_t size) {
    std::array<bool, 256> seen{};
    int distinct = 0;
    for (size_t i = 0; i < size; ++i) {
        if (!seen[page[i]]) {
            seen[page[i]] = true;
            ++distinct;
        }
    }
    return distinct > 200;
}

// The bytes of one row of a page, read into libmdb's second page buffer so that the row being
// fetched stays where it is. False when the page or the row is not there.
bool ReadLongValueRow(MdbHandle* mdb, quint32 pageRow, qint64 pages, QByteArray* bytes) {
    const quint32 page = pageRow >> 8;
    const int row = int(pageRow & 0xff);
    const ssize_t pageSize = mdb->fmt->pg_size;
    if (page == 0 || qint64(page) >= pages || mdb_read_alt_pg(mdb, page) != pageSize)
        return false;
    const unsigned char* buffer = mdb->alt_pg_buf;
    const int rowCountOffset = mdb->fmt->row_count_offset;
    // The row's offset must lie inside the page, whatever the damaged row count says.
    if (buffer[0] != kDataPage || row >= Int16At(buffer + rowCountOffset) ||
        rowCountOffset + 4 + 2 * row > pageSize)
        return false;
    const int start = Int16At(buffer + rowCountOffset + 2 + 2L * row) & kRowOffsetMask;
    const int end =
        row == 0 ? int(pageSize) : Int16At(buffer + rowCountOffset + 2L * row) & kRowOffsetMask;
    if (start > end || end > pageSize || start < rowCountOffset)
        return false;
    *bytes = QByteArray(reinterpret_cast<const char*>(buffer) + start, end - start);
    return true;
}

// What went wrong reading a memo or OLE value, for the message.
struct LongValueFault {
    quint32 stored = 0;   // the length the header gives
    qint64 readable = -1; // how much could be read; -1 when the header itself is damaged
    bool goesOn = false;  // the value's pages go on past the stored length
};

// The bytes of a memo or OLE value, checked against the length its header stores. The value
// lies in the row itself, in one row of another page, or in a chain of rows on other pages.
bool ReadLongValue(MdbHandle* mdb, const MdbField& field, qint64 fileSize, QByteArray* value,
                   LongValueFault* fault) {
    value->clear();
    if (field.siz == 0)
        return true;
    if (field.siz < MDB_MEMO_OVERHEAD || field.start < 0 ||
        field.start + field.siz > int(mdb->fmt->pg_size))
        return false;
    const unsigned char* header = mdb->pg_buf + field.start;
    const quint32 word = Int32At(header);
    const quint32 length = word & kLongValueLengthMask;
    const quint32 kind = word & ~quint32(kLongValueLengthMask);
    fault->stored = length;
    if (qint64(length) > fileSize)
        return false;
    const qint64 pages = fileSize / mdb->fmt->pg_size;
    if (kind == kLongValueInline) {
        value->append(reinterpret_cast<const char*>(header) + MDB_MEMO_OVERHEAD,
                      field.siz - MDB_MEMO_OVERHEAD);
    } else if (kind == kLongValueOnePage) {
        if (!ReadLongValueRow(mdb, Int32At(header + 4), pages, value))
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
            if (!ReadLongValueRow(mdb, next, pages, &part) || part.size() < 4)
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

// The names of the columns that a table's property data (the LvProp value of its row in the
// table list) holds properties for; nothing when the data is not well formed. The data is a
// mark ("KKD" in Jet 3, "MR2" later) and a run of blocks, each its length, its kind and its
// contents: a pool of property names (0x80), then one list of values for the table itself (0x00)
// and one per column (0x01) that starts with the name it belongs to.
std::optional<QStringList> PropertyColumnNames(MdbHandle* mdb, const QByteArray& data) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype size = data.size();
    if (size < 4 || data.left(4) != QByteArray(IS_JET3(mdb) ? "KKD" : "MR2", 4))
        return std::nullopt;
    constexpr int kColumnValues = 0x01;
    QStringList names;
    for (qsizetype at = 4; at < size;) {
        if (size - at < 6)
            return std::nullopt;
        const quint32 length = Int32At(bytes + at);
        if (length < 6 || length > quint64(size - at))
            return std::nullopt;
        if (Int16At(bytes + at + 4) == kColumnValues) {
            // The list's own length, the length of the name and the name itself.
            const unsigned char* list = bytes + at + 6;
            const qint64 listSize = qint64(length) - 6;
            if (listSize < 6)
                return std::nullopt;
            const int nameSize = Int16At(list + 4);
            if (Int32At(list) != quint32(6 + nameSize) || 6 + nameSize > listSize)
                return std::nullopt;
            std::vector<char> name(size_t(nameSize) * 3 + 16);
            const int converted = mdb_unicode2ascii(mdb, reinterpret_cast<const char*>(list) + 6,
                                                    size_t(nameSize), name.data(), name.size());
            if (converted < 0 || size_t(converted) + 4 >= name.size())
                return std::nullopt;
            // Access allows no dot in a column name: such a list belongs to something else.
            const QString column = QString::fromUtf8(name.data(), converted);
            if (!column.isEmpty() && !column.contains(QLatin1Char('.')))
                names.append(column);
        }
        at += qsizetype(length);
    }
    return names;
}

// The first of the columns the table list names for a table that its definition lacks; empty
// when each is there. Access compares column names without regard to case.
QString ColumnMissingFromDefinition(const QStringList& listed,
                                    const std::vector<SourceColumn>& columns) {
    for (const QString& name : listed) {
        const bool found = std::any_of(columns.begin(), columns.end(), [&](const SourceColumn& c) {
            return c.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!found)
            return name;
    }
    return {};
}

// Column names for a message: „A“, „B“ und „C“, the first few of a long list.
QString QuotedColumns(const std::vector<SourceColumn>& columns) {
    constexpr size_t kShown = 5;
    QStringList quoted;
    for (size_t i = 0; i < columns.size() && i < kShown; ++i)
        quoted.append(QStringLiteral("„%1“").arg(columns[i].name));
    if (columns.size() > kShown)
        return quoted.join(QStringLiteral(", ")) +
               QStringLiteral(" und %1 weitere").arg(columns.size() - kShown);
    const QString last = quoted.takeLast();
    return quoted.isEmpty() ? last
                            : quoted.join(QStringLiteral(", ")) + QStringLiteral(" und ") + last;
}

// How a row is named in a message: by the value of its first column where that is a short
// text, else by its number.
QString RowName(const std::vector<SourceValue>& row, const QString& firstColumn, size_t number) {
    if (!row.empty() && row[0] && row[0]->size() <= 64 && !row[0]->contains('\n'))
        return QStringLiteral("der Zeile mit %1 = %2").arg(firstColumn, QString::fromUtf8(*row[0]));
    return QStringLiteral("der Zeile %1").arg(number);
}

// A unique index of a table (its primary key among them): the positions of its columns.
struct UniqueIndex {
    QString name;
    std::vector<size_t> columns;
    bool primary = false; // the primary key: Access keeps no NULL in its columns
};

// The unique indexes of a table whose columns libmdb has just read; libmdb reads the index
// list from where the columns end. An index it cannot map to columns is left out.
std::vector<UniqueIndex> UniqueIndexes(MdbTableDef* def) {
    std::vector<UniqueIndex> unique;
    // libmdb reads as many entries as the definition counts, following the definition's pages
    // and keeping each; a damaged count with pages that lead in a circle would never end.
    // Access keeps at most 32 indexes a table, and the list holds no data the import could
    // lose, so a list far longer than that is not read.
    constexpr unsigned int kMostIndexes = 1000;
    if (def->num_idxs > kMostIndexes || def->num_real_idxs > kMostIndexes)
        return unique;
    mdb_read_indices(def);
    if (!def->indices)
        return unique;
    for (unsigned int i = 0; i < def->indices->len; ++i) {
        const auto* index = static_cast<const MdbIndex*>(g_ptr_array_index(def->indices, i));
        // Type 1 is the primary key; type 2 the other side of a relation, whose keys belong to
        // another table's index.
        const bool isUnique =
            index->index_type == 1 || (index->index_type != 2 && (index->flags & MDB_IDX_UNIQUE));
        if (!isUnique || index->num_keys == 0 || index->num_keys > MDB_MAX_IDX_COLS)
            continue;
        UniqueIndex entry{QString::fromUtf8(index->name), {}, index->index_type == 1};
        for (unsigned int k = 0; k < index->num_keys; ++k) {
            const int column = index->key_col_num[k];
            if (column < 1 || unsigned(column) > def->num_cols) {
                entry.columns.clear();
                break;
            }
            entry.columns.push_back(size_t(column - 1));
        }
        if (!entry.columns.empty())
            unique.push_back(std::move(entry));
    }
    return unique;
}

// Two rows with the same key in a unique index: Access never stores them, a data page copied
// over another page of the table leaves them (its rows twice, the other page's lost). The same
// bytes are the same key under any collation, so comparing bytes never finds one Access would
// allow; a key with a NULL is left out, Access allows such a key more than once, but not in a
// primary key. Empty when every key is unique.
QString KeyDamage(const SourceTable& table, const std::vector<UniqueIndex>& indexes) {
    for (const UniqueIndex& index : indexes) {
        std::map<std::vector<QByteArray>, size_t> seen;
        for (size_t r = 0; r < table.rows.size(); ++r) {
            std::vector<QByteArray> key;
            for (const size_t c : index.columns) {
                if (!table.rows[r][c] && index.primary)
                    return QStringLiteral("In der Tabelle „%1“ ist in der Zeile %2 die Spalte „%3“ "
                                          "des Primärschlüssels „%4“ leer (NULL); Access lässt "
                                          "das nicht zu. Die Datei ist beschädigt.")
                        .arg(table.name)
                        .arg(r + 1)
                        .arg(table.columns[c].name, index.name);
                if (!table.rows[r][c])
                    break;
                key.push_back(*table.rows[r][c]);
            }
            if (key.size() != index.columns.size())
                continue;
            const auto [first, inserted] = seen.emplace(key, r);
            if (inserted)
                continue;
            QStringList values;
            for (size_t k = 0; k < key.size(); ++k) {
                const QString value = QString::fromUtf8(key[k]);
                values.append(table.columns[index.columns[k]].name + QStringLiteral(" = ") +
                              (value.size() <= 64 ? value : value.left(64) + QStringLiteral("…")));
            }
            return QStringLiteral("In der Tabelle „%1“ haben die Zeilen %2 und %3 denselben "
                                  "Schlüssel (%4) im eindeutigen Index „%5“: Zeilen stehen "
                                  "doppelt, wohl an der Stelle anderer. Die Datei ist beschädigt.")
                .arg(table.name)
                .arg(first->second + 1)
                .arg(r + 1)
                .arg(values.join(QStringLiteral(", ")), index.name);
        }
    }
    return {};
}

// The table definition page that the data page in libmdb's buffer belongs to.
unsigned long PageOwner(MdbHandle* mdb) {
    return Int32At(mdb->pg_buf + 4);
}

// How many columns the table defined on `page` ever had, deleted ones too; -1 when the page
// cannot be read.
int MostColumns(MdbHandle* mdb, unsigned long page) {
    if (mdb_read_alt_pg(mdb, page) != mdb->fmt->pg_size)
        return -1;
    return Int16At(mdb->alt_pg_buf + (IS_JET3(mdb) ? 0x15 : 0x29));
}

// Whether the page holds the definition of a user table: Access marks a system table's with
// "S", a user table's with "N".
bool IsUserTableDefinition(MdbHandle* mdb, unsigned long page) {
    const int typeOffset = IS_JET3(mdb) ? 0x14 : 0x28;
    return mdb_read_alt_pg(mdb, page) == mdb->fmt->pg_size &&
           mdb->alt_pg_buf[0] == kTableDefinitionPage && mdb->alt_pg_buf[typeOffset] == 'N';
}

// Whether a data page of the table holds a row not marked deleted. For a table that reads as
// empty: the definition of another, empty table copied over its own would hide its rows.
bool HasLiveRowsOnItsPages(MdbHandle* mdb, unsigned long definitionPage, qint64 fileSize) {
    constexpr int kDeletedRow = 0x4000;
    const qint64 pageSize = mdb->fmt->pg_size;
    const int rowCountOffset = mdb->fmt->row_count_offset;
    for (qint64 page = 1; page < fileSize / pageSize; ++page) {
        if (mdb_read_alt_pg(mdb, page) != pageSize)
            return false;
        const unsigned char* buffer = mdb->alt_pg_buf;
        if (buffer[0] != kDataPage || Int32At(buffer + 4) != definitionPage)
            continue;
        const int rows = Int16At(buffer + rowCountOffset);
        for (int row = 0; row < rows && rowCountOffset + 4 + 2 * row <= pageSize; ++row) {
            if (!(Int16At(buffer + rowCountOffset + 2 + 2L * row) & kDeletedRow))
                return true;
        }
    }
    return false;
}

// A table definition whose columns cannot all be told apart: two columns in one variable
// slot, at one null-mask bit, or fixed columns that overlap. Empty when it is sound.
QString DefinitionDamage(MdbTableDef* def) {
    std::vector<MdbColumn*> columns;
    for (unsigned int c = 0; c < def->num_cols; ++c)
        columns.push_back(static_cast<MdbColumn*>(g_ptr_array_index(def->columns, c)));
    for (size_t a = 0; a < columns.size(); ++a) {
        for (size_t b = a + 1; b < columns.size(); ++b) {
            const MdbColumn& x = *columns[a];
            const MdbColumn& y = *columns[b];
            const QString pair = QStringLiteral("„%1“ und „%2“")
                                     .arg(QString::fromUtf8(x.name), QString::fromUtf8(y.name));
            if (x.col_num == y.col_num)
                return QStringLiteral("die Spalten %1 haben dieselbe Nummer.").arg(pair);
            if (!x.is_fixed && !y.is_fixed && x.var_col_num == y.var_col_num)
                return QStringLiteral("die Spalten %1 teilen sich einen Platz.").arg(pair);
            if (x.is_fixed && y.is_fixed && x.col_size > 0 && y.col_size > 0 &&
                x.fixed_offset < y.fixed_offset + y.col_size &&
                y.fixed_offset < x.fixed_offset + x.col_size)
                return QStringLiteral("die Spalten %1 überlappen sich.").arg(pair);
        }
        if (columns[a]->is_fixed && (columns[a]->fixed_offset < 0 || columns[a]->col_size < 0))
            return QStringLiteral("die Spalte „%1“ liegt außerhalb der Zeile.")
                .arg(QString::fromUtf8(columns[a]->name));
    }
    return {};
}

// FieldOutsideRow's answer for a row whose own layout is damaged (its column count, its end
// offset), whichever value is looked at.
constexpr int kRowDamaged = -2;

// The index of the first column whose value does not lie inside the row's data, before the
// table of offsets and the null mask at its end; -1 when all do. libmdb only checks that a
// value ends before the row does, so a damaged offset gives an empty or borrowed value.
int FieldOutsideRow(MdbHandle* mdb, int rowStart, size_t rowSize,
                    const std::vector<MdbColumn*>& columns, const std::vector<MdbField>& fields,
                    int mostColumns) {
    const bool jet3 = IS_JET3(mdb);
    const int countSize = jet3 ? 1 : 2;
    const qint64 rowEnd = qint64(rowStart) + qint64(rowSize) - 1;
    const unsigned char* page = mdb->pg_buf;
    const unsigned int rowColumns = jet3 ? page[rowStart] : unsigned(Int16At(page + rowStart));
    // A row counts the columns the table had when it was written, deleted ones too: at least
    // one, and never more than the table ever had. Another count moves the null mask.
    if (rowColumns == 0 || (mostColumns > 0 && rowColumns > unsigned(mostColumns)))
        return kRowDamaged;
    const qint64 maskSize = (rowColumns + 7) / 8;
    qint64 dataEnd = rowEnd + 1 - maskSize;
    bool hasVariable = false;
    for (const MdbColumn* column : columns)
        hasVariable = hasVariable || !column->is_fixed;
    if (hasVariable) {
        const qint64 at = jet3 ? rowEnd - maskSize : rowEnd - maskSize - 1;
        if (at < rowStart)
            return kRowDamaged;
        const qint64 variables = jet3 ? page[at] : Int16At(page + at);
        // Jet 4: the count, the end offset and one offset per value (2 bytes each); Jet 3 one
        // byte each, and a jump table that only makes the tail longer.
        dataEnd = jet3 ? at - 1 - variables : at - 2 - 2 * variables;
        // The end offset gives its own place: where the values end, the tail begins. A moved
        // end would cut the last text or lend it bytes that are no text.
        bool endFound = false;
        if (jet3) {
            // Access writes one jump byte per 256 bytes of row, the last one possibly not.
            const qint64 jumps = (qint64(rowSize) - 1) / 256;
            for (const qint64 used : {jumps, jumps - 1}) {
                const qint64 endAt = rowEnd - maskSize - used - 1 - variables;
                endFound = endFound || (used >= 0 && endAt > rowStart &&
                                        page[endAt] == ((endAt - rowStart) & 0xff));
            }
        } else {
            endFound = dataEnd > rowStart && Int16At(page + dataEnd) == dataEnd - rowStart;
        }
        if (!endFound)
            return kRowDamaged;
    }
    const unsigned char* nullMask = page + rowEnd - maskSize + 1;
    // Access leaves the bits of the mask's last byte past the row's columns clear.
    if (rowColumns % 8 != 0 && nullMask[maskSize - 1] >> (rowColumns % 8) != 0)
        return kRowDamaged;
    for (size_t c = 0; c < fields.size(); ++c) {
        const MdbField& field = fields[c];
        const MdbColumn& column = *columns[c];
        // A value the row's null mask says is there, but whose place the row does not hold:
        // libmdb makes it NULL. Only columns added after the row was written may be missing.
        const bool present = unsigned(column.col_num) < rowColumns &&
                             (nullMask[column.col_num / 8] >> (column.col_num % 8) & 1);
        if (field.is_null && present && column.col_type != MDB_BOOL && field.start == 0)
            return int(c);
        if (field.is_null || (field.siz == 0 && !field.is_fixed))
            continue;
        if (field.siz < 0 || field.start < rowStart + countSize ||
            qint64(field.start) + field.siz > dataEnd)
            return int(c);
    }
    return -1;
}

// The index of the first text, memo, OLE or other variable column that the row's null mask
// calls NULL although its slot holds bytes; -1 when there is none. Access stores nothing for a
// NULL of such a column, so a flipped bit of the mask would drop the value without a word.
int NullWithContent(const std::vector<MdbColumn*>& columns, const std::vector<MdbField>& fields) {
    for (size_t c = 0; c < fields.size(); ++c) {
        if (!columns[c]->is_fixed && fields[c].is_null && fields[c].siz > 0)
            return int(c);
    }
    return -1;
}

// A stored text (text or memo column) as UTF-8 into row[c]. A NUL in it would cut it short
// wherever it is shown, and Access never stores one: such a text refuses the table.
bool ConvertText(MdbHandle* mdb, const QByteArray& bytes, std::vector<SourceValue>& row,
                 unsigned int c, const SourceTable& table, QString* error) {
    // From Jet 4 on a text is UCS-2, two bytes a character, unless it starts with the mark of
    // the compressed form: an odd length means its bounds in the row were moved.
    if (!IS_JET3(mdb) && bytes.size() % 2 != 0 && !bytes.startsWith("\xff\xfe")) {
        *error = QStringLiteral("In der Tabelle „%1“ hat der Text der Spalte „%2“ in %3 eine "
                                "ungerade Länge; seine Grenzen in der Zeile sind beschädigt.")
                     .arg(table.name, table.columns[c].name,
                          RowName(row, table.columns[0].name, table.rows.size() + 1));
        return false;
    }
    // One stored byte becomes at most three bytes of UTF-8.
    std::vector<char> text(size_t(bytes.size()) * 3 + 16);
    const int length =
        mdb_unicode2ascii(mdb, bytes.constData(), size_t(bytes.size()), text.data(), text.size());
    if (length < 0 || size_t(length) + 4 >= text.size()) {
        *error = QStringLiteral("Ein Text der Tabelle „%1“ ist zu lang.").arg(table.name);
        return false;
    }
    const QByteArray value(text.data(), length);
    if (value.contains('\0')) {
        *error = QStringLiteral("In der Tabelle „%1“ enthält der Text der Spalte „%2“ in %3 ein "
                                "Nullzeichen; er käme abgeschnitten an. Die Datei ist wohl "
                                "beschädigt.")
                     .arg(table.name, table.columns[c].name,
                          RowName(row, table.columns[0].name, table.rows.size() + 1));
        return false;
    }
    row[c] = value;
    return true;
}

} // namespace

struct JetReader::Handle {
    LibmdbEnvironment environment;
    UniqueFd file;
    MdbHandle* mdb = nullptr;
    qint64 fileSize = 0;
    bool password = false;
    // The catalog as read here; libmdb's tables point into it, so it lives as long as they do.
    std::vector<std::unique_ptr<MdbCatalogEntry>> catalog;
    // For each user table with readable property data, by its definition page: the columns
    // that data names.
    std::map<unsigned long, QStringList> listedColumns;
    ~Handle() {
        if (mdb)
            mdb_close(mdb);
    }
};

JetReader::JetReader() = default;
JetReader::~JetReader() = default;

namespace {

// What ReadCatalog says when the list cannot be read at all: the file is no Access file then.
const QString kCatalogUnreadable = QStringLiteral("unreadable");

bool IsSystemObject(const MdbCatalogEntry& entry) {
    return entry.flags & 0x80000002;
}

// Hidden tables of Access itself: system tables and the data of attachment columns.
bool IsSystemTableName(const QString& name) {
    static const QRegularExpression kAttachmentData(QStringLiteral("^f_[0-9A-F]{32}_Data$"),
                                                    QRegularExpression::CaseInsensitiveOption);
    return name.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive) ||
           kAttachmentData.match(name).hasMatch();
}

bool IsTableDefinitionPage(MdbHandle* mdb, unsigned long page) {
    return mdb_read_alt_pg(mdb, page) == mdb->fmt->pg_size &&
           mdb->alt_pg_buf[0] == kTableDefinitionPage;
}

// What the entries of the list say about each other: a table the list lost to a damaged
// kind or flag, two tables on one page or with one definition, a nameless entry. Empty when
// nothing is wrong. numberedLikeTable[i]: entry i is no table but numbered like one.
QString CatalogDamage(MdbHandle* mdb, const std::vector<std::unique_ptr<MdbCatalogEntry>>& catalog,
                      const std::vector<bool>& numberedLikeTable) {
    QSet<unsigned long> tablePages;
    for (const auto& entry : catalog) {
        const QString name = QString::fromUtf8(entry->object_name);
        if (name.isEmpty())
            return QStringLiteral("ein Eintrag hat keinen Namen.");
        if (entry->object_type != MDB_TABLE)
            continue;
        if (tablePages.contains(entry->table_pg))
            return QStringLiteral("zwei Tabellen, darunter „%1“, nennen dieselbe Seite.").arg(name);
        tablePages.insert(entry->table_pg);
        if (IsSystemObject(*entry) && !IsSystemTableName(name))
            return QStringLiteral("die Tabelle „%1“ ist als Systemtabelle markiert.").arg(name);
    }
    // Every table has a definition of its own, pointing to its own pages; one copied over
    // another is the same bytes twice.
    QSet<QByteArray> definitions;
    for (const auto& entry : catalog) {
        if (entry->object_type != MDB_TABLE ||
            mdb_read_alt_pg(mdb, entry->table_pg) != mdb->fmt->pg_size)
            continue;
        const QByteArray page(reinterpret_cast<const char*>(mdb->alt_pg_buf),
                              qsizetype(mdb->fmt->pg_size));
        if (definitions.contains(page))
            return QStringLiteral("die Definition der Tabelle „%1“ ist die einer anderen.")
                .arg(QString::fromUtf8(entry->object_name));
        definitions.insert(page);
    }
    for (size_t i = 0; i < catalog.size(); ++i) {
        const MdbCatalogEntry* entry = catalog[i].get();
        if (numberedLikeTable[i] && !tablePages.contains(entry->table_pg) &&
            IsTableDefinitionPage(mdb, entry->table_pg))
            return QStringLiteral("der Eintrag „%1“ zeigt auf die Definition einer Tabelle, ist "
                                  "aber nicht als Tabelle vermerkt.")
                .arg(QString::fromUtf8(entry->object_name));
    }
    return {};
}

// Reads the file's list of objects from MSysObjects: the name, kind, first page and flags of
// each. libmdb's own catalog reading also parses every object's property data, and damaged
// property data sends it into a loop that never ends; the import needs none of it.
//
// The list is read as strictly as a user table: libmdb skips a row it cannot read without a
// word, and a lost row of this list is a lost table. Empty with the damage found.
//
// Of each user table's property data only the names of its columns are taken, into
// listedColumns, to be held against its definition. The data is optional, and a file whose
// property data cannot be read still holds all its rows: such a table is not checked.
QString ReadCatalog(MdbHandle* mdb, qint64 fileSize,
                    std::vector<std::unique_ptr<MdbCatalogEntry>>& catalog,
                    std::map<unsigned long, QStringList>& listedColumns) {
    QString unreadable = kCatalogUnreadable;
    MdbCatalogEntry objects{};
    objects.mdb = mdb;
    objects.object_type = MDB_TABLE;
    objects.table_pg = kCatalogPage;
    std::snprintf(objects.object_name, sizeof objects.object_name, "%s", "MSysObjects");
    MdbTableDef* table = mdb_read_table(&objects);
    if (!table)
        return unreadable;
    const auto freeTable = qScopeGuard([table] { mdb_free_tabledef(table); });
    if (!mdb_read_columns(table))
        return unreadable;
    if (!DefinitionDamage(table).isEmpty())
        return QStringLiteral("ihre Definition ist beschädigt.");
    std::array<std::vector<char>, 4> buffers;
    const char* names[] = {"Id", "Name", "Type", "Flags"};
    for (size_t c = 0; c < buffers.size(); ++c) {
        buffers[c].assign(kBindSize, '\0');
        if (mdb_bind_column_by_name(table, const_cast<char*>(names[c]), buffers[c].data(),
                                    nullptr) < 1)
            return unreadable;
    }
    std::vector<MdbColumn*> columns;
    std::optional<size_t> properties;
    for (unsigned int c = 0; c < table->num_cols; ++c) {
        columns.push_back(static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c)));
        if (std::strcmp(columns.back()->name, "LvProp") == 0 && columns.back()->col_type == MDB_OLE)
            properties = c;
    }
    std::vector<MdbField> fields(table->num_cols);
    std::vector<bool> numberedLikeTable;
    const int mostColumns = MostColumns(mdb, kCatalogPage);
    mdb_rewind_table(table);
    while (mdb_fetch_row(table)) {
        if (PageOwner(mdb) != kCatalogPage)
            return QStringLiteral("ihre Zeile %1 steht auf einer Seite einer anderen Tabelle.")
                .arg(catalog.size() + 1);
        int rowStart = 0;
        size_t rowSize = 0;
        if (table->cur_row == 0 ||
            mdb_find_row(mdb, int(table->cur_row) - 1, &rowStart, &rowSize) != 0 ||
            mdb_crack_row(table, rowStart & kRowOffsetMask, rowSize, fields.data()) < 0 ||
            FieldOutsideRow(mdb, rowStart & kRowOffsetMask, rowSize, columns, fields,
                            mostColumns) != -1 ||
            NullWithContent(columns, fields) != -1)
            return QStringLiteral("ihre Zeile %1 ist nicht lesbar.").arg(catalog.size() + 1);
        auto entry = std::make_unique<MdbCatalogEntry>();
        *entry = MdbCatalogEntry{};
        entry->mdb = mdb;
        std::snprintf(entry->object_name, sizeof entry->object_name, "%s", buffers[1].data());
        entry->object_type = int(std::strtol(buffers[2].data(), nullptr, 10) & 0x7F);
        entry->table_pg = std::strtoul(buffers[0].data(), nullptr, 10) & 0x00FFFFFF;
        entry->flags = int(std::strtoul(buffers[3].data(), nullptr, 10));
        // Non-table objects are numbered with the top bits set; a table's number is its page.
        const unsigned long id = std::strtoul(buffers[0].data(), nullptr, 10) & 0xFFFFFFFFUL;
        numberedLikeTable.push_back(entry->object_type != MDB_TABLE && (id >> 24) == 0 &&
                                    entry->table_pg != 0);
        QByteArray propertyData;
        LongValueFault fault;
        if (properties && entry->object_type == MDB_TABLE && !IsSystemObject(*entry) &&
            !fields[*properties].is_null &&
            ReadLongValue(mdb, fields[*properties], fileSize, &propertyData, &fault)) {
            if (const auto names = PropertyColumnNames(mdb, propertyData))
                listedColumns[entry->table_pg] = *names;
        }
        catalog.push_back(std::move(entry));
    }
    // libmdb ends the list quietly at a page it cannot read and skips a row marked deleted.
    if (catalog.size() != table->num_rows)
        return QStringLiteral("lesbar sind %1 Zeilen, gespeichert sind %2.")
            .arg(catalog.size())
            .arg(table->num_rows);
    if (catalog.empty())
        return QStringLiteral("sie ist leer.");
    return CatalogDamage(mdb, catalog, numberedLikeTable);
}

} // namespace

bool JetReader::Open(const QString& path, QString* error) {
    mHandle.reset();
    auto handle = std::make_unique<Handle>();
    handle->file = OpenRegularFile(path, error);
    if (!handle->file.IsValid())
        return false;
    const int fd = handle->file.get();
    QByteArray first(4096, '\0');
    const ssize_t got = ::pread(fd, first.data(), size_t(first.size()), 0);
    first.resize(got > 0 ? got : 0);
    if (!IsAccessHeader(first)) {
        *error = QStringLiteral("%1 ist keine Access-Datenbank.").arg(path);
        return false;
    }
    const bool jet3 = first.at(0x14) == 0;
    const bool ace = first.mid(4, 15) == "Standard ACE DB";
    handle->password = HeaderHoldsPassword(first, jet3);
    struct stat st {};
    ::fstat(fd, &st);
    handle->fileSize = st.st_size;

    // libmdb opens by name; the name of the descriptor checked above is the same file, even if
    // somebody puts something else under the path meanwhile.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    const QByteArray name =
        QFileInfo::exists(QFile::decodeName(self)) ? self : QFile::encodeName(path);
    handle->mdb = mdb_open(name.constData(), MDB_NOFLAGS);
    const auto unreadable = [&] {
        *error = QStringLiteral("%1 kann nicht als Access-Datenbank gelesen werden.").arg(path);
        return false;
    };
    if (!handle->mdb)
        return unreadable();
    MdbHandle* mdb = handle->mdb;
    // A file is a whole number of pages; anything else was cut off or damaged.
    const qint64 pageSize = mdb->fmt->pg_size;
    if (pageSize <= 0 || handle->fileSize % pageSize != 0 ||
        handle->fileSize < qint64(kCatalogPage + 1) * pageSize) {
        *error = QStringLiteral("%1 ist unvollständig (abgeschnitten oder beschädigt).").arg(path);
        return false;
    }
    // libmdb decodes the pages of a file encoded with a key in its header (Jet 4), but not the
    // encryption of newer files: their pages stay noise, and so does a wrong key's result.
    const bool catalogPageIsTable =
        mdb_read_pg(mdb, kCatalogPage) == pageSize && mdb->pg_buf[0] == kTableDefinitionPage;
    if (!catalogPageIsTable && !jet3 &&
        (mdb->f->db_key != 0 || LooksEncrypted(mdb->pg_buf, size_t(pageSize)))) {
        *error = QStringLiteral("%1 ist verschlüsselt (%2) und kann ohne Access nicht gelesen "
                                "werden. Bitte die Datenbank in Access mit ihrem Kennwort öffnen, "
                                "die Verschlüsselung aufheben („Datenbank entschlüsseln“) und "
                                "die Umwandlung wiederholen.")
                     .arg(path, ace ? QStringLiteral("ACE") : QStringLiteral("Jet 4"));
        return false;
    }
    if (!catalogPageIsTable)
        return unreadable();
    const QString damage =
        ReadCatalog(mdb, handle->fileSize, handle->catalog, handle->listedColumns);
    if (damage == kCatalogUnreadable)
        return unreadable();
    if (!damage.isEmpty()) {
        *error = QStringLiteral("Die Liste der Tabellen in %1 ist beschädigt: %2 Die Datei ist so "
                                "nicht vollständig zu übernehmen.")
                     .arg(path, damage);
        return false;
    }
    mdb_set_bind_size(mdb, kBindSize);
    mdb_set_boolean_fmt_numbers(mdb);
    mHandle = std::move(handle);
    return true;
}

QString JetReader::FormatName() const {
    if (!mHandle)
        return {};
    switch (mHandle->mdb->f->jet_version) {
    case MDB_VER_JET3: return QStringLiteral("Jet 3");
    case MDB_VER_JET4: return QStringLiteral("Jet 4");
    default: return QStringLiteral("ACE");
    }
}

bool JetReader::HasPassword() const {
    return mHandle && mHandle->password;
}

QStringList JetReader::UserTables() const {
    QStringList names;
    if (!mHandle)
        return names;
    for (const auto& entry : mHandle->catalog) {
        if (entry->object_type != MDB_TABLE || IsSystemObject(*entry))
            continue;
        const QString name = QString::fromUtf8(entry->object_name);
        if (!IsLeftOut(name))
            names.append(name);
    }
    return names;
}

bool JetReader::ReadTable(const QString& name, SourceTable& table, QString* error) {
    table = SourceTable{name, {}, {}};
    if (!mHandle) {
        *error = QStringLiteral("Keine Access-Datenbank geöffnet.");
        return false;
    }
    MdbHandle* mdb = mHandle->mdb;
    const CNumericLocale cLocale;

    MdbTableDef* def = nullptr;
    for (const auto& entry : mHandle->catalog) {
        if (entry->object_type == MDB_TABLE && !IsSystemObject(*entry) &&
            QString::fromUtf8(entry->object_name) == name) {
            def = mdb_read_table(entry.get());
            break;
        }
    }
    if (!def || !mdb_read_columns(def)) {
        if (def)
            mdb_free_tabledef(def);
        *error = QStringLiteral("Die Tabelle „%1“ kann nicht gelesen werden.").arg(name);
        return false;
    }
    const auto freeDef = qScopeGuard([def] { mdb_free_tabledef(def); });
    // Read first: libmdb takes the index list from the page where the columns ended.
    const std::vector<UniqueIndex> uniqueIndexes = UniqueIndexes(def);
    const unsigned int columnCount = def->num_cols;
    if (columnCount == 0 || def->columns->len < columnCount) {
        *error = QStringLiteral("Die Tabelle „%1“ hat keine lesbaren Spalten.").arg(name);
        return false;
    }
    // A page copied or swapped into the place of the definition makes the table another one.
    const unsigned long definitionPage = def->entry->table_pg;
    const int mostColumns = MostColumns(mdb, definitionPage);
    if (!IsUserTableDefinition(mdb, definitionPage)) {
        *error = QStringLiteral("Die Definition der Tabelle „%1“ ist beschädigt: an ihrer Stelle "
                                "steht die einer Systemtabelle.")
                     .arg(name);
        return false;
    }

    if (const QString damage = DefinitionDamage(def); !damage.isEmpty()) {
        *error =
            QStringLiteral("Die Definition der Tabelle „%1“ ist beschädigt: %2").arg(name, damage);
        return false;
    }

    std::vector<MdbColumn*> columns(columnCount);
    // Every column but the memo and OLE columns is bound: libmdb converts those into the
    // buffer. Memo and OLE values are read here after the fetch and checked against the length
    // their header stores: libmdb cuts a bound memo at the buffer size and ends a long value at
    // a page it cannot read, both without a word.
    std::vector<std::vector<char>> buffers(columnCount);
    std::vector<int> lengths(columnCount, 0);
    for (unsigned int c = 0; c < columnCount; ++c) {
        auto* column = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, c));
        columns[c] = column;
        table.columns.push_back({QString::fromUtf8(column->name), IsIntegerType(column->col_type)});
        if (column->col_type == MDB_MEMO || column->col_type == MDB_OLE ||
            column->col_type == MDB_TEXT)
            continue;
        buffers[c].assign(kBindSize, '\0');
        mdb_bind_column(def, int(c) + 1, buffers[c].data(), &lengths[c]);
    }

    // mdb_crack_row fills one field per column of the table; the count it returns comes from
    // the row itself and can be larger, so it is not used as a bound.
    std::vector<MdbField> fields(columnCount);
    mdb_rewind_table(def);
    while (mdb_fetch_row(def)) {
        if (PageOwner(mdb) != definitionPage) {
            *error = QStringLiteral("Die Tabelle „%1“ ist beschädigt: ihre Zeilen %2 und folgende "
                                    "stehen auf einer Seite einer anderen Tabelle.")
                         .arg(name)
                         .arg(table.rows.size() + 1);
            return false;
        }
        int rowStart = 0;
        size_t rowSize = 0;
        if (def->cur_row == 0 ||
            mdb_find_row(mdb, int(def->cur_row) - 1, &rowStart, &rowSize) != 0 ||
            mdb_crack_row(def, rowStart & kRowOffsetMask, rowSize, fields.data()) < 0) {
            *error =
                QStringLiteral("Eine Zeile der Tabelle „%1“ kann nicht gelesen werden.").arg(name);
            return false;
        }
        std::vector<SourceValue> row(columnCount);
        if (const int bad = FieldOutsideRow(mdb, rowStart & kRowOffsetMask, rowSize, columns,
                                            fields, mostColumns);
            bad != -1) {
            *error = bad == kRowDamaged
                         ? QStringLiteral("In der Tabelle „%1“ ist der Aufbau der Zeile %2 "
                                          "beschädigt; ihre Werte lassen sich nicht sicher "
                                          "trennen.")
                               .arg(name)
                               .arg(table.rows.size() + 1)
                         : QStringLiteral("In der Tabelle „%1“ liegt der Wert der Spalte „%2“ "
                                          "in der Zeile %3 außerhalb der Zeile; die Datei ist "
                                          "beschädigt.")
                               .arg(name, table.columns[size_t(bad)].name)
                               .arg(table.rows.size() + 1);
            return false;
        }
        if (const int bad = NullWithContent(columns, fields); bad != -1) {
            *error = QStringLiteral("In der Tabelle „%1“ ist der Wert der Spalte „%2“ in der Zeile "
                                    "%3 als leer (NULL) vermerkt, die Zeile hält aber %4 Bytes für "
                                    "ihn; die Datei ist beschädigt.")
                         .arg(name, table.columns[size_t(bad)].name)
                         .arg(table.rows.size() + 1)
                         .arg(fields[size_t(bad)].siz);
            return false;
        }
        for (unsigned int c = 0; c < columnCount; ++c) {
            const MdbField& field = fields[c];
            MdbColumn* column = columns[c];
            const int type = column->col_type;
            if (type == MDB_BOOL) {
                row[c] = QByteArray(buffers[c].data());
                continue;
            }
            if (field.is_null)
                continue;
            switch (type) {
            case MDB_MEMO:
            case MDB_OLE: {
                QByteArray bytes;
                LongValueFault fault;
                if (!ReadLongValue(mdb, field, mHandle->fileSize, &bytes, &fault)) {
                    const QString where =
                        QStringLiteral("In der Tabelle „%1“ ist der Wert der Spalte „%2“ in %3 "
                                       "nicht ganz lesbar")
                            .arg(name, table.columns[c].name,
                                 RowName(row, table.columns[0].name, table.rows.size() + 1));
                    if (fault.readable < 0)
                        *error = where + QStringLiteral(" (sein Kopf ist beschädigt).");
                    else if (fault.goesOn)
                        *error = where + QStringLiteral(": gespeichert sind %1 Bytes, seine "
                                                        "Seiten gehen aber weiter.")
                                             .arg(fault.stored);
                    else
                        *error = where + QStringLiteral(": gespeichert sind %1 Bytes, lesbar "
                                                        "sind nur %2.")
                                             .arg(fault.stored)
                                             .arg(fault.readable);
                    return false;
                }
                if (type == MDB_OLE) {
                    row[c] = bytes.toHex().toUpper();
                    break;
                }
                if (!ConvertText(mdb, bytes, row, c, table, error))
                    return false;
                break;
            }
            case MDB_TEXT: {
                // Read here rather than bound: libmdb ends a bound text at its first NUL.
                const QByteArray bytes(reinterpret_cast<const char*>(mdb->pg_buf) + field.start,
                                       field.siz);
                if (!ConvertText(mdb, bytes, row, c, table, error))
                    return false;
                break;
            }
            case MDB_BINARY:
                row[c] =
                    QByteArray(reinterpret_cast<const char*>(mdb->pg_buf) + field.start, field.siz)
                        .toHex()
                        .toUpper();
                break;
            case MDB_DATETIME:
                row[c] = AccessDateText(mdb_get_double(mdb->pg_buf, field.start));
                break;
            default: row[c] = QByteArray(buffers[c].data(), lengths[c]); break;
            }
        }
        table.rows.push_back(std::move(row));
    }
    if (table.rows.empty() && HasLiveRowsOnItsPages(mdb, definitionPage, mHandle->fileSize)) {
        *error = QStringLiteral("Die Definition der Tabelle „%1“ ist beschädigt: sie nennt keine "
                                "Zeilen, auf ihren Seiten stehen aber welche.")
                     .arg(name);
        return false;
    }
    // libmdb ends a table quietly at a page it cannot read; the count kept in the table's
    // definition tells a table cut short.
    if (table.rows.size() < def->num_rows) {
        *error = QStringLiteral("Von der Tabelle „%1“ sind nur %2 der %3 Zeilen lesbar.")
                     .arg(name)
                     .arg(table.rows.size())
                     .arg(def->num_rows);
        return false;
    }
    if (table.rows.size() > def->num_rows) {
        *error = QStringLiteral("In der Tabelle „%1“ stehen %2 Zeilen, ihre Definition zählt aber "
                                "nur %3; die Datei ist beschädigt.")
                     .arg(name)
                     .arg(table.rows.size())
                     .arg(def->num_rows);
        return false;
    }
    if (const QString damage = KeyDamage(table, uniqueIndexes); !damage.isEmpty()) {
        *error = damage;
        return false;
    }
    // The table list names the columns a table has properties for. A definition page swapped
    // with an empty table's reads as that table, without a row to give it away; only names of
    // columns it does not have do.
    if (const auto listed = mHandle->listedColumns.find(definitionPage);
        listed != mHandle->listedColumns.end()) {
        if (const QString missing = ColumnMissingFromDefinition(listed->second, table.columns);
            !missing.isEmpty()) {
            *error = QStringLiteral("Die Definition der Tabelle „%1“ passt nicht zu ihrem Eintrag "
                                    "in der Liste der Tabellen: dort ist die Spalte „%2“ genannt, "
                                    "die Definition hat keine solche Spalte (sie hat %3). Die "
                                    "Datei ist beschädigt.")
                         .arg(name, missing, QuotedColumns(table.columns));
            return false;
        }
    }
    return true;
}

} // namespace qh
