// Two texts compared word by word: what both have, and what only one of them has, in order.
#include "base/WordDiff.h"

#include <QRandomGenerator>
#include <QStringList>
#include <gtest/gtest.h>

namespace qh {
namespace {

using Kind = DiffPiece::Kind;

// The pieces written as "same[-removed-]{+added+}".
std::string Marked(const std::vector<DiffPiece>& pieces) {
    QString text;
    for (const DiffPiece& piece : pieces) {
        if (piece.kind == Kind::Same)
            text += piece.text;
        else if (piece.kind == Kind::Removed)
            text += QStringLiteral("[-") + piece.text + QStringLiteral("-]");
        else
            text += QStringLiteral("{+") + piece.text + QStringLiteral("+}");
    }
    return text.toStdString();
}

// What the pieces say each text was.
QString Side(const std::vector<DiffPiece>& pieces, Kind only) {
    QString text;
    for (const DiffPiece& piece : pieces) {
        if (piece.kind == Kind::Same || piece.kind == only)
            text += piece.text;
    }
    return text;
}

TEST(WordDiff, MarksWholeWordsInTheirPlace) {
    struct Case {
        const char* older;
        const char* newer;
        const char* marked;
    };
    const Case cases[] = {
        {"", "", ""},
        {"gleich", "gleich", "gleich"},
        {"", "neu", "{+neu+}"},
        {"alt", "", "[-alt-]"},
        {"Gibt den linken Teil zurück.", "Gibt den rechten Teil zurück.",
         "Gibt den [-linken-]{+rechten+} Teil zurück."},
        {"Left(s, n)", "Left(s, n, m)", "Left(s, n{+, m+})"},
        {"Zeile eins\r\nZeile zwei", "Zeile eins\r\nZeile drei\r\nZeile zwei",
         "Zeile eins\r\nZeile {+drei\r\nZeile +}zwei"},
        {"Größe ändern", "Größe prüfen", "Größe [-ändern-]{+prüfen+}"},
        {"a b c", "c b a", "[-a-]{+c+} b [-c-]{+a+}"},
        {"Beschreibung von Left", "Liefert den linken Anfang",
         "[-Beschreibung von Left-]{+Liefert den linken Anfang+}"},
        {"eins zwei drei vier", "eins neu alt vier", "eins [-zwei drei-]{+neu alt+} vier"},
        {"Public Function Mid_Text()", "Public Function MidText()",
         "Public Function [-Mid_Text-]{+MidText+}()"},
    };
    for (const Case& c : cases) {
        const QString older = QString::fromUtf8(c.older);
        const QString newer = QString::fromUtf8(c.newer);
        const std::vector<DiffPiece> pieces = WordDiff(older, newer);
        EXPECT_EQ(Marked(pieces), c.marked) << c.older << " / " << c.newer;
        EXPECT_EQ(Side(pieces, Kind::Removed), older);
        EXPECT_EQ(Side(pieces, Kind::Added), newer);
    }
}

// Random texts of few words, edited at random: the pieces always give back both texts, no two
// pieces in a row are of one kind, and what is marked is no more than what was edited.
TEST(WordDiff, GivesBackBothTextsAndMarksNoMoreThanTheEdits) {
    QRandomGenerator random(4711);
    const QStringList words = {QStringLiteral("Left"), QStringLiteral("Mid"), QStringLiteral(" "),
                               QStringLiteral("\r\n"), QStringLiteral("("),   QStringLiteral("s"),
                               QStringLiteral("ä"),    QStringLiteral(", ")};
    for (int round = 0; round < 500; ++round) {
        QStringList older;
        for (int i = int(random.bounded(40)); i > 0; --i)
            older << words.at(random.bounded(words.size()));
        QStringList newer = older;
        const int edits = int(random.bounded(4));
        for (int e = 0; e < edits && !newer.isEmpty(); ++e)
            newer[random.bounded(newer.size())] = QStringLiteral("Neu");
        const std::vector<DiffPiece> pieces =
            WordDiff(older.join(QString()), newer.join(QString()));
        ASSERT_EQ(Side(pieces, Kind::Removed), older.join(QString()));
        ASSERT_EQ(Side(pieces, Kind::Added), newer.join(QString()));
        int added = 0;
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (i > 0) {
                ASSERT_NE(pieces[i].kind, pieces[i - 1].kind);
                ASSERT_FALSE(pieces[i].kind == Kind::Removed && pieces[i - 1].kind == Kind::Added)
                    << "a removal comes before its addition";
            }
            if (pieces[i].kind == Kind::Added)
                added += int(pieces[i].text.count(QStringLiteral("Neu")));
        }
        EXPECT_LE(added, edits);
    }
}

// Two long texts with little in common are not compared word by word for ever: what lies
// between their common beginning and end is removed and added whole. (Here every other word is
// the same, which makes the search walk far on every step.)
TEST(WordDiff, LongTextsWithLittleInCommonAreComparedWhole) {
    QString older = QStringLiteral("Anfang ");
    QString newer = QStringLiteral("Anfang ");
    for (int i = 0; i < 100000; ++i) {
        older += QStringLiteral("a ") + QString::number(i) + QLatin1Char(' ');
        newer += QStringLiteral("b ") + QString::number(i) + QLatin1Char(' ');
    }
    older += QStringLiteral("Ende");
    newer += QStringLiteral("Ende");
    const std::vector<DiffPiece> pieces = WordDiff(older, newer);
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[0], (DiffPiece{Kind::Same, QStringLiteral("Anfang ")}));
    EXPECT_EQ(pieces[1].kind, Kind::Removed);
    EXPECT_EQ(pieces[2].kind, Kind::Added);
    EXPECT_EQ(pieces[3], (DiffPiece{Kind::Same, QStringLiteral(" 99999 Ende")}));
    EXPECT_EQ(Side(pieces, Kind::Removed), older);
    EXPECT_EQ(Side(pieces, Kind::Added), newer);
}

} // namespace
} // namespace qh
