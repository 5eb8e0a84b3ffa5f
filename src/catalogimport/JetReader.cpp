#include "catalogimport/JetReader.h"

#include "catalogimport/JetComplex.h"
#include "catalogimport/JetTableRead.h"
#include "catalogimport/JetValues.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace qh::jet {

namespace {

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

bool IsIntegerType(int type) {
    return type == MDB_BYTE || type == MDB_INT || type == MDB_LONGINT;
}

bool IsLeftOut(const QString& name) {
    return name.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive) ||
           name.startsWith(QLatin1Char('~'));
}

const CatalogObject* TableObject(const Catalog& catalog, const QString& name) {
    for (const CatalogObject& object : catalog.objects) {
        if (object.entry->object_type == MDB_TABLE && !jet::IsSystemObject(*object.entry) &&
            object.name == name)
            return &object;
    }
    return nullptr;
}

// Step 1 of reading a table: its definition, checked against what Access writes.
bool OpenDefinition(TableRead& read, QString* error) {
    const QString& name = read.table.name;
    MdbHandle* mdb = read.state.mdb;
    read.def = mdb_read_table(read.object.entry.get());
    if (!read.def || !mdb_read_columns(read.def)) {
        *error = QStringLiteral("Die Tabelle „%1“ kann nicht gelesen werden.").arg(name);
        return false;
    }
    MdbTableDef* def = read.def;
    read.definitionPage = def->entry->table_pg;
    // libmdb follows the map of the table's pages without a look at it: a map it could not
    // read, or one too short for its own header, would send it through memory that is none.
    if (!def->usage_map || def->map_sz < 5 || def->usage_map[0] > 1) {
        *error = QStringLiteral("Die Definition der Tabelle „%1“ ist beschädigt: die Liste ihrer "
                                "Seiten ist nicht lesbar.")
                     .arg(name);
        return false;
    }
    // Read first: libmdb takes the index list from the page where the columns ended.
    read.uniqueIndexes = jet::UniqueIndexes(def);
    if (def->num_cols == 0 || def->columns->len < def->num_cols) {
        *error = QStringLiteral("Die Tabelle „%1“ hat keine lesbaren Spalten.").arg(name);
        return false;
    }
    // A page copied or swapped into the place of the definition makes the table another one.
    read.mostColumns = jet::MostColumns(mdb, read.definitionPage);
    if (read.userTable && !jet::IsUserTableDefinition(mdb, read.definitionPage)) {
        *error = QStringLiteral("Die Definition der Tabelle „%1“ ist beschädigt: an ihrer Stelle "
                                "steht die einer Systemtabelle.")
                     .arg(name);
        return false;
    }
    read.descriptors = jet::ColumnDescriptors(mdb, read.definitionPage, read.state.fileSize);
    if (const QString damage = jet::DefinitionDamage(def, read.descriptors); !damage.isEmpty()) {
        *error =
            QStringLiteral("Die Definition der Tabelle „%1“ ist beschädigt: %2").arg(name, damage);
        return false;
    }
    for (unsigned int c = 0; c < def->num_cols; ++c)
        read.columns.push_back(static_cast<MdbColumn*>(g_ptr_array_index(def->columns, c)));
    return true;
}

const ColumnDescriptor* DescriptorOf(const TableRead& read, const MdbColumn& column) {
    for (const ColumnDescriptor& descriptor : read.descriptors) {
        if (descriptor.number == column.col_num)
            return &descriptor;
    }
    return nullptr;
}

// Step 2: how each column is read. Every column but the texts, memo, OLE and the kinds libmdb
// does not know is bound: libmdb converts those into the buffer.
bool PlanColumns(TableRead& read, QString* error) {
    bool calculated = false;
    read.plans.resize(read.columns.size());
    for (size_t c = 0; c < read.columns.size(); ++c) {
        MdbColumn* column = read.columns[c];
        ColumnPlan& plan = read.plans[c];
        plan.column = column;
        const int type = column->col_type;
        const QString name = QString::fromUtf8(column->name);
        read.definitionColumns.append(name);
        const ColumnDescriptor* descriptor = DescriptorOf(read, *column);
        if (descriptor && descriptor->calculated) {
            plan.kind = ColumnKind::Calculated;
            calculated = true;
        } else if (!IsKnownType(type)) {
            plan.kind = ColumnKind::Unknown;
            if (read.userTable)
                read.state.notices.append(
                    QStringLiteral("Die Spalte „%1“ der Tabelle „%2“ hat eine "
                                   "Art, die das Programm nicht kennt (%3); "
                                   "ihre Werte kommen als Hexadezimalziffern "
                                   "ihrer Bytes.")
                        .arg(name, read.table.name)
                        .arg(type));
        } else if (type == MDB_COMPLEX) {
            bool history = false;
            if (!ReadComplexValues(read, plan, &history, error))
                return false;
            plan.kind = history ? ColumnKind::History : ColumnKind::Complex;
            if (history)
                read.state.notices.append(QStringLiteral("In der Tabelle „%1“ kommt von den "
                                                         "Spalten mit Versionsverlauf der "
                                                         "aktuelle Text; die früheren Fassungen "
                                                         "bleiben in der Access-Datei.")
                                              .arg(read.table.name));
        } else if (type == MDB_MEMO || type == MDB_OLE) {
            plan.kind = ColumnKind::LongValue;
        } else if (type == MDB_TEXT) {
            plan.kind = ColumnKind::Text;
        } else if (type == MDB_BINARY) {
            plan.kind = ColumnKind::Binary;
        } else if (type == MDB_DATETIME) {
            plan.kind = ColumnKind::Date;
        } else if (type == jet::kExtendedDateType) {
            plan.kind = ColumnKind::ExtendedDate;
        } else if (type == jet::kBigIntType) {
            plan.kind = ColumnKind::BigInt;
        } else if (type == MDB_REPID) {
            plan.kind = ColumnKind::Guid;
        }
        // Hidden columns are read like the others and taken out once the table is checked.
        read.table.columns.push_back({name,
                                      IsIntegerType(type) && plan.kind != ColumnKind::Calculated,
                                      column->is_long_auto != 0});
        if (plan.kind == ColumnKind::Bound) {
            plan.buffer.assign(kBindSize, '\0');
            mdb_bind_column(read.def, int(c) + 1, plan.buffer.data(), &plan.length);
        }
    }
    if (calculated && read.userTable)
        read.state.notices.append(QStringLiteral("Die berechneten Spalten der Tabelle „%1“ "
                                                 "kommen mit ihren gespeicherten Werten, ohne "
                                                 "ihre Formel.")
                                      .arg(read.table.name));
    return true;
}

// Step 3, for each row: the row in libmdb's buffer, checked and taken apart into row.
bool ReadRow(TableRead& read, std::vector<SourceValue>& row, QString* error) {
    MdbHandle* mdb = read.state.mdb;
    MdbTableDef* def = read.def;
    SourceTable& table = read.table;
    if (jet::PageOwner(mdb) != read.definitionPage) {
        *error = QStringLiteral("Die Tabelle „%1“ ist beschädigt: ihre Zeilen %2 und folgende "
                                "stehen auf einer Seite einer anderen Tabelle.")
                     .arg(table.name)
                     .arg(table.rows.size() + 1);
        return false;
    }
    int rowStart = 0;
    size_t rowSize = 0;
    // mdb_crack_row fills one field per column of the table; the count it returns comes from
    // the row itself and can be larger, so it is not used as a bound.
    if (def->cur_row == 0 || mdb_find_row(mdb, int(def->cur_row) - 1, &rowStart, &rowSize) != 0 ||
        mdb_crack_row(def, rowStart & kRowOffsetMask, rowSize, read.fields.data()) < 0) {
        *error = QStringLiteral("Eine Zeile der Tabelle „%1“ kann nicht gelesen werden.")
                     .arg(table.name);
        return false;
    }
    if (const int bad = jet::FieldOutsideRow(mdb, rowStart & kRowOffsetMask, rowSize, read.columns,
                                             read.fields, read.mostColumns);
        bad != -1) {
        *error = bad == jet::kRowDamaged
                     ? QStringLiteral("In der Tabelle „%1“ ist der Aufbau der Zeile %2 beschädigt; "
                                      "ihre Werte lassen sich nicht sicher trennen.")
                           .arg(table.name)
                           .arg(table.rows.size() + 1)
                     : QStringLiteral("In der Tabelle „%1“ liegt der Wert der Spalte „%2“ in der "
                                      "Zeile %3 außerhalb der Zeile; die Datei ist beschädigt.")
                           .arg(table.name, table.columns[size_t(bad)].name)
                           .arg(table.rows.size() + 1);
        return false;
    }
    // Checked above: the row's column count places its null mask at its end.
    const int start = rowStart & kRowOffsetMask;
    read.rowColumns =
        IS_JET3(mdb) ? mdb->pg_buf[start] : unsigned(jet::Int16At(mdb->pg_buf + start));
    read.nullMask = mdb->pg_buf + start + qsizetype(rowSize) - (read.rowColumns + 7) / 8;
    if (const int bad = jet::FixedAmongVariables(read.columns, read.fields); bad != -1) {
        *error = QStringLiteral("In der Tabelle „%1“ reicht in der Zeile %2 der Wert der Spalte "
                                "„%3“ in die Werte veränderlicher Länge hinein; die Zeile oder die "
                                "Definition der Tabelle ist beschädigt.")
                     .arg(table.name)
                     .arg(table.rows.size() + 1)
                     .arg(table.columns[size_t(bad)].name);
        return false;
    }
    if (const int bad = jet::NullWithContent(read.columns, read.fields); bad != -1) {
        *error = QStringLiteral("In der Tabelle „%1“ ist der Wert der Spalte „%2“ in der Zeile %3 "
                                "als leer (NULL) vermerkt, die Zeile hält aber %4 Bytes für ihn; "
                                "die Datei ist beschädigt.")
                     .arg(table.name, table.columns[size_t(bad)].name)
                     .arg(table.rows.size() + 1)
                     .arg(read.fields[size_t(bad)].siz);
        return false;
    }
    row.assign(read.columns.size(), std::nullopt);
    for (size_t c = 0; c < read.columns.size(); ++c) {
        if (!ConvertValue(read, c, row, error))
            return false;
    }
    return true;
}

bool ReadRows(TableRead& read, QString* error) {
    read.fields.assign(read.columns.size(), MdbField{});
    mdb_rewind_table(read.def);
    while (mdb_fetch_row(read.def)) {
        std::vector<SourceValue> row;
        if (!ReadRow(read, row, error))
            return false;
        read.table.rows.push_back(std::move(row));
    }
    return true;
}

bool HasRowTwice(const SourceTable& table) {
    std::set<std::vector<SourceValue>> seen;
    for (const auto& row : table.rows) {
        if (!seen.insert(row).second)
            return true;
    }
    return false;
}

// Step 4: as many rows as the definition counts, and as the table's own pages hold. libmdb
// ends a table quietly at a page it cannot read, or that its map of pages leaves out.
bool CheckRowCount(TableRead& read, QString* error) {
    const SourceTable& table = read.table;
    const qint64 stored = read.def->num_rows;
    const auto got = qint64(table.rows.size());
    ReaderState& state = read.state;
    if (!state.liveRows) {
        state.liveRows = jet::LiveRowsByTable(state.mdb, state.file.get(), state.fileSize);
        state.freePages = jet::FreePages(state.mdb, state.fileSize);
    }
    // Rows on pages of the table that neither its map of pages nor the file's free pages name:
    // a page taken out of the map, or a definition of another table in place of its own.
    qint64 unlisted = 0;
    // Rows on the pages libmdb read that it did not give: libmdb passes over a row it cannot
    // take apart without a word, and a row count left short by Access would hide it.
    qint64 onListedPages = 0;
    bool roomAgrees = true;
    if (const auto live = state.liveRows->find(read.definitionPage);
        live != state.liveRows->end()) {
        const std::set<qint64> listed =
            jet::MapPages(state.mdb, read.def->usage_map, read.def->map_sz,
                          state.fileSize / state.mdb->fmt->pg_size);
        for (const auto& [page, held] : live->second) {
            if (listed.contains(page)) {
                onListedPages += held.live;
                roomAgrees = roomAgrees && held.roomAgrees;
            } else if (!state.freePages.contains(page)) {
                unlisted += held.live;
            }
        }
    }
    if (got == 0 && unlisted > 0) {
        *error = QStringLiteral("Die Definition der Tabelle „%1“ ist beschädigt: sie nennt keine "
                                "Zeilen, auf ihren Seiten stehen aber welche.")
                     .arg(table.name);
        return false;
    }
    if (got < stored) {
        *error = QStringLiteral("Von der Tabelle „%1“ sind nur %2 der %3 Zeilen lesbar.")
                     .arg(table.name)
                     .arg(got)
                     .arg(stored);
        return false;
    }
    // Access keeps the count as it goes and may leave it short by the last rows written (a
    // file not closed cleanly): more rows than counted are no damage as such. A page of the
    // table copied over another one is, and shows as rows that stand twice whole.
    if (got > stored && HasRowTwice(table)) {
        *error = QStringLiteral("In der Tabelle „%1“ stehen %2 Zeilen, ihre Definition zählt aber "
                                "nur %3, und Zeilen stehen doppelt; die Datei ist beschädigt.")
                     .arg(table.name)
                     .arg(got)
                     .arg(stored);
        return false;
    }
    if (unlisted > 0) {
        *error = QStringLiteral("In der Tabelle „%1“ fehlen Seiten mit %2 Zeilen in der Liste "
                                "ihrer Seiten; die Datei ist beschädigt.")
                     .arg(table.name)
                     .arg(unlisted);
        return false;
    }
    if (got < onListedPages) {
        *error = QStringLiteral("In der Tabelle „%1“ sind von den %2 Zeilen auf ihren Seiten nur "
                                "%3 lesbar; die Datei ist beschädigt.")
                     .arg(table.name)
                     .arg(onListedPages)
                     .arg(got);
        return false;
    }
    if (!roomAgrees) {
        *error = QStringLiteral("In der Tabelle „%1“ passt auf einer ihrer Seiten die Zahl der "
                                "Zeilen nicht zu dem Platz, den sie belegen; die Datei ist "
                                "beschädigt.")
                     .arg(table.name);
        return false;
    }
    return true;
}

// Step 5: what the table list and the indexes say of the rows read.
bool CheckAgainstCatalog(TableRead& read, QString* error) {
    if (const QString damage = jet::KeyDamage(read.table, read.uniqueIndexes); !damage.isEmpty()) {
        *error = damage;
        return false;
    }
    // The table list names the columns a table has properties for. A definition page swapped
    // with an empty table's reads as that table, without a row to give it away; only names of
    // columns it does not have do.
    const auto& listed = read.state.catalog.properties;
    if (const auto found = listed.find(read.definitionPage); found != listed.end()) {
        if (const QString missing =
                jet::ColumnMissingFromDefinition(found->second.columns, read.definitionColumns);
            !missing.isEmpty()) {
            *error = QStringLiteral("Die Definition der Tabelle „%1“ passt nicht zu ihrem Eintrag "
                                    "in der Liste der Tabellen: dort ist die Spalte „%2“ genannt, "
                                    "die Definition hat keine solche Spalte (sie hat %3). Die "
                                    "Datei ist beschädigt.")
                         .arg(read.table.name, missing, QuotedColumns(read.table.columns));
            return false;
        }
    }
    return true;
}

// Columns Access does not show (a version history) leave the table once it is checked.
void DropHiddenColumns(TableRead& read) {
    for (size_t c = read.plans.size(); c-- > 0;) {
        if (read.plans[c].kind != ColumnKind::History)
            continue;
        read.table.columns.erase(read.table.columns.begin() + qsizetype(c));
        for (auto& row : read.table.rows)
            row.erase(row.begin() + qsizetype(c));
    }
}

} // namespace

bool ReadDefinedTable(ReaderState& state, const CatalogObject& object, bool userTable,
                      SourceTable& table, QString* error) {
    const CNumericLocale cLocale;
    TableRead read(state, object, table);
    read.userTable = userTable;
    if (!OpenDefinition(read, error) || !PlanColumns(read, error) || !ReadRows(read, error) ||
        !CheckRowCount(read, error) || !CheckAgainstCatalog(read, error) ||
        !CheckComplexOwners(read, error))
        return false;
    DropHiddenColumns(read);
    return true;
}

namespace {

// A data source named without the password it may carry.
QString SourceWithoutSecrets(const QString& connect) {
    QStringList kept;
    for (const QString& part : connect.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString key = part.section(QLatin1Char('='), 0, 0).trimmed();
        if (key.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0 ||
            key.compare(QLatin1String("PASSWORD"), Qt::CaseInsensitive) == 0 ||
            key.compare(QLatin1String("ODBC"), Qt::CaseInsensitive) == 0)
            continue;
        kept.append(part);
    }
    return kept.join(QLatin1Char(';'));
}

// The linked tables of the file, named with where they point, as notices: their rows lie in
// another file or database, which the import does not read.
void NoteLinkedTables(ReaderState& state) {
    for (const CatalogObject& object : state.catalog.objects) {
        const int type = object.type;
        if ((type != jet::kLinkedTable && type != jet::kLinkedOdbcTable) ||
            jet::IsSystemObject(*object.entry) || IsLeftOut(object.name))
            continue;
        const QString remote = object.foreignName.isEmpty() ? object.name : object.foreignName;
        state.notices.append(
            type == jet::kLinkedTable
                ? QStringLiteral("Die verknüpfte Tabelle „%1“ wird nicht übernommen: sie ist die "
                                 "Tabelle „%2“ in %3.")
                      .arg(object.name, remote, object.database)
                : QStringLiteral("Die verknüpfte Tabelle „%1“ wird nicht übernommen: sie ist die "
                                 "Tabelle „%2“ der ODBC-Datenquelle „%3“.")
                      .arg(object.name, remote, SourceWithoutSecrets(object.connect)));
    }
}

// Tables left out for a name that starts with "~", as notices: Access names so the tables it
// deleted (until the file is compacted) and those it makes for a while; one damaged letter
// would make a user's table one of them.
void NoteLeftOverTables(ReaderState& state) {
    for (const CatalogObject& object : state.catalog.objects) {
        if (object.entry->object_type == MDB_TABLE && !jet::IsSystemObject(*object.entry) &&
            object.name.startsWith(QLatin1Char('~')))
            state.notices.append(QStringLiteral("Die Tabelle „%1“ wird nicht übernommen: Namen "
                                                "mit „~“ am Anfang gibt Access gelöschten und "
                                                "zeitweiligen Tabellen.")
                                     .arg(object.name));
    }
}

} // namespace

} // namespace qh::jet

namespace qh {

using jet::CatalogObject;
using jet::ComplexColumn;
using jet::IsLeftOut;
using jet::kBindSize;
using jet::NoteLeftOverTables;
using jet::NoteLinkedTables;
using jet::TableObject;
using jet::TextDecoder;

struct JetReader::Handle : jet::ReaderState {};

JetReader::JetReader() = default;
JetReader::~JetReader() = default;

namespace {

// Step 1 of opening: the file itself, checked to be a regular Access file, its header read.
bool OpenFile(jet::ReaderState& state, const QString& path, bool* jet3, bool* ace, QString* error) {
    state.file = OpenRegularFile(path, error);
    if (!state.file.IsValid())
        return false;
    const int fd = state.file.get();
    QByteArray first(4096, '\0');
    const ssize_t got = ::pread(fd, first.data(), size_t(first.size()), 0);
    first.resize(got > 0 ? got : 0);
    if (!IsAccessHeader(first)) {
        *error = QStringLiteral("%1 ist keine Access-Datenbank.").arg(path);
        return false;
    }
    *jet3 = first.at(0x14) == 0;
    *ace = first.mid(4, 15) == "Standard ACE DB";
    state.password = jet::HeaderHoldsPassword(first, *jet3);
    struct stat st {};
    ::fstat(fd, &st);
    state.fileSize = st.st_size;
    state.modified = st.st_mtim;
    state.path = path;
    // libmdb opens by name; the name of the descriptor checked above is the same file, even if
    // somebody puts something else under the path meanwhile.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    const QByteArray name =
        QFileInfo::exists(QFile::decodeName(self)) ? self : QFile::encodeName(path);
    state.mdb = mdb_open(name.constData(), MDB_NOFLAGS);
    return true;
}

// Step 2: whole pages, the table list's page a table definition. Empty when the pages can be
// read; "unreadable" for a file that is no Access file, else the German reason.
QString CheckPages(jet::ReaderState& state, const QString& path, bool jet3, bool ace) {
    MdbHandle* mdb = state.mdb;
    // A file is a whole number of pages; anything else was cut off or damaged.
    const qint64 pageSize = mdb->fmt->pg_size;
    if (pageSize <= 0 || state.fileSize % pageSize != 0 ||
        state.fileSize < qint64(jet::kCatalogPage + 1) * pageSize)
        return QStringLiteral("%1 ist unvollständig (abgeschnitten oder beschädigt).").arg(path);
    // libmdb decodes the pages of a file encoded with a key in its header (Jet 4), but not the
    // encryption of newer files: their pages stay noise, and so does a wrong key's result.
    const bool catalogPageIsTable = mdb_read_pg(mdb, jet::kCatalogPage) == pageSize &&
                                    mdb->pg_buf[0] == jet::kTableDefinitionPage;
    if (!catalogPageIsTable && !jet3 &&
        (mdb->f->db_key != 0 || jet::LooksEncrypted(mdb->pg_buf, size_t(pageSize))))
        return jet::EncryptedMessage(path, ace);
    return catalogPageIsTable ? QString() : jet::kCatalogUnreadable;
}

// Step 3: the list of tables and of complex columns, held against each other. Empty when they
// are sound, kCatalogUnreadable, or the damage found.
QString ReadLists(jet::ReaderState& state, QString* error) {
    QString damage = jet::ReadCatalog(state.mdb, state.fileSize, *state.text, state.catalog);
    if (!damage.isEmpty())
        return damage;
    if (!ReadComplexColumns(state, error))
        return *error;
    std::vector<unsigned long> hidden;
    for (const ComplexColumn& complex : state.complexColumns)
        hidden.push_back(complex.flatTable);
    damage = jet::CatalogDamage(state.mdb, state.catalog, hidden);
    for (const quint32 place : state.catalog.longValuePlaces)
        state.longValuePlaces.emplace(place, QStringLiteral("ein Wert der Liste der Tabellen"));
    return damage;
}

// The user tables of the list in its order: no system tables ("MSys…"), no leftovers whose
// name starts with "~", no queries or linked tables.
QStringList UserTablesOf(const jet::Catalog& catalog) {
    QStringList names;
    for (const CatalogObject& object : catalog.objects) {
        if (object.entry->object_type == MDB_TABLE && !jet::IsSystemObject(*object.entry) &&
            !IsLeftOut(object.name))
            names.append(object.name);
    }
    return names;
}

} // namespace

bool JetReader::Open(const QString& path, QString* error) {
    mHandle.reset();
    auto handle = std::make_unique<Handle>();
    bool jet3 = false;
    bool ace = false;
    if (!OpenFile(*handle, path, &jet3, &ace, error))
        return false;
    const QString unreadable =
        QStringLiteral("%1 kann nicht als Access-Datenbank gelesen werden.").arg(path);
    if (!handle->mdb) {
        *error = unreadable;
        return false;
    }
    if (const QString fault = CheckPages(*handle, path, jet3, ace); !fault.isEmpty()) {
        *error = fault == jet::kCatalogUnreadable ? unreadable : fault;
        return false;
    }
    handle->text = std::make_unique<TextDecoder>(jet3, handle->mdb->f->code_page);
    QString complexError;
    if (const QString damage = ReadLists(*handle, &complexError); !damage.isEmpty()) {
        // A file encrypted with a key its header does not hold may keep its first pages in
        // clear: its list then reads as damaged or empty.
        if (!jet3 && jet::PagesLookEncrypted(handle->mdb, handle->fileSize))
            *error = jet::EncryptedMessage(path, ace);
        else if (damage == jet::kCatalogUnreadable)
            *error = unreadable;
        else if (!complexError.isEmpty())
            *error = complexError;
        else
            *error = QStringLiteral("Die Liste der Tabellen in %1 ist beschädigt: %2 Die Datei "
                                    "ist so nicht vollständig zu übernehmen.")
                         .arg(path, damage);
        return false;
    }
    if (!jet3 && UserTablesOf(handle->catalog).isEmpty() &&
        jet::PagesLookEncrypted(handle->mdb, handle->fileSize)) {
        *error = jet::EncryptedMessage(path, ace);
        return false;
    }
    NoteLinkedTables(*handle);
    NoteLeftOverTables(*handle);
    mdb_set_bind_size(handle->mdb, kBindSize);
    mdb_set_boolean_fmt_numbers(handle->mdb);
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
    return mHandle ? UserTablesOf(mHandle->catalog) : QStringList();
}

bool JetReader::ReadTable(const QString& name, SourceTable& table, QString* error) {
    table = SourceTable{name, {}, {}};
    if (!mHandle) {
        *error = QStringLiteral("Keine Access-Datenbank geöffnet.");
        return false;
    }
    const CatalogObject* object = TableObject(mHandle->catalog, name);
    if (!object) {
        *error = QStringLiteral("Die Tabelle „%1“ kann nicht gelesen werden.").arg(name);
        return false;
    }
    const bool read = ReadDefinedTable(*mHandle, *object, true, table, error);
    // Access may write the file while it is read (it has it open on a share): then what was
    // read is part the old file and part the new one, rows moved between pages lost or twice,
    // and a failure to read is no damage of the file.
    struct stat st {};
    if (::fstat(mHandle->file.get(), &st) != 0 || st.st_size != mHandle->fileSize ||
        st.st_mtim.tv_sec != mHandle->modified.tv_sec ||
        st.st_mtim.tv_nsec != mHandle->modified.tv_nsec) {
        *error = QStringLiteral("Die Datei %1 wurde geändert, während sie gelesen wurde (wohl von "
                                "Access oder einem anderen Programm, das sie offen hat); so lässt "
                                "sie sich nicht sicher übernehmen. Bitte sie dort schließen und es "
                                "noch einmal versuchen.")
                     .arg(mHandle->path);
        table.rows.clear();
        return false;
    }
    return read;
}

QStringList JetReader::Notices() const {
    if (!mHandle)
        return {};
    QStringList notices = mHandle->notices;
    if (const long long undefined = mHandle->text->UndefinedBytes(); undefined > 0)
        notices.append(QStringLiteral("%1 Bytes in Texten sind in der Codepage %2 der Datei nicht "
                                      "belegt; sie kommen als die Steuerzeichen U+0080 bis U+009F, "
                                      "die Windows ihnen zuordnet.")
                           .arg(undefined)
                           .arg(mHandle->text->CodePage()));
    if (const long long halves = mHandle->text->HalfPairs(); halves > 0)
        notices.append(QStringLiteral("%1 Zeichen in Texten sind halbe UTF-16-Zeichenpaare, die "
                                      "es in UTF-8 nicht gibt; sie kommen als das Ersatzzeichen "
                                      "U+FFFD.")
                           .arg(halves));
    return notices;
}

} // namespace qh
