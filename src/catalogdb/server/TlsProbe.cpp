/*
 * Finds out what is wrong with a PostgreSQL server's certificate by fetching it over a connection
 * of its own. Ask connects, requests TLS in the PostgreSQL way, completes a handshake that accepts
 * whatever certificate comes, and keeps the chain in mChain. WhatIsWrong then checks that chain
 * without the network, first against the authority's file and then against the host name, and puts
 * the first fault into a German sentence. It has something to check only after an Ask that
 * returned Certificates. DescribePeerCertificate is independent of this and reads the certificate
 * of a TLS connection the caller already has.
 */
#include "catalogdb/server/TlsProbe.h"

#include "base/UniqueFd.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace qh {

namespace {

using Clock = std::chrono::steady_clock;

// Frees a handle of OpenSSL (or of the resolver) with the function made for it.
template <auto Free> struct FreedBy {
    template <typename Handle> void operator()(Handle* handle) const { Free(handle); }
};
using Certificate = std::unique_ptr<X509, FreedBy<X509_free>>;

// A distinguished name as RFC 2253 writes it ("CN=katalogserver,O=Team"), in UTF-8.
QString NameOf(const X509_NAME* name) {
    const std::unique_ptr<BIO, FreedBy<BIO_free>> bio(BIO_new(BIO_s_mem()));
    // Without ESC_MSB in the flags the bytes of UTF-8 text stay as they are; with it an "ü" would
    // come out as \C3\BC.
    if (!bio || !name ||
        X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0)
        return QStringLiteral("?");
    char* data = nullptr;
    // The text belongs to the BIO and has no terminating zero, so it is copied by its length
    // before the BIO is freed.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QString::fromUtf8(data, qsizetype(size));
}

QString TimeOf(const ASN1_TIME* time) {
    tm parts{};
    if (!time || ASN1_TIME_to_tm(time, &parts) != 1)
        return QStringLiteral("?");
    // tm counts years from 1900 and months from 0: tm_year 125 with tm_mon 0 is January 2025.
    // ASN1_TIME_to_tm gives UTC, hence Qt::UTC.
    const QDateTime when(QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday),
                         QTime(parts.tm_hour, parts.tm_min, parts.tm_sec), Qt::UTC);
    return when.toString(QStringLiteral("dd.MM.yyyy, hh:mm 'UTC'"));
}

// „CN=…“, ausgestellt von „CN=…“, gültig vom … bis …
QString CertificateWords(X509* certificate) {
    return QStringLiteral("„") + NameOf(X509_get_subject_name(certificate)) +
           QStringLiteral("“, ausgestellt von „") + NameOf(X509_get_issuer_name(certificate)) +
           QStringLiteral("“, gültig vom ") + TimeOf(X509_get0_notBefore(certificate)) +
           QStringLiteral(" bis ") + TimeOf(X509_get0_notAfter(certificate));
}

// The names a certificate is made out to: its DNS and IP entries, or its common name.
QString NamesIn(X509* certificate) {
    QStringList names;
    // The result is a decoded copy that belongs to this function, so it is freed below; it is null
    // when the certificate has no such extension.
    if (auto* entries = static_cast<GENERAL_NAMES*>(
            X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr))) {
        for (int i = 0; i < sk_GENERAL_NAME_num(entries); ++i) {
            const GENERAL_NAME* entry = sk_GENERAL_NAME_value(entries, i);
            if (entry->type == GEN_DNS) {
                // The entry is taken by its length, since an ASN.1 string need not end in a zero.
                const ASN1_STRING* text = entry->d.dNSName;
                names << QStringLiteral("„") +
                             QString::fromUtf8(
                                 reinterpret_cast<const char*>(ASN1_STRING_get0_data(text)),
                                 ASN1_STRING_length(text)) +
                             QStringLiteral("“");
            } else if (entry->type == GEN_IPADD && entry->d.iPAddress->length == 4) {
                const unsigned char* ip = entry->d.iPAddress->data;
                names
                    << QStringLiteral("„%1.%2.%3.%4“").arg(ip[0]).arg(ip[1]).arg(ip[2]).arg(ip[3]);
            }
        }
        GENERAL_NAMES_free(entries);
    }
    if (names.isEmpty())
        names << QStringLiteral("„") + NameOf(X509_get_subject_name(certificate)) +
                     QStringLiteral("“");
    return names.join(u", ");
}

// The authorities a file of certificates names, for the message: „CN=Team-CA“ und „…“.
QString AuthoritiesIn(const QString& path) {
    const std::unique_ptr<BIO, FreedBy<BIO_free>> bio(
        BIO_new_file(QFile::encodeName(path).constData(), "r"));
    QStringList names;
    // The loop ends at the first read that gives no certificate, which is also how the end of the
    // file shows. A file that cannot be opened skips the loop and gets the same words as one
    // without certificates.
    while (bio) {
        const Certificate certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
        if (!certificate)
            break;
        names << QStringLiteral("„") + NameOf(X509_get_subject_name(certificate.get())) +
                     QStringLiteral("“");
    }
    return names.isEmpty() ? QStringLiteral("kein lesbares Zertifikat") : names.join(u" und ");
}

// Clamped at 0 because poll takes a negative time as waiting without end.
int MillisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// A TCP connection to one of the addresses, within the time left; invalid with `failure` set.
UniqueFd ConnectTo(const addrinfo* addresses, Clock::time_point deadline, QString& failure) {
    // The addresses are tried in the resolver's order and share one deadline, so one that never
    // answers uses up the time of those after it.
    for (const addrinfo* address = addresses; address; address = address->ai_next) {
        // Non-blocking at first: a blocking connect could wait far beyond the deadline, while this
        // one returns EINPROGRESS and leaves the waiting to poll.
        UniqueFd socket(
            ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!socket.IsValid())
            continue;
        if (::connect(socket.get(), address->ai_addr, address->ai_addrlen) != 0) {
            if (errno != EINPROGRESS)
                continue;
            // A socket becomes writable when its connection fails, too, so poll alone does not
            // tell success; SO_ERROR does. On a timeout poll returns 0 and the next address gets
            // its turn.
            pollfd watch{socket.get(), POLLOUT, 0};
            int error = 0;
            socklen_t length = sizeof error;
            if (::poll(&watch, 1, MillisecondsLeft(deadline)) != 1 ||
                ::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 ||
                error != 0)
                continue;
        }
        // From here on blocking, each read and write bounded by the time that is left.
        ::fcntl(socket.get(), F_SETFL, ::fcntl(socket.get(), F_GETFL) & ~O_NONBLOCK);
        // At least 1 ms, because a timeval of zero would switch the time limit off. For example,
        // 2500 ms become 2 s and 500000 µs.
        const int left = std::max(1, MillisecondsLeft(deadline));
        const timeval bound{left / 1000, suseconds_t(left % 1000) * 1000};
        ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
        return socket;
    }
    failure = QStringLiteral("keine Verbindung zum Server");
    return UniqueFd();
}

// What X509_verify_cert found wrong with `bad` (the server's own certificate when `own`), in
// German.
QString ChainFault(int error, X509* bad, bool own, const QString& rootFile) {
    // `own` decides whose certificate the sentence blames: the server's, or one further up the
    // chain.
    const QString which =
        own ? QStringLiteral("Das Zertifikat des Servers (") + CertificateWords(bad) +
                  QStringLiteral(")")
            : QStringLiteral("Das Zertifikat der Stelle, die das des Servers ausgestellt hat (") +
                  CertificateWords(bad) + QStringLiteral(")");
    switch (error) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return which + QStringLiteral(" ist seit dem ") + TimeOf(X509_get0_notAfter(bad)) +
               QStringLiteral(" abgelaufen.");
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return which + QStringLiteral(" gilt erst ab dem ") + TimeOf(X509_get0_notBefore(bad)) +
               QStringLiteral("; die Uhr des Servers oder dieses Rechners geht falsch, oder es "
                              "ist zu früh eingesetzt.");
    // These codes share one sentence because they mean the same to the user: no path leads from
    // the server's certificate to one in rootFile. The file is read again to name the authorities
    // it does hold.
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
        return which +
               QStringLiteral(" stammt nicht von der Zertifizierungsstelle, der dieser "
                              "Rechner vertraut: die Datei ") +
               rootFile + QStringLiteral(" (sslrootcert) nennt ") + AuthoritiesIn(rootFile) +
               QStringLiteral(". Der Server hat ein anderes Zertifikat als das des Teams, oder "
                              "es antwortet ein anderer Rechner.");
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
        return which + QStringLiteral(" trägt eine Unterschrift, die nicht zu seiner "
                                      "Zertifizierungsstelle passt: es ist verändert oder "
                                      "gefälscht.");
    case X509_V_ERR_CERT_REVOKED: return which + QStringLiteral(" ist widerrufen.");
    // Other codes get OpenSSL's own text, which is English, after the German start of the
    // sentence.
    default:
        return which + QStringLiteral(" wurde nicht angenommen: ") +
               QString::fromUtf8(X509_verify_cert_error_string(error)) + QLatin1Char('.');
    }
}

} // namespace

bool IsAddressLiteral(const QString& host) {
    const QByteArray text = host.toUtf8();
    in6_addr parsed{};
    return ::inet_pton(AF_INET, text.constData(), &parsed) == 1 ||
           ::inet_pton(AF_INET6, text.constData(), &parsed) == 1;
}

// Goes by the text alone and resolves nothing, so a name other than localhost or one ending in
// .localhost gives false, even if it leads to this machine.
bool IsThisMachine(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
        host.endsWith(QLatin1String(".localhost"), Qt::CaseInsensitive))
        return true;
    const QByteArray text = host.toUtf8();
    in_addr four{};
    in6_addr six{};
    if (::inet_pton(AF_INET, text.constData(), &four) == 1)
        return (ntohl(four.s_addr) >> 24) == 127;
    return ::inet_pton(AF_INET6, text.constData(), &six) == 1 && IN6_IS_ADDR_LOOPBACK(&six);
}

// The host is the name that goes into the handshake and the name check; the address, if there is
// one, only says where to connect. With both given, the certificate is still measured against the
// host.
TlsProbe::TlsProbe(QString host, QString address, QString port, int timeoutSeconds)
    : mHost(std::move(host)), mAddress(std::move(address)), mPort(std::move(port)),
      mTimeoutSeconds(timeoutSeconds) {}

TlsProbe::~TlsProbe() = default;

// Frees the certificates along with the stack, so each one pushed must be the chain's own copy;
// Ask uses X509_dup for that.
void TlsProbe::FreeChain::operator()(stack_st_X509* chain) const {
    sk_X509_pop_free(chain, X509_free);
}

TlsProbe::Answer TlsProbe::Ask() {
    // Cleared first, so that after a failed attempt WhatIsWrong cannot judge the chain of an
    // earlier one.
    mChain.reset();
    mFailure.clear();
    // The clock starts before the name lookup, so a slow lookup takes from the time left for
    // connecting.
    const auto deadline = Clock::now() + std::chrono::seconds(mTimeoutSeconds);
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    // A given address must be numeric; the flag keeps getaddrinfo from asking a name server about
    // it.
    hints.ai_flags = mAddress.isEmpty() ? 0 : AI_NUMERICHOST;
    addrinfo* found = nullptr;
    const QByteArray where = (mAddress.isEmpty() ? mHost : mAddress).toUtf8();
    if (::getaddrinfo(where.constData(), mPort.toUtf8().constData(), &hints, &found) != 0) {
        mFailure = QStringLiteral("der Name des Servers ließ sich nicht auflösen");
        return Answer::NotReached;
    }
    const std::unique_ptr<addrinfo, FreedBy<freeaddrinfo>> addresses(found);
    const UniqueFd socket = ConnectTo(addresses.get(), deadline, mFailure);
    if (!socket.IsValid())
        return Answer::NotReached;
    // The PostgreSQL protocol's request for TLS: length 8, code 1234.5679.
    const unsigned char request[8] = {0, 0, 0, 8, 0x04, 0xd2, 0x16, 0x2f};
    // Just one byte is read, as the server's answer to this request is a single letter; what
    // follows on the socket belongs to the TLS handshake.
    char answer = 0;
    // MSG_NOSIGNAL makes a connection the server has closed an error here instead of a SIGPIPE,
    // which would end the program.
    if (::send(socket.get(), request, sizeof request, MSG_NOSIGNAL) != sizeof request ||
        ::recv(socket.get(), &answer, 1, 0) != 1) {
        mFailure = QStringLiteral("der Server antwortete nicht auf die Bitte um TLS");
        return Answer::NotReached;
    }
    if (answer != 'S')
        return Answer::NoTls;
    // The order of declaration counts: ssl goes first, then the context, and the socket last.
    // SSL_set_fd does not take the socket over, so `socket` remains its owner.
    const std::unique_ptr<SSL_CTX, FreedBy<SSL_CTX_free>> context(SSL_CTX_new(TLS_client_method()));
    const std::unique_ptr<SSL, FreedBy<SSL_free>> ssl(context ? SSL_new(context.get()) : nullptr);
    if (!ssl || SSL_set_fd(ssl.get(), socket.get()) != 1) {
        mFailure = QStringLiteral("zu wenig Speicher");
        return Answer::NotReached;
    }
    // Only taken, not trusted: the check follows.
    SSL_set_verify(ssl.get(), SSL_VERIFY_NONE, nullptr);
    // The server name extension lets a server with several certificates choose the right one. It
    // is defined for host names only, so an address is not sent.
    const QByteArray name = mHost.toUtf8();
    if (!mHost.isEmpty() && !IsAddressLiteral(mHost))
        SSL_set_tlsext_host_name(ssl.get(), name.constData());
    if (SSL_connect(ssl.get()) != 1) {
        mFailure = QStringLiteral("der TLS-Handshake mit dem Server kam nicht zustande");
        return Answer::NotReached;
    }
    // The chain is built apart and moved to mChain only at the end, so a non-null mChain holds at
    // least the server's own certificate, at index 0, where WhatIsWrong looks for it.
    std::unique_ptr<stack_st_X509, FreeChain> chain(sk_X509_new_null());
    const Certificate own(SSL_get1_peer_certificate(ssl.get()));
    if (!chain || !own || sk_X509_push(chain.get(), X509_dup(own.get())) <= 0) {
        mFailure = QStringLiteral("der Server schickte kein Zertifikat");
        return Answer::NotReached;
    }
    // On the client's side the chain the server sent holds its own certificate first.
    if (STACK_OF(X509)* sent = SSL_get_peer_cert_chain(ssl.get())) {
        // Starts at 1 because the server's own certificate is in the chain already. `sent` belongs
        // to ssl and goes with it, hence the copies.
        for (int i = 1; i < sk_X509_num(sent); ++i)
            sk_X509_push(chain.get(), X509_dup(sk_X509_value(sent, i)));
    }
    SSL_shutdown(ssl.get());
    mChain = std::move(chain);
    return Answer::Certificates;
}

// An empty result means that no fault was found or that there is no chain to check, so the caller
// has to go by the answer of Ask first. The chain is checked before the name, and only the first
// fault is told.
QString TlsProbe::WhatIsWrong(const QString& rootFile, bool checkName) const {
    if (!mChain || sk_X509_num(mChain.get()) < 1)
        return QString();
    X509* own = sk_X509_value(mChain.get(), 0);
    // The store gets nothing but rootFile; the system's own authorities do not count here.
    const std::unique_ptr<X509_STORE, FreedBy<X509_STORE_free>> store(X509_STORE_new());
    if (!store || X509_STORE_load_file(store.get(), QFile::encodeName(rootFile).constData()) != 1)
        return QStringLiteral("Die Datei der Zertifizierungsstelle ") + rootFile +
               QStringLiteral(" (sslrootcert) ließ sich nicht als Zertifikat lesen; ohne sie "
                              "lässt sich nicht prüfen, ob der richtige Server antwortet.");
    // The server's chain is passed in as untrusted: its certificates may serve as links on the way
    // up, but the path must end at one from the store.
    const std::unique_ptr<X509_STORE_CTX, FreedBy<X509_STORE_CTX_free>> check(X509_STORE_CTX_new());
    if (check && X509_STORE_CTX_init(check.get(), store.get(), own, mChain.get()) == 1 &&
        X509_verify_cert(check.get()) != 1) {
        // `bad` is borrowed from the check and may be null when the fault is tied to no single
        // certificate; the server's own is named then.
        X509* bad = X509_STORE_CTX_get_current_cert(check.get());
        const int error = X509_STORE_CTX_get_error(check.get());
        return ChainFault(error, bad ? bad : own, !bad || X509_cmp(bad, own) == 0, rootFile);
    }
    // Without checkName a certificate from the right authority is enough, whatever name it holds.
    if (!checkName)
        return QString();
    const QByteArray host = mHost.toUtf8();
    // An address is compared with the certificate's IP entries, a name with its DNS entries, where
    // a wildcard covers one label: *.example.org fits db.example.org but not a.db.example.org.
    // Both functions return negative values on errors, so only 1 counts as a match.
    const bool fits =
        IsAddressLiteral(mHost)
            ? X509_check_ip_asc(own, host.constData(), 0) == 1
            : X509_check_host(own, host.constData(), size_t(host.size()), 0, nullptr) == 1;
    if (fits)
        return QString();
    return QStringLiteral("Das Zertifikat des Servers (") + CertificateWords(own) +
           QStringLiteral(") lautet auf ") + NamesIn(own) +
           QStringLiteral(", verbunden wurde aber mit „") + mHost +
           QStringLiteral("“: es antwortet ein anderer Rechner, oder host= nennt den Server mit "
                          "einem Namen, den sein Zertifikat nicht hat.");
}

// A null `ssl`, as for an unencrypted connection, gives an empty text. SSL_get1_peer_certificate
// hands out a reference of its own, which Certificate releases.
QString DescribePeerCertificate(ssl_st* ssl) {
    const Certificate own(ssl ? SSL_get1_peer_certificate(ssl) : nullptr);
    return own ? CertificateWords(own.get()) : QString();
}

} // namespace qh
