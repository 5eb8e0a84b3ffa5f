#include "shell/InstanceCall.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace qh {

namespace {

const char kRequest[] = "nach-vorn\n";
const char kReply[] = "vorn\n";
constexpr size_t kLongestLine = 64;

// The socket's address, or false when the name does not fit into one.
bool AddressOf(const QString& path, sockaddr_un& address) {
    const QByteArray name = QFile::encodeName(path);
    address = {};
    address.sun_family = AF_UNIX;
    if (name.isEmpty() || size_t(name.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    return true;
}

// The user on the other end of a connected Unix socket is this program's user.
bool PeerIsThisUser(int fd) {
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           length == sizeof(credentials) && credentials.uid == ::getuid();
}

bool WriteLine(int fd, const char* line) {
    const size_t length = std::strlen(line);
    return ::send(fd, line, length, MSG_NOSIGNAL) == ssize_t(length);
}

} // namespace

struct InstanceCall::Caller {
    UniqueFd fd;
    std::unique_ptr<QSocketNotifier> notifier;
    QByteArray line;
};

namespace {
// A caller that has not sent its line by then is not waited for any longer.
constexpr int kCallerPatienceMs = 5000;
} // namespace

InstanceCall::InstanceCall() = default;

InstanceCall::~InstanceCall() {
    // The next copy would take a socket left behind away too; it is tidier not to leave it.
    if (mSocket.IsValid())
        ::unlink(QFile::encodeName(mPath).constData());
}

QString InstanceCall::SocketPathFor(const QString& lockPath) {
    QString path = lockPath;
    if (path.endsWith(QLatin1String(".lock")))
        path.chop(5);
    return path + QStringLiteral(".sock");
}

bool InstanceCall::Listen(const QString& socketPath, std::function<void()> raise) {
    sockaddr_un address{};
    if (!AddressOf(socketPath, address))
        return false;
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket.IsValid())
        return false;
    // Only a socket is taken away, never a file of another kind that happens to bear the name.
    struct stat st {};
    if (::lstat(address.sun_path, &st) == 0 && S_ISSOCK(st.st_mode))
        ::unlink(address.sun_path);
    // Nobody but the user may connect, even where the folder were not private.
    const mode_t before = ::umask(0077);
    const int bound =
        ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    ::umask(before);
    if (bound != 0 || ::listen(socket.get(), 4) != 0)
        return false;
    mSocket = std::move(socket);
    mPath = socketPath;
    mRaise = std::move(raise);
    mAcceptNotifier = std::make_unique<QSocketNotifier>(mSocket.get(), QSocketNotifier::Read, this);
    connect(mAcceptNotifier.get(), &QSocketNotifier::activated, this, [this] { Accept(); });
    return true;
}

void InstanceCall::Accept() {
    for (;;) {
        UniqueFd fd(::accept4(mSocket.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd.IsValid())
            return; // nothing more waiting (or a caller that left already)
        if (!PeerIsThisUser(fd.get()))
            continue; // another user's program: closed unanswered
        auto caller = std::make_unique<Caller>();
        caller->fd = std::move(fd);
        caller->notifier =
            std::make_unique<QSocketNotifier>(caller->fd.get(), QSocketNotifier::Read);
        Caller* raw = caller.get();
        connect(caller->notifier.get(), &QSocketNotifier::activated, this,
                [this, raw] { Read(raw); });
        QTimer::singleShot(kCallerPatienceMs, caller->notifier.get(), [this, raw] { Drop(raw); });
        mCallers.push_back(std::move(caller));
    }
}

void InstanceCall::Read(Caller* caller) {
    char buffer[kLongestLine];
    const ssize_t got = ::recv(caller->fd.get(), buffer, sizeof(buffer), 0);
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (got <= 0) {
        Drop(caller);
        return;
    }
    caller->line.append(buffer, got);
    if (!caller->line.contains('\n')) {
        if (size_t(caller->line.size()) > kLongestLine)
            Drop(caller); // no request is this long
        return;
    }
    if (caller->line == kRequest) {
        if (mRaise)
            mRaise();
        WriteLine(caller->fd.get(), kReply);
    }
    Drop(caller);
}

void InstanceCall::Drop(Caller* caller) {
    const auto found = std::find_if(mCallers.begin(), mCallers.end(),
                                    [caller](const auto& c) { return c.get() == caller; });
    if (found == mCallers.end())
        return; // dropped already
    std::unique_ptr<Caller> gone = std::move(*found);
    mCallers.erase(found);
    // Deleted later: the notifier whose signal may be running is the caller's own.
    gone->notifier->setEnabled(false);
    gone->notifier.release()->deleteLater();
}

InstanceCall::Answer InstanceCall::AskToRaise(const QString& socketPath, int timeoutMs) {
    sockaddr_un address{};
    if (!AddressOf(socketPath, address))
        return Answer::NotListening;
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.IsValid() ||
        ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        return Answer::NotListening;
    if (!WriteLine(socket.get(), kRequest))
        return Answer::NoAnswer;
    QByteArray answer;
    pollfd wait{socket.get(), POLLIN, 0};
    while (!answer.contains('\n') && size_t(answer.size()) < kLongestLine) {
        const int ready = ::poll(&wait, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return Answer::NoAnswer;
        char buffer[kLongestLine];
        const ssize_t got = ::recv(socket.get(), buffer, sizeof(buffer), 0);
        if (got <= 0)
            return Answer::NoAnswer;
        answer.append(buffer, got);
    }
    return answer == kReply ? Answer::Raised : Answer::NoAnswer;
}

} // namespace qh
