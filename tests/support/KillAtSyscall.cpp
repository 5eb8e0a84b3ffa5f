#include "KillAtSyscall.h"

#include "base/ArgumentVector.h"

#include "catalogdb/Sanitizer.h"

#include <QFile>
#include <QProcessEnvironment>

#include <csignal>
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace qh::test {

namespace {

// The system calls after which a killed program leaves something different on disk.
bool ChangesFiles(const __ptrace_syscall_info& call) {
    const auto nr = long(call.entry.nr);
    switch (nr) {
    case SYS_write:
    case SYS_pwrite64:
    case SYS_writev:
    case SYS_pwritev:
    case SYS_pwritev2:
    case SYS_fsync:
    case SYS_fdatasync:
    case SYS_sync_file_range:
    case SYS_ftruncate:
    case SYS_truncate:
    case SYS_fallocate:
    case SYS_rename:
    case SYS_renameat:
    case SYS_renameat2:
    case SYS_link:
    case SYS_linkat:
    case SYS_unlink:
    case SYS_unlinkat:
    case SYS_mkdir:
    case SYS_mkdirat:
    case SYS_rmdir:
    case SYS_symlink:
    case SYS_symlinkat:
    case SYS_creat:
    case SYS_copy_file_range:
    case SYS_sendfile:
    case SYS_fchmod:
    case SYS_fchmodat: return true;
    case SYS_open: return (call.entry.args[1] & (O_CREAT | O_TRUNC)) != 0;
    case SYS_openat: return (call.entry.args[2] & (O_CREAT | O_TRUNC | __O_TMPFILE)) != 0;
    default: return false;
    }
}

void KillAndReap(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, __WALL) == pid && !WIFEXITED(status) && !WIFSIGNALED(status)) {
    }
}

} // namespace

bool CanTrace() {
    const TracedRun run = RunKillingAtFileChange(QStringLiteral("/bin/true"), {}, 0);
    return run.started && run.exitCode == 0;
}

TracedRun RunKillingAtFileChange(const QString& program, const QStringList& arguments, int killAt,
                                 const std::function<bool(qint64 pid)>& killWhen) {
    TracedRun run;
    const ArgumentVector argv(program, arguments);
    // The leak check at the end of a sanitized program traces it too, which a traced program
    // cannot allow; the program's leaks are checked where it runs untraced.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (kAddressSanitizer)
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) +
                               QStringLiteral(":detect_leaks=0"));
    std::vector<QByteArray> settings;
    for (const QString& setting : environment.toStringList())
        settings.push_back(setting.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& setting : settings)
        envp.push_back(setting.data());
    envp.push_back(nullptr);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);

    const pid_t pid = ::fork();
    if (pid < 0)
        return run;
    if (pid == 0) {
        // Only what is safe after fork: output to nowhere, be traced, stop for the tracer,
        // become the program.
        if (null >= 0)
            ::dup2(null, STDOUT_FILENO);
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::raise(SIGSTOP);
        ::execve(argv.program(), argv.data(), envp.data());
        ::_exit(127);
    }
    if (null >= 0)
        ::close(null);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
        KillAndReap(pid);
        return run;
    }
    // Only this thread of the program is traced; its children and other threads run freely.
    if (::ptrace(PTRACE_SETOPTIONS, pid, nullptr,
                 PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL) != 0) {
        KillAndReap(pid);
        return run;
    }
    run.started = true;
    bool execDone = false;
    int signal = 0;
    for (;;) {
        // ptrace takes the signal to pass on in its pointer argument.
        // NOLINTNEXTLINE(performance-no-int-to-ptr)
        if (::ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(long(signal))) != 0)
            break;
        signal = 0;
        // While the program runs or waits in a call, the outside condition is asked.
        pid_t seen = 0;
        while ((seen = ::waitpid(pid, &status, killWhen ? WNOHANG : 0)) == 0) {
            if (killWhen(pid)) {
                KillAndReap(pid);
                run.killed = true;
                return run;
            }
            ::usleep(1000);
        }
        if (seen != pid)
            break;
        if (WIFEXITED(status)) {
            run.exitCode = WEXITSTATUS(status);
            return run;
        }
        if (WIFSIGNALED(status))
            return run;
        if (!WIFSTOPPED(status))
            continue;
        // And at every stop, so that nothing the program does slips past it.
        if (killWhen && killWhen(pid)) {
            KillAndReap(pid);
            run.killed = true;
            return run;
        }
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXEC << 8))) {
            execDone = true;
            continue;
        }
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info call{};
        // ptrace takes the size of the answer in its pointer argument.
        // NOLINTNEXTLINE(performance-no-int-to-ptr)
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof call), &call) <=
            0)
            break;
        // What the program does, not what the loader does before it.
        if (!execDone || call.op != PTRACE_SYSCALL_INFO_ENTRY || !ChangesFiles(call))
            continue;
        ++run.changes;
        if (run.changes == killAt) {
            KillAndReap(pid);
            run.killed = true;
            return run;
        }
    }
    KillAndReap(pid);
    return run;
}

} // namespace qh::test
