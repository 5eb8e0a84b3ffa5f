/*
 * Holds the naming rules that tie tables, captions and headings together; EntryCaption and
 * SplitCaption are each other's inverse as long as the category part has no "." of its own.
 */
#include "catalogdb/CatalogColumns.h"

namespace qh {

QString TextHeading(int box) {
    static const char* const kHeadings[kTextColumnCount] = {"Beschreibung",      "Deklaration",
                                                            "Argumente",         "Rückgabewert",
                                                            "Sonstige Hinweise", "Beispiel"};
    return box >= 0 && box < kTextColumnCount ? QString::fromUtf8(kHeadings[box]) : QString();
}

QString CategoryOfTable(const QString& table) {
    // Drops the first character without looking at it.
    return table.mid(1);
}

QString EntryCaption(const QString& table, const QString& name) {
    return CategoryOfTable(table) + QLatin1Char('.') + name;
}

CaptionParts SplitCaption(const QString& caption) {
    // The first "." separates, so an entry name may contain more: "Strings.A.b" gives "_Strings"
    // and "A.b".
    const qsizetype dot = caption.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return {QLatin1Char('_') + caption, QString()};
    return {QLatin1Char('_') + caption.left(dot), caption.mid(dot + 1)};
}

QByteArrayList StoredNameForms(const QString& name) {
    const QByteArray utf8 = name.toUtf8();
    return {utf8, QByteArray("\xEF\xBB\xBF") + utf8};
}

} // namespace qh
