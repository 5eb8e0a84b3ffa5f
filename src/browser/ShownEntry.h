#pragma once

#include "catalogdb/EntryVersion.h"

#include <QString>
#include <optional>

namespace qh {

// The row an entry was last shown from: the table it was read from, its name, and its columns
// from the name to the stamp as they were read, so an edit can tell whether another program
// changed the row meanwhile.
struct ShownEntry {
    QString table;
    QString name;
    EntryColumns row;
    bool read = false; // true only when every column was read from the row in this show

    std::optional<QString>& column(int c) { return row.column(c); }
    const std::optional<QString>& column(int c) const { return row.column(c); }
};

} // namespace qh
