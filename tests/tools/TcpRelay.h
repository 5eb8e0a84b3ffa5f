#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qh::test {

// A relay between the program and a PostgreSQL server, for playing a network that is slow, a
// server that stops answering, and a connection that breaks at a chosen moment. It listens on
// 127.0.0.1 only, at a free port, and forwards every connection to the target: a Unix socket
// (a path) or a TCP port on 127.0.0.1 ("127.0.0.1:5432"). Everything runs in one thread of its
// own; the commands may come from any thread and take effect at once.
class TcpRelay {
public:
    enum class Direction { ToServer, ToClient };

    explicit TcpRelay(std::string target);
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    // 0 when the relay could not listen.
    int port() const { return mPort; }
    // "host=127.0.0.1 port=N", to put in front of a connection string.
    std::string HostAndPort() const;

    // Each byte waits this long before it is passed on, per direction: 10 and 10 make a round
    // trip of 20 ms.
    void SetDelay(int toServerMs, int toClientMs);
    // Keeps every byte, of the connections there are and of new ones, until Release.
    void Hold();
    void Release();
    // Closes every connection there is, on both sides; returns once they are closed, so that a
    // connection made after it is never one of them.
    void CutAll();
    // Once `pattern` passes in `direction`: the bytes before it (or, with `withPattern`, all
    // that came in the same read, so the message holding it arrives whole) are passed on, then
    // that connection is closed on both sides and nothing from the other side reaches its peer
    // any more. Once only.
    void CutAt(Direction direction, std::string pattern, bool withPattern);
    // Once `pattern` has passed in `direction`, everything is held as by Hold.
    void HoldAt(Direction direction, std::string pattern);
    // Whether the CutAt or HoldAt has happened.
    bool Fired() const { return mFired; }
    // Connections taken so far.
    int Accepted() const { return mAccepted; }

private:
    using Clock = std::chrono::steady_clock;
    struct Chunk {
        Clock::time_point due;
        std::string bytes;
        bool beforeHold = false; // came before a HoldAt fired, so it passes
    };
    struct Side {
        int fd = -1;
        std::deque<Chunk> out; // bytes on their way to this side
        std::string tail;      // the last bytes that came from this side, for a pattern
    };
    struct Pair {
        Side client;
        Side server;
        bool closing = false; // pass on what is queued for closingSide, then close
        Side* closingSide = nullptr;
    };
    enum class Trigger { None, CutBefore, CutAfter, HoldAfter };

    void Run();
    void Accept();
    int ConnectTarget() const;
    // Reads from `from` and queues for `to`; false when `from` is closed.
    bool Forward(Pair& pair, Side& from, Side& to, Direction direction);
    bool Flush(Side& side, bool held);
    void Close(Pair& pair);
    void Wake();

    std::string mTarget;
    int mListen = -1;
    int mPort = 0;
    int mWake[2] = {-1, -1};
    std::thread mThread;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mFired{false};
    std::atomic<int> mAccepted{0};

    mutable std::mutex mMutex; // guards what follows
    int mDelay[2] = {0, 0};
    bool mHeld = false;
    bool mCutAll = false;
    std::condition_variable mCut; // the relay thread has closed what CutAll asked for
    Trigger mTrigger = Trigger::None;
    Direction mTriggerDirection = Direction::ToServer;
    std::string mPattern;

    std::vector<std::unique_ptr<Pair>> mPairs; // the relay thread's own
};

} // namespace qh::test
