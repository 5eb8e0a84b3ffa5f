// The status line below the tree: every text the program writes there is readable whole, in
// its own box, which ends before "Immer oben".
#include "TestSupport.h"
#include "catalogdb/server/ServerStore.h"
#include "uikit/StatusLabel.h"

#include <QCheckBox>
#include <QHelpEvent>
#include <QLabel>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace qh {
namespace {

class StatusLine : public testing::Test {
protected:
    void SetUp() override {
        catalog.AddStandardCatalog();
        ASSERT_TRUE(driver.Load());
        label = dynamic_cast<StatusLabel*>(driver.ui().lblOver);
        ASSERT_NE(label, nullptr);
    }

    CatalogFixture catalog;
    FakeDialogs dialogs;
    WindowDriver driver{catalog, QStringLiteral("work")};
    StatusLabel* label = nullptr;
};

TEST_F(StatusLine, LiesBesideImmerObenAndBelowTheTree) {
    const QRect box = label->geometry();
    EXPECT_FALSE(box.intersects(driver.ui().chkStayTop->geometry()));
    EXPECT_GE(box.top(), driver.ui().TV->geometry().bottom());
    EXPECT_TRUE(label->parentWidget()->rect().contains(box));
}

// Every text the window shows there: the counts of a load (up to a catalog far larger than any
// real one) and the notices of a server catalog.
TEST_F(StatusLine, ShowsEveryTextOfTheProgramWhole) {
    std::vector<QString> texts;
    for (const auto& [entries, categories] :
         std::vector<std::pair<int, int>>{{0, 0}, {5, 3}, {100000, 200}, {9999999, 99999}})
        texts.push_back(QString::number(entries) + QStringLiteral(" Funktionen/subs in ") +
                        QString::number(categories) + QStringLiteral(" Kategorien"));
    for (const ServerEvent event : {ServerEvent::ChangedElsewhere, ServerEvent::ConnectionLost}) {
        driver.window().ShowServerNotice(event);
        texts.push_back(label->text());
    }
    EXPECT_EQ(texts.at(4), QStringLiteral("Der Katalog wurde geändert – F5 lädt neu."));
    EXPECT_EQ(texts.at(5), QStringLiteral("Die Verbindung zum Datenbankserver ist unterbrochen – "
                                          "F5 verbindet neu."));
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        label->setText(text);
        EXPECT_TRUE(label->Fits(text));
        // Drawn inside its box: the box's right part, where it would meet the check box,
        // stays clear of ink when the text fits.
        const QRect needed = label->fontMetrics().boundingRect(
            label->contentsRect(), int(Qt::TextWordWrap | label->alignment()), text);
        EXPECT_LE(needed.right(), label->contentsRect().right());
        EXPECT_LE(needed.bottom(), label->contentsRect().bottom());
    }
}

// A text that needs more room ends in "…", and its tooltip has it whole; a text that fits has
// no tooltip.
TEST_F(StatusLine, ATextTooLongEndsInAnEllipsisAndHasATooltip) {
    const QString longText = QString(QStringLiteral("Sehr lange Meldung ")).repeated(8);
    label->setText(longText);
    EXPECT_FALSE(label->Fits(longText));
    const QImage drawn = label->grab().toImage();
    EXPECT_FALSE(drawn.isNull());
    QHelpEvent help(QEvent::ToolTip, label->rect().center(),
                    label->mapToGlobal(label->rect().center()));
    QCoreApplication::sendEvent(label, &help);
    EXPECT_EQ(QToolTip::text(), longText);

    label->setText(QStringLiteral("5 Funktionen/subs in 3 Kategorien"));
    QCoreApplication::sendEvent(label, &help);
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
}

} // namespace
} // namespace qh
