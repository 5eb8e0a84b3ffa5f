#pragma once

#include "catalogdb/CatalogColumns.h"

#include <QString>
#include <array>

namespace qh {

class TableSnapshot;

// The search over entry texts, without its dialog: which columns it tests, how a row matches and
// how the result is told.

// The tested columns in the order of the dialog's boxes' indexes: name ("Funktionen"),
// declaration ("Deklarationen"), example ("Beispiele"), description ("Beschreibung").
inline constexpr std::array<int, 4> kSearchedColumns = {kNameColumn, kDeclarationColumn,
                                                        kExampleColumn, kDescriptionColumn};

// Whether row `row` of a snapshot read with kSearchedColumns holds `wanted` (already
// lower-cased) in one of the columns whose flag is set; the tests stop at the first hit.
bool SearchHit(const TableSnapshot& rows, int row, const std::array<bool, 4>& tested,
               const QString& wanted);

// "0 Übereinstimmungen gefunden", "1 Übereinstimmung gefunden", ...
QString SearchResultLine(int hits);

} // namespace qh
