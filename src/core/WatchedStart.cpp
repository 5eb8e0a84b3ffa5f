#include "core/WatchedStart.h"

#include "base/ArgumentVector.h"
#include "base/UniqueFd.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qh {

namespace {

// The end of one started program, heard through its pidfd, which becomes readable when the
// program ends.
class EndWatch final : public QObject {
public:
    EndWatch(pid_t pid, UniqueFd pidfd, QObject* context,
             std::function<void(const ProgramEnd&)> ended)
        : QObject(context), mPid(pid), mPidfd(std::move(pidfd)), mEnded(std::move(ended)),
          mNotifier(mPidfd.get(), QSocketNotifier::Read, this) {
        connect(&mNotifier, &QSocketNotifier::activated, this, [this] { Reap(); });
    }
    ~EndWatch() override {
        // The watching ends with its context; the program does not, and the system takes it
        // over once this process is gone. Until then it is reaped when it ends.
        if (mPid > 0)
            ::waitpid(mPid, nullptr, WNOHANG);
    }

private:
    void Reap() {
        int status = 0;
        const pid_t got = ::waitpid(mPid, &status, WNOHANG);
        if (got == 0)
            return; // not yet
        mNotifier.setEnabled(false);
        mPid = 0;
        ProgramEnd end;
        if (got < 0)
            end.startError = 0; // reaped by someone else: nothing known against it
        else if (WIFEXITED(status))
            end.exitStatus = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            end.signal = WTERMSIG(status);
        const auto ended = std::move(mEnded);
        deleteLater();
        if (ended)
            ended(end);
    }

    pid_t mPid;
    UniqueFd mPidfd;
    std::function<void(const ProgramEnd&)> mEnded;
    QSocketNotifier mNotifier;
};

} // namespace

void StartWatched(const QString& program, const QStringList& arguments, QObject* context,
                  std::function<void(const ProgramEnd&)> ended) {
    const ArgumentVector argv(program, arguments);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int error =
        ::posix_spawnp(&pid, argv.program(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        // Told from the event loop, as an end later would be: the caller may still be busy.
        QTimer::singleShot(0, context, [ended = std::move(ended), error] {
            if (ended)
                ended(ProgramEnd{error, 0, 0});
        });
        return;
    }
    UniqueFd pidfd(int(::syscall(SYS_pidfd_open, pid, 0)));
    if (!pidfd.IsValid())
        return; // a kernel without pidfds (before Linux 5.3): the start is all that is known

    new EndWatch(pid, std::move(pidfd), context, std::move(ended));
}

} // namespace qh
