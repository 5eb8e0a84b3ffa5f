#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>

namespace qh {

// The command line of quandor-web.
struct WebOptions {
    enum class Request { Run, Help, Version, Error };

    Request request = Request::Run;
    QString catalog; // --katalog=..., null when not given
    QString folder;  // --ordner=..., where Data.mdb or Katalog.conf lie; null: the usual one
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 8080;
    QString error; // German, for Request::Error

    // `arguments` without the program's name.
    static WebOptions Parse(const QStringList& arguments);
};

// "127.0.0.1:8080", "[::1]:8080", "localhost:8080". False when it is none of these.
bool ParseListenAddress(const QString& text, QHostAddress& address, quint16& port);

// The texts of --help (`catalogFolder` is where the program looks for Data.mdb) and --version.
QString WebHelpText(const QString& catalogFolder);
QString WebVersionLine();

} // namespace qh
