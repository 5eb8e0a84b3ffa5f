#pragma once

#include <QString>

namespace qh::bench {

// Catalogs of 500 entries per category: 200 categories hold 100 000 entries, 2000 a million.
inline constexpr int kRowsPerTable = 500;
// Catalogs of many categories have this many entries in each.
inline constexpr int kManyTablesRows = 3;
// A million entries in ten large categories: where sorting whole rows would spill to files.
inline constexpr int kBigTablesRows = 100000;

// A program folder with a generated Data.mdb, kept in the temporary folder between runs: `tables`
// categories of `rows` entries each, with texts of plausible length, change stamps and a "_Log_"
// table.
class GeneratedCatalog {
public:
    GeneratedCatalog(int tables, int rows);
    QString dir() const { return mDir; }
    QString dbPath() const { return mDir + QStringLiteral("/Data.mdb"); }
    static QString TableName(int table);
    static QString EntryName(int table, int row);

private:
    QString mDir;
};

// The catalog for a size, made once per run and shared by the benchmarks.
const GeneratedCatalog& CatalogOfSize(int tables, int rows);

// Stops the PostgreSQL server the server benchmarks started, if they did.
void StopBenchServer();

} // namespace qh::bench
