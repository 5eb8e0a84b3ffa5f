#pragma once

#include <QByteArrayList>
#include <QString>

namespace qh {

// The columns of a category table, by their place in the row: the key, the routine's name, the
// six texts the entry boxes show (txt[0] to txt[5], in this order) and the change stamp.
enum Column : int {
    kKeyColumn = 0,
    kNameColumn = 1,
    kDescriptionColumn = 2,
    kDeclarationColumn = 3,
    kArgumentsColumn = 4,
    kReturnValueColumn = 5,
    kNotesColumn = 6,
    kExampleColumn = 7,
    kStampColumn = 8,
};
inline constexpr int kFirstTextColumn = kDescriptionColumn;
inline constexpr int kTextColumnCount = 6;
// The column entry box i shows.
constexpr int TextColumn(int box) {
    return kFirstTextColumn + box;
}
// The German heading of entry box i's text, as the window's heading boxes show it.
QString TextHeading(int box);
// The name column by its name, for ORDER BY.
inline const QString kFunctionColumn = QStringLiteral("Function");

// "Strings.Left" for the entry "Left" of the table "_Strings": the caption of the heading and
// the quick-find list.
QString EntryCaption(const QString& table, const QString& name);
// The category part of a caption, as it stands before the entry's name.
QString CategoryOfTable(const QString& table);

// A caption taken apart at its first ".": the table (with its "_") and the entry's name, which
// is empty when the caption holds no ".".
struct CaptionParts {
    QString table;
    QString name;
};
CaptionParts SplitCaption(const QString& caption);

// The stored texts that read as the entry name `name`: its own bytes, and the same after a
// byte-order mark, which reading drops (what Recordset::OpenNamed asks the database for).
QByteArrayList StoredNameForms(const QString& name);

} // namespace qh
