// quandor-web: the catalog read-only in the browser.
#include "web/WebOptions.h"
#include "web/WebServer.h"

#include <QCoreApplication>
#include <QTextStream>
#include <csignal>

namespace {

// Where Data.mdb and Katalog.conf lie: as for the window.
QString ProgramFolder() {
#ifdef QH_CATALOG_DIR
    return QStringLiteral(QH_CATALOG_DIR);
#else
    // applicationDirPath() needs a living QCoreApplication, so main creates its own before the
    // first call of this function.
    return QCoreApplication::applicationDirPath();
#endif
}

} // namespace

// Exit codes: 0 after help or version, 2 for bad arguments, 1 when the server cannot start,
// otherwise what the event loop returns.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const qh::WebOptions options = qh::WebOptions::Parse(arguments);
    switch (options.request) {
    case qh::WebOptions::Request::Help: out << qh::WebHelpText(ProgramFolder()); return 0;
    case qh::WebOptions::Request::Version: out << qh::WebVersionLine(); return 0;
    case qh::WebOptions::Request::Error: err << "quandor-web: " << options.error << '\n'; return 2;
    case qh::WebOptions::Request::Run: break;
    }
    // A client that goes away while an answer is written must not end the program.
    std::signal(SIGPIPE, SIG_IGN);

    qh::WebServer::Options serverOptions;
    // Only a null folder falls back to the default; an empty but non-null one is passed on
    // unchanged.
    serverOptions.programFolder = options.folder.isNull() ? ProgramFolder() : options.folder;
    serverOptions.catalogOption = options.catalog;
    qh::WebServer server(serverOptions);
    QString reason;
    if (!server.Start(options.address, options.port, &reason)) {
        if (server.addressFailed())
            err << "quandor-web: " << reason << '\n';
        else
            err << "quandor-web: Die Datenbank konnte nicht geöffnet werden !\n" << reason << '\n';
        return 1;
    }
    const QString host = options.address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + options.address.toString() + QLatin1Char(']')
                             : options.address.toString();
    // section(' ', -1) takes the text after the version line's last space, and trimmed() drops a
    // line break at its end.
    out << "quandor-web " << qh::WebVersionLine().section(QLatin1Char(' '), -1).trimmed()
        << ": Katalog " << server.catalog() << ", nur lesend, unter http://" << host << ':'
        << server.port() << "/ (Ende mit Strg+C)\n";
    // exec() blocks until the program ends, so without the flush the address could sit unseen in
    // the stream's buffer.
    out.flush();
    return QCoreApplication::exec();
}
