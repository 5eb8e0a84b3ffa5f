#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace qh::test {

// Whether this build runs under AddressSanitizer, whose shadow memory needs more address space
// than any memory limit allows.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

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
