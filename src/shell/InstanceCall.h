#pragma once

#include "base/UniqueFd.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace qh {

// How a second start asks the running copy to bring its window to the front: a Unix socket
// beside the single-copy lock, in the same folder only the user can reach. The running copy
// listens on it and answers only connections of its own user (SO_PEERCRED), each with one
// short request line.
class InstanceCall final : public QObject {
public:
    InstanceCall();
    ~InstanceCall() override;

    // The socket's name for a lock file's name.
    static QString SocketPathFor(const QString& lockPath);

    // Listens on `socketPath`; the caller holds the lock, so a socket left there by a copy
    // that was killed is removed first. `raise` runs on each request, on the window's thread.
    // False when the socket cannot be made (the program then runs without it).
    bool Listen(const QString& socketPath, std::function<void()> raise);

    enum class Answer { Raised, NoAnswer, NotListening };
    // Asks the copy listening on `socketPath` to raise its window, and waits up to
    // `timeoutMs` for its answer.
    static Answer AskToRaise(const QString& socketPath, int timeoutMs);

private:
    struct Caller;
    void Accept();
    void Read(Caller* caller);
    void Drop(Caller* caller);

    UniqueFd mSocket;
    QString mPath;
    std::unique_ptr<QSocketNotifier> mAcceptNotifier;
    std::function<void()> mRaise;
    std::vector<std::unique_ptr<Caller>> mCallers;
};

} // namespace qh
