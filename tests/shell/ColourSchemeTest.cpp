/*
 * Measures text against background contrast in the main window and the search dialog, under the
 * palette the tests start with and under a dark one. The fixture installs the palette, then loads
 * a window over a standard catalog; TextsOf gathers colour pairs from the widget tree and
 * ExpectAllReadable holds each pair to kReadableContrast. The palette belongs to the whole
 * application, so the fixture saves it and puts it back after each test.
 */
#include "TestSupport.h"
#include "search/SearchDialog.h"
#include "uikit/Heading.h"
#include "uikit/ReadableColor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace qh {
namespace {

// The colour scheme "darker" of qt6ct, the roles in QPalette's order (active and inactive).
QPalette DarkerScheme() {
    // The position is the role number, so an entry added or dropped shifts all later roles.
    // Counting from 0, entry 6 (#ffffff) is Text and entry 9 (#3d3d3d) is Base: white on dark grey
    // in the text boxes. Entry 17 falls on NoRole and keeps the tooltip roles after it in place.
    const char* const colours[] = {
        "#ffffff", "#424245", "#979797", "#5e5c5b", "#302f2e", "#4a4947", "#ffffff",
        "#ffffff", "#ffffff", "#3d3d3d", "#222020", "#e7e4e0", "#12608a", "#f9f9f9",
        "#0986d3", "#a70b06", "#5c5b5a", "#ffffff", "#3f3f36", "#ffffff", "#80ffffff"};
    QPalette palette;
    for (int role = 0; role < int(std::size(colours)); ++role) {
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            palette.setColor(group, QPalette::ColorRole(role),
                             QColor::fromString(QLatin1String(colours[role])));
    }
    // The loop fills only the active and inactive groups, so the disabled greys are set apart.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    return palette;
}

enum class Scheme { Light, Dark };

struct Text {
    std::string what;
    QColor text;
    QColor background;
};

// Every text of a window with the colours it is drawn in: captions and labels on the window,
// the texts of boxes on their base, button captions on the button, the tree's rows.
std::vector<Text> TextsOf(QWidget* window) {
    std::vector<Text> texts;
    const auto add = [&](QWidget* w, const QString& what, QPalette::ColorRole text,
                         QPalette::ColorRole background) {
        if (!w->isEnabled() || what.isEmpty())
            return; // disabled texts need not read as well (WCAG exempts them)
        texts.push_back({w->objectName().toStdString() + " \"" + what.left(30).toStdString() + "\"",
                         w->palette().color(text), w->palette().color(background)});
    };
    // Hidden widgets are gathered too, as only the enabled state is asked for. The first matching
    // cast decides, so a widget takes one branch at most. A text box passes its object name, so it
    // is measured even while it holds no text.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<QLabel*>(w))
            add(w, label->text(), QPalette::WindowText, QPalette::Window);
        else if (auto* heading = qobject_cast<QGroupBox*>(w))
            add(w, heading->title(), QPalette::WindowText, QPalette::Window);
        else if (auto* box = qobject_cast<QPlainTextEdit*>(w))
            add(w, box->objectName(), QPalette::Text, QPalette::Base);
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            add(w, button->text(), QPalette::ButtonText, QPalette::Button);
        else if (auto* tabs = qobject_cast<QTabBar*>(w))
            add(w, tabs->tabText(0), QPalette::WindowText, QPalette::Window);
        else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
            for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                QTreeWidgetItem* node = tree->topLevelItem(i);
                // The colour comes from the item's own brush, not the palette. An item without one
                // would report the default brush's black, whatever the tree draws.
                texts.push_back({"TV \"" + node->text(0).toStdString() + "\"",
                                 node->foreground(0).color(),
                                 tree->palette().color(QPalette::Base)});
            }
        }
    }
    return texts;
}

class ColourScheme : public testing::TestWithParam<Scheme> {
protected:
    void SetUp() override {
        if (GetParam() == Scheme::Dark)
            QApplication::setPalette(DarkerScheme());
        catalog.AddStandardCatalog();
        driver = std::make_unique<WindowDriver>(catalog);
        ASSERT_TRUE(driver->Load());
    }
    void TearDown() override {
        // The window goes first, so it does not live through the palette being put back.
        driver.reset();
        QApplication::setPalette(mDesktop);
    }

    void ExpectAllReadable(QWidget* window, const char* state) {
        const std::vector<Text> texts = TextsOf(window);
        // With an empty list the loop below would pass without checking anything.
        EXPECT_GE(texts.size(), 10u) << state;
        for (const Text& t : texts) {
            EXPECT_GE(ContrastRatio(t.text, t.background), kReadableContrast)
                << state << ": " << t.what << " " << t.text.name().toStdString() << " on "
                << t.background.name().toStdString();
        }
    }

    // Read while the fixture is constructed, before SetUp can replace the palette.
    QPalette mDesktop = QApplication::palette();
    CatalogFixture catalog;
    FakeDialogs dialogs;
    std::unique_ptr<WindowDriver> driver;
};

TEST_P(ColourScheme, EveryTextOfTheWindowReads) {
    MainUi& ui = driver->ui();
    ExpectAllReadable(&driver->window(), "start page");
    driver->ClickNode(QStringLiteral("_Strings"), QStringLiteral("Left"));
    ExpectAllReadable(&driver->window(), "entry");
    // The caption keeps its colour where it reads; the other headings are the scheme's.
    EXPECT_EQ(HeadingColor(ui.lbl[0]), kRed);
    EXPECT_EQ(ui.lbl[1]->palette().color(QPalette::WindowText),
              QApplication::palette().color(QPalette::WindowText));
    // Under the dark scheme the exact colour is left open; there only the contrast check applies.
    if (GetParam() == Scheme::Light) {
        EXPECT_EQ(ui.txt[0]->palette().color(QPalette::Text), kGreen) << "reads as it is";
    }
    driver->ClickMenuItem(ui.mnuHelp, ui.mnuHelp1);
    ExpectAllReadable(&driver->window(), "declaration help");

    bool searched = false;
    // Has to be in place before the menu click that opens the dialog. The flag shows that the
    // callback ran, since its checks would otherwise be skipped silently.
    dialogs.onModal = [&](QDialog& dialog) {
        auto& search = static_cast<SearchDialog&>(dialog);
        search.frameCount->show();
        ExpectAllReadable(&search, "search");
        searched = true;
    };
    driver->ClickMenuItem(ui.mnuSearch, ui.mnuSearch1);
    EXPECT_TRUE(searched);
}

// The scheme changed while the window is open: the program's colours follow.
TEST_P(ColourScheme, TheWindowFollowsASchemeChangedWhileItIsOpen) {
    driver->ClickNode(QStringLiteral("_Strings"), QStringLiteral("Left"));
    QApplication::setPalette(GetParam() == Scheme::Dark ? mDesktop : DarkerScheme());
    QPlainTextEdit* box = driver->ui().txt[0];
    // Contrast alone would hold at once, because the old colours were readable too. Comparing the
    // box's base with the application's shows that the new scheme has arrived. The wait ends as
    // soon as both hold, or fails after 30 seconds.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return ContrastRatio(box->palette().color(QPalette::Text),
                                 box->palette().color(QPalette::Base)) >= kReadableContrast &&
                   box->palette().color(QPalette::Base) ==
                       QApplication::palette().color(QPalette::Base);
        },
        30000));
    ExpectAllReadable(&driver->window(), "after the change");
}

// The lambda ends the test names in "Light" or "Dark" instead of an index.
INSTANTIATE_TEST_SUITE_P(Schemes, ColourScheme, testing::Values(Scheme::Light, Scheme::Dark),
                         [](const testing::TestParamInfo<Scheme>& info) {
                             return std::string(info.param == Scheme::Light ? "Light" : "Dark");
                         });

} // namespace
} // namespace qh
