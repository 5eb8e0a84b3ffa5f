#pragma once

#include <QString>
#include <QStringList>
#include <memory>

struct evp_pkey_st;
struct x509_st;

namespace qh::test {

// A certification authority for tests of TLS, made with OpenSSL in memory: its own key and a
// self-signed certificate, and the server certificates it signs, each with the names and the
// time it holds for that a case needs (an expired one, one not valid yet, one for another name).
class TestAuthority {
public:
    explicit TestAuthority(const QString& commonName);
    ~TestAuthority();
    TestAuthority(const TestAuthority&) = delete;
    TestAuthority& operator=(const TestAuthority&) = delete;

    // The authority's certificate as a PEM file (what a workstation gets as sslrootcert).
    bool WriteCertificate(const QString& path) const;
    // A server certificate for `commonName` with the DNS names `names`, valid from now plus
    // `fromSeconds` to now plus `toSeconds`, signed by this authority (or by itself when
    // `selfSigned`), written as PEM with its key (mode 0600). False when OpenSSL fails.
    bool IssueServer(const QString& commonName, const QStringList& names, long fromSeconds,
                     long toSeconds, const QString& certificatePath, const QString& keyPath,
                     bool selfSigned = false) const;

private:
    struct FreeKey {
        void operator()(evp_pkey_st* key) const;
    };
    struct FreeCertificate {
        void operator()(x509_st* certificate) const;
    };
    std::unique_ptr<evp_pkey_st, FreeKey> mKey;
    std::unique_ptr<x509_st, FreeCertificate> mCertificate;
};

} // namespace qh::test
