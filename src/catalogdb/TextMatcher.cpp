#include "catalogdb/TextMatcher.h"

#include <QChar>
#include <algorithm>
#include <memory>

namespace qh {

namespace {

// Lower case of one UTF-16 unit. QString::toLower maps every character on its own (no
// context), each to one character, except U+0130 (capital I with dot), which becomes two; so
// for a text without that letter and without surrogates (whose lower case depends on the pair)
// the lower case of the text is the lower case of each unit.
const char16_t* LowerTable() {
    static const std::unique_ptr<char16_t[]> table = [] {
        auto t = std::make_unique<char16_t[]>(0x10000);
        for (char32_t u = 0; u < 0x10000; ++u)
            t[u] = char16_t(QChar::toLower(u));
        return t;
    }();
    return table.get();
}

// Whether a text holds a unit that does not lower on its own.
bool NeedsWholeText(QStringView text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u & 0xF800) == 0xD800 || u == 0x130)
            return true;
    }
    return false;
}

} // namespace

TextMatcher::TextMatcher(const QString& wanted) : mWanted(wanted.toLower()) {
    const qsizetype length = mWanted.size();
    const std::uint16_t most = std::uint16_t(std::min<qsizetype>(length, 0xFFFF));
    mShift.fill(std::max<std::uint16_t>(most, 1));
    for (qsizetype k = 0; k + 1 < length; ++k)
        mShift[mWanted.at(k).unicode() & 0xFF] =
            std::uint16_t(std::min<qsizetype>(length - 1 - k, 0xFFFF));
}

bool TextMatcher::Matches(QStringView text) const {
    return IndexIn(text) >= 0;
}

qsizetype TextMatcher::IndexIn(QStringView text) const {
    const qsizetype m = mWanted.size();
    if (m == 0)
        return 0;
    if (NeedsWholeText(text)) {
        const QString lowered = text.toString().toLower();
        const qsizetype at = lowered.indexOf(mWanted);
        // Where lowering changed the length, the place in the lowered text is near enough.
        return at < 0 ? -1 : std::min(at, text.size() - 1);
    }
    const qsizetype n = text.size();
    if (n < m)
        return -1;
    // Horspool's search over the text as lowered unit by unit.
    const char16_t* lower = LowerTable();
    const char16_t* hay = text.utf16();
    const auto* needle = reinterpret_cast<const char16_t*>(mWanted.utf16());
    const char16_t last = needle[m - 1];
    for (qsizetype end = m - 1; end < n;) {
        const char16_t unit = lower[hay[end]];
        if (unit == last) {
            const char16_t* start = hay + (end - (m - 1));
            qsizetype k = m - 2;
            while (k >= 0 && lower[start[k]] == needle[k])
                --k;
            if (k < 0)
                return end - (m - 1);
        }
        end += mShift[unit & 0xFF];
    }
    return -1;
}

} // namespace qh
