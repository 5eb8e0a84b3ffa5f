#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace qh::jet {

// Turns the stored bytes of a text (text, memo, a name) into Unicode as Access reads them.
// From Jet 4 on a text is UTF-16 (surrogate pairs for characters outside the BMP), either as it
// is or, after the mark FF FE, compressed: single bytes for characters below U+0100, a zero byte
// switching between that and two-byte units; half a surrogate pair, which UTF-8 cannot hold,
// becomes U+FFFD and is counted. Jet 3 keeps a text in the file's code page; a byte
// the code page leaves undefined becomes the character Windows maps it to (U+0080 to U+009F),
// and is counted.
class TextDecoder {
public:
    TextDecoder(bool jet3, int codePage);
    ~TextDecoder();
    TextDecoder(const TextDecoder&) = delete;
    TextDecoder& operator=(const TextDecoder&) = delete;

    // Nothing when the bytes cannot be a stored text: an odd length of UTF-16 whose last byte
    // is not zero (its bounds in the row were moved).
    std::optional<QString> Decode(const QByteArray& stored);
    // How many bytes undefined in the code page were read so far.
    long long UndefinedBytes() const { return mUndefined; }
    // How many halves of surrogate pairs were read so far.
    long long HalfPairs() const { return mHalfPairs; }
    int CodePage() const { return mCodePage; }

private:
    QString DecodeCodePage(const QByteArray& stored);

    bool mJet3;
    int mCodePage;
    void* mIconv = nullptr; // iconv_t from the code page to UTF-16LE; none for a Jet 4 file
    long long mUndefined = 0;
    long long mHalfPairs = 0;
};

// Access keeps a date as days since 30 Dec 1899, the fraction being the time of day; before
// that day the whole part counts back and the fraction still counts forward. Nothing for a
// value that is no date Access keeps: not a number, or a day before 1 Jan 100 or after
// 31 Dec 9999.
std::optional<QByteArray> AccessDateText(double value);

// A Date/Time Extended value (Access 2019): 42 ASCII digits, days since 1 Jan 0001, seconds of
// the day and 100-nanosecond ticks ("0000000000000737424:0000000043200.0000000"), as
// "yyyy-MM-dd hh:mm:ss" with the fraction of a second after a dot when it is not zero. Nothing
// when the bytes are no such value.
std::optional<QByteArray> ExtendedDateText(const QByteArray& stored);

} // namespace qh::jet
