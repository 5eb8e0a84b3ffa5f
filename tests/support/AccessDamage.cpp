#include "AccessDamage.h"

#include <QRandomGenerator>

#include <array>
#include <cstring>
#include <utility>

namespace qh::test {

namespace {

// `length` bytes of the RC4 stream of a four-byte key (least significant byte first).
QByteArray Rc4Stream(quint32 key, int length) {
    std::array<unsigned char, 256> state{};
    for (int i = 0; i < 256; ++i)
        state[size_t(i)] = static_cast<unsigned char>(i);
    const unsigned char bytes[] = {
        static_cast<unsigned char>(key), static_cast<unsigned char>(key >> 8),
        static_cast<unsigned char>(key >> 16), static_cast<unsigned char>(key >> 24)};
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + state[size_t(i)] + bytes[i % 4]) & 0xff;
        std::swap(state[size_t(i)], state[size_t(j)]);
    }
    QByteArray stream(length, '\0');
    for (int n = 0, i = 0, j = 0; n < length; ++n) {
        i = (i + 1) & 0xff;
        j = (j + state[size_t(i)]) & 0xff;
        std::swap(state[size_t(i)], state[size_t(j)]);
        stream[n] = char(state[(state[size_t(i)] + state[size_t(j)]) & 0xff]);
    }
    return stream;
}

// The stream that hides the header from byte 0x18 on: RC4 with the key 0x6b39dac7.
std::array<unsigned char, 128> HeaderStream() {
    const QByteArray bytes = Rc4Stream(0x6b39dac7, 128);
    std::array<unsigned char, 128> stream{};
    std::memcpy(stream.data(), bytes.constData(), stream.size());
    return stream;
}

// Each page from `first` on run through RC4 with the key `key` XOR its number, as Jet 4
// encodes a file.
QByteArray EncodedPages(QByteArray file, int first, quint32 key) {
    const int size = AccessPageSize(file);
    for (qsizetype page = first; (page + 1) * size <= file.size(); ++page) {
        const QByteArray stream = Rc4Stream(key ^ quint32(page), size);
        for (int n = 0; n < size; ++n)
            file[page * size + n] = char(file[page * size + n] ^ stream[n]);
    }
    return file;
}

} // namespace

int AccessPageSize(const QByteArray& file) {
    return file.size() > 0x14 && file.at(0x14) == 0 ? 2048 : 4096;
}

QByteArray ZeroPage(QByteArray file, int page) {
    const int size = AccessPageSize(file);
    file.replace(qsizetype(page) * size, size, QByteArray(size, '\0'));
    return file;
}

QByteArray SetByte(QByteArray file, qint64 offset, unsigned char value) {
    file[offset] = char(value);
    return file;
}

QByteArray SetFourBytesFf(QByteArray file, qint64 offset) {
    file.replace(offset, 4, QByteArray(4, '\xff'));
    return file;
}

QByteArray ScrambledPages(QByteArray file) {
    QRandomGenerator noise(0x5eed);
    for (qsizetype i = AccessPageSize(file); i < file.size(); ++i)
        file[i] = char(noise.bounded(256));
    return file;
}

QByteArray EncodedWithHeaderKey(QByteArray file, quint32 key) {
    // The key lies in the hidden part of the header, at 0x3e.
    const auto stream = HeaderStream();
    for (int n = 0; n < 4; ++n)
        file[0x3e + n] = char(((key >> (8 * n)) & 0xff) ^ stream[size_t(0x3e - 0x18) + size_t(n)]);
    return EncodedPages(std::move(file), 1, key);
}

QByteArray EncryptedAfterTheTableList(QByteArray file, quint32 key) {
    return EncodedPages(std::move(file), 3, key);
}

QByteArray WithDatabasePassword(QByteArray file, const QByteArray& password) {
    const auto stream = HeaderStream();
    const bool jet3 = file.at(0x14) == 0;
    // The header in clear, to read the creation date from it.
    QByteArray clear = file;
    for (int n = 0; n < 128; ++n)
        clear[0x18 + n] = char(clear[0x18 + n] ^ stream[size_t(n)]);
    std::array<unsigned char, 4> mask{};
    QByteArray stored(jet3 ? 20 : 40, '\0');
    if (jet3) {
        stored.replace(0, password.size(), password);
    } else {
        double created = 0;
        std::memcpy(&created, clear.constData() + 0x72, sizeof created);
        const auto days = quint32(qint32(created));
        for (size_t i = 0; i < 4; ++i)
            mask[i] = static_cast<unsigned char>(days >> (8 * i));
        for (qsizetype i = 0; i < password.size(); ++i)
            stored[2 * i] = password[i]; // UCS-2
    }
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const auto plain = static_cast<unsigned char>(stored[i] ^ mask[size_t(i % 4)]);
        file[0x42 + i] = char(plain ^ stream[size_t(0x42 - 0x18 + i)]);
    }
    return file;
}

} // namespace qh::test
