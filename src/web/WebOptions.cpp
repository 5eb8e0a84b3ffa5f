/*
 * Turns the command line of quandor-web into a WebOptions and builds the texts for --help and
 * --version. Parse starts from the defaults and reads from left to right: the first help, version
 * or faulty argument settles the request and ends the reading, while a loop that reaches its end
 * leaves the request at Run. The value of --listen goes through ParseListenAddress, which sets
 * address and port together or leaves both alone.
 */
#include "web/WebOptions.h"

#include "catalogdb/CatalogChoice.h"

namespace qh {

bool ParseListenAddress(const QString& text, QHostAddress& address, quint16& port) {
    // The last colon parts host from port, since an IPv6 host holds colons itself: "[::1]:8080"
    // gives "[::1]" and "8080". A colon at 0 means an empty host, as in ":8080", and is refused.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    QString host = text.left(colon);
    bool isNumber = false;
    // toUInt skips blanks around the digits, so the comparison with the trimmed text is what turns
    // "localhost: 80" away. Port 0 passes and leaves the choice to the kernel.
    const uint number = text.mid(colon + 1).toUInt(&isNumber);
    if (!isNumber || number > 65535 || text.mid(colon + 1).trimmed() != text.mid(colon + 1))
        return false;
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    else if (host.contains(QLatin1Char(':')))
        return false; // an IPv6 address goes in brackets
    QHostAddress parsed;
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        parsed = QHostAddress(QHostAddress::LocalHost);
    else if (!parsed.setAddress(host))
        return false;
    address = parsed;
    port = quint16(number);
    return true;
}

WebOptions WebOptions::Parse(const QStringList& arguments) {
    WebOptions options;
    QStringList rest = arguments;
    // The loop below has no case for --katalog=, so one that is still in the list after this call
    // ends as an unknown argument.
    TakeCatalogOption(rest, options.catalog);
    for (int i = 0; i < rest.size(); ++i) {
        const QString& argument = rest.at(i);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.request = Request::Help;
            return options;
        }
        if (argument == QLatin1String("--version")) {
            options.request = Request::Version;
            return options;
        }
        if (argument.startsWith(QLatin1String("--ordner="))) {
            // "--ordner=" and "--listen=" are both nine characters long, so mid(9) is what follows
            // the equals sign.
            options.folder = argument.mid(9);
            if (options.folder.isEmpty()) {
                options.request = Request::Error;
                options.error = QStringLiteral("--ordner= braucht einen Ordner.");
                return options;
            }
            continue;
        }
        QString value;
        if (argument == QLatin1String("--listen")) {
            if (i + 1 >= rest.size()) {
                options.request = Request::Error;
                options.error = QStringLiteral("--listen braucht eine Adresse, etwa "
                                               "--listen 127.0.0.1:8080.");
                return options;
            }
            // The next argument is the value whatever it looks like, and ++i keeps the loop from
            // reading it again: "--listen --help" ends as a bad address, not as the help.
            value = rest.at(++i);
        } else if (argument.startsWith(QLatin1String("--listen="))) {
            value = argument.mid(9);
        } else {
            options.request = Request::Error;
            options.error = QStringLiteral("Unbekanntes Argument: ") + argument +
                            QStringLiteral("\nquandor-web --help zeigt, was geht.");
            return options;
        }
        // When --listen comes twice, the later address and port replace the earlier ones.
        if (!ParseListenAddress(value, options.address, options.port)) {
            options.request = Request::Error;
            options.error = QStringLiteral("Ungültige Adresse für --listen: ") + value +
                            QStringLiteral(" (erwartet ADRESSE:PORT, etwa 127.0.0.1:8080 "
                                           "oder [::1]:8080)");
            return options;
        }
    }
    return options;
}

QString WebHelpText(const QString& catalogFolder) {
    return QStringLiteral(
               "Aufruf: quandor-web [--katalog=VERBINDUNG] [--ordner=ORDNER] [--listen "
               "ADRESSE:PORT]\n"
               "        quandor-web --help | --version\n"
               "\n"
               "Zeigt den Katalog der QuandorDLL-Hilfe im Browser, nur lesend: Startseite,\n"
               "Kategorien, ein Eintrag je Adresse (etwa /Strings.Mid), Suche, Schnellsuche,\n"
               "Hilfeseiten und eine Funktion per Zufall.\n"
               "\n"
               "  --katalog=VERBINDUNG  ein Katalog auf einem PostgreSQL-Server (libpq-Angabe,\n"
               "                        am besten mit einer Leserolle); sonst gilt Katalog.conf,\n"
               "                        sonst Data.mdb\n"
               "  --ordner=ORDNER       der Ordner mit Data.mdb oder Katalog.conf (Vorgabe: der\n"
               "                        unten genannte)\n"
               "  --listen ADRESSE:PORT wo der Server lauscht (Vorgabe 127.0.0.1:8080);\n"
               "                        IPv6 in Klammern, etwa [::1]:8080\n"
               "  --help                zeigt diese Hilfe und endet\n"
               "  --version             zeigt die Version und endet\n"
               "\n"
               "Katalog: ") +
           catalogFolder + QStringLiteral("/Data.mdb\n");
}

QString WebVersionLine() {
    // Each arg fills the lowest marker still left, so the calls must stay in the order major,
    // minor, patch.
    return QStringLiteral("quandor-web (QuandorDLL Hilfesystem) %1.%2.%3\n")
        .arg(QH_VERSION_MAJOR)
        .arg(QH_VERSION_MINOR)
        .arg(QH_VERSION_PATCH);
}

} // namespace qh
