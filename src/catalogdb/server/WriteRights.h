#pragma once

#include <QString>

namespace qh {

// Who gives a reader's login write access to the server catalog, named in the refusal the
// reader sees: the catalog's maintainer role as the server has it.

// A select item for the write check (with the table as $1, empty for any category): the
// maintainer role, quoted for SQL, or null where no role but the owner's may write. The role
// is one nobody logs in as that may UPDATE the table (INSERT into a category for an empty
// name), neither the owner nor one of the server's own; the one named after the database
// ("quandor_pflege" in the database "quandor", as scripts/pg-setup.sh makes it) comes first.
QString MaintainerRoleQuery();

// The German lines of what gives `quotedUser` write access: the GRANT of `quotedRole`, or,
// where the catalog has no such role, the rights themselves.
QString HowToGrantWriting(const QString& quotedRole, const QString& quotedUser);

} // namespace qh
