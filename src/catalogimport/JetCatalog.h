#pragma once

// The list of objects of an Access file (the system table MSysObjects) and the facts about the
// file that its header holds: read strictly, since a row lost from the list is a table lost.

#include "catalogimport/JetPages.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qh::jet {

class TextDecoder;

// Kinds of MSysObjects entries besides MDB_TABLE that the import looks at, as the list stores
// them (libmdb keeps only the low 7 bits, which makes a report 4 as well).
constexpr int kLinkedOdbcTable = 4;
constexpr int kLinkedTable = 6;

struct CatalogObject {
    // libmdb's tables point into the entry, so it lives as long as they do.
    std::unique_ptr<MdbCatalogEntry> entry;
    unsigned long id = 0;           // the entry's number: a table's is its definition page
    int type = 0;                   // the kind as the list stores it
    QString name;                   // as in entry, in Unicode
    QString database;               // a linked table: the file it lies in
    QString connect;                // a linked ODBC table: its data source
    QString foreignName;            // a linked table: its name there
    bool numberedLikeTable = false; // no table, but numbered like one
};

// What a table's property data (the LvProp value of its row in the list) says of its columns.
struct TableProperties {
    QStringList columns; // the columns it holds properties for
    // The kind of value (a column type) each calculated column's expression gives, by the
    // column's name: Access keeps the value in that kind, whatever the column's own.
    std::map<QString, int> resultTypes;
};

struct Catalog {
    std::vector<CatalogObject> objects;
    // For each user table with readable property data, by its definition page.
    std::map<unsigned long, TableProperties> properties;
    // The page rows that the list's own long values (property data, queries, modules) keep
    // their data in: no value of a table may point there.
    std::vector<quint32> longValuePlaces;
};

// The properties in a table's property data; nothing when the data is not well formed.
std::optional<TableProperties> ReadTableProperties(bool jet3, TextDecoder& text,
                                                   const QByteArray& data);

// Reads the file's list of objects. Empty with `catalog` filled, kCatalogUnreadable when the
// list cannot be read at all (the file is no Access file then), or the damage found.
extern const QString kCatalogUnreadable;
QString ReadCatalog(MdbHandle* mdb, qint64 fileSize, TextDecoder& text, Catalog& catalog);

bool IsSystemObject(const MdbCatalogEntry& entry);
// The object of the catalog with this page as its definition, or null.
const CatalogObject* ObjectAtPage(const Catalog& catalog, unsigned long page);
const CatalogObject* ObjectNamed(const Catalog& catalog, const QString& name, int type);

// Whether the header of an Access file (its first page) holds a database password.
bool HeaderHoldsPassword(const QByteArray& page, bool jet3);
// An encrypted page looks like noise: nearly every byte value occurs. A damaged one mostly
// holds zeros or a pattern.
bool LooksEncrypted(const unsigned char* page, size_t size);
// Whether most pages after the table list's look encrypted: a file encrypted with a key its
// header does not hold (libmdb reads them as they are), whose first pages may read well.
bool PagesLookEncrypted(MdbHandle* mdb, qint64 fileSize);
// The message for an encrypted file.
QString EncryptedMessage(const QString& path, bool ace);

} // namespace qh::jet
