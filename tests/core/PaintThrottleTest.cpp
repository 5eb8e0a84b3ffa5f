#include "core/PaintThrottle.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace qh {
namespace {

// The widget draws only at the pumps the throttle lets through, and again once it ends.
TEST(PaintThrottle, LetsTheWidgetDrawOnlyAtTheChosenPumps) {
    QWidget widget;
    {
        PaintThrottle throttle(&widget);
        EXPECT_FALSE(widget.updatesEnabled());
        throttle.PaintAtNextPump();
        EXPECT_TRUE(widget.updatesEnabled());
        throttle.AfterPump();
        EXPECT_FALSE(widget.updatesEnabled());
    }
    EXPECT_TRUE(widget.updatesEnabled());
}

} // namespace
} // namespace qh
