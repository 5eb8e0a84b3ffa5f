#pragma once

#include <QString>
#include <string>

namespace qh::test {

class LocalPgServer;

// Where a relay reaches a test server: the path of its Unix socket.
std::string RelayTarget(const LocalPgServer& server);
// A connection string that reaches the server through a relay on `port`: the later host and port
// of a connection string win.
QString ThroughRelay(const QString& conninfo, int port);

// The wait for replies while a test plays a silent server: short, but long enough for every
// answer of a loaded machine before the silence. Back to the usual when the object goes.
class ShortReplyWait {
public:
    ShortReplyWait();
    ~ShortReplyWait();
    ShortReplyWait(const ShortReplyWait&) = delete;
    ShortReplyWait& operator=(const ShortReplyWait&) = delete;
};

// A server process stopped (SIGSTOP) until Resume or the end of the object, so that a failing
// test never leaves a server with a frozen backend.
class StoppedProcess {
public:
    explicit StoppedProcess(int pid);
    ~StoppedProcess();
    StoppedProcess(const StoppedProcess&) = delete;
    StoppedProcess& operator=(const StoppedProcess&) = delete;
    void Resume();

private:
    int mPid;
};

} // namespace qh::test
