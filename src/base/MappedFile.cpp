/*
 * Maps a regular file read-only and keeps its descriptor open, so that Unchanged can later compare
 * size and modification time with those noted at mapping.
 */
#include "base/MappedFile.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

namespace qh {

namespace {

long long ModifiedTime(const struct stat& info) {
    return info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
}

} // namespace

MappedFile::~MappedFile() {
    if (mData && mSize > 0)
        ::munmap(const_cast<unsigned char*>(mData), mSize);
}

bool MappedFile::Open(const QString& path, int* error) {
    // O_NOFOLLOW makes a symbolic link as the last part of the path fail with ELOOP.
    UniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.IsValid()) {
        if (error)
            *error = errno;
        return false;
    }
    return Adopt(std::move(fd), error);
}

bool MappedFile::Adopt(UniqueFd fd, int* error) {
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        if (error)
            *error = errno;
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        if (error)
            *error = EINVAL;
        return false;
    }
    void* mapped = nullptr;
    // mmap refuses a length of zero, so an empty file succeeds with null data and size 0.
    if (info.st_size > 0) {
        mapped = ::mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_SHARED, fd.get(), 0);
        if (mapped == MAP_FAILED) {
            if (error)
                *error = errno;
            return false;
        }
    }
    // Members are set only once nothing can fail any more; an error leaves them as they were.
    mFd = std::move(fd);
    mData = static_cast<const unsigned char*>(mapped);
    mSize = size_t(info.st_size);
    mDevice = info.st_dev;
    mInode = info.st_ino;
    mModifiedNs = ModifiedTime(info);
    return true;
}

// Asks the held descriptor, not the path: another file renamed over the name goes unnoticed.
bool MappedFile::Unchanged() const {
    struct stat info {};
    return mFd.IsValid() && ::fstat(mFd.get(), &info) == 0 && size_t(info.st_size) == mSize &&
           ModifiedTime(info) == mModifiedNs;
}

} // namespace qh
