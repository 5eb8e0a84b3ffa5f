/*
 * Runs a throwaway PostgreSQL server for tests by driving initdb and pg_ctl as child processes,
 * and talks to it through libpq. Create makes the folder and the cluster, Start launches the
 * server, and only then can Exec, Query and CreateDatabase connect. Nearly every step hangs on
 * mDir: the data, the socket and the log all lie below it, and an empty mDir means there is no
 * server. With a handle, that path is also kept in a small file, so that another process can find
 * the same server and stop or remove it.
 */
#include "LocalPgServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QVersionNumber>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qh::test {

namespace {

// Two minutes, longer than the 60 seconds pg_ctl start is given below, so a slow start ends with
// pg_ctl's own message instead of a killed process.
constexpr int kToolTimeoutMs = 120000;

// A TCP port on 127.0.0.1 that nobody listens on right now.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    // The port stays zero, which asks the kernel to choose a free one when binding; getsockname
    // then writes the choice back into `address`. A failure at any step gives 0.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// The folder the server's folder goes into: the system's temporary folder. As root, the
// server's user must pass through every folder above it, which a TMPDIR of root's own would not
// let it do.
QString TemporaryBase() {
    QString base = QDir::tempPath();
    if (::geteuid() != 0)
        return base;
    // Resolving links first makes the loop test the folders really passed through. The result is
    // empty when the folder does not exist.
    QString path = QFileInfo(base).canonicalFilePath();
    if (path.isEmpty())
        return QStringLiteral("/tmp");
    // Climbs from the folder to just below the root, asking for the execute bit for others at each
    // step. With /root/tmp and a /root of mode 0700, the second step fails and /tmp is used.
    for (; path != QLatin1String("/"); path = QFileInfo(path).path()) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !(st.st_mode & S_IXOTH))
            return QStringLiteral("/tmp");
    }
    return base;
}

// Shared by MakeServerFolder and IsServerFolder: a folder made without this prefix would never be
// recognised, and so never removed.
constexpr QLatin1StringView kFolderPrefix("qh-pg-");

// A new private folder (mode 0700) under the temporary folder with the folder for the socket
// in it, both owned by the user the server runs as; empty with the reason in `error`.
QString MakeServerFolder(QString* error) {
    // mkdtemp overwrites the six X in this buffer, so from then on `pattern` holds the real folder
    // name, which the lines below build on.
    QByteArray pattern = QFile::encodeName(TemporaryBase() + QLatin1Char('/') + kFolderPrefix +
                                           QStringLiteral("XXXXXX"));
    if (!::mkdtemp(pattern.data())) {
        if (error)
            *error = QStringLiteral("cannot make a folder for the server: ") +
                     QString::fromLocal8Bit(std::strerror(errno));
        return QString();
    }
    QString folder = QFile::decodeName(pattern);
    const QByteArray socket = pattern + "/socket";
    bool ok = ::mkdir(socket.constData(), 0700) == 0;
    // Root made both folders with mode 0700, so without the change of owner the server's user
    // could not even enter them. A machine without a "postgres" user fails here too.
    if (ok && RunningAsRoot()) {
        const passwd* user = ::getpwnam("postgres");
        ok = user && ::chown(pattern.constData(), user->pw_uid, user->pw_gid) == 0 &&
             ::chown(socket.constData(), user->pw_uid, user->pw_gid) == 0;
    }
    if (!ok) {
        if (error)
            *error =
                QStringLiteral("cannot make ") + folder + QStringLiteral(" for the server's user");
        QDir(folder).removeRecursively();
        return QString();
    }
    return folder;
}

// Only a folder this class made is ever removed, whatever a handle file says.
bool IsServerFolder(const QString& folder) {
    // isDir follows links, hence the separate test for a symbolic link. An empty path fails as
    // well, which lets Remove run before any Create.
    const QFileInfo info(folder);
    return info.isAbsolute() && info.fileName().startsWith(kFolderPrefix) && info.isDir() &&
           !info.isSymLink();
}

QString Quoted(const QString& value) {
    QString quoted = value;
    // Backslashes must be doubled before quotes are escaped, or the backslash put before a quote
    // would itself be doubled. The value a'b\c becomes 'a\'b\\c'.
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

bool RunningAsRoot() {
    return ::geteuid() == 0;
}

QString LocalPgServer::BinDir() {
    QVersionNumber newest;
    QString found;
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    for (const QString& version : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QVersionNumber number = QVersionNumber::fromString(version);
        // Versions compare as numbers, so 16 beats 9.6, which would win as text. The isEmpty test
        // admits the first folder that has pg_ctl even if its name holds no number.
        if (QFile::exists(root.filePath(version + QStringLiteral("/bin/pg_ctl"))) &&
            (found.isEmpty() || number > newest)) {
            newest = number;
            found = root.filePath(version + QStringLiteral("/bin"));
        }
    }
    return found;
}

LocalPgServer::LocalPgServer() = default;

// A missing handle file, or one whose content fails IsServerFolder, leaves mDir empty, and the
// object then counts as having no server.
LocalPgServer::LocalPgServer(const QString& handle) : mHandle(QDir(handle).absolutePath()) {
    QFile file(HandleFile());
    if (file.open(QIODevice::ReadOnly)) {
        const QString folder = QString::fromUtf8(file.readAll()).trimmed();
        if (IsServerFolder(folder))
            mDir = folder;
    }
}

LocalPgServer::~LocalPgServer() {
    if (mStopOnDestruction && IsRunning())
        Stop(true);
    // Asks again because the server may have been left running on purpose or the stop may have
    // failed; its files must not vanish beneath it. With a handle the folder stays for the next
    // process.
    if (mHandle.isEmpty() && !IsRunning())
        Remove();
}

QString LocalPgServer::HandleFile() const {
    return mHandle + QStringLiteral("/server-folder");
}

void LocalPgServer::Remove() {
    if (IsServerFolder(mDir))
        QDir(mDir).removeRecursively();
    mDir.clear();
    if (!mHandle.isEmpty())
        QFile::remove(HandleFile());
}

int LocalPgServer::RunServerTool(const QString& tool, const QStringList& arguments,
                                 QString* output) const {
    const QString program = BinDir() + QLatin1Char('/') + tool;
    QProcess process;
    // Error output is merged in, so `output` carries the tool's complaints for the callers' error
    // texts.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The server and its tools speak English here, whatever the machine's language.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(mDir);
    // The "--" ends runuser's own options; what follows, such as -D, reaches the server tool
    // untouched.
    if (RunningAsRoot())
        process.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), Superuser(),
                                                             QStringLiteral("--"), program} +
                                                     arguments);
    else
        process.start(program, arguments);
    const bool finished = process.waitForFinished(kToolTimeoutMs);
    if (!finished)
        process.kill();
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    // -1 stands for a tool that did not start, ran out of time or crashed, so callers need only
    // compare with 0.
    return finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool LocalPgServer::Create(QString* error) {
    if (BinDir().isEmpty()) {
        if (error)
            *error = QStringLiteral("no PostgreSQL server programs under /usr/lib/postgresql");
        return false;
    }
    Remove(); // a previous server of this object or handle, stopped
    mDir = MakeServerFolder(error);
    if (mDir.isEmpty())
        return false;
    // The handle is written before initdb runs, so even after a failed initdb a later process can
    // find the folder and remove it.
    if (!mHandle.isEmpty()) {
        QDir().mkpath(mHandle);
        QFile file(HandleFile());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(mDir.toUtf8()) != mDir.toUtf8().size()) {
            if (error)
                *error = QStringLiteral("cannot write ") + HandleFile();
            return false;
        }
    }
    QString output;
    const int rc =
        RunServerTool(QStringLiteral("initdb"),
                      {QStringLiteral("-D"), mDir + QStringLiteral("/data"), QStringLiteral("-U"),
                       Superuser(), QStringLiteral("-A"), QStringLiteral("trust"),
                       QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-locale"),
                       QStringLiteral("--no-sync"), QStringLiteral("--no-instructions")},
                      &output);
    if (rc != 0 && error)
        *error = QStringLiteral("initdb failed: ") + output;
    return rc == 0;
}

bool LocalPgServer::Start(QString* error, bool tcp) {
    mTcp = tcp;
    // Without TCP the number only names the socket file, and as each server has its own socket
    // folder, several can use 5432 side by side. ConnInfo reads mPort, so it must be set here
    // before anyone connects.
    mPort = tcp ? FreePort() : 5432;
    // pg_ctl hands this string to a shell, where the quotes keep an empty listen_addresses as a
    // value; empty means no TCP at all. With fsync off, data still outlives a killed server
    // process, since the kernel holds what was written, but not a crash of the machine.
    const QString options = QStringLiteral("-k ") + socketDir() + QStringLiteral(" -p ") +
                            QString::number(mPort) + QStringLiteral(" -c listen_addresses='") +
                            (tcp ? QStringLiteral("127.0.0.1") : QString()) +
                            QStringLiteral("' -c fsync=off -c full_page_writes=off"
                                           " -c max_connections=150");
    QString output;
    const int rc = RunServerTool(
        QStringLiteral("pg_ctl"),
        {QStringLiteral("start"), QStringLiteral("-D"), mDir + QStringLiteral("/data"),
         QStringLiteral("-l"), mDir + QStringLiteral("/server.log"), QStringLiteral("-w"),
         QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-o"), options},
        &output);
    // pg_ctl's output seldom tells why the server failed, so the server's log is added to it.
    if (rc != 0 && error) {
        QFile log(mDir + QStringLiteral("/server.log"));
        log.open(QIODevice::ReadOnly);
        *error = QStringLiteral("pg_ctl start failed: ") + output +
                 QString::fromLocal8Bit(log.readAll());
    }
    return rc == 0;
}

// Because of -w this returns only once the server is down or pg_ctl gives up; true means the
// folder may be removed.
bool LocalPgServer::Stop(bool immediate) {
    return RunServerTool(QStringLiteral("pg_ctl"),
                         {QStringLiteral("stop"), QStringLiteral("-D"),
                          mDir + QStringLiteral("/data"), QStringLiteral("-m"),
                          immediate ? QStringLiteral("immediate") : QStringLiteral("fast"),
                          QStringLiteral("-w")},
                         nullptr) == 0;
}

std::thread LocalPgServer::StopWhenASessionSleeps(const QString& database) {
    // The thread uses this object until it ends, so join it before the object is destroyed;
    // `database` is copied.
    return std::thread([this, database] {
        // 1200 rounds of 50 ms make the minute, plus the time the queries take. A failed query
        // looks like "nobody sleeps yet" and the loop goes on; the server is stopped either way.
        for (int i = 0; i < 1200; ++i) {
            QThread::msleep(50);
            if (!Query(database, QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE "
                                                "wait_event = 'PgSleep'"))
                     .isEmpty())
                break;
        }
        Stop(true);
    });
}

// The missing pid file is the cheap answer that saves a process. A crash can leave the file
// behind, so its presence proves nothing and pg_ctl status decides.
bool LocalPgServer::IsRunning() const {
    if (mDir.isEmpty() || !QFile::exists(mDir + QStringLiteral("/data/postmaster.pid")))
        return false;
    return RunServerTool(
               QStringLiteral("pg_ctl"),
               {QStringLiteral("status"), QStringLiteral("-D"), mDir + QStringLiteral("/data")},
               nullptr) == 0;
}

QString LocalPgServer::ConnInfo(const QString& database, const QString& user, bool tcp) const {
    // libpq takes a host that begins with a slash as a socket folder, and the port then picks the
    // socket file in it.
    return QStringLiteral("host=") + (tcp ? QStringLiteral("127.0.0.1") : Quoted(socketDir())) +
           QStringLiteral(" port=") + QString::number(mPort) + QStringLiteral(" dbname=") +
           Quoted(database) + QStringLiteral(" user=") +
           Quoted(user.isEmpty() ? Superuser() : user);
}

bool LocalPgServer::Exec(const QString& database, const QString& sql, QString* error) const {
    PGconn* conn = PQconnectdb(ConnInfo(database).toUtf8().constData());
    bool ok = PQstatus(conn) == CONNECTION_OK;
    if (ok) {
        PQsetNoticeProcessor(
            conn, [](void*, const char*) {}, nullptr);
        // Several statements in one call run as a single transaction unless the text controls
        // transactions itself, and the last result, or the first error, comes back. CREATE and
        // DROP DATABASE refuse to run that way, so they need calls of their own.
        PGresult* result = PQexec(conn, sql.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(result);
        ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        PQclear(result);
    }
    // The message belongs to the connection and must be copied before PQfinish. A failed
    // connection still has an object to read from and free.
    if (!ok && error)
        *error = QString::fromUtf8(PQerrorMessage(conn));
    PQfinish(conn);
    return ok;
}

// An SQL NULL also comes back empty, so a caller cannot tell it from no row, an empty text or a
// failure.
QString LocalPgServer::Query(const QString& database, const QString& sql) const {
    PGconn* conn = PQconnectdb(ConnInfo(database).toUtf8().constData());
    QString value;
    if (PQstatus(conn) == CONNECTION_OK) {
        PGresult* result = PQexec(conn, sql.toUtf8().constData());
        if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0)
            value = QString::fromUtf8(PQgetvalue(result, 0, 0));
        PQclear(result);
    }
    PQfinish(conn);
    return value;
}

QString LocalPgServer::CreateDatabase(QString* error) {
    // The second database of process 4711 is qh_4711_2. Lower-case letters, digits and underscores
    // need no quoting in the SQL below.
    QString name = QStringLiteral("qh_") + QString::number(QCoreApplication::applicationPid()) +
                   QLatin1Char('_') + QString::number(++mDatabases);
    // Several test processes share one server; a database left by a crashed one goes first.
    Exec(QStringLiteral("postgres"),
         QStringLiteral("DROP DATABASE IF EXISTS ") + name + QStringLiteral(" WITH (FORCE)"));
    // template0 accepts no sessions, so processes creating databases at the same time are not
    // refused because someone is connected to the template.
    if (!Exec(QStringLiteral("postgres"),
              QStringLiteral("CREATE DATABASE ") + name +
                  QStringLiteral(" TEMPLATE template0 ENCODING 'UTF8' STRATEGY FILE_COPY"),
              error))
        return QString();
    // The versions of the entries, as scripts/pg-setup.sh makes them on a team's server.
    QFile versions(VersionsSqlPath());
    if (!versions.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read ") + VersionsSqlPath();
        return QString();
    }
    if (!Exec(name, QString::fromUtf8(versions.readAll()), error))
        return QString();
    return name;
}

QString LocalPgServer::VersionsSqlPath() {
    return QStringLiteral(QH_SOURCE_DIR "/scripts/pg-versionen.sql");
}

QString LocalPgServer::StartWithDatabase(QString* error) {
    if (!Create(error) || !Start(error))
        return QString();
    return CreateDatabase(error);
}

// FORCE ends sessions still open on the database, which would otherwise block the drop. A name
// that does not exist counts as success.
bool LocalPgServer::DropDatabase(const QString& name) const {
    return Exec(QStringLiteral("postgres"), QStringLiteral("DROP DATABASE IF EXISTS ") + name +
                                                QStringLiteral(" WITH (FORCE)"));
}

} // namespace qh::test
