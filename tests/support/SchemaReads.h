#pragma once

struct sqlite3;

namespace qh::test {

// Counts the statements that read the schema table on one connection while it lives.
class SchemaReads {
public:
    explicit SchemaReads(sqlite3* db);
    ~SchemaReads();
    SchemaReads(const SchemaReads&) = delete;
    SchemaReads& operator=(const SchemaReads&) = delete;

    int count() const { return mCount; }

private:
    sqlite3* mDb;
    int mCount = 0;
};

} // namespace qh::test
