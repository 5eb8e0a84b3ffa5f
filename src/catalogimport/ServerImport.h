#pragma once

#include "catalogimport/JetImport.h"

#include <QString>
#include <functional>

namespace qh {

// Whether an import target names a PostgreSQL database (a libpq URI, or key=value settings
// that libpq reads) rather than a file.
bool IsConnectionString(const QString& target);

// Copies every user table of an Access file or an SQLite catalog into an empty database on a
// PostgreSQL server: the same table and column names in the same order, every value as text,
// NULL kept apart from the empty text. Column 0 becomes an identity column when it holds
// distinct whole numbers, so new rows can be added. All of it is one transaction, which commits
// only after every table shows its row and column counts; on any failure nothing stays. A
// database that holds tables already is refused. `sourceRead`, when given, is called once the
// source is read, before the server is reached.
ImportReport ImportIntoServer(const QString& source, const QString& conninfo,
                              const std::function<void()>& sourceRead = {});

// The other way: every table of the server catalog's schema into the new SQLite file `target`
// (a copy to take along, or a backup the program can open), read in one snapshot, with the
// same checks as an Access import. An existing target is never replaced.
ImportReport ImportFromServer(const QString& conninfo, const QString& target);

} // namespace qh
