#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <thread>

class QTemporaryDir;

namespace qh::test {

// A PostgreSQL server of its own in a folder: initdb, then pg_ctl with a Unix socket in that
// folder and no TCP port unless asked for. Its superuser is "postgres", trusted without a
// password. initdb refuses to run as root, so as root every server program runs as the
// "postgres" user and the folder is handed to that user.
class LocalPgServer {
public:
    // A server in a temporary folder, removed with the object.
    LocalPgServer();
    // A server in `dir` (made or replaced by Create), which outlives the object.
    explicit LocalPgServer(const QString& dir);
    ~LocalPgServer();
    LocalPgServer(const LocalPgServer&) = delete;
    LocalPgServer& operator=(const LocalPgServer&) = delete;

    // initdb into an empty folder; false with the tool's output in `error`.
    bool Create(QString* error);
    // pg_ctl start, waiting until the server takes connections. With `tcp`, the server also
    // listens on 127.0.0.1 at a free port.
    bool Start(QString* error, bool tcp = false);
    // pg_ctl stop: "fast" ends sessions cleanly, `immediate` kills the server the way a crash
    // or a power cut does (sessions end without committing anything in flight).
    bool Stop(bool immediate = false);
    bool IsRunning() const;
    // A thread that kills the server (Stop(true)) as soon as a session of `database` waits in
    // pg_sleep, or after ten seconds: for catching a statement in the middle. Join it.
    std::thread StopWhenASessionSleeps(const QString& database);
    // Stops the server when the object goes away, unless told to leave it running.
    void StopOnDestruction(bool stop) { mStopOnDestruction = stop; }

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
    // A new database with a name unique to this process; the superuser owns it.
    QString CreateDatabase(QString* error = nullptr);
    // Makes the server's folder, starts it and makes a new database: its name, or empty with
    // the reason in `error`.
    QString StartWithDatabase(QString* error);
    bool DropDatabase(const QString& name) const;

    // Where the server programs lie: the newest /usr/lib/postgresql/*/bin.
    static QString BinDir();

private:
    int RunServerTool(const QString& tool, const QStringList& arguments, QString* output) const;

    std::unique_ptr<QTemporaryDir> mTemporary;
    QString mDir;
    int mPort = 5432;
    bool mTcp = false;
    bool mStopOnDestruction = true;
    int mDatabases = 0;
};

// Whether this process runs as root, so that server programs must run as "postgres".
bool RunningAsRoot();

} // namespace qh::test
