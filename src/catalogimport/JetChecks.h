#pragma once

// The damage checks of the Access reader. libmdb reads what a damaged file holds as well as it
// can and says nothing; each check here holds what was read against a rule of the format that
// Access itself keeps, so that a value lost or moved by damage refuses the file instead of
// coming over changed. Each rule is one Access keeps in every file it writes: what it may write
// differently (room left in a row, a mask's unused bits, hidden tables of complex columns) is
// no damage.

#include "catalogimport/JetCatalog.h"
#include "catalogimport/JetPages.h"
#include "catalogimport/JetReader.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace qh::jet {

// The length Access gives a fixed column of each kind in a row; 0 for a kind of variable
// length and for Yes/No, whose value is a bit of the row's null mask.
int FixedLength(int type);

// A table definition whose columns cannot all be told apart: two columns in one variable
// slot, at one null-mask bit, or fixed columns that overlap, or a column whose kind and length
// disagree. Empty when it is sound.
QString DefinitionDamage(MdbTableDef* def, const std::vector<ColumnDescriptor>& descriptors);

// FieldOutsideRow's answer for a row whose own layout is damaged (its column count, its end
// offset), whichever value is looked at.
constexpr int kRowDamaged = -2;

// The index of the first column whose value does not lie inside the row's data, before the
// table of offsets and the null mask at its end; -1 when all do, kRowDamaged when the row's
// own layout is damaged. libmdb only checks that a value ends before the row does, so a
// damaged offset gives an empty or borrowed value.
int FieldOutsideRow(MdbHandle* mdb, int rowStart, size_t rowSize,
                    const std::vector<MdbColumn*>& columns, const std::vector<MdbField>& fields,
                    int mostColumns);

// The index of the first text, memo, OLE or other variable column that the row's null mask
// calls NULL although its slot holds bytes; -1 when there is none. Access stores nothing for a
// NULL of such a column, so a flipped bit of the mask would drop the value without a word.
int NullWithContent(const std::vector<MdbColumn*>& columns, const std::vector<MdbField>& fields);

// The index of the first fixed-size column whose value reaches into the row's values of
// variable length; -1 when there is none. Access lays a row out as its fixed values, then its
// variable ones; a fixed column's place moved in its definition would read a number from the
// bytes of a text.
int FixedAmongVariables(const std::vector<MdbColumn*>& columns,
                        const std::vector<MdbField>& fields);

// A unique index of a table (its primary key among them): the positions of its columns.
struct UniqueIndex {
    QString name;
    std::vector<size_t> columns;
    bool primary = false; // the primary key: Access keeps no NULL in its columns
};

// The unique indexes of a table whose columns libmdb has just read; libmdb reads the index
// list from where the columns end. An index it cannot map to columns is left out.
std::vector<UniqueIndex> UniqueIndexes(MdbTableDef* def);

// Two rows with the same key in a unique index, or a NULL in the primary key; empty when there
// is none.
QString KeyDamage(const SourceTable& table, const std::vector<UniqueIndex>& indexes);

// What a data page holds: its rows not marked deleted, and whether the free room its header
// gives is the room its rows leave. Access keeps that room exact on every page it writes; a
// row count lowered by damage (its last row gone) or a moved first row would change it.
struct PageRows {
    qint64 live = 0;
    bool roomAgrees = true;
};
// The data pages of the file by the definition page of the table that owns them: every page
// with live rows, and every page whose room disagrees; empty when a page cannot be read.
std::map<unsigned long, std::map<qint64, PageRows>> LiveRowsByTable(MdbHandle* mdb, int fd,
                                                                    qint64 fileSize);
// The pages a usage map (a table's, or the file's map of free pages) names.
std::set<qint64> MapPages(MdbHandle* mdb, const unsigned char* map, size_t size, qint64 pages);
// The pages the file keeps as free: Access leaves a page it takes from a table as it was, with
// the table's name on it and its rows, and notes it here.
std::set<qint64> FreePages(MdbHandle* mdb, qint64 fileSize);

// The first of the columns the table list names for a table that its definition lacks; empty
// when each is there. Access compares column names without regard to case.
QString ColumnMissingFromDefinition(const QStringList& listed, const QStringList& columns);

// What the entries of the list say about each other: a table the list lost to a damaged kind
// or flag, two tables on one page or with one definition, a nameless entry. `hiddenTables`
// holds the pages of the tables Access itself hides (the data of complex columns). Empty when
// nothing is wrong.
QString CatalogDamage(MdbHandle* mdb, const Catalog& catalog,
                      const std::vector<unsigned long>& hiddenTables);

} // namespace qh::jet
