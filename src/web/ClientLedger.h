#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <mutex>

namespace qh {

// The connections of each client address, over all workers of the server, so that one address
// cannot take every place.
class ClientLedger {
public:
    explicit ClientLedger(int perAddress) : mPerAddress(perAddress) {}

    // Counts a new connection from the address, unless it has as many as it may.
    bool TryAdmit(const QHostAddress& address);
    void Leave(const QHostAddress& address);
    bool Full(const QHostAddress& address) const;

private:
    static QByteArray Key(const QHostAddress& address);

    const int mPerAddress;
    mutable std::mutex mMutex;
    QHash<QByteArray, int> mOpen;
};

} // namespace qh
