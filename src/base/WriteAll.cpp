#include "base/WriteAll.h"

#include <cerrno>
#include <unistd.h>

namespace qh {

namespace {

// `write(data, size, done)` writes from `done` bytes on and returns what write(2) returns.
template <typename Write> int WriteInParts(QByteArrayView bytes, Write write) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(bytes.data() + done, size_t(bytes.size() - done), done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        if (written == 0)
            return EIO; // a write that takes nothing would take nothing again
        done += written;
    }
    return 0;
}

} // namespace

int WriteAll(int fd, QByteArrayView bytes) {
    return WriteInParts(
        bytes, [fd](const char* data, size_t size, qsizetype) { return ::write(fd, data, size); });
}

int WriteAllAt(int fd, QByteArrayView bytes, off_t offset) {
    return WriteInParts(bytes, [fd, offset](const char* data, size_t size, qsizetype done) {
        return ::pwrite(fd, data, size, offset + off_t(done));
    });
}

} // namespace qh
