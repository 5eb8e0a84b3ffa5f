/*
 * Turns a connection string into text fit to show, and refuses one that is empty, unreadable or
 * carries a password. Both paths parse through ParseConnInfo, whose error text passes through
 * WithoutPasswords before a caller sees it. That masking searches the raw string with patterns of
 * its own, so it also works on strings libpq rejects. ConnOption instead asks a connection object
 * which settings it holds.
 */
#include "catalogdb/server/ConnInfo.h"

#include "catalogdb/CatalogChoice.h"
#include "catalogdb/server/ServerErrors.h"

#include <QRegularExpression>
#include <QStringList>
#include <cstring>
#include <libpq-fe.h>
#include <memory>

// How a connection string reads, as libpq reads it: the two functions of CatalogChoice.h that
// need libpq, and the passwords kept out of libpq's messages.

namespace qh {

namespace {

bool IsPasswordKeyword(const char* keyword) {
    return std::strcmp(keyword, "password") == 0 || std::strcmp(keyword, "sslpassword") == 0;
}

// A value as a connection string writes it: bare when it can be, else in single quotes.
QString ConnInfoValue(const QString& value) {
    const bool bare = !value.isEmpty() && !value.contains(QLatin1Char(' ')) &&
                      !value.contains(QLatin1Char('\'')) && !value.contains(QLatin1Char('\\'));
    if (bare)
        return value;
    QString quoted = value;
    // Backslashes are doubled before quotes are escaped; the other way round, the backslash put
    // before a quote would itself be doubled. So it's becomes 'it\'s'.
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

struct OptionsFree {
    void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};
using Options = std::unique_ptr<PQconninfoOption, OptionsFree>;

// The parts of a connection string that may be a password, found without libpq, since they
// matter most when libpq cannot parse the string: the password of a URI's user part, and
// whatever follows a password keyword (to the next "&" in a URI, else to the end, as a
// damaged quote or a space can make any later part of it the password's).
QStringList PasswordParts(const QString& conninfo) {
    QStringList parts;
    static const QRegularExpression kUri(QStringLiteral("^\\s*postgres(ql)?://"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch uri = kUri.match(conninfo);
    if (uri.hasMatch()) {
        const QString rest = conninfo.mid(uri.capturedEnd());
        // The last "@" and the first ":" bound the password, so one with a raw "@" is caught
        // whole: "anna:ge@heim@db/kat" has its colon at 4 and its last "@" at 12, which gives
        // "ge@heim".
        const qsizetype at = rest.lastIndexOf(QLatin1Char('@'));
        const qsizetype colon = rest.indexOf(QLatin1Char(':'));
        if (at > 0 && colon >= 0 && colon < at)
            parts << rest.mid(colon + 1, at - colon - 1);
    }
    // Without a word boundary this also finds "sslpassword". Each match takes the text after it,
    // so parts may overlap: "password=a sslpassword=b" gives "a sslpassword=b" and "b".
    static const QRegularExpression kKeyword(QStringLiteral("password\\s*=\\s*"),
                                             QRegularExpression::CaseInsensitiveOption);
    for (QRegularExpressionMatchIterator it = kKeyword.globalMatch(conninfo); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QString value = conninfo.mid(match.capturedEnd());
        // With no "&" left, indexOf gives -1 and left(-1) keeps the whole rest.
        if (uri.hasMatch())
            value = value.left(value.indexOf(QLatin1Char('&')));
        parts << value.trimmed();
    }
    // An empty part would be found in every text and put asterisks all over it.
    parts.removeAll(QString());
    return parts;
}

} // namespace

QString WithoutPasswords(QString message, const QString& conninfo) {
    const QStringList secrets = PasswordParts(conninfo);
    if (secrets.isEmpty())
        return message;
    const QString hidden = QStringLiteral("***");
    static const QRegularExpression kQuoted(QStringLiteral("\"([^\"]*)\""));
    QString shown;
    qsizetype done = 0;
    for (QRegularExpressionMatchIterator it = kQuoted.globalMatch(message); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QString part = match.captured(1);
        for (const QString& secret : secrets) {
            // Checked both ways, as libpq may quote only a piece of the secret: for "password=ab
            // cd" it can complain about "cd", which does not contain "ab cd" but is contained in
            // it, so the whole quoted piece is hidden.
            if (part.contains(secret))
                part.replace(secret, hidden);
            else if (!part.isEmpty() && secret.contains(part))
                part = hidden;
        }
        // Offsets refer to the unchanged message; the masked text grows separately in `shown`, so
        // replacements of another length do not shift them.
        shown += message.mid(done, match.capturedStart(1) - done) + part;
        done = match.capturedEnd(1);
    }
    shown += message.mid(done);
    // Outside quotes only a whole secret is replaced; fragments there could be ordinary words.
    for (const QString& secret : secrets)
        shown.replace(secret, hidden);
    return shown;
}

namespace {

Options ParseConnInfo(const QString& conninfo, QString* error) {
    char* message = nullptr;
    Options options(PQconninfoParse(conninfo.toUtf8().constData(), &message));
    if (!options && error)
        *error = message ? WithoutPasswords(CleanMessage(message), conninfo)
                         : QStringLiteral("zu wenig Speicher");
    // libpq allocated the message, so libpq frees it, after its text has been copied; null is fine
    // here.
    PQfreemem(message);
    return options;
}

} // namespace

QByteArray ConnOption(pg_conn* conn, const char* keyword) {
    QByteArray value;
    if (PQconninfoOption* options = PQconninfo(conn)) {
        for (const PQconninfoOption* option = options; option->keyword; ++option) {
            // Copied into the QByteArray, since the array that owns the text is freed below.
            if (std::strcmp(option->keyword, keyword) == 0 && option->val)
                value = option->val;
        }
        PQconninfoFree(options);
    }
    return value;
}

QString ConnInfoForDisplay(const QString& conninfo) {
    const Options options = ParseConnInfo(conninfo, nullptr);
    // A fixed text, because the raw string may hold a password that could not be told apart.
    if (!options)
        return QStringLiteral("(unlesbare Verbindungsangabe)");
    // Where first, then who, then the rest in libpq's order.
    static const QStringList kFirst = {QStringLiteral("service"),  QStringLiteral("host"),
                                       QStringLiteral("hostaddr"), QStringLiteral("port"),
                                       QStringLiteral("dbname"),   QStringLiteral("user")};
    // One slot for each leading keyword, filled by position whatever the order in the array; slots
    // left empty are dropped before joining. "user=anna port=5433 host=db" shows as "host=db
    // port=5433 user=anna".
    QStringList first(kFirst.size());
    QStringList rest;
    for (const PQconninfoOption* option = options.get(); option->keyword; ++option) {
        if (!option->val || !*option->val || IsPasswordKeyword(option->keyword))
            continue;
        const QString keyword = QString::fromUtf8(option->keyword);
        const QString part =
            keyword + QLatin1Char('=') + ConnInfoValue(QString::fromUtf8(option->val));
        if (const qsizetype at = kFirst.indexOf(keyword); at >= 0)
            first[at] = part;
        else
            rest << part;
    }
    first.removeAll(QString());
    return (first + rest).join(QLatin1Char(' '));
}

StoreError CheckConnInfo(const QString& conninfo) {
    QString why;
    if (conninfo.trimmed().isEmpty()) {
        why = QStringLiteral("Die Verbindungsangabe für den Datenbankserver ist leer.");
    } else if (const Options options = ParseConnInfo(conninfo, &why); !options) {
        why = QStringLiteral("Die Verbindungsangabe für den Datenbankserver ist unlesbar: ") + why;
    } else {
        for (const PQconninfoOption* option = options.get(); option->keyword; ++option) {
            // A password keyword with an empty value is let through, as it gives nothing away.
            if (IsPasswordKeyword(option->keyword) && option->val && *option->val) {
                why = QStringLiteral("Die Verbindungsangabe enthält ein Passwort. Passwörter "
                                     "gehören in ~/.pgpass oder eine Service-Datei, nicht in "
                                     "Katalog.conf oder auf die Befehlszeile.");
                break;
            }
        }
    }
    if (why.isEmpty())
        return {};
    // The code is the same for all three refusals; only the sentence tells them apart.
    StoreError refused = ServerError(kServerUnreachable, QString());
    refused.sentence = why;
    return refused;
}

} // namespace qh
