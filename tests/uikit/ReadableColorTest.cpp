#include "uikit/ReadableColor.h"
#include "uikit/Heading.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace qh {
namespace {

TEST(ReadableColor, ContrastRatiosAreThoseOfTheStandard) {
    struct Case {
        QColor a, b;
        double ratio = 0;
    };
    for (const Case& c :
         {Case{Qt::black, Qt::white, 21.0}, Case{Qt::white, Qt::white, 1.0},
          Case{QColor(0x77, 0x77, 0x77), Qt::white, 4.48}, Case{kRed, Qt::white, 4.0},
          Case{kGreen, Qt::white, 5.14}, Case{Qt::black, QColor(0x22, 0x20, 0x20), 1.3},
          Case{kGreen, QColor(0x3d, 0x3d, 0x3d), 2.11}}) {
        EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.01) << c.a.name().toStdString();
        EXPECT_NEAR(ContrastRatio(c.b, c.a), c.ratio, 0.01) << "either way round";
    }
}

// A colour that reads stays as it is; one that does not gets the nearest variant of its hue
// that reads, darker on a light background and lighter on a dark one.
TEST(ReadableColor, KeepsWhatReadsAndShiftsTheRestJustFarEnough) {
    EXPECT_EQ(ReadableOn(kGreen, Qt::white), kGreen);
    EXPECT_EQ(ReadableOn(kYellow, kBlue), kYellow);
    EXPECT_EQ(ReadableOn(Qt::black, QColor(0xef, 0xef, 0xef)), QColor(Qt::black));

    const QColor dark(0x22, 0x20, 0x20);
    const QColor lightRed = ReadableOn(kRed, dark);
    EXPECT_GT(lightRed.lightness(), kRed.lightness());
    EXPECT_EQ(lightRed.hue(), kRed.hue());
    const QColor darkRed = ReadableOn(kRed, QColor(0xef, 0xef, 0xef));
    EXPECT_LT(darkRed.lightness(), kRed.lightness());
    EXPECT_EQ(darkRed.hue(), kRed.hue());
    const QColor lightGreen = ReadableOn(kGreen, QColor(0x3d, 0x3d, 0x3d));
    EXPECT_GT(lightGreen.lightness(), kGreen.lightness());
    EXPECT_EQ(lightGreen.hue(), kGreen.hue());
    EXPECT_EQ(ReadableOn(Qt::black, dark), QColor(Qt::white)) << "no grey that looks disabled";
    // Just far enough: a step less would not read.
    EXPECT_LT(ContrastRatio(ReadableOn(kGreen, QColor(0x3d, 0x3d, 0x3d)).darker(110),
                            QColor(0x3d, 0x3d, 0x3d)),
              kReadableContrast);
}

// Over colours and backgrounds of every lightness, also middle grey, where neither black nor
// white reads much better than the other, and the backgrounds of the light scheme and of
// qt6ct's "darker". What counts is the colour as the screen shows it, eight bits a channel.
TEST(ReadableColor, TheResultAlwaysReads) {
    std::vector<QColor> backgrounds{QColor(Qt::white), QColor(0xef, 0xef, 0xef),
                                    QColor(0x3d, 0x3d, 0x3d), QColor(0x22, 0x20, 0x20)};
    for (int b = 0; b <= 255; b += 17) {
        for (const QColor& background : {QColor(b, b, b), QColor(b, 0, 0), QColor(0, b, b)})
            backgrounds.push_back(background);
    }
    int checked = 0;
    for (const QColor& background : backgrounds) {
        for (const QColor& wanted :
             {kRed, kGreen, kBlue, kYellow, kBlack, QColor(Qt::white), QColor(0x77, 0x77, 0x77)}) {
            const QColor onScreen(ReadableOn(wanted, background).rgb());
            EXPECT_GE(ContrastRatio(onScreen, background), kReadableContrast)
                << wanted.name().toStdString() << " on " << background.name().toStdString()
                << " shown as " << onScreen.name().toStdString();
            ++checked;
        }
    }
    EXPECT_GT(checked, 300);
}

// When the desktop changes its scheme, a fixed colour follows: the black caption turns light
// on a dark window and black again on a light one; the colour asked for reads back unchanged.
TEST(ReadableColor, AFixedColourFollowsTheDesktopsScheme) {
    const QPalette light = QApplication::palette();
    QLabel label(QStringLiteral("Funktion"));
    SetFixedTextColor(&label, {QPalette::WindowText}, QPalette::Window, kBlack);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), kBlack);
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(0x22, 0x20, 0x20));
    QApplication::setPalette(dark);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return ContrastRatio(label.palette().color(QPalette::WindowText),
                                 label.palette().color(QPalette::Window)) >= kReadableContrast;
        },
        30000));
    EXPECT_EQ(FixedTextColor(&label), kBlack);
    QApplication::setPalette(light);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return label.palette().color(QPalette::WindowText) == kBlack; }, 30000));
}

} // namespace
} // namespace qh
