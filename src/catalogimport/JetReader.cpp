#include "catalogimport/JetReader.h"

#include "catalogimport/JetCatalog.h"
#include "catalogimport/JetChecks.h"
#include "catalogimport/JetPages.h"
#include "catalogimport/JetText.h"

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

namespace qh {

using jet::Catalog;
using jet::CatalogObject;
using jet::ColumnDescriptor;
using jet::Int16At;
using jet::Int32At;
using jet::kBindSize;
using jet::kRowOffsetMask;
using jet::TextDecoder;
using jet::UniqueIndex;

namespace {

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

bool IsIntegerType(int type) {
    return type == MDB_BYTE || type == MDB_INT || type == MDB_LONGINT;
}

bool IsLeftOut(const QString& name) {
    return name.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive) ||
           name.startsWith(QLatin1Char('~'));
}

bool IsKnownType(int type) {
    switch (type) {
    case MDB_BOOL:
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_DATETIME:
    case MDB_BINARY:
    case MDB_TEXT:
    case MDB_OLE:
    case MDB_MEMO:
    case MDB_REPID:
    case MDB_NUMERIC:
    case MDB_COMPLEX:
    case jet::kBigIntType:
    case jet::kExtendedDateType: return true;
    default: return false;
    }
}

// A complex column as MSysComplexColumns lists it: which table it belongs to, and the hidden
// table that holds its values.
struct ComplexColumn {
    QString name;
    unsigned long typeObject = 0;      // the MSysComplexType… table that gives its kind
    unsigned long flatTable = 0;       // the f_… table with its values
    unsigned long conceptualTable = 0; // the definition page of its table
    quint32 id = 0;
};

// How a column's values are read.
enum class ColumnKind {
    Bound,        // libmdb converts the value into the bound buffer (numbers, Yes/No)
    Text,         // a text, read from the row: libmdb ends a bound text at its first NUL
    LongValue,    // memo or OLE, read and checked here
    Binary,       // bytes as hexadecimal digits
    Date,         // a date, as its text
    ExtendedDate, // Date/Time Extended (Access 2019)
    BigInt,       // a 64-bit whole number (Access 2016), unknown to libmdb
    Guid,         // a replication ID: libmdb leaves out the dash after the fourth group
    Calculated,   // an expression's stored value, in a wrapper of its own
    Complex,      // attachments or multiple values, from the hidden table
    History,      // a version history: Access shows no such column
    Unknown,      // a kind the import does not know: its bytes as hexadecimal digits
};

struct ColumnPlan {
    MdbColumn* column = nullptr;
    ColumnKind kind = ColumnKind::Bound;
    std::vector<char> buffer; // the bound value
    int length = 0;
    // Complex columns: the values of each complex row id, joined.
    std::map<qint64, QByteArray> complexValues;
};

// What the reader keeps while a file is open; JetReader::Handle is this.
struct ReaderState {
    LibmdbEnvironment environment;
    UniqueFd file;
    MdbHandle* mdb = nullptr;
    qint64 fileSize = 0;
    bool password = false;
    Catalog catalog;
    std::unique_ptr<TextDecoder> text;
    std::vector<ComplexColumn> complexColumns;
    // Live rows on each table's own pages, and the pages the file keeps free, read once when
    // first needed.
    std::optional<std::map<unsigned long, std::map<qint64, qint64>>> liveRows;
    std::set<qint64> freePages;
    // Where the data of each long value lies (its first page row and the rows of its chain):
    // the value that reached it first. Access never lets two values share their data.
    std::map<quint32, QString> longValuePlaces;
    QStringList notices;

    ReaderState() = default;
    ~ReaderState() {
        if (mdb)
            mdb_close(mdb);
    }
    ReaderState(const ReaderState&) = delete;
    ReaderState& operator=(const ReaderState&) = delete;
};

// The state of reading one table, its definition freed at the end.
struct TableRead {
    ReaderState& state;
    const CatalogObject& object;
    SourceTable& table;
    bool userTable = true; // a table Access shows; false for its own hidden tables
    MdbTableDef* def = nullptr;
    unsigned long definitionPage = 0;
    int mostColumns = -1;
    std::vector<UniqueIndex> uniqueIndexes;
    std::vector<ColumnDescriptor> descriptors;
    std::vector<MdbColumn*> columns;
    std::vector<ColumnPlan> plans;
    std::vector<MdbField> fields;
    QStringList definitionColumns; // every column's name, hidden ones too

    TableRead(ReaderState& readerState, const CatalogObject& catalogObject, SourceTable& into)
        : state(readerState), object(catalogObject), table(into) {}
    ~TableRead() {
        if (def)
            mdb_free_tabledef(def);
    }
    TableRead(const TableRead&) = delete;
    TableRead& operator=(const TableRead&) = delete;
};

bool ReadDefinedTable(ReaderState& state, const CatalogObject& object, bool userTable,
                      SourceTable& table, QString* error);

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

const ComplexColumn* ComplexColumnOf(const TableRead& read, const MdbColumn& column) {
    const QString name = QString::fromUtf8(column.name);
    for (const ComplexColumn& complex : read.state.complexColumns) {
        if (complex.conceptualTable == read.definitionPage &&
            complex.name.compare(name, Qt::CaseInsensitive) == 0)
            return &complex;
    }
    return nullptr;
}

// The values of a complex column, read from its hidden table: for each complex row id (the
// value the column holds in a row) the file names of its attachments or its values, in the
// order Access numbered them, joined with "; ". History: a version history.
bool ReadComplexValues(TableRead& read, const ComplexColumn& complex, ColumnPlan& plan,
                       bool* history, QString* error) {
    const Catalog& catalog = read.state.catalog;
    const CatalogObject* flat = jet::ObjectAtPage(catalog, complex.flatTable);
    const CatalogObject* type = jet::ObjectAtPage(catalog, complex.typeObject);
    const QString column = QString::fromUtf8(plan.column->name);
    const auto damaged = [&](const QString& why) {
        *error = QStringLiteral("Die Werte der Spalte „%1“ der Tabelle „%2“ sind nicht lesbar: "
                                "%3 Die Datei ist beschädigt.")
                     .arg(column, read.table.name, why);
        return false;
    };
    if (!flat || !type)
        return damaged(QStringLiteral("ihre versteckte Tabelle fehlt."));
    *history = type->name.startsWith(QLatin1String("MSysComplexTypeVH_"), Qt::CaseInsensitive);
    if (*history)
        return true;
    const bool attachments =
        type->name.compare(QLatin1String("MSysComplexType_Attachment"), Qt::CaseInsensitive) == 0;
    SourceTable typeTable{type->name, {}, {}};
    SourceTable values{flat->name, {}, {}};
    if (!ReadDefinedTable(read.state, *type, false, typeTable, error) ||
        !ReadDefinedTable(read.state, *flat, false, values, error))
        return false;
    // The hidden table holds the columns of its kind's table, its own number for each value
    // and, as a whole number of its own, the complex row id the value belongs to.
    std::optional<size_t> owner;
    std::optional<size_t> number;
    std::optional<size_t> value;
    for (size_t c = 0; c < values.columns.size(); ++c) {
        const SourceColumn& candidate = values.columns[c];
        const bool ofKind =
            std::any_of(typeTable.columns.begin(), typeTable.columns.end(),
                        [&](const SourceColumn& t) { return t.name == candidate.name; });
        if (ofKind) {
            if (!value || (attachments && candidate.name == QLatin1String("FileName")))
                value = c;
        } else if (candidate.autoNumber) {
            number = c;
        } else if (candidate.integer) {
            owner = c;
        }
    }
    if (!owner || !value)
        return damaged(QStringLiteral("ihre versteckte Tabelle „%1“ hat nicht die Spalten ihrer "
                                      "Art.")
                           .arg(flat->name));
    std::vector<const std::vector<SourceValue>*> rows;
    for (const auto& row : values.rows)
        rows.push_back(&row);
    if (number) {
        std::stable_sort(rows.begin(), rows.end(), [&](const auto* a, const auto* b) {
            return (*a)[*number].value_or(QByteArray()).toLongLong() <
                   (*b)[*number].value_or(QByteArray()).toLongLong();
        });
    }
    for (const auto* row : rows) {
        if (!(*row)[*owner] || !(*row)[*value])
            continue;
        QByteArray& joined = plan.complexValues[(*row)[*owner]->toLongLong()];
        if (!joined.isEmpty())
            joined += "; ";
        joined += *(*row)[*value];
    }
    read.state.notices.append(
        attachments ? QStringLiteral("In der Tabelle „%1“ kommen von den Anlagen der Spalte „%2“ "
                                     "nur die Dateinamen, mit „; “ verbunden; die Dateien selbst "
                                     "bleiben in der Access-Datei.")
                          .arg(read.table.name, column)
                    : QStringLiteral("In der Tabelle „%1“ kommen die Werte der mehrwertigen "
                                     "Spalte „%2“ mit „; “ verbunden als ein Text.")
                          .arg(read.table.name, column));
    return true;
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
            const ComplexColumn* complex = ComplexColumnOf(read, *column);
            bool history = false;
            if (!complex) {
                *error = QStringLiteral("Die Spalte „%1“ der Tabelle „%2“ ist in der Liste der "
                                        "komplexen Spalten (MSysComplexColumns) nicht "
                                        "verzeichnet; die Datei ist beschädigt.")
                             .arg(name, read.table.name);
                return false;
            }
            if (!ReadComplexValues(read, *complex, plan, &history, error))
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

// A stored text (text or memo column) as UTF-8 into row[c]. A NUL in it would cut it short
// wherever it is shown, and Access never stores one: such a text refuses the table.
bool ConvertText(TableRead& read, const QByteArray& bytes, std::vector<SourceValue>& row, size_t c,
                 QString* error) {
    const SourceTable& table = read.table;
    const std::optional<QString> text = read.state.text->Decode(bytes);
    if (!text) {
        *error = QStringLiteral("In der Tabelle „%1“ hat der Text der Spalte „%2“ in %3 eine "
                                "ungerade Länge; seine Grenzen in der Zeile sind beschädigt.")
                     .arg(table.name, table.columns[c].name,
                          RowName(row, table.columns[0].name, table.rows.size() + 1));
        return false;
    }
    if (text->contains(QChar(u'\0'))) {
        *error = QStringLiteral("In der Tabelle „%1“ enthält der Text der Spalte „%2“ in %3 ein "
                                "Nullzeichen; er käme abgeschnitten an. Die Datei ist wohl "
                                "beschädigt.")
                     .arg(table.name, table.columns[c].name,
                          RowName(row, table.columns[0].name, table.rows.size() + 1));
        return false;
    }
    row[c] = text->toUtf8();
    return true;
}

// Two values whose data lies in the same place: a damaged header points at another value's.
bool CheckLongValuePlaces(TableRead& read, const std::vector<quint32>& places,
                          const std::vector<SourceValue>& row, size_t c, QString* error) {
    const SourceTable& table = read.table;
    const QString where =
        QStringLiteral("der Wert der Spalte „%1“ in %2 der Tabelle „%3“")
            .arg(table.columns[c].name, RowName(row, table.columns[0].name, table.rows.size() + 1),
                 table.name);
    for (const quint32 place : places) {
        const auto [first, inserted] = read.state.longValuePlaces.emplace(place, where);
        if (inserted)
            continue;
        QString message = QStringLiteral("%1 verweist auf dieselben gespeicherten Daten wie %2; "
                                         "Access teilt sie nie. Die Datei ist beschädigt.")
                              .arg(where, first->second);
        message[0] = message[0].toUpper();
        *error = message;
        return false;
    }
    return true;
}

bool ConvertLongValue(TableRead& read, const MdbField& field, std::vector<SourceValue>& row,
                      size_t c, QString* error) {
    const SourceTable& table = read.table;
    QByteArray bytes;
    jet::LongValueFault fault;
    std::vector<quint32> places;
    if (!jet::ReadFieldLongValue(read.state.mdb, field, read.state.fileSize, &bytes, &fault,
                                 &places)) {
        const QString where = QStringLiteral("In der Tabelle „%1“ ist der Wert der Spalte „%2“ in "
                                             "%3 nicht ganz lesbar")
                                  .arg(table.name, table.columns[c].name,
                                       RowName(row, table.columns[0].name, table.rows.size() + 1));
        if (fault.readable < 0)
            *error = where + QStringLiteral(" (sein Kopf ist beschädigt).");
        else if (fault.goesOn)
            *error = where + QStringLiteral(": gespeichert sind %1 Bytes, seine Seiten gehen aber "
                                            "weiter.")
                                 .arg(fault.stored);
        else
            *error = where + QStringLiteral(": gespeichert sind %1 Bytes, lesbar sind nur %2.")
                                 .arg(fault.stored)
                                 .arg(fault.readable);
        return false;
    }
    if (read.userTable && !CheckLongValuePlaces(read, places, row, c, error))
        return false;
    if (read.plans[c].column->col_type == MDB_OLE) {
        row[c] = bytes.toHex().toUpper();
        return true;
    }
    return ConvertText(read, bytes, row, c, error);
}

QByteArray WholeNumberText(const unsigned char* bytes, int size) {
    quint64 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    if (size < 8 && (value >> (8 * size - 1)) & 1)
        value |= ~quint64(0) << (8 * size);
    return QByteArray::number(qint64(value));
}

// The digits of an unsigned number of 32-bit words (the most significant first) with `scale`
// of them after the point, as libmdb writes money and decimal values: at least one digit
// before the point.
QByteArray ScaledText(std::vector<quint32> words, int scale, bool negative) {
    QByteArray digits;
    const auto isZero = [&] {
        return std::all_of(words.begin(), words.end(), [](quint32 w) { return w == 0; });
    };
    do {
        quint64 rest = 0;
        for (quint32& word : words) {
            const quint64 part = rest << 32 | word;
            word = quint32(part / 10);
            rest = part % 10;
        }
        digits.prepend(char('0' + int(rest)));
    } while (!isZero());
    while (digits.size() <= scale)
        digits.prepend('0');
    if (scale > 0)
        digits.insert(digits.size() - scale, '.');
    return negative ? '-' + digits : digits;
}

// A fixed value of `type` from its bytes, as libmdb writes a bound one; nothing when the
// bytes are too few for the type.
std::optional<QByteArray> FixedValueText(MdbHandle* mdb, const MdbColumn& column,
                                         const QByteArray& data) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    const int size = int(data.size());
    switch (column.col_type) {
    case MDB_BOOL:
        if (size < 1)
            return std::nullopt;
        return QByteArray(bytes[0] ? "1" : "0");
    case MDB_BYTE:
        if (size < 1)
            return std::nullopt;
        return QByteArray::number(bytes[0]);
    case MDB_INT:
    case MDB_LONGINT:
    case jet::kBigIntType: {
        const int width = column.col_type == MDB_INT ? 2 : column.col_type == MDB_LONGINT ? 4 : 8;
        if (size < width)
            return std::nullopt;
        return WholeNumberText(bytes, width);
    }
    case MDB_MONEY: {
        if (size < 8)
            return std::nullopt;
        const qint64 value = qint64(WholeNumberText(bytes, 8).toLongLong());
        const bool negative = value < 0;
        const quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
        return ScaledText({quint32(magnitude >> 32), quint32(magnitude)}, 4, negative);
    }
    case MDB_NUMERIC: {
        // A sign byte, then four 32-bit words, the most significant first.
        if (size < 17)
            return std::nullopt;
        std::vector<quint32> words;
        for (int word = 0; word < 4; ++word)
            words.push_back(Int32At(bytes + 1 + 4 * word));
        return ScaledText(words, column.col_scale, (bytes[0] & 0x80) != 0);
    }
    case MDB_FLOAT:
    case MDB_DOUBLE: {
        const int width = column.col_type == MDB_FLOAT ? 4 : 8;
        if (size < width)
            return std::nullopt;
        char* text =
            mdb_col_to_string(mdb, const_cast<char*>(data.constData()), 0, column.col_type, width);
        QByteArray value(text ? text : "");
        g_free(text);
        return value;
    }
    case MDB_DATETIME: {
        if (size < 8)
            return std::nullopt;
        return jet::AccessDateText(mdb_get_double(const_cast<char*>(data.constData()), 0));
    }
    default: return std::nullopt;
    }
}

// A replication ID as Access shows it, {8E39276A-BCA8-4AC4-891E-49911D8438DD}: the first three
// groups are numbers kept least significant byte first, the last two bytes as they stand.
QByteArray GuidText(const QByteArray& bytes) {
    if (bytes.size() != 16)
        return bytes.toHex().toUpper();
    QByteArray ordered;
    for (const int at : {3, 2, 1, 0, 5, 4, 7, 6})
        ordered += bytes.at(at);
    ordered += bytes.mid(8);
    const QByteArray hex = ordered.toHex().toUpper();
    return '{' + hex.mid(0, 8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-' + hex.mid(16, 4) +
           '-' + hex.mid(20) + '}';
}

// A calculated decimal is kept as Windows keeps a DECIMAL: 2 bytes unused, its scale, its sign
// (0x80 for a negative number), then the 96 bits of its digits, the upper 32 first, then the
// lower 64, each least significant byte first.
// An expression of a decimal column may give a Single or Double instead: 4 or 8 bytes.
std::optional<QByteArray> CalculatedDecimalText(MdbHandle* mdb, const QByteArray& data) {
    if (data.size() == 4 || data.size() == 8) {
        MdbColumn floating{};
        floating.col_type = data.size() == 4 ? MDB_FLOAT : MDB_DOUBLE;
        return FixedValueText(mdb, floating, data);
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    constexpr int kMostScale = 28;
    if (data.size() != 16 || bytes[2] > kMostScale)
        return std::nullopt;
    return ScaledText({Int32At(bytes + 4), Int32At(bytes + 12), Int32At(bytes + 8)}, bytes[2],
                      (bytes[3] & 0x80) != 0);
}

// The kind of value a calculated column keeps: what its expression gives, as the table's
// properties say; the column's own kind when they do not.
int ResultType(const TableRead& read, const MdbColumn& column) {
    const auto& properties = read.state.catalog.properties;
    if (const auto table = properties.find(read.definitionPage); table != properties.end()) {
        const auto found = table->second.resultTypes.find(QString::fromUtf8(column.name));
        if (found != table->second.resultTypes.end() && IsKnownType(found->second))
            return found->second;
    }
    return column.col_type;
}

// A calculated column keeps its value after a header of 16 bytes and the value's length.
bool ConvertCalculated(TableRead& read, const QByteArray& stored, std::vector<SourceValue>& row,
                       size_t c, QString* error) {
    constexpr int kHeader = 16;
    MdbColumn column = *read.plans[c].column;
    column.col_type = ResultType(read, column);
    const auto* bytes = reinterpret_cast<const unsigned char*>(stored.constData());
    const qint64 length = stored.size() >= kHeader + 4 ? qint64(Int32At(bytes + kHeader)) : -1;
    std::optional<QByteArray> value;
    if (length == 0)
        return true; // the expression gave NULL
    if (length > 0 && length <= stored.size() - kHeader - 4) {
        const QByteArray data = stored.mid(kHeader + 4, length);
        if (column.col_type == MDB_TEXT || column.col_type == MDB_MEMO)
            return ConvertText(read, data, row, c, error);
        value = column.col_type == MDB_NUMERIC ? CalculatedDecimalText(read.state.mdb, data)
                                               : FixedValueText(read.state.mdb, column, data);
    }
    if (!value) {
        *error = QStringLiteral("In der Tabelle „%1“ ist der gespeicherte Wert der berechneten "
                                "Spalte „%2“ in %3 beschädigt.")
                     .arg(read.table.name, read.table.columns[c].name,
                          RowName(row, read.table.columns[0].name, read.table.rows.size() + 1));
        return false;
    }
    row[c] = *value;
    return true;
}

// One value of the row in libmdb's page buffer into row[c].
bool ConvertValue(TableRead& read, size_t c, std::vector<SourceValue>& row, QString* error) {
    const MdbField& field = read.fields[c];
    ColumnPlan& plan = read.plans[c];
    MdbHandle* mdb = read.state.mdb;
    if (plan.kind == ColumnKind::Bound && plan.column->col_type == MDB_BOOL) {
        row[c] = QByteArray(plan.buffer.data());
        return true;
    }
    if (field.is_null)
        return true;
    const QByteArray bytes(reinterpret_cast<const char*>(mdb->pg_buf) + field.start, field.siz);
    switch (plan.kind) {
    case ColumnKind::Bound: row[c] = QByteArray(plan.buffer.data(), plan.length); return true;
    case ColumnKind::Text: return ConvertText(read, bytes, row, c, error);
    case ColumnKind::LongValue: return ConvertLongValue(read, field, row, c, error);
    case ColumnKind::Binary:
    case ColumnKind::Unknown: row[c] = bytes.toHex().toUpper(); return true;
    case ColumnKind::Date:
        row[c] = jet::AccessDateText(mdb_get_double(mdb->pg_buf, field.start));
        return true;
    case ColumnKind::BigInt: row[c] = FixedValueText(mdb, *plan.column, bytes); return true;
    case ColumnKind::Guid: row[c] = GuidText(bytes); return true;
    case ColumnKind::ExtendedDate:
        row[c] = jet::ExtendedDateText(bytes);
        if (row[c])
            return true;
        *error = QStringLiteral("In der Tabelle „%1“ ist der Wert der Spalte „%2“ in %3 kein "
                                "Datum; die Datei ist beschädigt.")
                     .arg(read.table.name, read.table.columns[c].name,
                          RowName(row, read.table.columns[0].name, read.table.rows.size() + 1));
        return false;
    case ColumnKind::Calculated: {
        // A calculated memo keeps its wrapped value as a long value.
        if (ResultType(read, *plan.column) != MDB_MEMO)
            return ConvertCalculated(read, bytes, row, c, error);
        QByteArray wrapped;
        jet::LongValueFault fault;
        if (!jet::ReadFieldLongValue(mdb, field, read.state.fileSize, &wrapped, &fault)) {
            *error = QStringLiteral("In der Tabelle „%1“ ist der gespeicherte Wert der berechneten "
                                    "Spalte „%2“ in %3 nicht ganz lesbar.")
                         .arg(read.table.name, read.table.columns[c].name,
                              RowName(row, read.table.columns[0].name, read.table.rows.size() + 1));
            return false;
        }
        return ConvertCalculated(read, wrapped, row, c, error);
    }
    case ColumnKind::Complex: {
        if (bytes.size() < 4)
            return true;
        const auto found = plan.complexValues.find(
            qint32(Int32At(reinterpret_cast<const unsigned char*>(bytes.constData()))));
        if (found != plan.complexValues.end())
            row[c] = found->second;
        return true;
    }
    case ColumnKind::History: return true;
    }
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
    const qint64 got = qint64(table.rows.size());
    ReaderState& state = read.state;
    if (!state.liveRows) {
        state.liveRows = jet::LiveRowsByTable(state.mdb, state.file.get(), state.fileSize);
        state.freePages = jet::FreePages(state.mdb, state.fileSize);
    }
    // Rows on pages of the table that neither its map of pages nor the file's free pages name:
    // a page taken out of the map, or a definition of another table in place of its own.
    qint64 unlisted = 0;
    if (const auto live = state.liveRows->find(read.definitionPage);
        live != state.liveRows->end()) {
        const std::set<qint64> listed =
            jet::MapPages(state.mdb, read.def->usage_map, read.def->map_sz,
                          state.fileSize / state.mdb->fmt->pg_size);
        for (const auto& [page, rows] : live->second) {
            if (!listed.count(page) && !state.freePages.count(page))
                unlisted += rows;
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

bool ReadDefinedTable(ReaderState& state, const CatalogObject& object, bool userTable,
                      SourceTable& table, QString* error) {
    const CNumericLocale cLocale;
    TableRead read(state, object, table);
    read.userTable = userTable;
    if (!OpenDefinition(read, error) || !PlanColumns(read, error) || !ReadRows(read, error) ||
        !CheckRowCount(read, error) || !CheckAgainstCatalog(read, error))
        return false;
    DropHiddenColumns(read);
    return true;
}

// MSysComplexColumns: where the values of each complex column lie. A file without complex
// columns has no such table.
bool ReadComplexColumns(ReaderState& state, QString* error) {
    const CatalogObject* object =
        jet::ObjectNamed(state.catalog, QStringLiteral("MSysComplexColumns"), MDB_TABLE);
    if (!object)
        return true;
    SourceTable table{object->name, {}, {}};
    if (!ReadDefinedTable(state, *object, false, table, error))
        return false;
    const auto column = [&](const char* name) -> std::optional<size_t> {
        for (size_t c = 0; c < table.columns.size(); ++c) {
            if (table.columns[c].name == QLatin1String(name))
                return c;
        }
        return std::nullopt;
    };
    const auto name = column("ColumnName");
    const auto type = column("ComplexTypeObjectID");
    const auto flat = column("FlatTableID");
    const auto conceptual = column("ConceptualTableID");
    const auto id = column("ComplexID");
    if (!name || !type || !flat || !conceptual || !id) {
        *error = QStringLiteral("Die Liste der komplexen Spalten (MSysComplexColumns) hat nicht "
                                "ihre Spalten; die Datei ist beschädigt.");
        return false;
    }
    const auto number = [](const SourceValue& value) {
        return value ? value->toULong() & 0x00FFFFFFUL : 0UL;
    };
    for (const auto& row : table.rows) {
        state.complexColumns.push_back({QString::fromUtf8(row[*name].value_or(QByteArray())),
                                        number(row[*type]), number(row[*flat]),
                                        number(row[*conceptual]),
                                        quint32(row[*id].value_or(QByteArray()).toUInt())});
    }
    return true;
}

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

} // namespace

struct JetReader::Handle : ReaderState {};

JetReader::JetReader() = default;
JetReader::~JetReader() = default;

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
    handle->password = jet::HeaderHoldsPassword(first, jet3);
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
        handle->fileSize < qint64(jet::kCatalogPage + 1) * pageSize) {
        *error = QStringLiteral("%1 ist unvollständig (abgeschnitten oder beschädigt).").arg(path);
        return false;
    }
    // libmdb decodes the pages of a file encoded with a key in its header (Jet 4), but not the
    // encryption of newer files: their pages stay noise, and so does a wrong key's result.
    const bool catalogPageIsTable = mdb_read_pg(mdb, jet::kCatalogPage) == pageSize &&
                                    mdb->pg_buf[0] == jet::kTableDefinitionPage;
    if (!catalogPageIsTable && !jet3 &&
        (mdb->f->db_key != 0 || jet::LooksEncrypted(mdb->pg_buf, size_t(pageSize)))) {
        *error = QStringLiteral("%1 ist verschlüsselt (%2) und kann ohne Access nicht gelesen "
                                "werden. Bitte die Datenbank in Access mit ihrem Kennwort öffnen, "
                                "die Verschlüsselung aufheben („Datenbank entschlüsseln“) und "
                                "die Umwandlung wiederholen.")
                     .arg(path, ace ? QStringLiteral("ACE") : QStringLiteral("Jet 4"));
        return false;
    }
    if (!catalogPageIsTable)
        return unreadable();
    handle->text = std::make_unique<TextDecoder>(jet3, mdb->f->code_page);
    QString damage = jet::ReadCatalog(mdb, handle->fileSize, *handle->text, handle->catalog);
    if (damage == jet::kCatalogUnreadable)
        return unreadable();
    if (damage.isEmpty() && !ReadComplexColumns(*handle, error))
        return false;
    if (damage.isEmpty()) {
        std::vector<unsigned long> hidden;
        for (const ComplexColumn& complex : handle->complexColumns)
            hidden.push_back(complex.flatTable);
        damage = jet::CatalogDamage(mdb, handle->catalog, hidden);
    }
    if (!damage.isEmpty()) {
        *error = QStringLiteral("Die Liste der Tabellen in %1 ist beschädigt: %2 Die Datei ist so "
                                "nicht vollständig zu übernehmen.")
                     .arg(path, damage);
        return false;
    }
    for (const quint32 place : handle->catalog.longValuePlaces)
        handle->longValuePlaces.emplace(place, QStringLiteral("ein Wert der Liste der Tabellen"));
    NoteLinkedTables(*handle);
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
    for (const CatalogObject& object : mHandle->catalog.objects) {
        if (object.entry->object_type == MDB_TABLE && !jet::IsSystemObject(*object.entry) &&
            !IsLeftOut(object.name))
            names.append(object.name);
    }
    return names;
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
    return ReadDefinedTable(*mHandle, *object, true, table, error);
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
    return notices;
}

} // namespace qh
