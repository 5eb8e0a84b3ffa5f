#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <thread>

namespace qh::test {

// A PostgreSQL server of its own: initdb, then pg_ctl with a Unix socket in the server's folder
// and no TCP port unless asked for. Its superuser is "postgres", trusted without a password.
// The server's folder is a private one (mode 0700) under the system's temporary folder, never
// in the checkout: the checkout may lie in a folder nobody else may enter, and a socket path
// deep in a build tree may be longer than a socket name can be. initdb refuses to run as root,
// so as root every server program runs as the "postgres" user, who owns the server's folder;
// as anybody else, the server runs as that user.
class LocalPgServer {
public:
    // A server whose folder is removed with the object.
    LocalPgServer();
    // A server that outlives the object, for several processes: `handle` (a folder of the
    // caller's) names the server's folder; Create makes a new one, Remove takes it away.
    explicit LocalPgServer(const QString& handle);
    ~LocalPgServer();
    LocalPgServer(const LocalPgServer&) = delete;
    LocalPgServer& operator=(const LocalPgServer&) = delete;

    // initdb into a new server folder (a previous one goes first); false with the reason in
    // `error`.
    bool Create(QString* error);
    // Removes the server's folder and, for a shared server, the handle; the server must be
    // stopped.
    void Remove();
    // pg_ctl start, waiting until the server takes connections. With `tcp`, the server also
    // listens on 127.0.0.1 at a free port.
    bool Start(QString* error, bool tcp = false);
    // pg_ctl stop: "fast" ends sessions cleanly, `immediate` kills the server the way a crash
    // or a power cut does (sessions end without committing anything in flight).
    bool Stop(bool immediate = false);
    bool IsRunning() const;
    // A thread that kills the server (Stop(true)) as soon as a session of `database` waits in
    // pg_sleep, or after a minute: for catching a statement in the middle. Join it.
    std::thread StopWhenASessionSleeps(const QString& database);
    // Stops the server when the object goes away, unless told to leave it running.
    void StopOnDestruction(bool stop) { mStopOnDestruction = stop; }

    // The server's folder; empty before Create.
    QString dir() const { return mDir; }
    QString socketDir() const { return mDir + QStringLiteral("/socket"); }
    int port() const { return mPort; }
    bool hasTcp() const { return mTcp; }
    static QString Superuser() { return QStringLiteral("postgres"); }

    // A libpq connection string for a database on this server, as `user` (the superuser when
    // empty), over the Unix socket or, with `tcp`, over 127.0.0.1.
    QString ConnInfo(const QString& database, const QString& user = QString(),
                     bool tcp = false) const;
    // Runs SQL text (several statements allowed) as the superuser; false with the server's
    // message in `error`.
    bool Exec(const QString& database, const QString& sql, QString* error = nullptr) const;
    // The first value of the first row a query gives; empty when it gives none or fails.
    QString Query(const QString& database, const QString& sql) const;
    // A new database with a name unique to this process; the superuser owns it. It keeps the
    // versions of its entries as a team's catalog does (scripts/pg-versionen.sql).
    QString CreateDatabase(QString* error = nullptr);
    // The statements that make a catalog's versions on the server.
    static QString VersionsSqlPath();
    // Makes the server's folder, starts it and makes a new database: its name, or empty with
    // the reason in `error`.
    QString StartWithDatabase(QString* error);
    bool DropDatabase(const QString& name) const;

    // Where the server programs lie: the newest /usr/lib/postgresql/*/bin.
    static QString BinDir();

private:
    int RunServerTool(const QString& tool, const QStringList& arguments, QString* output) const;
    QString HandleFile() const;

    QString mHandle; // empty for a server of this object alone
    QString mDir;
    int mPort = 5432;
    bool mTcp = false;
    bool mStopOnDestruction = true;
    int mDatabases = 0;
};

// Whether this process runs as root, so that server programs must run as "postgres".
bool RunningAsRoot();

} // namespace qh::test
