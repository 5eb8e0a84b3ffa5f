/*
 * Failures of the catalog server pass through here on their way to the store. CodeForState turns
 * the SQLSTATE of a refused statement into one of the kServer numbers, and ServerError builds the
 * StoreError from such a number and the server's words. For that it takes the text from
 * DescribeServerError and the failure flag from IsServerFailure. The functions share no state, so
 * what they return depends on their arguments alone.
 */
#include "catalogdb/server/ServerErrors.h"

#include <QByteArray>

namespace qh {

QString CleanMessage(const char* message) {
    QString text = QString::fromUtf8(message ? message : "").trimmed();
    // Before the plain line breaks, or the tab of a continued line would stay: "a\n\tb\n" is
    // trimmed to "a\n\tb" and becomes "a b".
    text.replace(QLatin1String("\n\t"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

int CodeForState(const char* state) {
    if (!state)
        return kServerRefused;
    const QByteArray code(state);
    if (code.startsWith("08") || code == "57P01" || code == "57P02" || code == "57P03")
        return kServerLost;
    if (code == "42501")
        return kServerDenied;
    // Lock not available, statement cancelled, serialization failure and deadlock: other work on
    // the server can cause each of them.
    if (code == "55P03" || code == "57014" || code == "40001" || code == "40P01")
        return kServerBusy;
    if (code == "25006")
        return kServerReadOnly;
    // Must come before the test for class 53 below, which would turn a full disk into kServerLost.
    if (code == "53100")
        return kServerFull;
    if (code.startsWith("53") || code.startsWith("58") || code.startsWith("XX"))
        return kServerLost;
    return kServerRefused;
}

bool IsServerError(int error) {
    // Clears the low 16 bits and compares the rest: 0x10005 gives 0x10000 and matches, while 5
    // gives 0 and does not.
    return (error & ~0xffff) == 0x10000;
}

bool IsServerFailure(int error) {
    switch (error) {
    case kServerUnreachable:
    case kServerLost:
    case kServerUnsure:
    case kServerDenied:
    case kServerBusy:
    case kServerLoginRefused:
    case kServerSilent:
    case kServerNotTrusted: return true;
    // Read-only, full and refused end here, as do 0 and the store's own codes.
    default: return false;
    }
}

QString DescribeServerError(int error, const QString& serverWords) {
    QString text;
    switch (error) {
    case kServerUnreachable:
        text = QStringLiteral("Die Verbindung zum Datenbankserver kam nicht zustande.");
        break;
    case kServerLost:
        text = QStringLiteral("Die Verbindung zum Datenbankserver ist abgebrochen; die nächste "
                              "Aktion verbindet neu.");
        break;
    case kServerUnsure:
        text = QStringLiteral("Die Verbindung zum Datenbankserver brach beim Abschließen ab; ob "
                              "die Änderung noch gespeichert wurde, ließ sich nicht prüfen.");
        break;
    case kServerSilent:
        // Said in the program's own words: the server said nothing.
        return QStringLiteral("Der Datenbankserver hat nicht mehr geantwortet; die Verbindung "
                              "wurde getrennt, die nächste Aktion verbindet neu.");
    case kServerLoginRefused:
        text = QStringLiteral("Der Datenbankserver hat die Anmeldung abgelehnt.");
        break;
    // serverWords finishes this sentence after "er", so it has to be worded as its continuation.
    case kServerNotTrusted:
        // The words are the program's own, of what TLS found.
        return QStringLiteral("Die Verbindung zum Datenbankserver kam nicht zustande: er ") +
               serverWords;
    case kServerDenied:
        text = QStringLiteral("Der Datenbankserver erlaubt dieser Anmeldung das nicht (keine "
                              "Berechtigung).");
        break;
    case kServerBusy:
        text = QStringLiteral("Die Datenbank wird gerade von einem anderen Programm benutzt; der "
                              "Server hat nach einigen Sekunden aufgegeben.");
        break;
    case kServerReadOnly:
        text = QStringLiteral("Der Datenbankserver nimmt gerade nur Lesezugriffe an.");
        break;
    case kServerFull: text = QStringLiteral("Auf dem Datenbankserver ist kein Platz mehr."); break;
    default: text = QStringLiteral("Der Datenbankserver hat den Befehl abgelehnt."); break;
    }
    if (!serverWords.isEmpty())
        text += QStringLiteral("\r\nDer Server meldet: ") + serverWords;
    return text;
}

StoreError ServerError(int rc, const QString& serverWords) {
    if (rc == 0)
        return {};
    if (!IsServerError(rc))
        return StoreError(rc, serverWords);
    StoreError error = StoreError::OfEngine(rc, serverWords, DescribeServerError(rc, serverWords),
                                            IsServerFailure(rc), rc == kServerUnsure);
    // Narrower than IsServerFailure: a denied right, a refused login and a server not trusted are
    // failures too, but are not marked as passing.
    error.mayPass = rc == kServerUnreachable || rc == kServerLost || rc == kServerUnsure ||
                    rc == kServerBusy || rc == kServerSilent;
    return error;
}

} // namespace qh
