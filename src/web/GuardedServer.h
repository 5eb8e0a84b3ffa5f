#pragma once

#include "web/HttpLimits.h"

#include <QTcpServer>

namespace qh {

// Accepts clients up to the connection limit and gives each a GuardedSocket; a client beyond
// the limit is closed at once, so a flood of connections cannot pile up.
class GuardedServer final : public QTcpServer {
    Q_OBJECT
public:
    GuardedServer(const HttpLimits& limits, QObject* parent);
    int openConnections() const { return mOpen; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    HttpLimits mLimits;
    int mOpen = 0;
};

} // namespace qh
