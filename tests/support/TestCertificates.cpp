/*
 * Makes keys and X.509 certificates with OpenSSL and writes them as PEM files. The authority
 * builds its own key and self-signed certificate once, in its constructor, and keeps both for its
 * lifetime. Each issued server certificate gets a fresh key and is signed last, after its names,
 * times and extensions are set, because the signature covers them all.
 */
#include "TestCertificates.h"

#include <QFile>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace qh::test {

namespace {

// The caller owns the key and frees it with EVP_PKEY_free.
EVP_PKEY* NewKey() {
    return EVP_EC_gen("P-256");
}

void SetName(X509_NAME* name, const QString& commonName) {
    const QByteArray text = commonName.toUtf8();
    // The length -1 lets OpenSSL measure the zero-terminated text; the last two arguments append
    // the entry as a new part of the name.
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(text.constData()), -1, -1, 0);
}

// The value is text in the syntax of an OpenSSL configuration file. The certificate must already
// hold its public key, because "hash" is computed from it. A value OpenSSL cannot parse adds no
// extension.
void AddExtension(X509* certificate, X509* issuer, int nid, const QByteArray& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    if (X509_EXTENSION* extension =
            X509V3_EXT_conf_nid(nullptr, &context, nid, value.constData())) {
        // X509_add_ext stores a copy, so the extension made here still has to be freed.
        X509_add_ext(certificate, extension, -1);
        X509_EXTENSION_free(extension);
    }
}

X509* NewCertificate(EVP_PKEY* key, const QString& commonName, long fromSeconds, long toSeconds) {
    static long serial = 1;
    X509* certificate = X509_new();
    // Versions count from zero, so 2 means X.509 version 3, the one that allows extensions.
    X509_set_version(certificate, 2);
    // The counter is raised first, so the first certificate gets serial 2 and no two of one run
    // share a number.
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), ++serial);
    X509_gmtime_adj(X509_getm_notBefore(certificate), fromSeconds);
    X509_gmtime_adj(X509_getm_notAfter(certificate), toSeconds);
    X509_set_pubkey(certificate, key);
    SetName(X509_get_subject_name(certificate), commonName);
    return certificate;
}

template <class Write> bool WritePem(const QString& path, Write write) {
    QFile::remove(path);
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "w");
    if (!file)
        return false;
    const bool written = write(file) == 1;
    // fclose comes first so that the file is closed even after a failed write; it also reports
    // errors that show up only when the buffer is flushed.
    return std::fclose(file) == 0 && written;
}

} // namespace

void TestAuthority::FreeKey::operator()(evp_pkey_st* key) const {
    EVP_PKEY_free(key);
}

void TestAuthority::FreeCertificate::operator()(x509_st* certificate) const {
    X509_free(certificate);
}

TestAuthority::TestAuthority(const QString& commonName) : mKey(NewKey()) {
    // Valid from one hour ago until one day ahead.
    X509* certificate = NewCertificate(mKey.get(), commonName, -3600, 86400);
    X509_set_issuer_name(certificate, X509_get_subject_name(certificate));
    AddExtension(certificate, certificate, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(certificate, certificate, NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(certificate, certificate, NID_subject_key_identifier, "hash");
    X509_sign(certificate, mKey.get(), EVP_sha256());
    mCertificate.reset(certificate);
}

TestAuthority::~TestAuthority() = default;

bool TestAuthority::WriteCertificate(const QString& path) const {
    return WritePem(path, [&](FILE* file) { return PEM_write_X509(file, mCertificate.get()); });
}

bool TestAuthority::IssueServer(const QString& commonName, const QStringList& names,
                                long fromSeconds, long toSeconds, const QString& certificatePath,
                                const QString& keyPath, bool selfSigned) const {
    const std::unique_ptr<EVP_PKEY, FreeKey> key(NewKey());
    const std::unique_ptr<X509, FreeCertificate> certificate(
        NewCertificate(key.get(), commonName, fromSeconds, toSeconds));
    // A self-signed certificate names itself as issuer, and below it is signed with its own key,
    // so name and signature agree.
    X509* issuer = selfSigned ? certificate.get() : mCertificate.get();
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(issuer));
    QStringList entries;
    // The names a and b become "DNS:a,DNS:b"; without names the extension is left out.
    for (const QString& name : names)
        entries << QStringLiteral("DNS:") + name;
    if (!entries.isEmpty())
        AddExtension(certificate.get(), issuer, NID_subject_alt_name,
                     entries.join(QLatin1Char(',')).toUtf8());
    AddExtension(certificate.get(), issuer, NID_ext_key_usage, "serverAuth");
    // X509_sign returns the size of the signature, so zero or less means failure.
    if (X509_sign(certificate.get(), selfSigned ? key.get() : mKey.get(), EVP_sha256()) <= 0)
        return false;
    const bool written =
        WritePem(certificatePath,
                 [&](FILE* file) { return PEM_write_X509(file, certificate.get()); }) &&
        WritePem(keyPath, [&](FILE* file) {
            return PEM_write_PrivateKey(file, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
        });
    return written &&
           QFile::setPermissions(keyPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace qh::test
