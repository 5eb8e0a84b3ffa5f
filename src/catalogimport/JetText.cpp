#include "catalogimport/JetText.h"

#include <QDate>

#include <cerrno>
#include <cmath>
#include <iconv.h>

namespace qh::jet {

namespace {

iconv_t NoConverter() {
    return reinterpret_cast<iconv_t>(-1); // NOLINT(performance-no-int-to-ptr): iconv's own mark
}

} // namespace

TextDecoder::TextDecoder(bool jet3, int codePage) : mJet3(jet3), mCodePage(codePage) {
    if (!jet3)
        return;
    // A file without a code page of its own was written with the Western one.
    if (mCodePage <= 0)
        mCodePage = 1252;
    iconv_t converter = iconv_open("UTF-16LE", QByteArray("CP" + QByteArray::number(mCodePage)));
    if (converter == NoConverter()) {
        mCodePage = 1252;
        converter = iconv_open("UTF-16LE", "CP1252");
    }
    if (converter != NoConverter())
        mIconv = converter;
}

TextDecoder::~TextDecoder() {
    if (mIconv)
        iconv_close(static_cast<iconv_t>(mIconv));
}

std::optional<QString> TextDecoder::Decode(const QByteArray& stored) {
    if (mJet3)
        return DecodeCodePage(stored);
    const auto* bytes = reinterpret_cast<const unsigned char*>(stored.constData());
    const qsizetype size = stored.size();
    std::u16string units;
    units.reserve(size_t(size));
    if (size >= 2 && bytes[0] == 0xff && bytes[1] == 0xfe) {
        bool compressed = true;
        for (qsizetype at = 2; at < size;) {
            if (bytes[at] == 0) {
                compressed = !compressed;
                ++at;
            } else if (compressed) {
                units.push_back(char16_t(bytes[at++]));
            } else if (size - at >= 2) {
                units.push_back(char16_t(bytes[at] | bytes[at + 1] << 8));
                at += 2;
            } else {
                return std::nullopt; // half a unit at the end
            }
        }
    } else {
        // A last odd byte of zero is room Access leaves after the text; any other odd end
        // means the text's bounds in the row were moved.
        if (size % 2 != 0 && bytes[size - 1] != 0)
            return std::nullopt;
        for (qsizetype at = 0; at + 1 < size; at += 2)
            units.push_back(char16_t(bytes[at] | bytes[at + 1] << 8));
    }
    // Half a surrogate pair (a text cut after its first half, as a field's length in UTF-16
    // units may leave it) has no form in UTF-8: it becomes the replacement character, counted.
    for (size_t at = 0; at < units.size(); ++at) {
        const bool high = QChar::isHighSurrogate(units[at]);
        if (high && at + 1 < units.size() && QChar::isLowSurrogate(units[at + 1])) {
            ++at;
        } else if (high || QChar::isLowSurrogate(units[at])) {
            units[at] = char16_t(QChar::ReplacementCharacter);
            ++mHalfPairs;
        }
    }
    return QString::fromUtf16(units.data(), qsizetype(units.size()));
}

QString TextDecoder::DecodeCodePage(const QByteArray& stored) {
    QString text;
    text.reserve(stored.size());
    auto* converter = static_cast<iconv_t>(mIconv);
    QByteArray input = stored;
    char* in = input.data();
    auto left = size_t(input.size());
    std::u16string out(left * 2 + 4, u'\0');
    while (left > 0) {
        if (!converter) {
            // Without a converter each byte is its Latin-1 character.
            text.append(QChar(char16_t(static_cast<unsigned char>(*in))));
            ++in;
            --left;
            continue;
        }
        char* to = reinterpret_cast<char*>(out.data());
        size_t room = out.size() * sizeof(char16_t);
        const size_t done = iconv(converter, &in, &left, &to, &room);
        text.append(QStringView(out.data(), qsizetype((to - reinterpret_cast<char*>(out.data())) /
                                                      qsizetype(sizeof(char16_t)))));
        if (done != size_t(-1) || left == 0)
            continue;
        // A byte the code page leaves undefined (or half a character at the end): Windows
        // makes it the control character of the same number.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        text.append(QChar(char16_t(static_cast<unsigned char>(*in))));
        ++mUndefined;
        ++in;
        --left;
    }
    return text;
}

std::optional<QByteArray> AccessDateText(double value) {
    constexpr double kFirstDay = -657434; // 1 Jan 100
    constexpr double kLastDay = 2958465;  // 31 Dec 9999
    if (!std::isfinite(value) || std::trunc(value) < kFirstDay || std::trunc(value) > kLastDay)
        return std::nullopt;
    double whole = std::trunc(value);
    long long seconds = std::llround(std::fabs(value - whole) * 86400.0);
    if (seconds >= 86400 && whole >= kLastDay) {
        seconds = 86399; // the last second Access keeps, not a day of the year 10000
    } else if (seconds >= 86400) {
        seconds -= 86400;
        whole += 1;
    }
    const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(whole));
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", date.year(), date.month(), date.day(),
                             int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60))
        .toLatin1();
}

std::optional<QByteArray> ExtendedDateText(const QByteArray& stored) {
    // 19 digits of days, ':', 12 digits of seconds and 7 of ticks, ':', the precision.
    constexpr int kDays = 19;
    constexpr int kSeconds = 12;
    constexpr int kTicks = 7;
    if (stored.size() < kDays + 1 + kSeconds + kTicks || stored.at(kDays) != ':')
        return std::nullopt;
    bool daysOk = false;
    bool secondsOk = false;
    bool ticksOk = false;
    const qint64 days = stored.left(kDays).toLongLong(&daysOk);
    const qint64 seconds = stored.mid(kDays + 1, kSeconds).toLongLong(&secondsOk);
    const QByteArray ticks = stored.mid(kDays + 1 + kSeconds, kTicks);
    ticks.toLongLong(&ticksOk);
    constexpr qint64 kLastDay = 3652058; // 31 Dec 9999
    if (!daysOk || !secondsOk || !ticksOk || days < 0 || days > kLastDay || seconds < 0 ||
        seconds >= 86400)
        return std::nullopt;
    const QDate date = QDate(1, 1, 1).addDays(days);
    QByteArray text =
        QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", date.year(), date.month(), date.day(),
                          int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60))
            .toLatin1();
    if (ticks != QByteArray(kTicks, '0')) {
        QByteArray fraction = ticks;
        while (fraction.endsWith('0'))
            fraction.chop(1);
        text += '.' + fraction;
    }
    return text;
}

} // namespace qh::jet
