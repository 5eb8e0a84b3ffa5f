#include "catalogdb/GermanOrder.h"

#include <QChar>
#include <algorithm>
#include <array>
#include <cstring>

namespace qh {

namespace {

// Code points one after another from UTF-16.
class Utf16Source {
public:
    explicit Utf16Source(QStringView text) : mPos(text.utf16()), mEnd(mPos + text.size()) {}
    bool Next(char32_t& c) {
        if (mPos == mEnd)
            return false;
        const char16_t unit = *mPos++;
        if (QChar::isHighSurrogate(unit) && mPos != mEnd && QChar::isLowSurrogate(*mPos)) {
            c = QChar::surrogateToUcs4(unit, *mPos++);
        } else {
            c = unit;
        }
        return true;
    }

private:
    const char16_t* mPos;
    const char16_t* mEnd;
};

// Code points one after another from UTF-8; a byte that starts no valid sequence stands for
// itself, so damaged text still sorts the same way every time.
class Utf8Source {
public:
    Utf8Source(const char* text, int bytes)
        : mPos(reinterpret_cast<const unsigned char*>(text)), mEnd(mPos + (bytes > 0 ? bytes : 0)) {
    }
    bool Next(char32_t& c) {
        if (mPos == mEnd)
            return false;
        const unsigned char lead = *mPos++;
        int more = 0;
        if (lead < 0x80) {
            c = lead;
            return true;
        }
        if ((lead & 0xE0) == 0xC0) {
            c = lead & 0x1F;
            more = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            c = lead & 0x0F;
            more = 2;
        } else if ((lead & 0xF8) == 0xF0) {
            c = lead & 0x07;
            more = 3;
        } else {
            c = lead;
            return true;
        }
        if (mEnd - mPos < more) {
            c = lead;
            return true;
        }
        for (int i = 0; i < more; ++i) {
            if ((mPos[i] & 0xC0) != 0x80) {
                c = lead;
                return true;
            }
        }
        for (int i = 0; i < more; ++i)
            c = (c << 6) | (*mPos++ & 0x3F);
        return true;
    }

private:
    const unsigned char* mPos;
    const unsigned char* mEnd;
};

// The letters of the first step for the code points below kTableEnd: base letter, lower case;
// ß (and the capital ẞ outside the table) stand for two letters.
constexpr char32_t kTableEnd = 0x250;

struct Letters {
    char32_t first;
    char32_t second; // 0 when one letter
};

const std::array<Letters, kTableEnd>& LetterTable() {
    static const std::array<Letters, kTableEnd> table = [] {
        std::array<Letters, kTableEnd> t{};
        for (char32_t c = 0; c < kTableEnd; ++c) {
            char32_t base = c;
            if (c >= 0x80) {
                const QString decomposed =
                    QString(QChar(char16_t(c))).normalized(QString::NormalizationForm_D);
                if (!decomposed.isEmpty())
                    base = decomposed.at(0).unicode();
            }
            t[c] = {QChar::toCaseFolded(base), 0};
        }
        t[0xDF] = {U's', U's'};
        return t;
    }();
    return table;
}

// Turns a source of code points into the letters the comparison looks at.
template <typename Source, int Step> class Weights {
public:
    explicit Weights(Source source) : mSource(source) {}
    bool Next(char32_t& c) {
        if (mPending) {
            c = mPending;
            mPending = 0;
            return true;
        }
        if (!mSource.Next(c))
            return false;
        if constexpr (Step == 0) {
            if (c < 0x80) {
                if (c >= U'A' && c <= U'Z')
                    c += U'a' - U'A';
            } else if (c < kTableEnd) {
                const Letters letters = LetterTable()[c];
                c = letters.first;
                mPending = letters.second;
            } else if (c == 0x1E9E) { // capital sharp s
                c = U's';
                mPending = U's';
            } else {
                c = QChar::toCaseFolded(c);
            }
        } else if constexpr (Step == 1) {
            c = QChar::toCaseFolded(c); // accents count now, case still not
        }
        return true;
    }

private:
    Source mSource;
    char32_t mPending = 0;
};

template <int Step, typename Source> int CompareStep(Source a, Source b) {
    Weights<Source, Step> wa(a);
    Weights<Source, Step> wb(b);
    for (;;) {
        char32_t ca = 0;
        char32_t cb = 0;
        const bool hasA = wa.Next(ca);
        const bool hasB = wb.Next(cb);
        if (!hasA || !hasB)
            return int(hasA) - int(hasB);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
}

int Sign(int v) {
    return (v > 0) - (v < 0);
}

char32_t FoldAscii(char32_t c) {
    return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
}

// Most names are plain ASCII: those are compared letter by letter without the tables. Returns
// the result, or sets `from` to where the first non-ASCII character stands (the letters before
// it are equal ignoring case) and returns 2.
template <typename Unit>
int CompareAsciiStart(const Unit* a, qsizetype aSize, const Unit* b, qsizetype bSize,
                      qsizetype& from) {
    const qsizetype common = std::min(aSize, bSize);
    for (qsizetype i = 0; i < common; ++i) {
        const auto ua = char32_t(a[i]);
        const auto ub = char32_t(b[i]);
        if ((ua | ub) >= 0x80) {
            from = i;
            return 2;
        }
        const char32_t fa = FoldAscii(ua);
        const char32_t fb = FoldAscii(ub);
        if (fa != fb)
            return fa < fb ? -1 : 1;
    }
    if (aSize != bSize) {
        // Every character left gives at least one letter, so the shorter text comes first.
        return aSize < bSize ? -1 : 1;
    }
    from = common;
    return 3; // equal ignoring case; the case decides
}

} // namespace

int GermanCompare(QStringView a, QStringView b) {
    qsizetype from = 0;
    const int quick = CompareAsciiStart(a.utf16(), a.size(), b.utf16(), b.size(), from);
    if (quick == 3)
        return Sign(QStringView(a).compare(b));
    if (quick != 2)
        return quick;
    if (const int c = CompareStep<0>(Utf16Source(a.mid(from)), Utf16Source(b.mid(from))); c != 0)
        return c;
    if (const int c = CompareStep<1>(Utf16Source(a), Utf16Source(b)); c != 0)
        return c;
    return CompareStep<2>(Utf16Source(a), Utf16Source(b));
}

int GermanCompareUtf8(const char* a, int aBytes, const char* b, int bBytes) {
    const auto* ua = reinterpret_cast<const unsigned char*>(a);
    const auto* ub = reinterpret_cast<const unsigned char*>(b);
    qsizetype from = 0;
    const int quick = CompareAsciiStart(ua, aBytes, ub, bBytes, from);
    if (quick == 3) {
        const int c = std::memcmp(a, b, size_t(aBytes));
        return Sign(c);
    }
    if (quick != 2)
        return quick;
    const int rest = int(from);
    if (const int c = CompareStep<0>(Utf8Source(a + rest, aBytes - rest),
                                     Utf8Source(b + rest, bBytes - rest));
        c != 0)
        return c;
    if (const int c = CompareStep<1>(Utf8Source(a, aBytes), Utf8Source(b, bBytes)); c != 0)
        return c;
    return CompareStep<2>(Utf8Source(a, aBytes), Utf8Source(b, bBytes));
}

int GermanComparePrimary(QStringView a, QStringView b) {
    return CompareStep<0>(Utf16Source(a), Utf16Source(b));
}

bool GermanPrimaryStartsWith(QStringView text, QStringView prefix) {
    Weights<Utf16Source, 0> wt{Utf16Source(text)};
    Weights<Utf16Source, 0> wp{Utf16Source(prefix)};
    for (;;) {
        char32_t cp = 0;
        char32_t ct = 0;
        if (!wp.Next(cp))
            return true;
        if (!wt.Next(ct) || ct != cp)
            return false;
    }
}

} // namespace qh
