#include "catalogdb/TextMatcher.h"

#include <QRandomGenerator>
#include <QStringList>
#include <gtest/gtest.h>

namespace qh {
namespace {

// What the search did before it had a matcher: both texts lowered, then contains.
bool Lowered(const QString& text, const QString& wanted) {
    return text.toLower().contains(wanted.toLower());
}

QString Letter(char32_t c) {
    return QString::fromUcs4(&c, 1);
}

// Every character of the first plane and every letter with a case beyond it, alone and inside a
// text, looked for in its own case, in lower and in upper case and as its case-folded form: the
// matcher says what lowering both says.
TEST(TextMatcher, AgreesWithLowerCasingForEveryCharacter) {
    int checked = 0;
    for (char32_t c = 1; c < 0x110000; ++c) {
        // Beyond the first plane only letters with a case; no surrogate stands alone.
        if ((c >= 0xD800 && c < 0xE000) ||
            (c >= 0x10000 && QChar::toLower(c) == c && QChar::toUpper(c) == c))
            continue;
        const QString letter = Letter(c);
        const QString text = QStringLiteral("ab") + letter + QStringLiteral("cd");
        const QString folded = Letter(QChar::toCaseFolded(c));
        QStringList wanteds;
        wanteds << letter << letter.toLower() << letter.toUpper() << folded
                << QStringLiteral("b") + letter.toUpper() << letter + QStringLiteral("C")
                << QStringLiteral("B") + folded + QStringLiteral("c");
        for (const QString& wanted : wanteds) {
            const TextMatcher matcher(wanted);
            ASSERT_EQ(matcher.Matches(text), Lowered(text, wanted))
                << std::hex << unsigned(c) << " in " << text.toStdString() << " for "
                << wanted.toStdString();
            ASSERT_EQ(matcher.Matches(letter), Lowered(letter, wanted)) << std::hex << unsigned(c);
            ++checked;
        }
    }
    EXPECT_GT(checked, 100000);
}

TEST(TextMatcher, GermanLettersAndTheOddOnes) {
    struct Case {
        const char* text;
        const char* wanted;
        bool found;
    };
    const Case cases[] = {
        {"MASSE UND GRÖSSE", "größe", false}, // ß is no "ss" when lowering
        {"MASSE UND GRÖSSE", "grösse", true},
        {"Straße", "STRAßE", true},
        {"STRAẞE", "straße", true},
        {"Ärger über Öl", "äRGER ÜBER öL", true},
        {"İstanbul", "i̇stanbul", true}, // the dotted capital I lowers to two letters
        {"İstanbul", "istanbul", false},
        {"Wİ", "wi", true},
        {"µ", "μ", false}, // micro sign and mu fold alike but lower apart
        {"ς", "σ", false},
        {"𐐀𐐁", "𐐨𐐩", true},
        {"x", "", true},
        {"", "x", false},
        {"Funktion1_04", "FUNKTION1_04", true},
        {"aaaaab", "aab", true},
        {"abcabd", "abd", true},
        {"abcab", "abd", false},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QString wanted = QString::fromUtf8(c.wanted);
        EXPECT_EQ(TextMatcher(wanted).Matches(text), c.found) << c.text << " / " << c.wanted;
        EXPECT_EQ(Lowered(text, wanted), c.found) << c.text << " / " << c.wanted;
    }
}

TEST(TextMatcher, AgreesWithLowerCasingOnRandomTexts) {
    const QString letters =
        QStringLiteral("aAbBsSßẞäÄİiı̇µμſKÅÅ ") + QString::fromUcs4(U"\U00010400\U00010428");
    QRandomGenerator random(20261225);
    const auto pick = [&](int most) {
        QString text;
        const int length = int(random.bounded(most + 1));
        for (int i = 0; i < length; ++i) {
            const int at = int(random.bounded(int(letters.size())));
            if (letters.at(at).isHighSurrogate())
                text += letters.mid(at, 2);
            else if (!letters.at(at).isLowSurrogate())
                text += letters.at(at);
        }
        return text;
    };
    for (int i = 0; i < 20000; ++i) {
        const QString text = pick(12);
        const QString wanted = pick(3);
        ASSERT_EQ(TextMatcher(wanted).Matches(text), Lowered(text, wanted))
            << text.toStdString() << " / " << wanted.toStdString();
    }
}

// Where the text is found, for marking it: the first place, in the text's own units.
TEST(TextMatcher, TellsWhereTheTextBegins) {
    struct Case {
        const char* text;
        const char* wanted;
        qsizetype at;
    };
    const Case cases[] = {
        {"Public Function Mid(s)", "mid", 16},
        {"mid MID Mid", "MID", 0},
        {"abcabd", "ABD", 3},
        {"Ärger über Öl", "ÜBER", 6},
        {"nichts", "etwas", -1},
        {"kurz", "länger als der Text", -1},
        {"leer gesucht", "", 0},
        {"😀 und Mid", "mid", 7}, // a surrogate pair: the whole text is lowered
    };
    for (const Case& c : cases) {
        const TextMatcher matcher(QString::fromUtf8(c.wanted));
        EXPECT_EQ(matcher.IndexIn(QString::fromUtf8(c.text)), c.at) << c.text << " / " << c.wanted;
        EXPECT_EQ(matcher.Matches(QString::fromUtf8(c.text)), c.at >= 0) << c.text;
    }
}

} // namespace
} // namespace qh
