/*
 * Tells whether this process may write a file and its folder and, if not, builds the German text
 * with cause and remedy. CheckFileWritable asks the system about the folder, then the file, and
 * the errno of the call that failed picks the advice. EROFS leads to ReadOnlyMountAdvice, which
 * looks up the mount point; any other error leads to Advice, which gathers the folder's group and
 * the user's memberships for WriteAccessAdvice. That last function reads no system state, so its
 * text depends on its arguments alone. Nothing is kept between calls, so rights changed meanwhile
 * count at the next check.
 */
#include "catalogdb/sqlite/WriteAccess.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qh {

namespace {

// The group the package gives its catalog folder; its members may write the catalog.
const char kPackageGroup[] = "quandor-hilfe";

QString UserName() {
    if (const passwd* user = getpwuid(geteuid()))
        return QString::fromLocal8Bit(user->pw_name);
    // Without a passwd entry this word takes the user's place in the adduser command that
    // WriteAccessAdvice prints.
    return QStringLiteral("NAME");
}

// Asks which groups the running process holds, not what the group database says: a process keeps
// the groups it got at login, so a member added later is still missing here. The effective group
// is compared first because getgroups need not include it.
bool ProcessHasGroup(gid_t gid) {
    if (getegid() == gid)
        return true;
    // The first call, with size 0, returns just the number of groups; the second fills the list.
    // An error (-1) or no groups leaves the vector empty and the answer false.
    const int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(size_t(count > 0 ? count : 0));
    if (count > 0 && getgroups(count, groups.data()) == count) {
        for (const gid_t held : groups) {
            if (held == gid)
                return true;
        }
    }
    return false;
}

// Looks the user up in the group database; gr_mem ends with a null pointer. Someone who has the
// group as primary group need not be listed there, but ProcessHasGroup finds that through the
// effective group.
bool ListedInGroup(const group& entry, const QByteArray& user) {
    for (char** member = entry.gr_mem; member && *member; ++member) {
        if (user == *member)
            return true;
    }
    return false;
}

// What gives write access: the package's group when the folder belongs to it, else the owner.
QString Advice(const QString& folder) {
    struct stat info {};
    if (stat(QFile::encodeName(folder).constData(), &info) == 0) {
        // The entry lies in storage of the C library that the next group lookup may overwrite, so
        // it is used up within this block; ProcessHasGroup compares numbers and makes no such
        // lookup.
        if (const group* entry = getgrgid(info.st_gid)) {
            const QString name = UserName();
            return WriteAccessAdvice(QString::fromLocal8Bit(entry->gr_name),
                                     ProcessHasGroup(info.st_gid),
                                     ListedInGroup(*entry, name.toLocal8Bit()), name);
        }
    }
    return WriteAccessAdvice(QString(), false, false, UserName());
}

// A mount point as /proc/self/mountinfo writes it: blanks, tabs, line breaks and backslashes
// as three octal digits after a backslash.
QByteArray UnescapedMountPoint(const QByteArray& field) {
    QByteArray point;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // For "a\040b" the digits 040 are octal for 32, a blank; i then skips the three digits and
        // the result is "a b". A backslash with fewer than three characters after it, or with
        // characters that are not octal, is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                point += char(code);
                i += 3;
                continue;
            }
        }
        point += field[i];
    }
    return point;
}

// The folder where the file system that holds `path` is mounted: the longest mount point the
// path lies under (a folder bound onto itself counts, which its device number does not show).
QString MountPointOf(const QString& path) {
    const QByteArray at = QFile::encodeName(QFileInfo(path).canonicalFilePath());
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    QByteArray best;
    if (!at.isEmpty() && table.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : table.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() < 5)
                continue;
            const QByteArray point = UnescapedMountPoint(fields.at(4));
            // The character after the prefix must be a slash, else /mnt/data would count as
            // holding /mnt/database. The root is tested by itself because its own slash is already
            // the end of the prefix. Reading at point.size() stays in range: a path that starts
            // with the point but differs from it is longer.
            const bool under =
                at == point || point == "/" || (at.startsWith(point) && at.at(point.size()) == '/');
            if (under && point.size() > best.size())
                best = point;
        }
    }
    // A path that cannot be resolved, or a table that cannot be opened, leaves no match, and the
    // message then names the path itself.
    return best.isEmpty() ? path : QFile::decodeName(best);
}

// A file system mounted to be read only: no mode bit and no group gives write access there.
QString ReadOnlyMountAdvice(const QString& folder) {
    return QStringLiteral("Der Datenträger unter ") + MountPointOf(folder) +
           QStringLiteral(" ist nur zum Lesen eingehängt; Dateirechte ändern daran nichts. "
                          "Schreiben lässt erst ein Verwalter zu, der ihn zum Schreiben einhängt "
                          "(etwa mit „mount -o remount,rw“) oder den Katalog an einen "
                          "beschreibbaren Ort legt. Danach genügt es, „Bearbeiten“ oder „Neu“ "
                          "erneut zu wählen; das Programm muss nicht neu starten.");
}

} // namespace

QString WriteAccessAdvice(const QString& folderGroup, bool processInGroup, bool listedInGroup,
                          const QString& user) {
    // A process that already has the package's group falls through to the owner's advice, since
    // joining the group would change nothing for it.
    if (folderGroup == QLatin1String(kPackageGroup) && !processInGroup) {
        if (listedInGroup)
            return QStringLiteral("Sie sind schon in der Gruppe „quandor-hilfe“, aber erst seit "
                                  "dieser Anmeldung: melden Sie sich ab und wieder an, dann "
                                  "dürfen Sie Einträge anlegen und ändern.");
        return QStringLiteral("Einträge anlegen und ändern dürfen die Mitglieder der Gruppe "
                              "„quandor-hilfe“. Ein Verwalter nimmt Sie auf mit\r\n"
                              "    sudo adduser ") +
               user + QStringLiteral(" quandor-hilfe\r\nDanach melden Sie sich ab und wieder an.");
    }
    return QStringLiteral("Schreibrecht auf die Datei und ihren Ordner gibt deren Eigentümer oder "
                          "ein Verwalter (zum Beispiel mit „chmod u+w“). Danach genügt es, "
                          "„Bearbeiten“ oder „Neu“ erneut zu wählen; das Programm muss nicht neu "
                          "starten.");
}

int CheckFileWritable(const QString& path, bool handleReadOnly, QString* why) {
    return CheckFileWritable(path, handleReadOnly, why, QStringLiteral("Die Katalogdatei "));
}

// The title is put directly before the path, so it has to end with a blank.
int CheckFileWritable(const QString& path, bool handleReadOnly, QString* why,
                      const QString& title) {
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    QString cause;
    bool readOnlyMount = false;
    // The folder first: without it the file cannot be reached either, and a write needs both.
    if (access(QFile::encodeName(folder).constData(), W_OK) != 0) {
        // errno is read before the message is built, as later calls may overwrite it.
        readOnlyMount = errno == EROFS;
        cause = readOnlyMount
                    ? QStringLiteral("Der Ordner ") + folder +
                          QStringLiteral(" liegt auf einem Datenträger, der nur zum Lesen "
                                         "eingehängt ist.")
                    : QStringLiteral("In den Ordner ") + folder +
                          QStringLiteral(" darf dieses Programm nicht schreiben; beim Speichern "
                                         "legt es dort eine Hilfsdatei an.");
    } else if (access(QFile::encodeName(info.absoluteFilePath()).constData(), W_OK) != 0) {
        readOnlyMount = errno == EROFS;
        cause = title + info.absoluteFilePath() +
                (readOnlyMount ? QStringLiteral(" liegt auf einem Datenträger, der nur zum Lesen "
                                                "eingehängt ist.")
                               : QStringLiteral(" ist schreibgeschützt: dieses Programm darf sie "
                                                "nur lesen."));
    } else {
        // Both places can be written now, but a handle opened read-only stays so; the caller has
        // to open the file again.
        return handleReadOnly ? kReopenForWriting : SQLITE_OK;
    }
    if (why)
        *why = QStringLiteral("Der Katalog kann nicht geändert werden.\r\n") + cause +
               QStringLiteral("\r\n\r\n") +
               (readOnlyMount ? ReadOnlyMountAdvice(folder) : Advice(folder));
    return SQLITE_READONLY;
}

} // namespace qh
