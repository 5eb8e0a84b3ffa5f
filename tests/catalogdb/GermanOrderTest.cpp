#include "catalogdb/GermanOrder.h"

#include <QRandomGenerator>
#include <QStringList>
#include <gtest/gtest.h>

namespace qh {
namespace {

int Sign(int v) {
    return (v > 0) - (v < 0);
}

TEST(GermanOrder, CaseAndAccentsComeLastAndSharpSIsDoubleS) {
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int expected;
    };
    for (const Case& c : {
             Case{u"apfel", u"Birne", -1},   // case ignored
             Case{u"Ärger", u"Asche", -1},   // Ä among the A
             Case{u"Ärger", u"Arger", 1},    // equal letters: the plain one first
             Case{u"Öl", u"Ostern", -1},     // ö as o: "ol" < "ostern"
             Case{u"Über", u"ubel", 1},      // "uber" > "ubel"
             Case{u"Maß", u"Masse", -1},     // "mass" is a prefix of "masse"
             Case{u"Maß", u"Mass", 1},       // equal letters: ss before ß
             Case{u"Mast", u"Maß", 1},       // "mast" > "mass"
             Case{u"_Zweite", u"_alpha", 1}, // not by code point
             Case{u"Kein", u"_Dot", 1},      // the underline before the letters
             Case{u"Left", u"left", -1},     // the capital first, for a total order
             Case{u"left", u"left", 0},
             Case{u"", u"a", -1},
             Case{u"é", u"e", 1},
             Case{u"é", u"f", -1},
         }) {
        const QString a = QString::fromUtf16(c.a);
        const QString b = QString::fromUtf16(c.b);
        EXPECT_EQ(Sign(GermanCompare(a, b)), c.expected)
            << a.toStdString() << " " << b.toStdString();
        EXPECT_EQ(Sign(GermanCompare(b, a)), -c.expected);
        const QByteArray ua = a.toUtf8();
        const QByteArray ub = b.toUtf8();
        EXPECT_EQ(
            Sign(GermanCompareUtf8(ua.constData(), int(ua.size()), ub.constData(), int(ub.size()))),
            c.expected)
            << "UTF-8: " << a.toStdString() << " " << b.toStdString();
    }
}

// SQLite and the quick-find list compare different encodings of the same texts; the lists
// must come out in one order.
TEST(GermanOrder, Utf8AndUtf16AgreeOnRandomTexts) {
    const QStringList letters = QStringLiteral("a A b z Z _ . 0 ä Ä ö Ö ü Ü ß é É \u0130 \u1E9E "
                                               "\U0001F600")
                                    .split(QLatin1Char(' '));
    QRandomGenerator random(7);
    const auto randomText = [&] {
        QString text;
        for (int n = random.bounded(6); n > 0; --n)
            text += letters.at(random.bounded(int(letters.size())));
        return text;
    };
    for (int i = 0; i < 2000; ++i) {
        const QString a = randomText();
        const QString b = randomText();
        const QByteArray ua = a.toUtf8();
        const QByteArray ub = b.toUtf8();
        ASSERT_EQ(
            Sign(GermanCompare(a, b)),
            Sign(GermanCompareUtf8(ua.constData(), int(ua.size()), ub.constData(), int(ub.size()))))
            << a.toStdString() << " " << b.toStdString();
        ASSERT_EQ(GermanCompare(a, b) == 0, a == b) << "a total order";
    }
}

} // namespace
} // namespace qh
