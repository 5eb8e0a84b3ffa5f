#pragma once

#include "base/UniqueFd.h"

#include <QString>
#include <cstddef>
#include <sys/types.h>

namespace qh {

// A whole file mapped into memory for reading: its bytes stay readable for as long as the
// object lives, also after the file's name is given to another file. Nothing is read until the
// bytes are looked at.
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Maps the file at `path` (false with the system's error number in `error`), or the file
    // open as `fd` (which the object then owns).
    bool Open(const QString& path, int* error = nullptr);
    bool Adopt(UniqueFd fd, int* error = nullptr);

    const unsigned char* data() const { return mData; }
    std::size_t size() const { return mSize; }
    dev_t device() const { return mDevice; }
    ino_t inode() const { return mInode; }
    // Whether the file still has the length and the time of its last write it had when it was
    // mapped: a file cut shorter in place would make its lost bytes unreadable, and one written
    // in place holds other bytes than were checked. A new name, or none, changes nothing.
    bool Unchanged() const;

private:
    UniqueFd mFd;
    const unsigned char* mData = nullptr;
    std::size_t mSize = 0;
    dev_t mDevice = 0;
    ino_t mInode = 0;
    long long mModifiedNs = 0;
};

} // namespace qh
