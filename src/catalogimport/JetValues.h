#pragma once

#include "catalogimport/JetTableRead.h"

namespace qh::jet {

// One value of the row in libmdb's page buffer into row[c], as text: texts decoded, long
// values read whole and checked, dates, numbers, GUIDs and calculated values as Access shows
// them. False with a German reason when the value is damaged.
bool ConvertValue(TableRead& read, size_t c, std::vector<SourceValue>& row, QString* error);

} // namespace qh::jet
