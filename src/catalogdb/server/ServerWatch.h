#pragma once

// The watch on the server engine's connection, shared by its files. Only for server/.

#include "catalogdb/server/ServerStore.h"

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <functional>

namespace qh {

// Watches the connection's socket and tells the window.
class ServerStore::Watcher final : public QObject {
public:
    explicit Watcher(ServerStore& owner) : mOwner(owner) {}

    ServerStore& mOwner;
    QPointer<QSocketNotifier> notifier;
    QPointer<QObject> context;
    std::function<void(ServerEvent)> handler;
};

} // namespace qh
