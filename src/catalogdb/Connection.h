#pragma once

#include <QString>
#include <memory>

struct sqlite3;

namespace qh {

// The one connection to the catalog file. Never creates the file: Open probes it first and
// refuses anything that is not a readable SQLite database.
class Connection {
public:
    static constexpr int kDefaultBusyTimeoutMs = 2000;

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // 0 on success, else an SQLite result code.
    int Open(const QString& path);
    // 0 on success; SQLITE_MISUSE when the connection is not open.
    int Close();

    bool IsOpen() const { return mDb != nullptr; }
    sqlite3* handle() const { return mDb.get(); }

private:
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    std::unique_ptr<sqlite3, Closer> mDb;
};

} // namespace qh
