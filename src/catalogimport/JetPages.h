#pragma once

// The pages of an Access file as libmdb holds them: bytes at an offset, the rows of a data page,
// long values (memo and OLE) spread over rows of other pages, and what a table definition says
// of its columns beyond what libmdb reads. Used by the reader and its damage checks only.

#include <QByteArray>
#include <QtGlobal>

// glib first: mdbtools.h uses its types without including it in C++.
#include <glib.h>
#include <mdbtools.h>

#include <vector>

namespace qh::jet {

// libmdb's own buffer size for one bound value; text columns hold at most 255 characters.
constexpr size_t kBindSize = 16384;
constexpr int kRowOffsetMask = 0x1fff;
constexpr int kDeletedRow = 0x4000;
constexpr unsigned char kDataPage = 0x01;
constexpr unsigned char kTableDefinitionPage = 0x02;
// The catalog table MSysObjects starts on this page in every Access file.
constexpr unsigned long kCatalogPage = 2;
// Column types libmdb 1.0 has no name for.
constexpr int kBigIntType = 0x13;
constexpr int kExtendedDateType = 0x14;

quint32 Int32At(const unsigned char* bytes);
int Int16At(const unsigned char* bytes);

// The bytes of one row of a page, read into libmdb's second page buffer so that the row being
// fetched stays where it is. False when the page or the row is not there.
// With `longValue`, the page must be one of long values.
bool ReadPageRow(MdbHandle* mdb, quint32 pageRow, qint64 pages, QByteArray* bytes,
                 bool longValue = false);

// What went wrong reading a memo or OLE value, for the message.
struct LongValueFault {
    quint32 stored = 0;   // the length the header gives
    qint64 readable = -1; // how much could be read; -1 when the header itself is damaged
    bool goesOn = false;  // the value's pages go on past the stored length
};

// The bytes of a memo or OLE value at `header` (`size` bytes in the row), checked against the
// length the header stores. The value lies in the row itself, in one row of another page, or
// in a chain of rows on other pages.
// `places`, when given, gets the page rows the value's data was read from. Access keeps the
// data of long values on pages of their own, marked "LVAL" where other data pages name their
// table: a value whose header points to a row of another page is damaged.
bool ReadLongValue(MdbHandle* mdb, const unsigned char* header, int size, qint64 fileSize,
                   QByteArray* value, LongValueFault* fault,
                   std::vector<quint32>* places = nullptr);

// The same for the value of `field` in the row in libmdb's page buffer; false when the field's
// bytes do not lie in the page.
bool ReadFieldLongValue(MdbHandle* mdb, const MdbField& field, qint64 fileSize, QByteArray* value,
                        LongValueFault* fault, std::vector<quint32>* places = nullptr);

// The table definition page that the data page in libmdb's buffer belongs to.
unsigned long PageOwner(MdbHandle* mdb);
// How many columns the table defined on `page` ever had, deleted ones too; -1 when the page
// cannot be read.
int MostColumns(MdbHandle* mdb, unsigned long page);
bool IsTableDefinitionPage(MdbHandle* mdb, unsigned long page);
// Whether the page holds the definition of a user table: Access marks a system table's with
// "S", a user table's with "N".
bool IsUserTableDefinition(MdbHandle* mdb, unsigned long page);

// What a table definition says of one column as it stands there: libmdb makes some of it
// fit (a Yes/No column's length is 0 for it).
struct ColumnDescriptor {
    int type = 0;
    int number = 0; // libmdb's col_num
    int length = 0;
    bool calculated = false; // an expression's column (Access 2010): its values are wrapped
    quint32 complexId = 0;   // for a complex column: its number in MSysComplexColumns
};
// The columns of the table defined from `page` on, in the order of the definition; empty for a
// definition that cannot be read.
std::vector<ColumnDescriptor> ColumnDescriptors(MdbHandle* mdb, unsigned long page,
                                                qint64 fileSize);

} // namespace qh::jet
