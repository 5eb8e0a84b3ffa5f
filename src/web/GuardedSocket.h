#pragma once

#include "web/HttpLimits.h"
#include "web/HttpRequestReader.h"

#include <QByteArrayView>
#include <QTcpSocket>
#include <QTimer>
#include <memory>
#include <tuple>

namespace qh {

class StopSignal;

// A client's connection with its limits and what it has sent so far: it is cut off when it does
// not finish a request in time or does not read its answers; the reader bounds what a request
// may hold. A connection that ends after an answer takes in what the client still sends before
// it closes, so that the client gets the answer rather than a reset.
class GuardedSocket final : public QTcpSocket {
    Q_OBJECT
public:
    GuardedSocket(const HttpLimits& limits, QObject* parent);
    ~GuardedSocket() override;

    HttpRequestReader& reader() { return mReader; }
    // Sends an answer's head and body: straight to the connection as far as it takes them while
    // nothing waits before them, the rest through the socket's buffer.
    void Send(QByteArrayView head, QByteArrayView body);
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
    // The server holds the client's next request back until other clients have read what they
    // were sent (its budget for answers is spent); the client's deadline waits meanwhile.
    void HoldBack();
    void GoOn();
    bool heldBack() const { return mHeldBack; }
    // Whether the worker has put the client aside to be served after this turn of the event loop.
    bool ready() const { return mReady; }
    void SetReady(bool ready) { mReady = ready; }

    // Ends the connection once the answers are out: the sending side first, then, when the
    // client has closed or its time is up, the rest. Nothing it sends after is answered.
    void CloseAfterAnswer();
    bool closing() const { return mClosing; }
    // Ends the connection now, unanswered: a limit cut it off, or a client that uses its place
    // better needs it.
    void CutOff();

    // Whether the connection holds a place without using it: nothing is being answered or sent
    // to it. Of such connections, one that only waits for the client to close after its last
    // answer (it answers nothing more, whatever the client sends), then one that never sent a
    // whole request, and then the one idle longest, gives its place up first (the smaller
    // `uselessOrder`).
    bool Idle() const;
    std::tuple<bool, bool, quint64> uselessOrder() const {
        return {!mClosing, mAnsweredOnce, mUsefulAt};
    }

    // How many connections were refused or cut off by their limits, and how many requests were
    // held back for room in the budget, in this process.
    static int CutOffCount();
    static int HeldBackCount();

private:
    void Linger();

    HttpLimits mLimits;
    HttpRequestReader mReader;
    QTimer mDeadline;
    bool mCounted = false;
    std::shared_ptr<StopSignal> mAwaited;
    bool mHeldBack = false;
    bool mReady = false;
    bool mClosing = false;
    bool mAnsweredOnce = false;
    quint64 mUsefulAt = 0; // when it connected or had its last answer, in the order of events
    qint64 mDrained = 0;   // bytes taken in after the answer, while closing
};

} // namespace qh
