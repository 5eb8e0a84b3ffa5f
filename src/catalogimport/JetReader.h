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
    bool integer = false;    // a whole-number type (byte, integer, long, autonumber)
    bool autoNumber = false; // numbered by Access itself
};

struct SourceTable {
    QString name;
    std::vector<SourceColumn> columns;
    std::vector<std::vector<SourceValue>> rows;
};

// Reads the user tables of an Access file (Jet 3, Jet 4, ACE) through libmdb. Every value comes
// out as text: texts and memo texts whole, dates as "yyyy-MM-dd hh:mm:ss", numbers in C
// notation, OLE and binary values as hexadecimal digits (upper case). What the catalog cannot
// hold as it is comes over as Access shows it, with a notice: calculated columns with their
// stored values, attachments as their file names, multi-value columns as their values joined
// with "; ", the current text of a column with a version history (the history stays behind).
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
    // leftovers whose name starts with "~", no queries, no linked tables, no tables Access
    // keeps for complex columns.
    QStringList UserTables() const;
    // Every row of the table. Memo and OLE values come whole or not at all: a value that is
    // shorter than the length its header stores fails the table, naming the row and column.
    bool ReadTable(const QString& name, SourceTable& table, QString* error);
    // German notices of what came over otherwise than it is stored, or not at all: linked
    // tables, calculated and complex columns, bytes a code page leaves undefined. Grows with
    // each table read.
    QStringList Notices() const;

private:
    struct Handle;
    std::unique_ptr<Handle> mHandle;
};

} // namespace qh
