/*
 * Small helpers for tests of server faults: addresses for a relay, and two guard objects that undo
 * their change to the reply timeout or to a process when they go.
 */
#include "ServerFaultTools.h"

#include "LocalPgServer.h"
#include "catalogdb/server/PgSession.h"

#include <csignal>
#include <gtest/gtest.h>

namespace qh::test {

std::string RelayTarget(const LocalPgServer& server) {
    // Port 5433 in /tmp gives /tmp/.s.PGSQL.5433.
    const QString path =
        server.socketDir() + QStringLiteral("/.s.PGSQL.") + QString::number(server.port());
    return path.toStdString();
}

QString ThroughRelay(const QString& conninfo, int port) {
    return conninfo + QStringLiteral(" host=127.0.0.1 port=") + QString::number(port);
}

ShortReplyWait::ShortReplyWait() {
    PgSession::SetReplyTimeoutMs(3000);
}

ShortReplyWait::~ShortReplyWait() {
    PgSession::SetReplyTimeoutMs(0);
}

StoppedProcess::StoppedProcess(int pid) : mPid(pid) {
    EXPECT_GT(pid, 0);
    // kill() with zero or a negative number would signal a whole process group.
    if (mPid > 0)
        ::kill(mPid, SIGSTOP);
}

StoppedProcess::~StoppedProcess() {
    Resume();
}

void StoppedProcess::Resume() {
    if (mPid > 0)
        ::kill(mPid, SIGCONT);
    // Makes a second Resume, such as the destructor's, do nothing.
    mPid = 0;
}

} // namespace qh::test
