/*
 * Checks AnimateSize by the resize events a child widget receives: Steps runs it on a child of 100
 * by 100 pixels and returns the logged widths or heights. Sizes go in as twips and come out as
 * pixels, 15 twips each.
 */
#include "uikit/WindowHelpers.h"

#include <QEvent>
#include <QResizeEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

namespace qh {
namespace {

// Records every size the widget is given.
class SizeLog : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize)
            sizes.push_back(static_cast<QResizeEvent*>(event)->size());
        // False lets the event go on to the widget.
        return false;
    }
    std::vector<QSize> sizes;
};

std::vector<int> Steps(int from, int to, int dimension, int step) {
    QWidget parent;
    parent.resize(2000, 2000);
    QWidget child(&parent);
    child.setGeometry(0, 0, 100, 100);
    // Shown first, since Qt holds back the resize events of a hidden widget. The log is attached
    // afterwards, so the starting size isn't in it.
    parent.show();
    SizeLog log;
    child.installEventFilter(&log);
    EXPECT_EQ(AnimateSize(&child, from, to, dimension, step), 0);
    std::vector<int> values;
    for (const QSize& size : log.sizes)
        values.push_back(dimension == 0 ? size.width() : size.height());
    return values;
}

TEST(AnimateSize, StepsTowardsTheTargetWithoutPassingIt) {
    // 950 to 0 by 100 sets 950, 850, ..., 50 twips: 63, 56, ..., 3 pixels.
    std::vector<int> expected;
    for (int twips = 950; twips >= 50; twips -= 100)
        expected.push_back(twips / 15);
    EXPECT_EQ(Steps(950, 0, 1, 100), expected);
    // Growing: 1500 twips (the 100 pixels it has, so no resize), 2250, 3000.
    EXPECT_EQ(Steps(1500, 3000, 0, 750), (std::vector<int>{150, 200}));
    EXPECT_EQ(Steps(1500, 1500, 1, 100).size(), 0u) << "1500 twips is the height it already has";
    // Equal start and end still set the size once: 3000 / 15 = 200 pixels.
    EXPECT_EQ(Steps(3000, 3000, 1, 100), std::vector<int>{200});
}

TEST(AnimateSize, OtherDimensionsOnlyRepaintAndRefuseABadStep) {
    EXPECT_TRUE(Steps(0, 1000, 2, 100).empty());
    QWidget widget;
    EXPECT_NE(AnimateSize(&widget, 0, 100, 1, 0), 0);
    EXPECT_NE(AnimateSize(&widget, 0, 100, 1, -5), 0);
}

} // namespace
} // namespace qh
