#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace qh::test {

// How a traced run ended.
struct TracedRun {
    bool started = false;
    bool killed = false; // killed by the tracer, at the point asked for
    int exitCode = -1;   // when it ended by itself; -1 when a signal ended it
    int changes = 0;     // calls that change files, up to the kill or the end
};

// Runs `program` under ptrace and kills it (SIGKILL, as a crash or a power cut would end it)
// just before its `killAt`-th system call that changes files: a write, a sync, a rename, a
// link, an unlink, a truncation, an open that creates. With `killAt` 0 it runs to its end and
// `changes` says how many such calls it made, so a test can kill it at every one of them in
// turn: points given by the program's own work, not by the clock.
//
// `killWhen`, when given, is asked between the traced calls while the program runs or waits,
// and a true answer kills it there (for a point given by something outside the program, such as
// a child process's progress).
TracedRun RunKillingAtFileChange(const QString& program, const QStringList& arguments, int killAt,
                                 const std::function<bool(qint64 pid)>& killWhen = {});

// Whether this machine lets a process trace its children (a container may forbid it).
bool CanTrace();

} // namespace qh::test
