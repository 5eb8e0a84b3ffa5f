/*
 * Opens a catalog through one of two stores and passes later calls to whichever was opened. Each
 * open builds its store in a local pointer and moves it into mStore only on success, so a failed
 * open leaves the connection closed and free for another try. mStore owns the store; mFile and
 * mServer merely point at that same object, and at most one of them is set.
 */
#include "catalogdb/Connection.h"

#include "catalogdb/server/PgSession.h"
#include "catalogdb/server/ServerCatalog.h"
#include "catalogdb/sqlite/FileStore.h"

namespace qh {

Connection::Connection() = default;
Connection::~Connection() = default;

sqlite3* Connection::handle() const {
    return mFile ? mFile->handle() : nullptr;
}

StoreError Connection::OpenServer(const QString& conninfo) {
    return OpenServerWith(conninfo, false);
}

StoreError Connection::OpenServerReadOnly(const QString& conninfo) {
    return OpenServerWith(conninfo, true);
}

StoreError Connection::OpenServerWith(const QString& conninfo, bool readOnly) {
    if (IsOpen())
        return kStoreMisuse;
    // The code is preset, so a string that CheckConnInfo turns down is reported as
    // kServerUnreachable with whatever sentence it wrote.
    StoreError refused(kServerUnreachable);
    if (!CheckConnInfo(conninfo, &refused.sentence))
        return refused;
    auto server = std::make_unique<ServerCatalog>();
    if (readOnly)
        server->KeepReadOnly();
    refused.sentence.clear();
    if (refused.code = server->Open(conninfo, &refused.sentence); refused.failed())
        return refused;
    // Taken before the move, which leaves `server` empty.
    mServer = server.get();
    mStore = std::move(server);
    return {};
}

int Connection::OpenFile(const std::function<int(FileStore&)>& open) {
    if (IsOpen())
        return kStoreMisuse;
    auto file = std::make_unique<FileStore>();
    if (const int rc = open(*file); rc != 0)
        return rc;
    mFile = file.get();
    mStore = std::move(file);
    return 0;
}

int Connection::Open(const QString& path) {
    return OpenFile([&](FileStore& file) { return file.Open(path); });
}

int Connection::OpenReadOnly(const QString& path) {
    return OpenFile([&](FileStore& file) { return file.OpenReadOnly(path); });
}

int Connection::OpenInMemory() {
    return OpenFile([](FileStore& file) { return file.OpenInMemory(); });
}

void Connection::WatchServer(QObject* context, std::function<void(ServerEvent)> handler) {
    if (mStore)
        mStore->Watch(context, std::move(handler));
}

StoreError Connection::CheckWritable(const QString& table) {
    if (!mStore)
        return kStoreMisuse;
    return mStore->CheckWritable(table);
}

int Connection::Close() {
    if (!mStore)
        return kStoreMisuse;
    // A file that fails to close keeps its store, so the connection still counts as open and Close
    // can be called again.
    if (mFile) {
        if (const int rc = mFile->Close(); rc != 0)
            return rc;
    }
    mStore.reset();
    mFile = nullptr;
    mServer = nullptr;
    return 0;
}

} // namespace qh
