#include "TestSupport.h"
#include "core/Dialogs.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QInputDialog>
#include <QPlainTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace qh {
namespace {

// The desktop's input box (no test dialogs installed) is wide enough for its title bar to show
// the whole title, however short its prompt.
TEST(CaptionRoom, TheInputBoxLeavesItsTitleRoomInTheTitleBar) {
    const QString title = QStringLiteral("Eingabe erforderlich");
    int width = -1;
    QString shownTitle;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!box)
            return;
        width = box->width();
        shownTitle = box->windowTitle();
        box->reject();
    });
    EXPECT_EQ(dialogs().InputBox(nullptr, QStringLiteral("Name?"), title), QString());
    EXPECT_EQ(shownTitle, title);
    EXPECT_GE(width, WidthForTitle(title));
    QFont bold = QApplication::font();
    bold.setBold(true);
    EXPECT_GT(WidthForTitle(title), QFontMetrics(bold).horizontalAdvance(title) + 60);
}

// Each text box of the help pages lies inside its heading box, below the heading's caption and
// frame line, the same distance below the heading's top on all four.
TEST(CaptionRoom, TheHelpPagesTextBoxesLieClearOfTheirHeadings) {
    CatalogFixture catalog;
    catalog.AddStandardCatalog();
    FakeDialogs dialogs;
    WindowDriver driver(catalog);
    ASSERT_TRUE(driver.Load());
    MainUi& ui = driver.ui();
    struct Pair {
        QGroupBox* heading;
        QPlainTextEdit* box;
    };
    const Pair pairs[] = {{ui.lbl[6], ui.txtOver[0]},
                          {ui.lbl[7], ui.txtOver[1]},
                          {ui.lbl[9], ui.txtOver[2]},
                          {ui.lbl[10], ui.txtOver[3]}};
    const int offset = pairs[0].box->y() - pairs[0].heading->y();
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.heading->title().toStdString());
        ASSERT_EQ(p.box->parentWidget(), p.heading->parentWidget());
        EXPECT_EQ(p.box->y() - p.heading->y(), offset);
        const QRect inside = p.heading->contentsRect().translated(p.heading->pos());
        EXPECT_GT(p.box->geometry().top(), inside.top()) << "below the caption and frame line";
        EXPECT_TRUE(inside.contains(p.box->geometry())) << "inside the heading's frame";
    }
}

} // namespace
} // namespace qh
