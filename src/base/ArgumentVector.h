#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace qh {

// A program's name and arguments as exec and posix_spawn take them: in the file name encoding,
// ended by a null pointer. Lives as long as the call needs it.
class ArgumentVector {
public:
    ArgumentVector(const QString& program, const QStringList& arguments);
    ArgumentVector(const ArgumentVector&) = delete;
    ArgumentVector& operator=(const ArgumentVector&) = delete;

    char* const* data() const { return mPointers.data(); }
    const char* program() const { return mPointers.front(); }

private:
    std::vector<QByteArray> mWords;
    std::vector<char*> mPointers;
};

} // namespace qh
