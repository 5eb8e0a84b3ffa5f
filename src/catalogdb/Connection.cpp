/*
 * Makes either a file store or a server store and passes later calls on to it. A store is kept
 * only once its own open succeeded, and a second open is refused until Close. Most calls use the
 * common store pointer; the typed pointers serve what one engine alone offers, such as closing the
 * file.
 */
#include "catalogdb/Connection.h"

#include "catalogdb/server/PgSession.h"
#include "catalogdb/server/ServerStore.h"
#include "catalogdb/sqlite/FileStore.h"

namespace qh {

namespace {

// Opens a store of one engine and, once it is open, makes it the connection's.
template <class Engine, class Opener>
StoreError OpenStore(std::unique_ptr<CatalogStore>& store, Engine*& engine, const Opener& open) {
    auto opened = std::make_unique<Engine>();
    // A refusal destroys the new engine here and leaves both pointers untouched, so the connection
    // still counts as closed.
    if (StoreError refused = open(*opened); refused.failed())
        return refused;
    // Taken before the move, which empties `opened`; this pointer does not own the engine.
    engine = opened.get();
    store = std::move(opened);
    return {};
}

} // namespace

Connection::Connection() = default;
Connection::~Connection() = default;

sqlite3* Connection::handle() const {
    return mFile ? mFile->handle() : nullptr;
}

StoreError Connection::Open(const CatalogChoice& choice, Access access) {
    if (IsOpen())
        return kStoreMisuse;
    if (!choice.error.isEmpty()) {
        StoreError refused(kStoreCannotOpen);
        refused.sentence = choice.error;
        return refused;
    }
    if (choice.IsServer()) {
        if (StoreError refused = CheckConnInfo(choice.server); refused.failed())
            return refused;
        return OpenStore(mStore, mServer,
                         [&](ServerStore& server) { return server.Open(choice.server, access); });
    }
    return OpenStore(mStore, mFile,
                     [&](FileStore& file) { return file.Open(choice.file, access); });
}

StoreError Connection::OpenInMemory() {
    if (IsOpen())
        return kStoreMisuse;
    return OpenStore(mStore, mFile, [](FileStore& file) { return file.OpenInMemory(); });
}

void Connection::SetProgramName(const char* name) {
    PgSession::SetApplicationName(name);
}

void Connection::Watch(QObject* context, std::function<void(ServerEvent)> handler) {
    if (mStore)
        mStore->Watch(context, std::move(handler));
}

StoreError Connection::CheckWritable(const QString& table) {
    if (!mStore)
        return kStoreMisuse;
    return mStore->CheckWritable(table);
}

QString Connection::BeginAction(ActionKind kind) {
    // A closed connection returns before counting. A save (0 to 1) reaches the store; a load
    // within it (1 to 2) does not.
    if (!mStore || mActions++ > 0)
        return {};
    return mStore->BeginAction(kind);
}

void Connection::EndAction() {
    // The zero check ignores an end whose begin was not counted. With two begun, the first end
    // leaves 1 and returns; the second reaches the store.
    if (mActions == 0 || --mActions > 0)
        return;
    if (mStore)
        mStore->EndAction();
}

StoreError Connection::PrepareWrite(const QString& table) {
    if (!mStore)
        return kStoreMisuse;
    return mStore->PrepareWrite(table);
}

StoreError Connection::Close() {
    if (!mStore)
        return kStoreMisuse;
    if (mFile) {
        // When the file fails to close, the connection keeps its store and still counts as open.
        if (StoreError error = mFile->Close(); error.failed())
            return error;
    }
    mStore.reset();
    mFile = nullptr;
    mServer = nullptr;
    return {};
}

} // namespace qh
