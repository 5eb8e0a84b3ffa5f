#include "catalogimport/CatalogConversion.h"

#include "base/FileNames.h"
#include "base/SystemError.h"
#include "base/WorkFile.h"
#include "catalogdb/Sanitizer.h"
#include "catalogimport/AccessFile.h"
#include "catalogimport/CatalogImage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qh {

namespace {

// Keeps the original under `backup` without touching it: a second name for the same file
// where the file system allows that, else a copy. Never replaces a file.
bool KeepOriginal(const QString& original, const QString& backup) {
    if (::link(QFile::encodeName(original).constData(), QFile::encodeName(backup).constData()) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    return QFile::copy(original, backup) && SyncToDisk(backup);
}

// The first of "<name>.jet", "<name>.jet.1", "<name>.jet.2", … that does not exist.
QString NextBackupPath(const QString& databasePath) {
    return FirstFreeName(databasePath + QStringLiteral(".jet"));
}

// What the reading process printed on standard output: "Key: value" lines.
QString ReportedValue(const QString& output, const QString& key) {
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        if (line.startsWith(key + QStringLiteral(": ")))
            return line.mid(key.size() + 2).trimmed();
    }
    return {};
}

// The German reason the reading process gave, without libmdb's English lines.
QString ReasonFrom(const QString& errors) {
    const QStringList lines = errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Backwards; a reverse range view of a QList is past what clang-tidy parses here.
    // NOLINTNEXTLINE(modernize-loop-convert)
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (line->startsWith(QStringLiteral("Fehler: ")))
            return line->mid(8).trimmed();
    }
    return {};
}

struct ChildResult {
    bool ok = false;
    QString error;
    QString output;
};

// Runs the import tool on `source`, writing the new catalog into the work file.
ChildResult RunImportTool(const QString& tool, const QString& source, int workFd, int seconds,
                          long long memoryMb) {
    ChildResult result;
    QProcess process;
    process.setProgram(tool);
    process.setArguments({QStringLiteral("--fd"), QString::number(workFd), source});
    process.setChildProcessModifier([workFd, memoryMb] {
        // Only what is safe between fork and exec: the work file stays open across the exec,
        // the memory is limited, and the process ends with this one.
        ::fcntl(workFd, F_SETFD, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        if (!kSanitizerShadowMemory) {
            const rlim_t bytes = rlim_t(memoryMb) * 1024 * 1024;
            const rlimit memory{bytes, bytes};
            ::setrlimit(RLIMIT_AS, &memory);
        }
    });
    process.start();
    if (!process.waitForStarted(30000)) {
        result.error =
            QStringLiteral("Das Umwandlungsprogramm %1 lässt sich nicht starten.").arg(tool);
        return result;
    }
    process.closeWriteChannel();
    if (!process.waitForFinished(seconds * 1000)) {
        process.kill();
        process.waitForFinished(10000);
        result.error = QStringLiteral("Das Lesen der Access-Datei hat nach %1 Sekunden noch nicht "
                                      "aufgehört und wurde abgebrochen; die Datei ist wohl "
                                      "beschädigt.")
                           .arg(seconds);
        return result;
    }
    result.output = QString::fromUtf8(process.readAllStandardOutput());
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    if (process.exitStatus() == QProcess::CrashExit) {
        result.error = QStringLiteral("Das Lesen der Access-Datei ist abgebrochen (Signal %1). "
                                      "Die Datei ist wohl beschädigt, oder sie braucht mehr als "
                                      "%2 MB Arbeitsspeicher.")
                           .arg(process.exitCode())
                           .arg(memoryMb);
        return result;
    }
    if (process.exitCode() != 0) {
        result.error = ReasonFrom(errors);
        if (result.error.isEmpty())
            result.error = QStringLiteral("Das Umwandlungsprogramm endete mit dem Fehler %1.")
                               .arg(process.exitCode());
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace

long long StoredBytes(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return std::min<long long>(st.st_size, (long long)st.st_blocks * 512);
}

int DefaultTimeLimitSeconds(long long fileSize) {
    // Reading takes well under a second per megabyte; a loop never ends.
    return int(60 + fileSize / (1024LL * 1024) * 2);
}

long long DefaultMemoryLimitMb(long long fileSize) {
    // The program, its libraries, every row of one table and the new catalog twice over.
    return 1024 + fileSize / (1024LL * 1024) * 8;
}

namespace {

// A link is followed to the file it points to: that file is converted, so the link still leads
// to the catalog afterwards, and the backup holds the Access bytes, not the link.
bool FollowLink(const QString& databasePath, QString& real, QString& error) {
    const QFileInfo info(databasePath);
    real = QFileInfo(databasePath).absoluteFilePath();
    if (!info.isSymLink())
        return true;
    real = info.canonicalFilePath();
    if (real.isEmpty()) {
        error = QStringLiteral("%1 ist eine Verknüpfung auf eine Datei, die es nicht gibt.")
                    .arg(databasePath);
        return false;
    }
    if (!ExistingCompanions(databasePath).isEmpty() &&
        QFileInfo(databasePath).absolutePath() != QFileInfo(real).absolutePath()) {
        error = QStringLiteral("Neben der Verknüpfung %1 liegen noch Dateien einer "
                               "früheren Datenbank (%2); bitte erst entfernen.")
                    .arg(databasePath, ExistingCompanions(databasePath).join(QStringLiteral(", ")));
        return false;
    }
    return true;
}

// Opens the Access file, kept open through the conversion; invalid when it is none.
UniqueFd OpenAccessFile(const QString& real, struct stat& st, QString& error) {
    UniqueFd source = OpenRegularFile(real, &error);
    if (!source.IsValid())
        return source;
    ::fstat(source.get(), &st);
    char head[19];
    if (::pread(source.get(), head, sizeof head, 0) != ssize_t(sizeof head) ||
        !IsAccessHeader(QByteArray(head, sizeof head))) {
        error = QStringLiteral("%1 ist keine Access-Datenbank.").arg(real);
        return {};
    }
    return source;
}

// Whether `path` still names the file opened as `opened` (held open as `fd`), unchanged: another
// program may have put a file of its own in its place, or written into it, while it was read.
bool StillTheFileRead(const QString& path, int fd, const struct stat& opened) {
    struct stat named {};
    struct stat held {};
    return ::stat(QFile::encodeName(path).constData(), &named) == 0 && ::fstat(fd, &held) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino &&
           held.st_size == opened.st_size && held.st_mtim.tv_sec == opened.st_mtim.tv_sec &&
           held.st_mtim.tv_nsec == opened.st_mtim.tv_nsec;
}

ChildResult RunImport(const ConversionOptions& options, const QString& real, int workFd,
                      long long fileSize) {
    const QString tool = options.importTool.isEmpty() ? QCoreApplication::applicationDirPath() +
                                                            QStringLiteral("/quandor-import")
                                                      : options.importTool;
    const int seconds =
        options.timeLimitSeconds > 0 ? options.timeLimitSeconds : DefaultTimeLimitSeconds(fileSize);
    const long long memoryMb =
        options.memoryLimitMb > 0 ? options.memoryLimitMb : DefaultMemoryLimitMb(fileSize);
    return RunImportTool(tool, real, workFd, seconds, memoryMb);
}

// The reading process said what it wrote; the file must hold just that, undamaged.
bool CheckWrittenCatalog(WorkFile& work, const ChildResult& child, QString& error) {
    QByteArray image;
    CatalogImage catalog;
    CatalogCounts counts;
    if (!work.ReadAll(&image, &error) || !catalog.OpenBytes(image, &error) ||
        !CheckCatalog(catalog.handle(), &counts, &error))
        return false;
    if (counts.tables == 0 ||
        QString::number(counts.tables) != ReportedValue(child.output, QStringLiteral("Tabellen")) ||
        QString::number(counts.rows) != ReportedValue(child.output, QStringLiteral("Zeilen"))) {
        error = QStringLiteral("Die neue Datenbank ist unvollständig: %1 Tabellen mit %2 "
                               "Zeilen statt %3 mit %4.")
                    .arg(counts.tables)
                    .arg(counts.rows)
                    .arg(ReportedValue(child.output, QStringLiteral("Tabellen")),
                         ReportedValue(child.output, QStringLiteral("Zeilen")));
        return false;
    }
    return true;
}

// Keeps the Access file under the first free backup name; empty with `error` when none can be
// made.
QString KeepBackup(const QString& real, QString& error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString candidate = NextBackupPath(real);
        if (KeepOriginal(real, candidate))
            return candidate;
        if (errno != EEXIST) {
            error = QStringLiteral("Die Sicherung %1 kann nicht angelegt werden. %2")
                        .arg(candidate, SystemErrorText(errno));
            return {};
        }
    }
    error = QStringLiteral("Es kann keine Sicherung der Access-Datei angelegt werden.");
    return {};
}

// Puts the moved files back and drops the backup.
void UndoBackup(const QString& real, const QString& backup, CatalogConversion& result) {
    for (const QString& moved : result.movedAside) {
        MoveWithoutReplacing(backup + moved.mid(real.size()), moved);
    }
    result.movedAside.clear();
    QFile::remove(backup);
}

// SQLite plays a journal it finds beside a database into it, whatever file that is now: the
// journal of an earlier catalog would wreck the new one. They go with the backup.
bool MoveCompanionsAside(const QString& real, const QString& backup, CatalogConversion& result,
                         QString& error) {
    for (const QString& companion : ExistingCompanions(real)) {
        const QString aside = backup + companion.mid(real.size());
        if (!MoveWithoutReplacing(companion, aside)) {
            const int why = errno;
            UndoBackup(real, backup, result);
            error = QStringLiteral("Neben %1 liegt noch %2 einer früheren Datenbank, und sie "
                                   "lässt sich nicht beiseitelegen. %3 Bitte die Datei "
                                   "entfernen und die Umwandlung wiederholen.")
                        .arg(real, companion, SystemErrorText(why));
            return false;
        }
        result.movedAside.append(companion);
    }
    return true;
}

} // namespace

CatalogConversion ConvertAccessCatalogInPlace(const QString& databasePath,
                                              const ConversionOptions& options) {
    CatalogConversion result;
    const auto fail = [&](const QString& why) {
        result.error = why;
        return result;
    };

    QString real;
    QString error;
    if (!FollowLink(databasePath, real, error))
        return fail(error);
    struct stat st {};
    const UniqueFd source = OpenAccessFile(real, st, error);
    if (!source.IsValid())
        return fail(error);

    const QString folder = QFileInfo(real).absolutePath();
    WorkFile work;
    // The catalog may be shared through its file's permissions; the new file gets the same.
    if (!work.Create(folder, st.st_mode & 07777, &error))
        return fail(error);

    // A sparse file's holes take no time to read: the limits grow with what it really holds.
    const ChildResult child = RunImport(
        options, real, work.fd(), std::min<long long>(st.st_size, (long long)st.st_blocks * 512));
    if (!child.ok)
        return fail(child.error);
    if (!CheckWrittenCatalog(work, child, error))
        return fail(error);
    // The catalog takes the place of the file it was made from, and the backup keeps that file.
    if (!StillTheFileRead(real, source.get(), st))
        return fail(QStringLiteral("%1 wurde während der Umwandlung ersetzt oder geändert; die "
                                   "Umwandlung ist abgebrochen. Bitte es noch einmal versuchen, "
                                   "wenn kein anderes Programm die Datei mehr bearbeitet.")
                        .arg(real));
    result.format = ReportedValue(child.output, QStringLiteral("Format"));
    result.password =
        ReportedValue(child.output, QStringLiteral("Kennwort")) == QLatin1String("ja");
    for (const QString& line : child.output.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("Hinweis: ")))
            result.notices.append(line.mid(9));
    }
    if (!work.Sync(&error))
        return fail(error);

    const QString backup = KeepBackup(real, error);
    if (backup.isEmpty())
        return fail(error);
    if (!MoveCompanionsAside(real, backup, result, error))
        return fail(error);
    if (!work.RenameOver(real, &error)) {
        UndoBackup(real, backup, result);
        return fail(error);
    }
    result.ok = true;
    result.backupPath = backup;
    return result;
}

} // namespace qh
