/*
 * Gathers the values Access keeps in hidden tables for multi-valued and attachment columns into
 * one text per row. ReadComplexColumns has to run first, since it fills the list in the reader
 * state through which ReadComplexValues finds a column's hidden tables. The joined texts go into
 * plan.complexValues under the complex row id. CheckComplexOwners compares those ids with
 * plan.complexOwners, so it makes sense only once the table's own rows have been gone through.
 */
#include "catalogimport/JetComplex.h"

#include <algorithm>

namespace qh::jet {

namespace {

// Page and name have to match together, as two tables may have complex columns of the same name.
// The result points into read.state.complexColumns and holds only while that list is not changed.
const ComplexColumn* ComplexColumnOf(const TableRead& read, const MdbColumn& column) {
    const QString name = QString::fromUtf8(column.name);
    for (const ComplexColumn& complex : read.state.complexColumns) {
        if (complex.conceptualTable == read.definitionPage &&
            complex.name.compare(name, Qt::CaseInsensitive) == 0)
            return &complex;
    }
    return nullptr;
}

// Where the hidden table of a complex column keeps what: the columns of its kind's table (the
// value, for attachments the file name), its own number for each value and, as a whole number
// of its own, the complex row id the value belongs to.
struct FlatColumns {
    std::optional<size_t> owner;
    std::optional<size_t> number;
    std::optional<size_t> value;
};

// Tells the columns apart by the type table: a name found there is part of the value, and what is
// left over is the number or the owner. So a whole-number column of the kind, such as a
// multi-valued number, is not mistaken for the owner.
FlatColumns FlatColumnsOf(const SourceTable& values, const SourceTable& typeTable,
                          bool attachments) {
    FlatColumns found;
    for (size_t c = 0; c < values.columns.size(); ++c) {
        const SourceColumn& candidate = values.columns[c];
        const bool ofKind =
            std::any_of(typeTable.columns.begin(), typeTable.columns.end(),
                        [&](const SourceColumn& t) { return t.name == candidate.name; });
        if (ofKind) {
            // The first column of the kind is the value, but FileName displaces it for
            // attachments: with FileData at 0 and FileName at 1, value goes from 0 to 1, and a
            // later column of the kind leaves it there.
            if (!found.value || (attachments && candidate.name == QLatin1String("FileName")))
                found.value = c;
        } else if (candidate.autoNumber) {
            // Tested ahead of integer, or a numbered column that is also whole would be taken for
            // the owner.
            found.number = c;
        } else if (candidate.integer) {
            found.owner = c;
        }
    }
    return found;
}

// The values of each complex row id, in the order Access numbered them, joined with "; ".
std::map<qint64, QByteArray> JoinedValues(const SourceTable& values, const FlatColumns& columns) {
    std::vector<const std::vector<SourceValue>*> rows;
    for (const auto& row : values.rows)
        rows.push_back(&row);
    // Compared as numbers, since as text 10 would come before 9. A missing number counts as 0;
    // equal numbers keep the order in which they were read, as do all rows when there is no number
    // column.
    if (columns.number) {
        const size_t number = *columns.number;
        std::stable_sort(rows.begin(), rows.end(), [number](const auto* a, const auto* b) {
            return (*a)[number].value_or(QByteArray()).toLongLong() <
                   (*b)[number].value_or(QByteArray()).toLongLong();
        });
    }
    // Two rows of owner 7 with Red and Blue become one entry, 7 with "Red; Blue". A NULL value
    // makes no entry, so an owner with nothing but NULLs is absent.
    std::map<qint64, QByteArray> joined;
    for (const auto* row : rows) {
        // Both positions are used unchecked: ReadComplexValues refuses a table lacking either
        // before it calls this.
        const SourceValue& owner = (*row)[*columns.owner];
        const SourceValue& value = (*row)[*columns.value];
        if (!value)
            continue;
        // A value without its row's id belongs to no row: kept where no row finds it, so that
        // CheckComplexOwners tells it.
        QByteArray& text = joined[owner ? owner->toLongLong() : kNoOwner];
        if (!text.isEmpty())
            text += "; ";
        text += *value;
    }
    return joined;
}

} // namespace

bool ReadComplexValues(TableRead& read, ColumnPlan& plan, bool* history, QString* error) {
    const ComplexColumn* found = ComplexColumnOf(read, *plan.column);
    if (!found) {
        *error = QStringLiteral("Die Spalte „%1“ der Tabelle „%2“ ist in der Liste der komplexen "
                                "Spalten (MSysComplexColumns) nicht verzeichnet; die Datei ist "
                                "beschädigt.")
                     .arg(QString::fromUtf8(plan.column->name), read.table.name);
        return false;
    }
    const ComplexColumn& complex = *found;
    const Catalog& catalog = read.state.catalog;
    const CatalogObject* flat = jet::ObjectAtPage(catalog, complex.flatTable);
    const CatalogObject* type = jet::ObjectAtPage(catalog, complex.typeObject);
    const QString column = QString::fromUtf8(plan.column->name);
    const auto damaged = [&](const QString& why) {
        *error = QStringLiteral("Die Werte der Spalte „%1“ der Tabelle „%2“ sind nicht lesbar: "
                                "%3 Die Datei ist beschädigt.")
                     .arg(column, read.table.name, why);
        return false;
    };
    if (!flat || !type)
        return damaged(QStringLiteral("ihre versteckte Tabelle fehlt."));
    *history = type->name.startsWith(QLatin1String("MSysComplexTypeVH_"), Qt::CaseInsensitive);
    // Succeeds with plan.complexValues untouched, so the caller has to look at *history before it
    // uses the values.
    if (*history)
        return true;
    const bool attachments =
        type->name.compare(QLatin1String("MSysComplexType_Attachment"), Qt::CaseInsensitive) == 0;
    // Of the type table the column names are what counts: FlatColumnsOf holds the hidden table's
    // columns against them.
    SourceTable typeTable{type->name, {}, {}};
    SourceTable values{flat->name, {}, {}};
    if (!ReadDefinedTable(read.state, *type, false, typeTable, error) ||
        !ReadDefinedTable(read.state, *flat, false, values, error))
        return false;
    const FlatColumns columns = FlatColumnsOf(values, typeTable, attachments);
    if (!columns.owner || !columns.value)
        return damaged(QStringLiteral("ihre versteckte Tabelle „%1“ hat nicht die Spalten ihrer "
                                      "Art.")
                           .arg(flat->name));
    plan.complexValues = JoinedValues(values, columns);
    read.state.notices.append(
        attachments ? QStringLiteral("In der Tabelle „%1“ kommen von den Anlagen der Spalte „%2“ "
                                     "nur die Dateinamen, mit „; “ verbunden; die Dateien selbst "
                                     "bleiben in der Access-Datei.")
                          .arg(read.table.name, column)
                    : QStringLiteral("In der Tabelle „%1“ kommen die Werte der mehrwertigen "
                                     "Spalte „%2“ mit „; “ verbunden als ein Text.")
                          .arg(read.table.name, column));
    return true;
}

bool CheckComplexOwners(const TableRead& read, QString* error) {
    for (size_t c = 0; c < read.plans.size(); ++c) {
        // plans and table.columns run in step: index c means the same column in both, which the
        // message below relies on.
        const ColumnPlan& plan = read.plans[c];
        if (plan.kind != ColumnKind::Complex)
            continue;
        for (const auto& [owner, value] : plan.complexValues) {
            if (plan.complexOwners.contains(owner))
                continue;
            *error = QStringLiteral("In der Tabelle „%1“ gehören Werte der Spalte „%2“ (%3) zu "
                                    "keiner ihrer Zeilen; die Datei ist beschädigt.")
                         .arg(read.table.name, read.table.columns[c].name,
                              QString::fromUtf8(value.left(64)));
            return false;
        }
    }
    return true;
}

bool ReadComplexColumns(ReaderState& state, QString* error) {
    const CatalogObject* object =
        jet::ObjectNamed(state.catalog, QStringLiteral("MSysComplexColumns"), MDB_TABLE);
    if (!object)
        return true;
    SourceTable table{object->name, {}, {}};
    if (!ReadDefinedTable(state, *object, false, table, error))
        return false;
    const auto column = [&](const char* name) -> std::optional<size_t> {
        for (size_t c = 0; c < table.columns.size(); ++c) {
            if (table.columns[c].name == QLatin1String(name))
                return c;
        }
        return std::nullopt;
    };
    const auto name = column("ColumnName");
    const auto type = column("ComplexTypeObjectID");
    const auto flat = column("FlatTableID");
    const auto conceptual = column("ConceptualTableID");
    const auto id = column("ComplexID");
    // The loop below uses all five positions unchecked, so one missing column refuses the file.
    if (!name || !type || !flat || !conceptual || !id) {
        *error = QStringLiteral("Die Liste der komplexen Spalten (MSysComplexColumns) hat nicht "
                                "ihre Spalten; die Datei ist beschädigt.");
        return false;
    }
    const auto number = [](const SourceValue& value) {
        // Keeps the low 24 bits, so that 0x0100002A becomes 0x2A, or 42; a NULL gives 0. The
        // results are later compared with definition pages, where higher bits would spoil the
        // match.
        return value ? value->toULong() & 0x00FFFFFFUL : 0UL;
    };
    for (const auto& row : table.rows) {
        state.complexColumns.push_back({QString::fromUtf8(row[*name].value_or(QByteArray())),
                                        number(row[*type]), number(row[*flat]),
                                        number(row[*conceptual]),
                                        quint32(row[*id].value_or(QByteArray()).toUInt())});
    }
    return true;
}

} // namespace qh::jet
