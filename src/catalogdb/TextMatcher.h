#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>

namespace qh {

// Finds a text inside others ignoring letter case, exactly as lower-casing both and looking for
// the one in the other would (QString::toLower, then contains), but without making a lower-case
// copy of every text it looks at. Made once per search; a search over a large catalog tests
// every row with it.
class TextMatcher {
public:
    explicit TextMatcher(const QString& wanted);

    // Whether `text` holds the wanted text ignoring case. An empty wanted text is in every text.
    bool Matches(QStringView text) const;
    // Where the wanted text first begins in `text` ignoring case (-1: nowhere; 0 for an empty
    // wanted text), for marking it.
    qsizetype IndexIn(QStringView text) const;
    // The wanted text in lower case.
    const QString& wanted() const { return mWanted; }

private:
    QString mWanted;
    // How far the window may move on when its last unit, lowered, has these low eight bits.
    std::array<std::uint16_t, 256> mShift{};
};

} // namespace qh
