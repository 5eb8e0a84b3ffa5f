#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

namespace qh {

class Connection;

// Results of Update beside SQLite's own codes: the row was changed, or removed, by another
// program since it was read.
inline constexpr int kRowGone = 12;            // SQLITE_NOTFOUND
inline constexpr int kRowChanged = 0x100 | 12; // an extended code of SQLITE_NOTFOUND

// The client-side recordset: Open reads all rows of one table into memory and holds no
// statement afterwards, so no lock stays on the file between window events. Fields are
// addressed by column position. Every member returns 0 or an SQLite result code (a server
// number on a server catalog); a recordset that is not open refuses every row operation with
// SQLITE_MISUSE.
class Recordset {
public:
    int Open(const Connection& connection, const QString& table, const QString& order);
    // Open without an order, of a table the catalog lists as one (a category), for the rows
    // whose name column may read as `name` only: the
    // database compares the stored text with it (and with it after a byte-order mark, which
    // reading drops), so the rows come in the table's own order and the caller still compares
    // what they read as. Fails with a code that is no failure of the store where the database
    // cannot pick them out: a table without a name column of its own, a name holding U+FFFD
    // (which stands for any bytes that are not UTF-8).
    int OpenNamed(const Connection& connection, const QString& table, const QString& name);
    int Close();
    bool IsOpen() const { return mOpen; }

    // EOF is a C macro; Eof reports it. Fails when the recordset is not open.
    int Eof(bool& atEnd) const;
    // For loops in the continue-after-failure style: true when not open or past the last row.
    bool AtEnd() const;
    int MoveFirst();
    int MoveNext();

    int FieldCount() const { return int(mColumns.size()); }
    // The column's value in the current row; std::nullopt for a null value.
    int Field(int column, std::optional<QString>& value) const;
    // The column's value as text: empty for null, and for any failure.
    QString FieldText(int column) const;
    int SetField(int column, const QString& value);
    int AddNew();
    // Writes the current row's changes in one statement: either all of them land or none. A
    // row that another program changed (any changed column no longer holds what was read) or
    // removed since Open is not written: kRowChanged or kRowGone.
    int Update();
    // What the file catalog's database said about the failure of the last Open, AddNew or
    // Update; empty when that operation did not fail there. Never an earlier operation's words.
    const QString& ErrorMessage() const { return mErrorMessage; }

private:
    bool RowStillThere() const;
    int OpenWhere(const Connection& connection, const QString& table, const QString& order,
                  const QString* name);
    int OpenOnServer(const Connection& connection, const QString& table, const QString& order,
                     const QString* name);
    int UpdateOnServer();

    struct Row {
        long long rowid = 0;
        std::vector<std::optional<QByteArray>> cells;
    };

    const Connection* mConnection = nullptr;
    QString mTable;
    QStringList mColumns;
    bool mHasRowid = false;
    QString mRowidAlias;
    bool mOpen = false;
    std::vector<Row> mRows;
    size_t mPos = 0;
    bool mAdding = false;
    std::map<int, QString> mEdits;
    QString mErrorMessage;
};

} // namespace qh
