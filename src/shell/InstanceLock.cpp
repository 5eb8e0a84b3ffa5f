#include "shell/InstanceLock.h"

#include "shell/ApplicationSetup.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace qh {

InstanceLock::Result InstanceLock::TryLock(const QString& programFolder) {
    const QString path = InstanceLockPath(programFolder);
    if (path.isEmpty())
        return Result::NoPlace;
    // Never through a link; the folder is the user's own, so nobody else can put one there.
    UniqueFd file(::open(QFile::encodeName(path).constData(),
                         O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.IsValid())
        return Result::NoPlace;
    while (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        return errno == EWOULDBLOCK ? Result::HeldElsewhere : Result::NoPlace;
    }
    mFile = std::move(file);
    return Result::Locked;
}

} // namespace qh
