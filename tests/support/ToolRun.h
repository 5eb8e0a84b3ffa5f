#pragma once

#include "catalogdb/Sanitizer.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class QProcess;

namespace qh::test {

using qh::kAddressSanitizer;
using qh::kSanitizerShadowMemory;

// What a program printed and how it ended.
struct ToolRun {
    int exitCode = -1; // -1 when it crashed, could not start or did not finish in time
    QString out;
    QString err;
};

// Runs a program to its end, for at most `timeoutMs`; with `memoryLimitMb`, its address space
// is limited to that, so a program that runs away with memory ends instead of the machine.
ToolRun RunTool(const QString& program, const QStringList& arguments, int timeoutMs = 120000,
                long long memoryLimitMb = 0);

// The same in the given environment.
ToolRun RunTool(const QString& program, const QStringList& arguments,
                const QProcessEnvironment& environment, int timeoutMs = 120000);

// Whether the process holds the file open, as the program does with its catalog for its whole
// run once it could open it.
bool HoldsOpen(qint64 pid, const QString& path);

// Waits until the running `process` holds `path` open; false when it ended first (or after a
// minute, a bound for a process that hangs).
bool WaitUntilHoldsOpen(QProcess& process, const QString& path);

} // namespace qh::test
