// quandor-import [-v] SOURCE.mdb TARGET: converts an Access catalog (Jet 3, Jet 4, ACE) into a
// new SQLite catalog. An existing TARGET is never replaced. Prints one line per table and exits
// with 1 on any failure. With a connection string as TARGET, an Access catalog or an SQLite
// Data.mdb is copied into an empty database on a PostgreSQL server instead; with a connection
// string as SOURCE, the server's catalog is copied into a new SQLite file TARGET. On the server
// the tool is seen as application_name "quandor-import".
//
// quandor-import [-v] --fd N SOURCE.mdb: the same for the program's start-up conversion, which
// runs it as a process of its own: the catalog goes into the open file N, and standard output
// says what it holds ("Tabellen: 9", "Zeilen: 4032", "Format: Jet 3", "Kennwort: nein").
//
// libmdb prints its English notes about damaged files on standard error; they are shown only
// with -v. Reading an Access file that takes too long (60 seconds and 2 more per MB, or what
// --zeitlimit says) or a run that needs too much memory ends with a German message. The time
// limit is for the Access reader, which a damaged file may send into a loop: writing the new
// file, reading an SQLite catalog and the copy into a server have none of it, since a large
// catalog on a slow server may take its time. A server that goes away is found by the
// connection's keepalives, and the message names the server.
#include "base/UniqueFd.h"
#include "base/WriteAll.h"
#include "catalogdb/CatalogChoice.h"
#include "catalogdb/Connection.h"
#include "catalogdb/Sanitizer.h"
#include "catalogimport/AccessFile.h"
#include "catalogimport/CatalogConversion.h"
#include "catalogimport/CatalogImage.h"
#include "catalogimport/JetImport.h"
#include "catalogimport/ServerImport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Where the German messages go: the real standard error, also when libmdb's is silenced.
int gMessageFd = STDERR_FILENO;
char gTimeMessage[256];
char gMemoryMessage[256];

// A message on one line: a damaged file's names may hold line breaks and control characters,
// which would start new lines or move the terminal's cursor. They are shown escaped (\n, \x01).
QString OneLine(const QString& text) {
    QString line;
    line.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n')
            line += QStringLiteral("\\n");
        else if (u == u'\r')
            line += QStringLiteral("\\r");
        else if (u == u'\t')
            line += QStringLiteral("\\t");
        else if (u < 0x20 || (u >= 0x7f && u < 0xa0))
            line += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else
            line += c;
    }
    return line;
}

void Say(const QString& text) {
    qh::WriteAll(gMessageFd, (OneLine(text) + QLatin1Char('\n')).toUtf8());
}

void OutOfTime(int) {
    (void)!::write(gMessageFd, gTimeMessage, std::strlen(gTimeMessage));
    ::_exit(1);
}

void OutOfMemory() {
    (void)!::write(gMessageFd, gMemoryMessage, std::strlen(gMemoryMessage));
    ::_exit(1);
}

// A damaged Access file must not keep the tool busy for ever: past `seconds` of reading it, the
// tool ends with a message. Disarmed once the file is read.
void LimitAccessReading(int seconds) {
    std::snprintf(gTimeMessage, sizeof gTimeMessage,
                  "Fehler: Das Lesen der Access-Datei hat nach %d Sekunden noch nicht aufgehört "
                  "und wurde abgebrochen; die Datei ist wohl beschädigt.\n",
                  seconds);
    std::signal(SIGALRM, OutOfTime);
    ::alarm(unsigned(seconds));
}

void AccessReadingDone() {
    ::alarm(0);
}

// Nor may a damaged file take all memory: past the limit the tool ends with a message.
void LimitMemory(long long sourceSize, bool access) {
    const long long memoryMb = qh::DefaultMemoryLimitMb(sourceSize);
    std::snprintf(gMemoryMessage, sizeof gMemoryMessage,
                  access ? "Fehler: Das Lesen der Access-Datei braucht mehr als %lld MB "
                           "Arbeitsspeicher und wurde abgebrochen; die Datei ist wohl beschädigt.\n"
                         : "Fehler: Das Übertragen des Katalogs braucht mehr als %lld MB "
                           "Arbeitsspeicher und wurde abgebrochen.\n",
                  memoryMb);
    std::set_new_handler(OutOfMemory);
    if (qh::kSanitizerShadowMemory)
        return;
    rlimit memory{};
    ::getrlimit(RLIMIT_AS, &memory);
    const rlim_t bytes = rlim_t(memoryMb) * 1024 * 1024;
    if (memory.rlim_cur == RLIM_INFINITY || memory.rlim_cur > bytes) {
        memory.rlim_cur = bytes;
        ::setrlimit(RLIMIT_AS, &memory);
    }
}

// Sends libmdb's notes on standard error to /dev/null; the German messages keep the real one.
void SilenceLibraryNotes() {
    gMessageFd = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    const qh::UniqueFd null(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    if (gMessageFd < 0 || !null.IsValid() || ::dup2(null.get(), STDERR_FILENO) < 0)
        gMessageFd = STDERR_FILENO;
}

const char* const kUsage = "Aufruf: quandor-import [-v] [--zeitlimit SEKUNDEN] ACCESS-DATEI ZIEL\n"
                           "        quandor-import [-v] [--zeitlimit SEKUNDEN] "
                           "ACCESS-DATEI|DATA.MDB VERBINDUNG\n"
                           "        quandor-import VERBINDUNG ZIEL\n"
                           "        quandor-import --help | --version\n"
                           "Wandelt eine Access-Datenbank (Jet 3, Jet 4, ACE) in einen Katalog "
                           "dieses Programms um; ZIEL darf es noch nicht geben. Mit einer "
                           "Verbindungsangabe (\"host=... dbname=...\" oder postgresql://...) "
                           "als Ziel kommt der Katalog in eine leere Datenbank auf einem "
                           "PostgreSQL-Server, als Quelle der Katalog des Servers in die neue "
                           "Datei ZIEL.\n"
                           "  -v  zeigt auch die Meldungen der Bibliothek libmdb\n"
                           "  --zeitlimit SEKUNDEN  so lange darf das Lesen der Access-Datei "
                           "dauern (sonst 60 Sekunden und 2 je MB)";

int Usage() {
    Say(QString::fromUtf8(kUsage));
    return 2;
}

int Fail(const QString& error) {
    Say(QStringLiteral("Fehler: ") + error);
    return 1;
}

void PrintNotices(QTextStream& out, const qh::ImportReport& report) {
    if (report.password)
        out << "Hinweis: Die Access-Datei ist mit einem Datenbankkennwort geschützt; der neue "
               "Katalog hat kein Kennwort.\n";
    if (report.versions > 0)
        out << report.versions << " Versionen der Einträge übernommen.\n";
    for (const QString& notice : report.notices)
        out << "Hinweis: " << OneLine(notice) << '\n';
}

// The catalog into the open file `fd`, for the program that started this process.
int WriteIntoDescriptor(int fd, const QString& source, int seconds) {
    QByteArray image;
    LimitAccessReading(seconds);
    const qh::ImportReport report = qh::ImportAccessImage(source, &image);
    AccessReadingDone();
    if (!report.ok)
        return Fail(report.error);
    qh::CatalogImage catalog;
    qh::CatalogCounts counts;
    QString error;
    if (!catalog.OpenBytes(image, &error) || !qh::CheckCatalog(catalog.handle(), &counts, &error))
        return Fail(error);
    if (const int failed = qh::WriteAllAt(fd, image, 0); failed != 0)
        return Fail(QStringLiteral("Die neue Datenbank kann nicht geschrieben werden: %1")
                        .arg(QString::fromLocal8Bit(std::strerror(failed))));
    if (::fsync(fd) != 0)
        return Fail(QStringLiteral("Die neue Datenbank kann nicht gesichert werden."));
    QTextStream out(stdout);
    out << "Format: " << report.format << '\n'
        << "Kennwort: " << (report.password ? "ja" : "nein") << '\n'
        << "Tabellen: " << counts.tables << '\n'
        << "Zeilen: " << counts.rows << '\n';
    for (const QString& notice : report.notices)
        out << "Hinweis: " << OneLine(notice) << '\n';
    return 0;
}

int WriteNewFile(const QString& source, const QString& target, int seconds) {
    // A connection string names a database on a PostgreSQL server instead of a file: an empty
    // one as the target, the team's catalog as the source.
    const bool toServer = qh::IsConnectionString(target);
    const bool fromServer = qh::IsConnectionString(source);
    if (toServer && fromServer)
        return Fail(QStringLiteral("Von Server zu Server kopiert pg_dump (siehe README), nicht "
                                   "quandor-import."));
    // Only the Access reader has a time limit; a catalog read from SQLite or from a server has
    // none, and nor has the writing.
    if (!fromServer && (!toServer || qh::IsAccessFile(source)))
        LimitAccessReading(seconds);
    const qh::ImportReport report =
        toServer     ? qh::ImportIntoServer(source, target, AccessReadingDone)
        : fromServer ? qh::ImportFromServer(source, target)
                     : qh::ImportAccessCatalog(source, target, AccessReadingDone);
    AccessReadingDone();
    if (!report.ok)
        return Fail(report.error);

    QTextStream out(stdout);
    out << (fromServer ? qh::ConnInfoForDisplay(source) : source) << " (" << report.format
        << ") -> " << (toServer ? qh::ConnInfoForDisplay(target) : target) << '\n';
    out << QStringLiteral("%1 %2 %3 %4\n")
               .arg(QStringLiteral("Tabelle"), -32)
               .arg(QStringLiteral("Zeilen"), 8)
               .arg(QStringLiteral("Spalten"), 8)
               .arg(QStringLiteral("Längster Text"), 14);
    long long rows = 0;
    for (const qh::ImportedTable& table : report.tables) {
        out << QStringLiteral("%1 %2 %3 %4\n")
                   .arg(OneLine(table.name), -32)
                   .arg(table.rows, 8)
                   .arg(table.columns, 8)
                   .arg(table.longestText, 14);
        rows += table.rows;
    }
    out << report.tables.size() << " Tabellen, " << rows << " Zeilen.\n";
    PrintNotices(out, report);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The server's list of sessions tells the import from the program.
    qh::Connection::SetProgramName("quandor-import");
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    if (arguments == QStringList{QStringLiteral("--help")}) {
        QTextStream(stdout) << kUsage << '\n';
        return 0;
    }
    if (arguments == QStringList{QStringLiteral("--version")}) {
        QTextStream(stdout) << "quandor-import (QuandorDLL Hilfesystem) " << QH_VERSION_MAJOR << '.'
                            << QH_VERSION_MINOR << '.' << QH_VERSION_PATCH << '\n';
        return 0;
    }
    // Past a file size limit (ulimit -f) the system would end the tool with SIGXFSZ and the
    // shell's English words; ignored, the write fails with EFBIG and says so in German.
    std::signal(SIGXFSZ, SIG_IGN);
    const bool verbose = arguments.removeAll(QStringLiteral("-v")) > 0;
    int seconds = 0;
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--zeitlimit"));
        at >= 0 && at + 1 < arguments.size()) {
        bool number = false;
        seconds = arguments[at + 1].toInt(&number);
        if (!number || seconds <= 0)
            return Usage();
        arguments.remove(at, 2);
    }
    int fd = -1;
    if (arguments.size() == 3 && arguments[0] == QLatin1String("--fd")) {
        bool number = false;
        fd = arguments[1].toInt(&number);
        if (!number || fd < 0)
            return Usage();
        arguments.remove(0, 2);
    }
    if (arguments.size() != (fd >= 0 ? 1 : 2))
        return Usage();
    if (!verbose)
        SilenceLibraryNotes();
    // The holes of a sparse file take no time to read: the limits follow what it really holds.
    const long long size = qh::StoredBytes(arguments[0]);
    if (seconds == 0)
        seconds = qh::DefaultTimeLimitSeconds(size);
    // The memory limit is for libmdb on a damaged file; a server's catalog is read by libpq.
    if (fd >= 0 || !qh::IsConnectionString(arguments[0]))
        LimitMemory(size, fd >= 0 || qh::IsAccessFile(arguments[0]));
    try {
        return fd >= 0 ? WriteIntoDescriptor(fd, arguments[0], seconds)
                       : WriteNewFile(arguments[0], arguments[1], seconds);
    } catch (const std::bad_alloc&) {
        OutOfMemory();
    }
    return 1;
}
