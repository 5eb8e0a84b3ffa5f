#pragma once

#include <QString>
#include <memory>

struct ssl_st;
struct stack_st_X509;

namespace qh {

// What a server's TLS is, found by the program itself: libpq says only "certificate verify
// failed", and in words that depend on the locale. The probe asks the server for TLS the way
// libpq does (the SSLRequest of the PostgreSQL protocol), takes the certificates the server
// sends without trusting them, closes the connection, and can check them against the team's
// authority and the server's name.
class TlsProbe {
public:
    enum class Answer { NotReached, NoTls, Certificates };

    // `host` is the name the certificate must hold (also sent as the TLS server name);
    // `address`, when not empty, is where to connect instead of the name's addresses.
    TlsProbe(QString host, QString address, QString port, int timeoutSeconds);
    ~TlsProbe();
    TlsProbe(const TlsProbe&) = delete;
    TlsProbe& operator=(const TlsProbe&) = delete;

    // Connects, asks for TLS and takes the certificates; NotReached with the reason in
    // failure().
    Answer Ask();
    const QString& failure() const { return mFailure; }

    // After Certificates: what is wrong with them as a German sentence naming the server's
    // certificate, checked against the authorities in `rootFile` and, with `checkName`, against
    // the host name; empty when the check finds nothing wrong.
    QString WhatIsWrong(const QString& rootFile, bool checkName) const;

private:
    struct FreeChain {
        void operator()(stack_st_X509* chain) const;
    };
    QString mHost;
    QString mAddress;
    QString mPort;
    int mTimeoutSeconds;
    QString mFailure;
    std::unique_ptr<stack_st_X509, FreeChain> mChain; // the server's own certificate first
};

// The certificate of an open TLS connection (libpq's), in the same words the probe uses: whose
// it is, from whom and until when it holds. Empty when there is none.
QString DescribePeerCertificate(ssl_st* ssl);

// Whether a host is written as an address (IPv4 or IPv6) rather than a name, and whether it is
// this machine's own (a loopback address or "localhost").
bool IsAddressLiteral(const QString& host);
bool IsThisMachine(const QString& host);

} // namespace qh
