#pragma once

#include "catalogimport/AccessFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace qh {

// A cell read from an Access file: UTF-8 text, or nothing for NULL.
using SourceValue = std::optional<QByteArray>;

struct SourceColumn {
    QString name;
    bool integer = false; // a whole-number type (byte, integer, long, autonumber)
};

struct SourceTable {
    QString name;
    std::vector<SourceColumn> columns;
    std::vector<std::vector<SourceValue>> rows;
};

// Reads the user tables of an Access file (Jet 3, Jet 4, ACE) through libmdb. Every value comes
// out as text: memo texts whole, dates as "yyyy-MM-dd hh:mm:ss", numbers in C notation, OLE and
// binary values as hexadecimal digits (upper case).
class JetReader {
public:
    JetReader();
    ~JetReader();
    JetReader(const JetReader&) = delete;
    JetReader& operator=(const JetReader&) = delete;

    // False with a German reason when the file cannot be read as an Access database: no
    // regular file, no Access signature, cut off, encrypted, or a catalog that cannot be read.
    bool Open(const QString& path, QString* error);
    // "Jet 3", "Jet 4" or "ACE"; empty before Open.
    QString FormatName() const;
    // Whether the file is protected by a database password. libmdb reads such a file without
    // it; the catalog made from it has no password.
    bool HasPassword() const;
    // The user tables in the order of the file's catalog: no system tables ("MSys…"), no
    // leftovers whose name starts with "~", no queries or linked tables.
    QStringList UserTables() const;
    // Every row of the table. Memo and OLE values come whole or not at all: a value that is
    // shorter than the length its header stores fails the table, naming the row and column.
    bool ReadTable(const QString& name, SourceTable& table, QString* error);

private:
    struct Handle;
    std::unique_ptr<Handle> mHandle;
};

} // namespace qh
