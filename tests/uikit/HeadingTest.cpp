#include "uikit/Heading.h"

#include <QGroupBox>
#include <gtest/gtest.h>

namespace qh {
namespace {

// A caption reads back as it was set, also with "&", which the title doubles so that it shows
// and marks no shortcut; the colour is the caption's.
TEST(Heading, ReadsBackTheCaptionAndColourAsSet) {
    QGroupBox box;
    for (const QString& caption :
         {QStringLiteral("Strings.Left"), QStringLiteral("A&B.C&&D"), QString()}) {
        SetHeading(&box, caption, kRed);
        EXPECT_EQ(HeadingText(&box), caption);
        EXPECT_EQ(box.title(), QString(caption).replace(QLatin1Char('&'), QLatin1String("&&")));
        EXPECT_EQ(HeadingColor(&box), kRed);
    }
    SetHeading(&box, kNoEntryHeading, kBlack);
    EXPECT_EQ(HeadingText(&box), QStringLiteral("Funktion"));
    EXPECT_EQ(HeadingColor(&box), kBlack);
    QGroupBox plain(QStringLiteral("Rückgabe"));
    EXPECT_EQ(HeadingText(&plain), QStringLiteral("Rückgabe")) << "a title set otherwise";
}

} // namespace
} // namespace qh
