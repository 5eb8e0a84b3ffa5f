/*
 * Maps errno values to whole German sentences through one switch, which callers can append to
 * their own message about what failed.
 */
#include "base/SystemError.h"

#include <cerrno>

namespace qh {

QString SystemErrorText(int error) {
    switch (error) {
    case ENOSPC:
    // A used-up quota reads like a full disk to the user.
    case EDQUOT: return QStringLiteral("Auf dem Datenträger ist kein Platz mehr.");
    case EFBIG:
        return QStringLiteral("Auf dem Datenträger ist kein Platz mehr: die Datei würde größer, "
                              "als das System erlaubt.");
    case EACCES:
    case EPERM: return QStringLiteral("Der Zugriff wurde verweigert.");
    case EROFS: return QStringLiteral("Der Datenträger ist schreibgeschützt.");
    case EIO: return QStringLiteral("Der Datenträger meldet einen Ein-/Ausgabefehler.");
    case ENOENT: return QStringLiteral("Die Datei oder der Ordner fehlt.");
    case EEXIST: return QStringLiteral("Eine Datei dieses Namens gibt es schon.");
    // This is what an open with O_NOFOLLOW reports when the last part of the path is a symbolic
    // link.
    case ELOOP: return QStringLiteral("An ihrer Stelle steht eine symbolische Verknüpfung.");
    case EISDIR: return QStringLiteral("An ihrer Stelle steht ein Ordner.");
    case ENOTDIR: return QStringLiteral("Ein Teil des Pfades ist kein Ordner.");
    // Neither a rename nor a hard link can cross from one file system to another.
    case EXDEV: return QStringLiteral("Die Dateien liegen auf verschiedenen Datenträgern.");
    case ENOMEM: return QStringLiteral("Der Arbeitsspeicher reicht nicht.");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("Die Datei wird gerade benutzt.");
    // Numbers without a sentence of their own stay visible, so the message can still be traced to
    // its errno.
    default: return QStringLiteral("Das System meldet den Fehler Nummer %1.").arg(error);
    }
}

} // namespace qh
