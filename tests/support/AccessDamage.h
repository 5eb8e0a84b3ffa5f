#pragma once

#include <QByteArray>

namespace qh::test {

// Ways to damage or change a copy of an Access file, as a fuzzer or an attacker would; the
// regression cases make their files from the samples with these instead of keeping binaries.

// The page size of the file: 2048 bytes for Jet 3, 4096 from Jet 4 on.
int AccessPageSize(const QByteArray& file);
// The page set to zeros.
QByteArray ZeroPage(QByteArray file, int page);
// One byte set to a value.
QByteArray SetByte(QByteArray file, qint64 offset, unsigned char value);
// Four bytes set to 0xFF.
QByteArray SetFourBytesFf(QByteArray file, qint64 offset);
// Every page after the first replaced by noise, as encryption leaves it.
QByteArray ScrambledPages(QByteArray file);
// A Jet 4 file encoded as Access encodes it: every page after the first under RC4 with the key
// from the header (here `key`) XOR the page's number. Readers decode it with that key.
QByteArray EncodedWithHeaderKey(QByteArray file, quint32 key);
// Every page after the table list's (from page 3 on) encrypted with a key the header does not
// hold: the first pages read well, the rest is noise.
QByteArray EncryptedAfterTheTableList(QByteArray file, quint32 key);
// The database password written into the header the way Access keeps it: under the header's
// fixed RC4 stream and, from Jet 4 on, masked with the creation date.
QByteArray WithDatabasePassword(QByteArray file, const QByteArray& password);

} // namespace qh::test
