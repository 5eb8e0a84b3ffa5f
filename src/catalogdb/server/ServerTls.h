#pragma once

#include <QString>
#include <QStringList>

struct pg_conn;

namespace qh {

// What a connection's encryption is worth, in the about box's words: encrypted or not, whether
// the server's certificate was checked (that it comes from the team's authority, that it holds
// the server's name), whose certificate it is, and a warning where a server on another machine
// is used without that check.
QStringList DescribeTls(pg_conn* conn);

// After a connection failed without the server saying why: when it failed on TLS (a
// certificate that is expired, from another authority or for another name; a server that
// speaks no TLS; a missing file of the authority), the rest of the sentence „Der
// Datenbankserver (…) …“ naming the certificate and what is wrong with it. Empty otherwise.
QString ExplainTlsFailure(pg_conn* conn);

// After the server refused a login by a rule of pg_hba.conf: when the connection went
// unencrypted, why (the server speaks no TLS, or the connection string turned it off), as a
// sentence to add; empty otherwise.
QString WhyUnencrypted(pg_conn* conn, const QString& serverWords);

} // namespace qh
