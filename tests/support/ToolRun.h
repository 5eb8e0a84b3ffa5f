#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace qh::test {

// What a program printed and how it ended.
struct ToolRun {
    int exitCode = -1; // -1 when it crashed, could not start or did not finish in time
    QString out;
    QString err;
};

// Runs a program to its end, for at most `timeoutMs`.
ToolRun RunTool(const QString& program, const QStringList& arguments, int timeoutMs = 120000);

// The same in the given environment.
ToolRun RunTool(const QString& program, const QStringList& arguments,
                const QProcessEnvironment& environment, int timeoutMs = 120000);

} // namespace qh::test
