#include "catalogdb/sqlite/FileState.h"

#include <QFile>
#include <sqlite3.h>
#include <sys/stat.h>

namespace qh {

namespace {

int ReadHeader(sqlite3* db, FileState& state) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return SQLITE_ERROR;
    unsigned char header[100] = {};
    if (const int rc = file->pMethods->xRead(file, header, sizeof header, 0); rc != SQLITE_OK)
        return rc;
    // The change counter at offset 24 (big-endian); the write and read versions at 18 and 19
    // are 2 in WAL mode; the user version at 60 is the catalog's number.
    state.changeCounter = std::uint32_t(header[24]) << 24 | std::uint32_t(header[25]) << 16 |
                          std::uint32_t(header[26]) << 8 | std::uint32_t(header[27]);
    state.wal = header[18] == 2 || header[19] == 2;
    state.catalogNumber =
        std::int32_t(std::uint32_t(header[60]) << 24 | std::uint32_t(header[61]) << 16 |
                     std::uint32_t(header[62]) << 8 | std::uint32_t(header[63]));
    return SQLITE_OK;
}

// Runs `read` while a statement holds the file's shared lock: the pragma's statement holds a
// read transaction from its first step until it is finalized.
template <class Read> int UnderSharedLock(sqlite3* db, const Read& read) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        rc = rc == SQLITE_ROW ? read() : (rc == SQLITE_DONE ? SQLITE_ERROR : rc);
    }
    sqlite3_finalize(st);
    return rc;
}

} // namespace

int ReadFileState(sqlite3* db, FileState& state, bool locked) {
    if (!db)
        return SQLITE_MISUSE;
    if (locked)
        return ReadHeader(db, state);
    return UnderSharedLock(db, [&] { return ReadHeader(db, state); });
}

int ReadFileStamp(sqlite3* db, const QString& path, searchindex::Stamp& stamp) {
    if (!db)
        return SQLITE_MISUSE;
    return UnderSharedLock(db, [&] {
        FileState state;
        if (const int rc = ReadHeader(db, state); rc != SQLITE_OK)
            return rc;
        struct stat info {};
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            return SQLITE_CANTOPEN;
        stamp = searchindex::Stamp{};
        stamp.device = std::uint64_t(info.st_dev);
        stamp.inode = std::uint64_t(info.st_ino);
        stamp.size = std::uint64_t(info.st_size);
        stamp.modifiedNs = info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
        stamp.changeCounter = state.changeCounter;
        stamp.flags = state.wal ? kStampWal : 0;
        stamp.catalogNumber = state.catalogNumber;
        return SQLITE_OK;
    });
}

} // namespace qh
