#pragma once

#include "web/HttpLimits.h"
#include "web/HttpRequestReader.h"

#include <QTcpSocket>
#include <QTimer>
#include <memory>

namespace qh {

class StopSignal;

// A client's connection with its limits and what it has sent so far: it is cut off when it does
// not finish a request in time or does not read its answers; the reader bounds what a request
// may hold.
class GuardedSocket final : public QTcpSocket {
    Q_OBJECT
public:
    GuardedSocket(const HttpLimits& limits, QObject* parent);
    ~GuardedSocket() override;

    HttpRequestReader& reader() { return mReader; }
    // Whether more answers lie unread than the client may leave: no further request of its
    // is answered until it has read them.
    bool Backlogged() const { return bytesToWrite() > mLimits.maxUnreadBytes; }
    // After an answer has been written: the client has its time again.
    void Answered();
    // The client's request was refused (faulty or too large) and the connection ends with the
    // answer.
    void Refused();
    // A request whose answer comes later (a search): no further request of the client is read
    // until it has come, the client's deadline waits meanwhile, and the search is stopped when
    // the client goes away. `awaited` is null when nothing is awaited.
    void Await(std::shared_ptr<StopSignal> stop);
    const std::shared_ptr<StopSignal>& awaited() const { return mAwaited; }
    void AwaitedCame() { mAwaited.reset(); }

    // How many connections were refused or cut off by their limits, in this process.
    static int CutOffCount();

private:
    void CutOff();

    HttpLimits mLimits;
    HttpRequestReader mReader;
    QTimer mDeadline;
    bool mCounted = false;
    std::shared_ptr<StopSignal> mAwaited;
};

} // namespace qh
