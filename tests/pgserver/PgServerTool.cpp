// qh-test-pgserver start|stop DIR: the PostgreSQL server that the tests of one test program
// share, made fresh before them and stopped and removed after them. DIR (in the build tree)
// names the server's folder, which lies in the temporary folder.
#include "LocalPgServer.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3 ||
        (arguments[1] != QLatin1String("start") && arguments[1] != QLatin1String("stop"))) {
        std::fprintf(stderr, "usage: qh-test-pgserver start|stop DIR\n");
        return 2;
    }
    qh::test::LocalPgServer server(arguments[2]);
    server.StopOnDestruction(false);
    // A server left running by an interrupted run goes first.
    if (server.IsRunning())
        server.Stop(true);
    if (arguments[1] == QLatin1String("stop")) {
        server.Remove();
        QDir(arguments[2]).removeRecursively();
        return 0;
    }
    QString error;
    if (!server.Create(&error) || !server.Start(&error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        server.Remove();
        return 1;
    }
    return 0;
}
