#pragma once

#include <QByteArray>

#include <vector>

namespace qh {

// libmdb reads these variables when it opens a file: they choose the character sets it
// converts from and to, and switch on debug output. A user's settings must not change what
// an import writes, so they are fixed while a file is open and put back afterwards.
class LibmdbEnvironment {
public:
    LibmdbEnvironment();
    ~LibmdbEnvironment();
    LibmdbEnvironment(const LibmdbEnvironment&) = delete;
    LibmdbEnvironment& operator=(const LibmdbEnvironment&) = delete;

private:
    struct Saved {
        const char* name;
        bool had;
        QByteArray value;
    };
    void Set(const char* name, const char* value);
    std::vector<Saved> mSaved;
};

} // namespace qh
