#pragma once

#include "catalogdb/CatalogStore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

namespace qh {

class Connection;

// The client-side recordset: Open reads all rows of one table into memory and holds no
// statement afterwards, so no lock stays on the file between window events. Cells are
// addressed by column position. Every member returns no error or what failed (with the
// database's own words of that failure); a recordset that is not open refuses every row
// operation with kStoreMisuse.
class Recordset {
public:
    StoreError Open(const Connection& connection, const QString& table, const QString& order);
    // Open without an order, of a table the catalog lists as one (a category), for the rows
    // whose name column may read as `name` only: the database compares the stored text with it
    // (and with it after a byte-order mark, which reading drops), so the rows come in the
    // table's own order and the caller still compares what they read as. Fails with a code
    // that is no failure of the store where the database cannot pick them out: a table without
    // a name column of its own, a name holding U+FFFD (which stands for any bytes that are not
    // UTF-8).
    StoreError OpenNamed(const Connection& connection, const QString& table, const QString& name);
    StoreError Close();
    bool IsOpen() const { return mOpen; }

    // EOF is a C macro; Eof reports it. Fails when the recordset is not open.
    StoreResult<bool> Eof() const;
    // For loops in the continue-after-failure style: true when not open or past the last row.
    bool AtEnd() const;
    StoreError MoveFirst();
    StoreError MoveNext();

    int ColumnCount() const { return int(mShape.columns.size()); }
    // The column's value in the current row; std::nullopt for a null value.
    StoreResult<std::optional<QString>> Cell(int column) const;
    // The column's value as text: empty for null, and for any failure.
    QString CellText(int column) const;
    StoreError SetCell(int column, const QString& value);
    StoreError AddNew();
    // Writes the current row's changes in one statement: either all of them land or none. A
    // row that another program changed (any changed column no longer holds what was read) or
    // removed since Open is not written: kRowChanged or kRowGone.
    StoreError Update();
    // The same for a save that tells the store more (a restore) and hears back from it.
    StoreError Update(SaveNote& note);

private:
    StoreError OpenWhere(const Connection& connection, const QString& table, const QString& order,
                         const QString* name);

    struct Row {
        long long key = 0;
        std::vector<std::optional<QByteArray>> cells;
    };

    const Connection* mConnection = nullptr;
    QString mTable;
    TableShape mShape;
    bool mOpen = false;
    std::vector<Row> mRows;
    size_t mPos = 0;
    bool mAdding = false;
    std::map<int, QString> mEdits;
};

} // namespace qh
