#pragma once

#include "web/HttpLimits.h"

#include <QTcpSocket>
#include <QTimer>

namespace qh {

// A client's connection with its limits: it is cut off when it sends more than a request may
// hold before it is answered, when it does not finish a request in time, or when it leaves too
// many answers unread. Sits between the socket and the HTTP server, which reads from it as
// from any socket.
class GuardedSocket final : public QTcpSocket {
    Q_OBJECT
public:
    GuardedSocket(const HttpLimits& limits, QObject* parent);

    // After an answer has been written: the client has its time and its bytes again.
    void Answered();
    // Whether the request being read asked to close the connection after its answer
    // (HTTP/1.0 without keep-alive, or "Connection: close").
    bool closeAfterAnswer() const { return mCloseAfterAnswer; }
    void SetCloseAfterAnswer(bool close) { mCloseAfterAnswer = close; }

    // How many connections were cut off by their limits, in this process.
    static int CutOffCount();

private:
    // Runs before the HTTP server reads what came in.
    void Arrived();
    void CutOff();

    HttpLimits mLimits;
    QTimer mDeadline;
    qint64 mUnanswered = 0;
    bool mCloseAfterAnswer = false;
};

} // namespace qh
