/*
 * Opens a path only when it leads to a regular file and recognises an Access database by its first
 * 19 bytes. The file type is tested on the open descriptor, not on the path, so the file that was
 * checked is the one that gets read. IsAccessFile combines both steps; a caller that holds a
 * descriptor already can pass its bytes to IsAccessHeader.
 */
#include "catalogimport/AccessFile.h"

#include "base/SystemError.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace qh {

UniqueFd OpenRegularFile(const QString& path, QString* reason) {
    // O_NONBLOCK: opening a pipe for reading would otherwise wait for somebody to write to it.
    UniqueFd fd(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.IsValid()) {
        if (reason)
            *reason =
                QStringLiteral("%1 lässt sich nicht öffnen. %2").arg(path, SystemErrorText(errno));
        return fd;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        if (reason)
            *reason = S_ISDIR(st.st_mode)
                          ? QStringLiteral("%1 ist ein Ordner und keine Datenbank.").arg(path)
                          : QStringLiteral("%1 ist keine gewöhnliche Datei (etwa eine Pipe oder "
                                           "ein Gerät) und wird nicht gelesen.")
                                .arg(path);
        return UniqueFd();
    }
    // Reads from a regular file never wait anyway; the flag is not needed any more.
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool IsAccessHeader(const QByteArray& head) {
    // The length 4 is explicit because the literal contains zero bytes, where a plain C string
    // would end. 4 bytes and the 15 of the name make 19.
    return head.size() >= 19 && head.startsWith(QByteArray("\x00\x01\x00\x00", 4)) &&
           (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB");
}

bool IsAccessFile(const QString& path) {
    const UniqueFd fd = OpenRegularFile(path, nullptr);
    if (!fd.IsValid())
        return false;
    char head[19];
    return ::pread(fd.get(), head, sizeof head, 0) == ssize_t(sizeof head) &&
           IsAccessHeader(QByteArray(head, sizeof head));
}

} // namespace qh
