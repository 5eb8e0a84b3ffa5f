#pragma once

struct sqlite3;

namespace qh {

// The German order (GermanCompare) as an SQLite collation. Its name in SQL:
// ORDER BY "Function" COLLATE DEUTSCH.
inline constexpr char kGermanCollation[] = "DEUTSCH";
// Registers the collation with a connection. An SQLite result code.
int RegisterGermanCollation(sqlite3* db);

} // namespace qh
