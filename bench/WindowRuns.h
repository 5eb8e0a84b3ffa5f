#pragma once

#include <QString>
#include <benchmark/benchmark.h>
#include <functional>

namespace qh::bench {

// What the window itself does on a catalog, timed the same way whether the catalog is a file or
// lives on a server: `dir` is the program folder (Data.mdb or Katalog.conf).

// The text the search benchmarks look for: one hit in a hundred rows or so.
inline const QString kSearchedText = QStringLiteral("funktion1_04");

// The full search for a text (kSearchedText unless told).
void RunSearch(benchmark::State& state, const QString& dir, const QString& text = kSearchedText);
// A click on the entry that stands last in its table's own order, in the last of `tables`
// generated tables of `rowsPerTable` rows.
void RunShowLastEntry(benchmark::State& state, const QString& dir, int tables, int rowsPerTable);
// Editing one entry (row `row` of the first generated table) and saving it, with the reload
// that follows; the edit is not timed. With `roundTrips` (a server's count of round trips),
// the counter "round_trips" says how many one save with its reload took.
void RunSaveWithReload(benchmark::State& state, const QString& dir, int row = 7,
                       const std::function<long long()>& roundTrips = {});

} // namespace qh::bench
