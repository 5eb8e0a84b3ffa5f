#pragma once

#include "catalogdb/CatalogColumns.h"

#include <QString>
#include <array>
#include <optional>

namespace qh {

// The row an entry was last shown from: the table it was read from, its name, and its columns
// from the name to the stamp as they were read, so an edit can tell whether another program
// changed the row meanwhile.
struct ShownEntry {
    QString table;
    QString name;
    std::array<std::optional<QString>, kStampColumn - kNameColumn + 1> columns;
    bool read = false; // true only when every column was read from the row in this show

    std::optional<QString>& column(int c) { return columns.at(size_t(c - kNameColumn)); }
    const std::optional<QString>& column(int c) const {
        return columns.at(size_t(c - kNameColumn));
    }
};

} // namespace qh
