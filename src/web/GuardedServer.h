#pragma once

#include "web/HttpLimits.h"

#include <QHostAddress>
#include <QTcpServer>
#include <vector>

namespace qh {

class ClientLedger;
class GuardedSocket;

// Accepts clients up to the connection limits and gives each a GuardedSocket. A client past a
// limit (this worker's places, or its address's share of all workers' places) takes the place of
// a connection that uses its place least (one that only waits for its client to close, then one
// that never sent a whole request); where every connection is busy, it is closed at once. So a
// flood of connections that send nothing useful cannot keep readers out, and neither can one
// address.
class GuardedServer final : public QTcpServer {
    Q_OBJECT
public:
    // `ledger` (shared by the workers) outlives the server; `outputBudget` bounds the answers
    // this worker holds for clients that have not read them yet.
    GuardedServer(const HttpLimits& limits, ClientLedger& ledger, qint64 outputBudget,
                  QObject* parent);
    ~GuardedServer() override;
    int openConnections() const { return int(mSockets.size()); }
    // Whether the answers held for clients have reached the budget: no new answer is made
    // until they have read some.
    bool OverBudget() const;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Open {
        GuardedSocket* socket;
        QHostAddress address;
    };
    // Cuts off the connection that uses its place least, of `address` only when given; false
    // when every one is busy.
    bool MakeRoom(const QHostAddress* address);
    void Gone(GuardedSocket* socket);

    HttpLimits mLimits;
    ClientLedger& mLedger;
    qint64 mOutputBudget;
    std::vector<Open> mSockets;
};

} // namespace qh
