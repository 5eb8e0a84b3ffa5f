#pragma once

#include "catalogimport/JetTableRead.h"

namespace qh::jet {

// MSysComplexColumns into state.complexColumns: where the values of each complex column lie.
// A file without complex columns has no such table.
bool ReadComplexColumns(ReaderState& state, QString* error);

// The values of the complex column of plan, read from its hidden table, into
// plan.complexValues; *history tells a column with a version history, which Access does not
// show. False with a German reason when they cannot be read.
bool ReadComplexValues(TableRead& read, ColumnPlan& plan, bool* history, QString* error);

// Whether every value of the hidden tables belongs to a row of the table read: Access removes
// a row's values with the row, so a value no row names lost its row's id to damage, and would
// be lost without a word.
bool CheckComplexOwners(const TableRead& read, QString* error);

} // namespace qh::jet
