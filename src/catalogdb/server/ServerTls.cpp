/*
 * Puts into words, in German, how a libpq connection stands with TLS. DescribeTls tells of an open
 * connection whether it is encrypted and what was checked; ExplainTlsFailure and WhyUnencrypted
 * look for a TLS reason after a failure. These two settle what they can from the connection's
 * options and then ask the server through a TlsProbe. An empty text from them means that TLS is
 * not known to be the cause.
 */
#include "catalogdb/server/ServerTls.h"

#include "catalogdb/server/ConnInfo.h"
#include "catalogdb/server/TlsProbe.h"

#include <QDir>
#include <QFile>
#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

namespace qh {

namespace {

// libpq returns null for a value it does not have; that becomes an empty text.
QString Text(const char* value) {
    return QString::fromUtf8(value ? value : "");
}

// libpq names a Unix socket by its folder, which starts with "/" (or "@" for Linux's abstract
// name space).
bool IsSocket(const QString& host) {
    // An empty host counts as a socket as well: no other machine is named, so no warning about a
    // remote server is due.
    return host.isEmpty() || host.startsWith(QLatin1Char('/')) || host.startsWith(QLatin1Char('@'));
}

// Without an sslmode, libpq's default "prefer" applies: TLS if the server offers it, otherwise a
// connection without it.
QByteArray Mode(pg_conn* conn) {
    const QByteArray mode = ConnOption(conn, "sslmode");
    return mode.isEmpty() ? QByteArray("prefer") : mode;
}

bool Verifies(const QByteArray& mode) {
    return mode == "verify-ca" || mode == "verify-full";
}

// The file of the authority libpq checks the server's certificate against: sslrootcert, else
// ~/.postgresql/root.crt (libpq takes the home folder from HOME, else from the user's entry).
QString RootFile(pg_conn* conn) {
    // A path set in the options is returned even if no such file exists; callers test for the file
    // themselves.
    QString chosen = QString::fromLocal8Bit(ConnOption(conn, "sslrootcert"));
    if (!chosen.isEmpty())
        return chosen;
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) {
        if (const passwd* user = ::getpwuid(::geteuid()))
            home = QString::fromLocal8Bit(user->pw_dir);
    }
    return home + QStringLiteral("/.postgresql/root.crt");
}

// Whether libpq checked the chain of the server's certificate: always for verify-ca and
// verify-full, and for require (prefer, allow) when the authority's file is there.
bool ChainChecked(pg_conn* conn) {
    return Verifies(Mode(conn)) || QFile::exists(RootFile(conn));
}

// A missing, zero, negative or unreadable connect_timeout gives 5 seconds, and a positive one is
// raised to at least 2: 1 becomes 2, 10 stays 10.
int ProbeSeconds(pg_conn* conn) {
    const int chosen = ConnOption(conn, "connect_timeout").toInt();
    return chosen > 0 ? std::max(2, chosen) : 5;
}

// Host, address and port are taken from the connection, so the probe asks the server that libpq
// was to reach.
TlsProbe ProbeFor(pg_conn* conn) {
    return TlsProbe(Text(PQhost(conn)), Text(PQhostaddr(conn)), Text(PQport(conn)),
                    ProbeSeconds(conn));
}

const QString kHowToTurnOn = QStringLiteral(
    "Wie man TLS auf dem Server einschaltet, steht in der README unter „Andere Rechner "
    "zulassen“.");

} // namespace

// Builds the lines from general to particular: encryption, certificate, what was checked, and a
// warning if the server is another machine and its name was not checked. An unencrypted connection
// ends early, as it has no certificate to describe.
QStringList DescribeTls(pg_conn* conn) {
    const QString host = Text(PQhost(conn));
    const bool remote = !IsSocket(host) && !IsThisMachine(host);
    const QByteArray mode = Mode(conn);
    QStringList lines;
    if (!PQsslInUse(conn)) {
        lines << QStringLiteral("Verbindung unverschlüsselt");
        if (remote)
            lines << QStringLiteral("Achtung: der Server „") + host +
                         QStringLiteral("“ ist ein anderer Rechner, und die Verbindung zu ihm "
                                        "ist unverschlüsselt. Mit sslmode=verify-full und "
                                        "sslrootcert=… in der Verbindungsangabe ist sie "
                                        "verschlüsselt und geprüft (README, „Auf jedem "
                                        "Arbeitsplatz“).");
        return lines;
    }
    lines << QStringLiteral("Verbindung verschlüsselt (") + Text(PQsslAttribute(conn, "protocol")) +
                 QStringLiteral(", ") + Text(PQsslAttribute(conn, "cipher")) + QLatin1Char(')');
    // The pointer belongs to the connection and must not be freed here. Without a description the
    // line is left out.
    if (const QString certificate =
            DescribePeerCertificate(static_cast<ssl_st*>(PQsslStruct(conn, "OpenSSL")));
        !certificate.isEmpty())
        lines << QStringLiteral("Zertifikat des Servers: ") + certificate;
    const QString root = QDir::toNativeSeparators(RootFile(conn));
    // Three cases follow. verify-full checks authority and name. verify-ca, or a weaker mode such
    // as require with the authority's file present, checks the authority alone. In the rest, for
    // example require without that file, nothing is checked.
    const bool nameChecked = mode == "verify-full";
    if (nameChecked) {
        lines << QStringLiteral("Geprüft: von der Zertifizierungsstelle in ") + root +
                     QStringLiteral(" ausgestellt und auf den Namen „") + host +
                     QStringLiteral("“ (sslmode=verify-full)");
    } else if (ChainChecked(conn)) {
        lines << QStringLiteral("Geprüft: von der Zertifizierungsstelle in ") + root +
                     QStringLiteral(" ausgestellt; ob es auf den Namen „") + host +
                     QStringLiteral("“ lautet, ist nicht geprüft (sslmode=") +
                     QString::fromLatin1(mode) + QLatin1Char(')');
    } else {
        lines << QStringLiteral("Nicht geprüft (sslmode=") + QString::fromLatin1(mode) +
                     QStringLiteral("): ob der richtige Server antwortet, weiß das Programm "
                                    "nicht");
    }
    if (remote && !nameChecked)
        lines << QStringLiteral("Achtung: der Server „") + host +
                     QStringLiteral("“ ist ein anderer Rechner, und ob dort der richtige Server "
                                    "antwortet, ist nicht geprüft. Mit sslmode=verify-full und "
                                    "sslrootcert=… in der Verbindungsangabe prüft das Programm "
                                    "es (README, „Auf jedem Arbeitsplatz“).");
    return lines;
}

// Goes from cheap to costly: first the options, then the file, and last the probe, which may wait
// for its timeout. The text is the end of a sentence whose subject the caller supplies.
QString ExplainTlsFailure(pg_conn* conn) {
    const QByteArray mode = Mode(conn);
    if (IsSocket(Text(PQhost(conn))) ||
        (mode != "require" && mode != "verify-ca" && mode != "verify-full"))
        return QString(); // without TLS required, a failure is not TLS's
    const QString root = RootFile(conn);
    // In the verifying modes libpq refuses to connect without the authority's file, so the missing
    // file explains the failure and no probe is needed.
    if (Verifies(mode) && !QFile::exists(root))
        return QStringLiteral("wurde nicht verbunden: ob der richtige Server antwortet, lässt "
                              "sich nicht prüfen, denn die Datei der Zertifizierungsstelle ") +
               QDir::toNativeSeparators(root) + QStringLiteral(" (sslrootcert) gibt es nicht.");
    TlsProbe probe = ProbeFor(conn);
    switch (probe.Ask()) {
    case TlsProbe::Answer::NotReached: return QString();
    case TlsProbe::Answer::NoTls:
        return QStringLiteral("spricht kein TLS (auf dem Server ist ssl = off), die "
                              "Verbindungsangabe verlangt es aber (sslmode=") +
               QString::fromLatin1(mode) + QStringLiteral("). ") + kHowToTurnOn;
    case TlsProbe::Answer::Certificates: break;
    }
    // With require and no authority's file, libpq accepts whatever certificate comes, so the
    // certificate cannot be the reason.
    if (!ChainChecked(conn))
        return QString();
    // The name is looked at for verify-full alone; in the other modes a wrong name does not stop
    // the connection.
    const QString wrong = probe.WhatIsWrong(root, mode == "verify-full");
    if (wrong.isEmpty())
        return QString();
    return QStringLiteral("wurde nicht als der richtige Server erkannt und nicht verbunden: ") +
           wrong;
}

// Adds a hint to a refusal in which the server names pg_hba.conf, its file of login rules. The
// texts begin with a space because they are appended to other words.
QString WhyUnencrypted(pg_conn* conn, const QString& serverWords) {
    const QByteArray mode = Mode(conn);
    if (!serverWords.contains(QLatin1String("pg_hba.conf")) || IsSocket(Text(PQhost(conn))))
        return QString();
    if (mode == "disable")
        return QStringLiteral(" Die Verbindungsangabe schaltet TLS ab (sslmode=disable); nimmt "
                              "der Server von diesem Rechner nur verschlüsselte Anmeldungen an "
                              "(hostssl), gehört sslmode=verify-full mit sslrootcert=… hinein.");
    // The modes left over, from require upwards, do not connect without TLS, so a missing
    // encryption cannot explain the refusal.
    if (mode != "prefer" && mode != "allow")
        return QString();
    TlsProbe probe = ProbeFor(conn);
    // Under prefer or allow, a server that does speak TLS leaves the cause open, as does one that
    // is not reached; nothing is claimed then.
    if (probe.Ask() != TlsProbe::Answer::NoTls)
        return QString();
    return QStringLiteral(" Der Server spricht kein TLS (auf dem Server ist ssl = off), die "
                          "Anmeldung kam darum unverschlüsselt; nimmt er von diesem Rechner "
                          "nur verschlüsselte an (hostssl), lehnt er sie ab. ") +
           kHowToTurnOn;
}

} // namespace qh
