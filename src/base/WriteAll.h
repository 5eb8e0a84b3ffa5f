#pragma once

#include <QByteArrayView>
#include <sys/types.h>

namespace qh {

// Writes all of `bytes` to `fd` at its position: a write that takes only a part is followed by
// one for the rest, and one that a signal interrupts (EINTR) is made again. 0, or the error
// number of the write that failed (EIO for one that took nothing).
int WriteAll(int fd, QByteArrayView bytes);

// The same from the file offset `offset` on, with pwrite: the descriptor's position stays, so
// another process that holds the same file may write it too.
int WriteAllAt(int fd, QByteArrayView bytes, off_t offset);

} // namespace qh
