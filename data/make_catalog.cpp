// quandor-makedb SQLFILE DATABASE: builds a catalog from SQL text. An existing DATABASE is
// never replaced, since it may hold a maintainer's edits.
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

// Builds the database under DATABASE.part and renames it only after the whole SQL text has run, so
// a failed run leaves no half-built catalog under the final name. Returns 2 for a wrong call, 1
// for a failure and 0 for success.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Aufruf: %s SQL-DATEI DATENBANK\n", argv[0]);
        return 2;
    }
    struct stat existing {};
    if (stat(argv[2], &existing) == 0) {
        std::fprintf(stderr, "%s gibt es schon; sie wird nicht überschrieben.\n", argv[2]);
        return 1;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s kann nicht gelesen werden.\n", argv[1]);
        return 1;
    }
    std::stringstream sql;
    sql << in.rdbuf();

    const std::string temp = std::string(argv[2]) + ".part";
    // A .part file left by a killed run would otherwise be opened again and the SQL run on top of
    // its tables.
    std::remove(temp.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        std::fprintf(stderr, "%s kann nicht angelegt werden.\n", temp.c_str());
        // SQLite usually hands back a handle even when opening fails, and it has to be closed too.
        sqlite3_close(db);
        return 1;
    }
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.str().c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::fprintf(stderr, "Fehler im SQL-Text: %s\n", error ? error : "?");
        // SQLite allocated the message, so its own function frees it.
        sqlite3_free(error);
        sqlite3_close(db);
        std::remove(temp.c_str());
        return 1;
    }
    sqlite3_close(db);
    if (std::rename(temp.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "%s kann nicht angelegt werden.\n", argv[2]);
        std::remove(temp.c_str());
        return 1;
    }
    return 0;
}
