#pragma once

#include <QStringList>

struct sqlite3;

namespace qh::test {

// The SQL text of every statement a connection runs while it lives.
class RunStatements {
public:
    explicit RunStatements(sqlite3* db);
    ~RunStatements();
    RunStatements(const RunStatements&) = delete;
    RunStatements& operator=(const RunStatements&) = delete;

    // The texts of those that read the table: whose FROM names it, quoted.
    QStringList Reading(const QString& table) const;

    QStringList texts;

private:
    sqlite3* mDb;
};

} // namespace qh::test
