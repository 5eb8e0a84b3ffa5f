#include "AccessDamage.h"

#include <QRandomGenerator>

#include <array>
#include <cstring>
#include <utility>

namespace qh::test {

namespace {

// The stream that hides the header from byte 0x18 on: RC4 with the key 0x6b39dac7.
std::array<unsigned char, 128> HeaderStream() {
    std::array<unsigned char, 256> state{};
    for (int i = 0; i < 256; ++i)
        state[size_t(i)] = static_cast<unsigned char>(i);
    const unsigned char key[] = {0xc7, 0xda, 0x39, 0x6b};
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + state[size_t(i)] + key[i % 4]) & 0xff;
        std::swap(state[size_t(i)], state[size_t(j)]);
    }
    std::array<unsigned char, 128> stream{};
    for (int n = 0, i = 0, j = 0; n < 128; ++n) {
        i = (i + 1) & 0xff;
        j = (j + state[size_t(i)]) & 0xff;
        std::swap(state[size_t(i)], state[size_t(j)]);
        stream[size_t(n)] = state[(state[size_t(i)] + state[size_t(j)]) & 0xff];
    }
    return stream;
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
