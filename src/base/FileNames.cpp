/*
 * Checks names with lstat and leaves the decision about a move to the kernel.
 */
#include "base/FileNames.h"

#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace qh {

bool NameIsTaken(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

QString FirstFreeName(const QString& first) {
    if (!NameIsTaken(first))
        return first;
    for (int number = 1;; ++number) {
        QString candidate = first + QLatin1Char('.') + QString::number(number);
        if (!NameIsTaken(candidate))
            return candidate;
    }
}

bool MoveWithoutReplacing(const QString& from, const QString& to) {
    // RENAME_NOREPLACE makes check and rename one step, so a name taken after FirstFreeName
    // returned it makes the move fail with EEXIST.
    return ::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
                       QFile::encodeName(to).constData(), RENAME_NOREPLACE) == 0;
}

} // namespace qh
