/*
 * Passes bytes between pairs of connected sockets on one thread that sleeps in poll, and lets
 * other threads slow, hold or cut that flow. The setters store settings under mMutex and write a
 * byte to a pipe, which wakes Run to act on them. Run accepts clients, connects each to the
 * target, and calls Forward to read a socket into the peer's queue and Flush to send the chunks
 * that are due. Sockets and mPairs belong to the relay thread; the destructor touches them only
 * after joining it.
 */
#include "TcpRelay.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace qh::test {

namespace {

void SetNonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Limits the tail kept per side, so a longer pattern split over two reads can be missed.
constexpr size_t kTailBytes = 256; // the longest pattern a trigger looks for

} // namespace

TcpRelay::TcpRelay(std::string target) : mTarget(std::move(target)) {
    // Any early return leaves mPort at 0 and the thread unstarted, which is how a failure shows to
    // the caller.
    if (::pipe(mWake) != 0)
        return;
    // Run reads the pipe until it is empty, which must end in an error, not a wait. A full pipe
    // must not block Wake's caller either; the bytes already in it wake the thread.
    SetNonBlocking(mWake[0]);
    SetNonBlocking(mWake[1]);
    mListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK); // never reachable from elsewhere
    socklen_t length = sizeof address;
    // The port in the address is still 0, so the system picks a free one and getsockname reads
    // back which.
    if (mListen < 0 ||
        ::bind(mListen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(mListen, 16) != 0 ||
        ::getsockname(mListen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    // Accept loops until no connection is waiting; a blocking socket would stall the whole relay
    // there.
    SetNonBlocking(mListen);
    mPort = ntohs(address.sin_port);
    // Started last, since Run uses the pipe and the listening socket without a lock.
    mThread = std::thread([this] { Run(); });
}

TcpRelay::~TcpRelay() {
    // The flag comes before the wake-up, so that the thread, once out of poll, sees it and ends.
    // Sockets are closed after the join, when nobody else uses them.
    mStop = true;
    Wake();
    if (mThread.joinable())
        mThread.join();
    for (auto& pair : mPairs)
        Close(*pair);
    for (const int fd : {mListen, mWake[0], mWake[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
}

std::string TcpRelay::HostAndPort() const {
    return "host=127.0.0.1 port=" + std::to_string(mPort);
}

void TcpRelay::SetDelay(int toServerMs, int toClientMs) {
    {
        const std::lock_guard lock(mMutex);
        // Read when a chunk is queued, so chunks already waiting keep the due time they got.
        mDelay[0] = toServerMs;
        mDelay[1] = toClientMs;
    }
    Wake();
}

void TcpRelay::Hold() {
    {
        const std::lock_guard lock(mMutex);
        mHeld = true;
    }
    Wake();
}

void TcpRelay::Release() {
    {
        const std::lock_guard lock(mMutex);
        mHeld = false;
    }
    Wake();
}

void TcpRelay::CutAll() {
    {
        const std::lock_guard lock(mMutex);
        mCutAll = true;
    }
    Wake();
    if (!mThread.joinable())
        return; // no relay thread: there is no connection
    std::unique_lock lock(mMutex);
    // Run clears mCutAll under the same mutex once the pairs are closed, so the flag doubles as
    // the acknowledgement.
    mCut.wait(lock, [this] { return !mCutAll || mStop; });
}

void TcpRelay::CutAt(Direction direction, std::string pattern, bool withPattern) {
    {
        const std::lock_guard lock(mMutex);
        // There is one trigger slot, shared with HoldAt: arming again replaces what was armed and
        // resets Fired.
        mTrigger = withPattern ? Trigger::CutAfter : Trigger::CutBefore;
        mTriggerDirection = direction;
        mPattern = std::move(pattern);
        mFired = false;
    }
    Wake();
}

void TcpRelay::HoldAt(Direction direction, std::string pattern) {
    {
        const std::lock_guard lock(mMutex);
        mTrigger = Trigger::HoldAfter;
        mTriggerDirection = direction;
        mPattern = std::move(pattern);
        mFired = false;
    }
    Wake();
}

void TcpRelay::Wake() {
    const char byte = 1;
    if (mWake[1] >= 0) [[maybe_unused]]
        const auto written = ::write(mWake[1], &byte, 1);
}

int TcpRelay::ConnectTarget() const {
    int fd = -1;
    // A leading slash marks a Unix socket path; anything else is read as address:port, split at
    // the last colon.
    if (!mTarget.empty() && mTarget.front() == '/') {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // One byte less than the array is copied, so the zero from the initialisation still ends
        // the path.
        std::strncpy(address.sun_path, mTarget.c_str(), sizeof address.sun_path - 1);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            fd = -1;
        }
    } else {
        const size_t colon = mTarget.rfind(':');
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(std::stoi(mTarget.substr(colon + 1))));
        ::inet_pton(AF_INET, mTarget.substr(0, colon).c_str(), &address.sin_addr);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    // Only after connect, which on a non-blocking socket could return before the connection
    // stands.
    if (fd >= 0)
        SetNonBlocking(fd);
    return fd;
}

void TcpRelay::Accept() {
    for (;;) {
        const int client = ::accept4(mListen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0)
            return;
        // Counts before the target is tried, so a client turned away because the target refused is
        // included.
        ++mAccepted;
        const int server = ConnectTarget();
        if (server < 0) {
            ::close(client);
            continue;
        }
        // On the heap, because closingSide points into the pair and must stay valid when the
        // vector grows or shrinks.
        auto pair = std::make_unique<Pair>();
        pair->client.fd = client;
        pair->server.fd = server;
        mPairs.push_back(std::move(pair));
    }
}

// Drops bytes still queued. The fd of -1 makes a second call harmless and marks the pair for
// removal in Run.
void TcpRelay::Close(Pair& pair) {
    for (Side* side : {&pair.client, &pair.server}) {
        if (side->fd >= 0)
            ::close(side->fd);
        side->fd = -1;
        side->out.clear();
    }
}

bool TcpRelay::Forward(Pair& pair, Side& from, Side& to, Direction direction) {
    char buffer[65536];
    const ssize_t got = ::read(from.fd, buffer, sizeof buffer);
    // Nothing to read just now is no end of the connection; zero bytes or another error is.
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return true;
    if (got <= 0)
        return false;
    std::string data(buffer, size_t(got));
    const std::lock_guard lock(mMutex);
    bool beforeHold = false;
    if (mTrigger != Trigger::None && direction == mTriggerDirection) {
        // The tail of earlier reads goes in front, so a pattern split between two reads is found
        // too.
        const std::string seen = from.tail + data;
        const size_t at = seen.find(mPattern);
        if (at != std::string::npos) {
            // Cut before: what came before it. Cut after: all that came with it, so that the
            // message holding the pattern arrives whole.
            const size_t keep = mTrigger != Trigger::CutBefore ? data.size()
                                : at > from.tail.size()        ? at - from.tail.size()
                                                               : 0;
            if (mTrigger == Trigger::HoldAfter) {
                mHeld = true;
                beforeHold = true;
            } else {
                data.resize(std::min(keep, data.size()));
                pair.closing = true;
                // Nothing more comes the other way.
                (&to == &pair.server ? pair.client : pair.server).out.clear();
            }
            mTrigger = Trigger::None;
            mFired = true;
        }
    }
    // Keeps at most the last 256 bytes: 256 + 100 bytes cut the first 100, while 10 + 20 bytes cut
    // none.
    from.tail =
        (from.tail + data)
            .substr(std::max<size_t>(from.tail.size() + data.size(), kTailBytes) - kTailBytes);
    const int delay = mDelay[direction == Direction::ToServer ? 0 : 1];
    if (!data.empty())
        to.out.push_back(
            {Clock::now() + std::chrono::milliseconds(delay), std::move(data), beforeHold});
    if (pair.closing)
        pair.closingSide = &to;
    return true;
}

// Only the front chunk is looked at, so order holds: after the delay drops from 500 to 0, new
// chunks still wait behind older ones. False means the connection failed.
bool TcpRelay::Flush(Side& side, bool held) {
    const Clock::time_point now = Clock::now();
    while (!side.out.empty() && (!held || side.out.front().beforeHold) &&
           side.out.front().due <= now) {
        std::string& bytes = side.out.front().bytes;
        // MSG_NOSIGNAL turns writing to a closed peer into an error instead of a SIGPIPE, which
        // would end the process.
        const ssize_t written = ::send(side.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written < 0)
            return errno == EAGAIN || errno == EINTR;
        if (size_t(written) < bytes.size()) {
            // The socket took only a part; the rest stays in front for the next round.
            bytes.erase(0, size_t(written));
            return true;
        }
        side.out.pop_front();
    }
    return true;
}

void TcpRelay::Run() {
    while (!mStop) {
        bool held = false;
        {
            const std::lock_guard lock(mMutex);
            if (mCutAll) {
                for (auto& pair : mPairs)
                    Close(*pair);
                mCutAll = false;
                mCut.notify_all();
            }
            // Copied so that polling and sending run without the lock.
            held = mHeld;
        }
        // Closed pairs leave here, before the poll list is built, because the list and mPairs are
        // matched by index below.
        std::erase_if(mPairs,
                      [](const std::unique_ptr<Pair>& pair) { return pair->client.fd < 0; });

        // Slot 0 is the pipe, slot 1 the listener; pair p has its client at 2 + 2p and its server
        // at 3 + 2p.
        std::vector<pollfd> watched{{mWake[0], POLLIN, 0}, {mListen, POLLIN, 0}};
        Clock::time_point next = Clock::time_point::max();
        for (auto& pair : mPairs) {
            for (Side* side : {&pair->client, &pair->server}) {
                // A closing pair is not read any more; asking for POLLIN would make poll return at
                // once, over and over, for its unread bytes.
                short events = pair->closing ? 0 : POLLIN;
                if (!side->out.empty() && (!held || side->out.front().beforeHold)) {
                    // POLLOUT is asked for only when a chunk is due, as a writable socket would
                    // otherwise end each poll at once. Chunks due later set the timeout instead.
                    if (side->out.front().due <= Clock::now())
                        events |= POLLOUT;
                    else
                        next = std::min(next, side->out.front().due);
                }
                watched.push_back({side->fd, events, 0});
            }
        }
        int timeout = -1;
        // The cast rounds down, so one is added: 4.6 ms left gives 5, not a wake-up before the
        // chunk is due. With no chunk to wait for, poll sleeps until an event or Wake.
        if (next != Clock::time_point::max())
            timeout = int(std::max<long long>(
                1,
                std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count() +
                    1));
        if (::poll(watched.data(), watched.size(), timeout) < 0 && errno != EINTR)
            return;
        char drain[64];
        // Empties the pipe, however many wake-ups piled up; a byte left in it would end the next
        // poll at once.
        while (::read(mWake[0], drain, sizeof drain) > 0) {
        }
        if ((watched[1].revents & POLLIN) != 0)
            Accept();
        // The pairs as they were when polled; new ones wait for the next round.
        const size_t polled = (watched.size() - 2) / 2;
        for (size_t p = 0; p < polled && p < mPairs.size(); ++p) {
            Pair& pair = *mPairs[p];
            const short fromClient = watched[2 + 2 * p].revents;
            const short fromServer = watched[3 + 2 * p].revents;
            bool open = true;
            // Hang-ups and errors go to Forward too, whose read then reports the end.
            if (!pair.closing && (fromClient & (POLLIN | POLLHUP | POLLERR)) != 0)
                open = Forward(pair, pair.client, pair.server, Direction::ToServer);
            // Checks closing again, since the Forward just above may have set it; nothing from the
            // server may be queued after that.
            if (open && !pair.closing && (fromServer & (POLLIN | POLLHUP | POLLERR)) != 0)
                open = Forward(pair, pair.server, pair.client, Direction::ToClient);
            // A closing pair sends in spite of a hold.
            open = open && Flush(pair.server, held && !pair.closing) &&
                   Flush(pair.client, held && !pair.closing);
            if (open && pair.closing && pair.closingSide && pair.closingSide->out.empty())
                open = false; // what was to pass has passed
            if (!open)
                Close(pair);
        }
    }
}

} // namespace qh::test
