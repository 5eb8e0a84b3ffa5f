#pragma once

// What the Access reader keeps while a file is open, and while it reads one table: shared by
// the reader's steps (JetReader), the conversion of values (JetValues) and the complex
// columns (JetComplex).

#include "catalogimport/JetCatalog.h"
#include "catalogimport/JetChecks.h"
#include "catalogimport/JetPages.h"
#include "catalogimport/JetReader.h"
#include "catalogimport/JetText.h"
#include "catalogimport/LibmdbEnvironment.h"

#include <QString>
#include <QStringList>

#include <ctime>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace qh::jet {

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
    // Complex columns: the values of each complex row id, joined, and the ids the rows gave.
    std::map<qint64, QByteArray> complexValues;
    std::set<qint64> complexOwners;
};

// The id under which a complex column's value without its row's id is kept: no row has it.
constexpr qint64 kNoOwner = std::numeric_limits<qint64>::min();

// What the reader keeps while a file is open; JetReader::Handle is this.
struct ReaderState {
    LibmdbEnvironment environment;
    UniqueFd file;
    MdbHandle* mdb = nullptr;
    qint64 fileSize = 0;
    QString path;
    timespec modified{}; // when the file was last written, as it was opened
    bool password = false;
    Catalog catalog;
    std::unique_ptr<TextDecoder> text;
    std::vector<ComplexColumn> complexColumns;
    // Live rows on each table's own pages, and the pages the file keeps free, read once when
    // first needed.
    std::optional<std::map<unsigned long, std::map<qint64, PageRows>>> liveRows;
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
    // The row being read: its null mask (in libmdb's page buffer) and how many columns it has.
    const unsigned char* nullMask = nullptr;
    unsigned int rowColumns = 0;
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

// Reads a table of the file by its entry in the list: a user table, or (userTable false) one
// of the tables Access keeps for itself, with the same checks.
bool ReadDefinedTable(ReaderState& state, const CatalogObject& object, bool userTable,
                      SourceTable& table, QString* error);

// How a row is named in a message: by the value of its first column where that is a short
// text, else by its number.
QString RowName(const std::vector<SourceValue>& row, const QString& firstColumn, size_t number);

// Whether the import knows the column type: the kinds of Access 97 to 2019.
bool IsKnownType(int type);

} // namespace qh::jet
