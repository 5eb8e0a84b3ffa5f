#include "ToolRun.h"

#include <QProcess>

namespace qh::test {

ToolRun RunTool(const QString& program, const QStringList& arguments, int timeoutMs) {
    return RunTool(program, arguments, QProcessEnvironment::systemEnvironment(), timeoutMs);
}

ToolRun RunTool(const QString& program, const QStringList& arguments,
                const QProcessEnvironment& environment, int timeoutMs) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(timeoutMs);
    if (!finished)
        process.kill();
    return {finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace qh::test
