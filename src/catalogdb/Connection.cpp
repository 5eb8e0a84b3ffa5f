#include "catalogdb/Connection.h"

#include "catalogdb/server/PgSession.h"
#include "catalogdb/server/ServerErrors.h"
#include "catalogdb/server/ServerStore.h"
#include "catalogdb/sqlite/FileStore.h"

namespace qh {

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
        if (QString why; !CheckConnInfo(choice.server, &why)) {
            StoreError refused = ServerError(kServerUnreachable, QString());
            refused.sentence = why;
            return refused;
        }
        auto server = std::make_unique<ServerStore>();
        if (StoreError refused = server->Open(choice.server, access); refused.failed())
            return refused;
        mServer = server.get();
        mStore = std::move(server);
        return {};
    }
    auto file = std::make_unique<FileStore>();
    if (StoreError refused = file->Open(choice.file, access); refused.failed())
        return refused;
    mFile = file.get();
    mStore = std::move(file);
    return {};
}

StoreError Connection::OpenInMemory() {
    if (IsOpen())
        return kStoreMisuse;
    auto file = std::make_unique<FileStore>();
    if (StoreError refused = file->OpenInMemory(); refused.failed())
        return refused;
    mFile = file.get();
    mStore = std::move(file);
    return {};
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
    if (!mStore || mActions++ > 0)
        return {};
    return mStore->BeginAction(kind);
}

void Connection::EndAction() {
    if (mActions == 0 || --mActions > 0)
        return;
    if (mStore)
        mStore->EndAction();
}

StoreError Connection::Close() {
    if (!mStore)
        return kStoreMisuse;
    if (mFile) {
        if (StoreError error = mFile->Close(); error.failed())
            return error;
    }
    mStore.reset();
    mFile = nullptr;
    mServer = nullptr;
    return {};
}

} // namespace qh
