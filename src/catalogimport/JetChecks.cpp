#include "catalogimport/JetChecks.h"

#include "catalogimport/JetText.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <map>
#include <unistd.h>

namespace qh::jet {

namespace {

QString KindName(int type) {
    switch (type) {
    case MDB_BOOL: return QStringLiteral("Ja/Nein");
    case MDB_BYTE: return QStringLiteral("Byte");
    case MDB_INT: return QStringLiteral("Integer");
    case MDB_LONGINT: return QStringLiteral("Long Integer");
    case MDB_FLOAT: return QStringLiteral("Single");
    case MDB_DOUBLE: return QStringLiteral("Double");
    case MDB_MONEY: return QStringLiteral("Währung");
    case MDB_DATETIME: return QStringLiteral("Datum/Uhrzeit");
    case MDB_REPID: return QStringLiteral("Replikations-ID");
    case MDB_NUMERIC: return QStringLiteral("Dezimalzahl");
    case MDB_COMPLEX: return QStringLiteral("komplexe Spalte");
    case kBigIntType: return QStringLiteral("große Zahl");
    case kExtendedDateType: return QStringLiteral("Datum/Uhrzeit erweitert");
    default: return QStringLiteral("Typ %1").arg(type);
    }
}

} // namespace

int FixedLength(int type) {
    switch (type) {
    case MDB_BYTE: return 1;
    case MDB_INT: return 2;
    case MDB_LONGINT:
    case MDB_FLOAT:
    case MDB_COMPLEX: return 4;
    case MDB_MONEY:
    case MDB_DOUBLE:
    case MDB_DATETIME:
    case kBigIntType: return 8;
    case MDB_REPID: return 16;
    case MDB_NUMERIC: return 17;
    case kExtendedDateType: return 42;
    default: return 0;
    }
}

QString DefinitionDamage(MdbTableDef* def, const std::vector<ColumnDescriptor>& descriptors) {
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
            // A Yes/No value lies in the null mask, whatever slot its definition names.
            if (!x.is_fixed && !y.is_fixed && x.col_type != MDB_BOOL && y.col_type != MDB_BOOL &&
                x.var_col_num == y.var_col_num)
                return QStringLiteral("die Spalten %1 teilen sich einen Platz.").arg(pair);
            if (x.is_fixed && y.is_fixed && x.col_size > 0 && y.col_size > 0 &&
                x.fixed_offset < y.fixed_offset + y.col_size &&
                y.fixed_offset < x.fixed_offset + x.col_size)
                return QStringLiteral("die Spalten %1 überlappen sich.").arg(pair);
        }
        const MdbColumn& column = *columns[a];
        const QString name = QString::fromUtf8(column.name);
        if (column.is_fixed && (column.fixed_offset < 0 || column.col_size < 0))
            return QStringLiteral("die Spalte „%1“ liegt außerhalb der Zeile.").arg(name);
        // Access gives every fixed kind its one length: a date is 8 bytes, never 1 or 0, a
        // Yes/No column 1 (its value is the row's null-mask bit). Another length (a damaged
        // kind or length) would read the value from the wrong bytes.
        // libmdb makes a Yes/No column's length 0; the definition's own says.
        int stored = column.col_size;
        if (column.col_type == MDB_BOOL) {
            const auto own =
                std::find_if(descriptors.begin(), descriptors.end(),
                             [&](const ColumnDescriptor& d) { return d.number == column.col_num; });
            stored = own == descriptors.end() ? 1 : own->length;
        }
        const int length = column.col_type == MDB_BOOL ? 1 : FixedLength(column.col_type);
        if (column.is_fixed && length != 0 && stored != length)
            return QStringLiteral("die Spalte „%1“ hat als %2 die Länge %3.")
                .arg(name, KindName(column.col_type))
                .arg(stored);
    }
    // Access numbers a table's columns in the order it lays them out: by their numbers, the
    // fixed ones lie one after the other in the row and the variable ones take their slots in
    // turn, deleted and inserted columns too. Two numbers exchanged break that order (and
    // would exchange the columns' null-mask bits).
    std::sort(columns.begin(), columns.end(),
              [](const MdbColumn* x, const MdbColumn* y) { return x->col_num < y->col_num; });
    const MdbColumn* lastFixed = nullptr;
    const MdbColumn* lastVariable = nullptr;
    for (const MdbColumn* column : columns) {
        if (column->col_type == MDB_BOOL)
            continue; // in the null mask, not in the row's bytes
        const MdbColumn*& last = column->is_fixed ? lastFixed : lastVariable;
        if (last && (column->is_fixed ? column->fixed_offset <= last->fixed_offset
                                      : column->var_col_num <= last->var_col_num))
            return QStringLiteral("die Spalten „%1“ und „%2“ liegen nicht in der Folge ihrer "
                                  "Nummern.")
                .arg(QString::fromUtf8(last->name), QString::fromUtf8(column->name));
        last = column;
    }
    return {};
}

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
            // Jet 4 and ACE may leave room between the values and the table of offsets, which
            // Access fills with zeros; a value's bytes there mean the end was moved into it.
            const qint64 end = dataEnd > rowStart ? Int16At(page + dataEnd) : -1;
            endFound = end >= countSize && rowStart + end <= dataEnd &&
                       std::all_of(page + rowStart + end, page + dataEnd,
                                   [](unsigned char byte) { return byte == 0; });
        }
        if (!endFound)
            return kRowDamaged;
    }
    // The bits of the mask's last byte past the row's columns say nothing: Access 2010 leaves
    // them set in rows of tables with calculated columns.
    const unsigned char* nullMask = page + rowEnd - maskSize + 1;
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

int NullWithContent(const std::vector<MdbColumn*>& columns, const std::vector<MdbField>& fields) {
    for (size_t c = 0; c < fields.size(); ++c) {
        if (!columns[c]->is_fixed && fields[c].is_null && fields[c].siz > 0)
            return int(c);
    }
    return -1;
}

int FixedAmongVariables(const std::vector<MdbColumn*>& columns,
                        const std::vector<MdbField>& fields) {
    // libmdb places every variable column the row holds, NULL or not; one the row does not
    // hold (added after it was written) gets no place.
    qint64 variablesStart = -1;
    for (size_t c = 0; c < fields.size(); ++c) {
        if (!columns[c]->is_fixed && fields[c].start > 0 &&
            (variablesStart < 0 || fields[c].start < variablesStart))
            variablesStart = fields[c].start;
    }
    if (variablesStart < 0)
        return -1;
    for (size_t c = 0; c < fields.size(); ++c) {
        const MdbField& field = fields[c];
        if (columns[c]->is_fixed && !field.is_null && field.siz > 0 && field.start > 0 &&
            qint64(field.start) + field.siz > variablesStart)
            return int(c);
    }
    return -1;
}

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

// Access never stores two rows with one key in a unique index; a data page copied over
// another page of the table leaves them (its rows twice, the other page's lost). The same
// bytes are the same key under any collation, so comparing bytes never finds one Access would
// allow; a key with a NULL is left out, Access allows such a key more than once, but not in a
// primary key.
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

std::map<unsigned long, std::map<qint64, PageRows>> LiveRowsByTable(MdbHandle* mdb, int fd,
                                                                    qint64 fileSize) {
    const qint64 pageSize = mdb->fmt->pg_size;
    const int rowCountOffset = mdb->fmt->row_count_offset;
    std::map<unsigned long, std::map<qint64, PageRows>> rows;
    for (qint64 page = 1; page < fileSize / pageSize; ++page) {
        // A hole of a sparse file holds no page; its zeros are skipped unread.
        const off_t data = ::lseek(fd, off_t(page * pageSize), SEEK_DATA);
        if (data < 0)
            break;
        if (data >= off_t((page + 1) * pageSize)) {
            page = qint64(data) / pageSize - 1;
            continue;
        }
        if (mdb_read_alt_pg(mdb, page) != pageSize)
            return {};
        const unsigned char* buffer = mdb->alt_pg_buf;
        if (buffer[0] != kDataPage)
            continue;
        const int count = Int16At(buffer + rowCountOffset);
        PageRows held;
        // The room between the table of row offsets and the lowest row, deleted ones too.
        qint64 lowest = pageSize;
        for (int row = 0; row < count && rowCountOffset + 4 + 2 * row <= pageSize; ++row) {
            const int offset = Int16At(buffer + rowCountOffset + 2 + 2L * row);
            if (!(offset & kDeletedRow))
                ++held.live;
            lowest = std::min<qint64>(lowest, offset & kRowOffsetMask);
        }
        held.roomAgrees = Int16At(buffer + 2) == lowest - (rowCountOffset + 2 + 2L * count);
        if (held.live > 0 || !held.roomAgrees)
            rows[Int32At(buffer + 4)][page] = held;
    }
    return rows;
}

std::set<qint64> MapPages(MdbHandle* mdb, const unsigned char* map, size_t size, qint64 pages) {
    std::set<qint64> found;
    if (!map || size < 5 || map[0] > 1)
        return found;
    guint32 page = 0;
    for (qint64 n = 0; n <= pages; ++n) {
        const gint32 next =
            mdb_map_find_next(mdb, const_cast<unsigned char*>(map), (unsigned int)size, page);
        if (next <= 0 || guint32(next) <= page)
            break;
        page = guint32(next);
        found.insert(qint64(page));
    }
    return found;
}

std::set<qint64> FreePages(MdbHandle* mdb, qint64 fileSize) {
    // The map of free pages is the first row of page 1.
    QByteArray map;
    const qint64 pages = fileSize / mdb->fmt->pg_size;
    if (!ReadPageRow(mdb, 1U << 8, pages, &map))
        return {};
    return MapPages(mdb, reinterpret_cast<const unsigned char*>(map.constData()),
                    size_t(map.size()), pages);
}

QString ColumnMissingFromDefinition(const QStringList& listed, const QStringList& columns) {
    for (const QString& name : listed) {
        if (!columns.contains(name, Qt::CaseInsensitive))
            return name;
    }
    return {};
}

QString CatalogDamage(MdbHandle* mdb, const Catalog& catalog,
                      const std::vector<unsigned long>& hiddenTables) {
    QSet<unsigned long> tablePages;
    for (const CatalogObject& object : catalog.objects) {
        const MdbCatalogEntry& entry = *object.entry;
        if (object.name.isEmpty())
            return QStringLiteral("ein Eintrag hat keinen Namen.");
        if (entry.object_type != MDB_TABLE)
            continue;
        if (tablePages.contains(entry.table_pg))
            return QStringLiteral("zwei Tabellen, darunter „%1“, nennen dieselbe Seite.")
                .arg(object.name);
        tablePages.insert(entry.table_pg);
        // Access marks its own tables as system objects: those named MSys… and the tables that
        // hold the values of complex columns, which MSysComplexColumns names, all named
        // f_<32 hexadecimal digits>_… (a Jet 4 file that Access 2007 opened has one for its
        // resources, without the list).
        static const QRegularExpression kComplexData(QStringLiteral("^f_[0-9A-F]{32}_"),
                                                     QRegularExpression::CaseInsensitiveOption);
        const bool hidden = object.name.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive) ||
                            kComplexData.match(object.name).hasMatch() ||
                            std::find(hiddenTables.begin(), hiddenTables.end(), entry.table_pg) !=
                                hiddenTables.end();
        if (IsSystemObject(entry) && !hidden)
            return QStringLiteral("die Tabelle „%1“ ist als Systemtabelle markiert.")
                .arg(object.name);
    }
    // Every table has a definition of its own, pointing to its own pages; one copied over
    // another is the same bytes twice.
    QSet<QByteArray> definitions;
    for (const CatalogObject& object : catalog.objects) {
        if (object.entry->object_type != MDB_TABLE ||
            mdb_read_alt_pg(mdb, object.entry->table_pg) != mdb->fmt->pg_size)
            continue;
        const QByteArray page(reinterpret_cast<const char*>(mdb->alt_pg_buf),
                              qsizetype(mdb->fmt->pg_size));
        if (definitions.contains(page))
            return QStringLiteral("die Definition der Tabelle „%1“ ist die einer anderen.")
                .arg(object.name);
        definitions.insert(page);
    }
    for (const CatalogObject& object : catalog.objects) {
        const MdbCatalogEntry& entry = *object.entry;
        // A linked ODBC table keeps a definition of the remote table's columns in the file;
        // it names the data source it reads from, and one without is no such link.
        if (object.type == kLinkedOdbcTable && !object.connect.isEmpty())
            continue;
        if (object.numberedLikeTable && !tablePages.contains(entry.table_pg) &&
            IsTableDefinitionPage(mdb, entry.table_pg))
            return QStringLiteral("der Eintrag „%1“ zeigt auf die Definition einer Tabelle, ist "
                                  "aber nicht als Tabelle vermerkt.")
                .arg(object.name);
    }
    return {};
}

} // namespace qh::jet
