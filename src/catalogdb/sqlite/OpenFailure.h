#pragma once

#include <QString>

namespace qh {

// Why the catalog file `path` could not be opened, in one German sentence for the last line of
// the message: missing, empty, a folder, unreadable, or no database (damaged, cut short,
// something else). `error` is what opening it returned.
QString DescribeOpenFailure(const QString& path, int error);

} // namespace qh
