#pragma once

#include <unistd.h>

namespace qh {

// Owns a file descriptor and closes it when it goes out of scope.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : mFd(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : mFd(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return mFd; }
    bool IsValid() const { return mFd >= 0; }
    int Release() {
        const int fd = mFd;
        mFd = -1;
        return fd;
    }
    void Reset(int fd = -1) {
        if (mFd >= 0)
            ::close(mFd);
        mFd = fd;
    }
    // Closes the descriptor and says whether the system took everything written to it.
    bool Close() { return ::close(Release()) == 0; }

private:
    int mFd = -1;
};

} // namespace qh
