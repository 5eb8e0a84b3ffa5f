/*
 * Runs programs for tests with a time limit and bounded output, and looks into /proc to see which
 * files a process has open. Both RunTool variants only prepare the QProcess, one with a memory
 * limit and one with an environment, and leave the waiting and reading to Run.
 */
#include "ToolRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <sys/resource.h>

namespace qh::test {

namespace {

// A program that runs away may print without end; the first megabyte of each stream is kept.
constexpr qsizetype kKeptOutput = 1 << 20;

void Keep(QByteArray& kept, const QByteArray& more) {
    // With 1048570 bytes kept, 6 more fit and the rest of the new output is dropped.
    if (kept.size() < kKeptOutput)
        kept += more.left(kKeptOutput - kept.size());
}

ToolRun Run(QProcess& process, const QString& program, const QStringList& arguments,
            int timeoutMs) {
    process.start(program, arguments);
    QByteArray out;
    QByteArray err;
    QElapsedTimer clock;
    clock.start();
    bool finished = false;
    while (!finished && clock.elapsed() < timeoutMs) {
        // Waiting in short slices lets the pipes be emptied while the program runs. The state is
        // asked too, because waitForFinished also returns false for a process that never started
        // or has already ended.
        finished = process.waitForFinished(200) || process.state() == QProcess::NotRunning;
        Keep(out, process.readAllStandardOutput());
        Keep(err, process.readAllStandardError());
    }
    if (!finished) {
        process.kill();
        process.waitForFinished(10000);
    }
    return {finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(out), QString::fromUtf8(err)};
}

} // namespace

ToolRun RunTool(const QString& program, const QStringList& arguments, int timeoutMs,
                long long memoryLimitMb) {
    QProcess process;
    if (memoryLimitMb > 0 && !kSanitizerShadowMemory) {
        // The modifier runs in the child before it becomes the program, so the limit does not
        // touch the test itself. A limit of 512 gives 536870912 bytes.
        process.setChildProcessModifier([memoryLimitMb] {
            const rlim_t bytes = rlim_t(memoryLimitMb) * 1024 * 1024;
            const rlimit limit{bytes, bytes};
            ::setrlimit(RLIMIT_AS, &limit);
        });
    }
    return Run(process, program, arguments, timeoutMs);
}

ToolRun RunTool(const QString& program, const QStringList& arguments,
                const QProcessEnvironment& environment, int timeoutMs) {
    QProcess process;
    process.setProcessEnvironment(environment);
    return Run(process, program, arguments, timeoutMs);
}

bool HoldsOpen(qint64 pid, const QString& path) {
    const QString wanted = QFileInfo(path).canonicalFilePath();
    const QString fdDir = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QFileInfo& fd : QDir(fdDir).entryInfoList(QDir::System | QDir::Files)) {
        // Both paths are made canonical, so a file reached through a symbolic link still matches.
        if (QFileInfo(fd.symLinkTarget()).canonicalFilePath() == wanted)
            return true;
    }
    return false;
}

bool WaitUntilHoldsOpen(QProcess& process, const QString& path) {
    QElapsedTimer clock;
    clock.start();
    while (process.state() == QProcess::Running && clock.elapsed() < 60000) {
        if (HoldsOpen(process.processId(), path))
            return true;
        // Besides pausing for up to 20 ms, this lets QProcess notice the end of the program, which
        // state() then reports.
        process.waitForFinished(20);
    }
    return false;
}

} // namespace qh::test
