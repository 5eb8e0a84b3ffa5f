#include "catalogimport/JetCatalog.h"

#include "catalogimport/JetChecks.h"
#include "catalogimport/JetText.h"

#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace qh::jet {

const QString kCatalogUnreadable = QStringLiteral("unreadable");

namespace {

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

} // namespace

bool IsSystemObject(const MdbCatalogEntry& entry) {
    return entry.flags & 0x80000002;
}

const CatalogObject* ObjectAtPage(const Catalog& catalog, unsigned long page) {
    for (const CatalogObject& object : catalog.objects) {
        if (object.entry->object_type == MDB_TABLE && object.entry->table_pg == page)
            return &object;
    }
    return nullptr;
}

const CatalogObject* ObjectNamed(const Catalog& catalog, const QString& name, int type) {
    for (const CatalogObject& object : catalog.objects) {
        if (object.entry->object_type == type && object.name == name)
            return &object;
    }
    return nullptr;
}

// The data is a mark ("KKD" in Jet 3, "MR2" later) and a run of blocks, each its length, its
// kind and its contents: a pool of property names (0x80), then one list of values for the table
// itself (0x00) and one per column (0x01) that starts with the name it belongs to. A value is
// its length, a flag, its type, the number of its name in the pool, its own length and bytes.
std::optional<TableProperties> ReadTableProperties(bool jet3, TextDecoder& text,
                                                   const QByteArray& data) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype size = data.size();
    if (size < 4 || data.left(4) != QByteArray(jet3 ? "KKD" : "MR2", 4))
        return std::nullopt;
    constexpr int kNamePool = 0x80;
    constexpr int kColumnValues = 0x01;
    TableProperties properties;
    QStringList pool;
    for (qsizetype at = 4; at < size;) {
        if (size - at < 6)
            return std::nullopt;
        const quint32 length = Int32At(bytes + at);
        if (length < 6 || length > quint64(size - at))
            return std::nullopt;
        const unsigned char* block = bytes + at + 6;
        const qint64 blockSize = qint64(length) - 6;
        const int kind = Int16At(bytes + at + 4);
        if (kind == kNamePool) {
            for (qint64 p = 0; p + 2 <= blockSize;) {
                const int nameSize = Int16At(block + p);
                if (p + 2 + nameSize > blockSize)
                    return std::nullopt;
                pool.append(
                    text.Decode(QByteArray(reinterpret_cast<const char*>(block) + p + 2, nameSize))
                        .value_or(QString()));
                p += 2 + nameSize;
            }
        } else if (kind == kColumnValues) {
            // The list's own length, the length of the name and the name itself.
            if (blockSize < 6)
                return std::nullopt;
            const int nameSize = Int16At(block + 4);
            if (Int32At(block) != quint32(6 + nameSize) || 6 + nameSize > blockSize)
                return std::nullopt;
            const std::optional<QString> column =
                text.Decode(QByteArray(reinterpret_cast<const char*>(block) + 6, nameSize));
            if (!column)
                return std::nullopt;
            // Access allows no dot in a column name: such a list belongs to something else.
            if (!column->isEmpty() && !column->contains(QLatin1Char('.')))
                properties.columns.append(*column);
            for (qint64 p = 6 + nameSize; p + 8 <= blockSize;) {
                const int entrySize = Int16At(block + p);
                const int nameIndex = Int16At(block + p + 4);
                const int valueSize = Int16At(block + p + 6);
                if (entrySize < 8 || p + entrySize > blockSize || 8 + valueSize > entrySize)
                    break;
                if (valueSize >= 1 && nameIndex < pool.size() &&
                    pool[nameIndex] == QLatin1String("ResultType"))
                    properties.resultTypes[*column] = block[p + 8];
                p += entrySize;
            }
        }
        at += qsizetype(length);
    }
    return properties;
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

namespace {

// An entry of the list from the bound values of its row: Id, Name, Type, Flags, Database,
// Connect, ForeignName.
CatalogObject ObjectOfRow(MdbHandle* mdb, const std::array<std::vector<char>, 7>& buffers) {
    auto entry = std::make_unique<MdbCatalogEntry>();
    *entry = MdbCatalogEntry{};
    entry->mdb = mdb;
    std::snprintf(entry->object_name, sizeof entry->object_name, "%s", buffers[1].data());
    entry->object_type = int(std::strtol(buffers[2].data(), nullptr, 10) & 0x7F);
    entry->table_pg = std::strtoul(buffers[0].data(), nullptr, 10) & 0x00FFFFFF;
    entry->flags = int(std::strtoul(buffers[3].data(), nullptr, 10));
    // Non-table objects are numbered with the top bits set; a table's number is its page.
    const unsigned long id = std::strtoul(buffers[0].data(), nullptr, 10) & 0xFFFFFFFFUL;
    CatalogObject object;
    object.id = id;
    object.type = int(std::strtol(buffers[2].data(), nullptr, 10));
    object.name = QString::fromUtf8(entry->object_name);
    object.database = QString::fromUtf8(buffers[4].data());
    object.connect = QString::fromUtf8(buffers[5].data());
    object.foreignName = QString::fromUtf8(buffers[6].data());
    object.numberedLikeTable =
        entry->object_type != MDB_TABLE && (id >> 24) == 0 && entry->table_pg != 0;
    object.entry = std::move(entry);
    return object;
}

} // namespace

bool PagesLookEncrypted(MdbHandle* mdb, qint64 fileSize) {
    const qint64 pageSize = mdb->fmt->pg_size;
    const qint64 pages = fileSize / pageSize;
    if (pages <= qint64(kCatalogPage) + 1)
        return false;
    // At most 64 pages, spread over the file.
    const qint64 step = std::max<qint64>(1, (pages - qint64(kCatalogPage) - 1) / 64);
    int looked = 0;
    int noise = 0;
    for (qint64 page = kCatalogPage + 1; page < pages; page += step) {
        if (mdb_read_alt_pg(mdb, page) != pageSize)
            break;
        // A page of zeros (never used) says nothing either way.
        if (std::all_of(mdb->alt_pg_buf, mdb->alt_pg_buf + pageSize,
                        [](unsigned char b) { return b == 0; }))
            continue;
        ++looked;
        noise += LooksEncrypted(mdb->alt_pg_buf, size_t(pageSize)) ? 1 : 0;
    }
    return looked > 0 && noise * 2 > looked;
}

QString EncryptedMessage(const QString& path, bool ace) {
    return QStringLiteral("%1 ist verschlüsselt (%2) und kann ohne Access nicht gelesen werden. "
                          "Bitte die Datenbank in Access mit ihrem Kennwort öffnen, die "
                          "Verschlüsselung aufheben („Datenbank entschlüsseln“) und die "
                          "Umwandlung wiederholen.")
        .arg(path, ace ? QStringLiteral("ACE") : QStringLiteral("Jet 4"));
}

// Reads the file's list of objects from MSysObjects: the name, kind, first page and flags of
// each. libmdb's own catalog reading also parses every object's property data, and damaged
// property data sends it into a loop that never ends; the import needs none of it.
//
// The list is read as strictly as a user table: libmdb skips a row it cannot read without a
// word, and a lost row of this list is a lost table.
//
// Of each user table's property data only the names of its columns are taken, into
// listedColumns, to be held against its definition. The data is optional, and a file whose
// property data cannot be read still holds all its rows: such a table is not checked.
QString ReadCatalog(MdbHandle* mdb, qint64 fileSize, TextDecoder& text, Catalog& catalog) {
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
    // libmdb would follow a map of pages it could not read through memory that is none.
    if (!mdb_read_columns(table) || !table->usage_map || table->map_sz < 5 ||
        table->usage_map[0] > 1)
        return unreadable;
    if (!DefinitionDamage(table, ColumnDescriptors(mdb, kCatalogPage, fileSize)).isEmpty())
        return QStringLiteral("ihre Definition ist beschädigt.");
    // The first four are there in every list; the others only name where a linked table
    // lies, and stay empty when a list has none of them.
    std::array<std::vector<char>, 7> buffers;
    const char* names[] = {"Id", "Name", "Type", "Flags", "Database", "Connect", "ForeignName"};
    for (size_t c = 0; c < buffers.size(); ++c) {
        buffers[c].assign(kBindSize, '\0');
        if (mdb_bind_column_by_name(table, const_cast<char*>(names[c]), buffers[c].data(),
                                    nullptr) < 1 &&
            c < 4)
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
    const int mostColumns = MostColumns(mdb, kCatalogPage);
    mdb_rewind_table(table);
    while (mdb_fetch_row(table)) {
        if (PageOwner(mdb) != kCatalogPage)
            return QStringLiteral("ihre Zeile %1 steht auf einer Seite einer anderen Tabelle.")
                .arg(catalog.objects.size() + 1);
        int rowStart = 0;
        size_t rowSize = 0;
        if (table->cur_row == 0 ||
            mdb_find_row(mdb, int(table->cur_row) - 1, &rowStart, &rowSize) != 0 ||
            mdb_crack_row(table, rowStart & kRowOffsetMask, rowSize, fields.data()) < 0 ||
            FieldOutsideRow(mdb, rowStart & kRowOffsetMask, rowSize, columns, fields,
                            mostColumns) != -1 ||
            FixedAmongVariables(columns, fields) != -1 || NullWithContent(columns, fields) != -1)
            return QStringLiteral("ihre Zeile %1 ist nicht lesbar.")
                .arg(catalog.objects.size() + 1);
        CatalogObject object = ObjectOfRow(mdb, buffers);
        // Where the list's own long values lie, whether or not they can be read.
        for (size_t c = 0; c < columns.size(); ++c) {
            QByteArray ignored;
            LongValueFault unused;
            if ((columns[c]->col_type == MDB_MEMO || columns[c]->col_type == MDB_OLE) &&
                !fields[c].is_null)
                ReadFieldLongValue(mdb, fields[c], fileSize, &ignored, &unused,
                                   &catalog.longValuePlaces);
        }
        QByteArray propertyData;
        LongValueFault fault;
        const MdbCatalogEntry& entry = *object.entry;
        if (properties && entry.object_type == MDB_TABLE && !IsSystemObject(entry) &&
            !fields[*properties].is_null &&
            ReadFieldLongValue(mdb, fields[*properties], fileSize, &propertyData, &fault)) {
            if (auto found = ReadTableProperties(IS_JET3(mdb), text, propertyData))
                catalog.properties[entry.table_pg] = std::move(*found);
        }
        catalog.objects.push_back(std::move(object));
    }
    // libmdb ends the list quietly at a page it cannot read and skips a row marked deleted.
    if (catalog.objects.size() != table->num_rows)
        return QStringLiteral("lesbar sind %1 Zeilen, gespeichert sind %2.")
            .arg(catalog.objects.size())
            .arg(table->num_rows);
    if (catalog.objects.empty())
        return QStringLiteral("sie ist leer.");
    return {};
}

} // namespace qh::jet
