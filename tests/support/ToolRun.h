#pragma once

#include "catalogdb/Sanitizer.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace qh::test {

using qh::kAddressSanitizer;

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

} // namespace qh::test
