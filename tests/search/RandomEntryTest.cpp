/*
 * Checks how random numbers are spread and what the menu item for a random entry shows. Draws
 * counts plain numbers first; the later tests trigger the menu item on small catalogs and read the
 * heading and the visible frames. The shares are statistical, so the tolerances must fit the
 * number of draws.
 */
#include "search/RandomEntry.h"
#include "TestSupport.h"
#include "core/AppState.h"

#include <QAction>
#include <QFrame>
#include <gtest/gtest.h>
#include <map>

namespace qh {
namespace {

// A value that was not drawn gets no key, so the size of the map is the number of different values
// seen.
std::map<int, int> Draws(int low, int high, int count) {
    std::map<int, int> seen;
    for (int i = 0; i < count; ++i)
        ++seen[RandomNumber(low, high)];
    return seen;
}

TEST(RandomNumber, EqualBoundsGiveTheBound) {
    EXPECT_EQ(Draws(5, 5, 100), (std::map<int, int>{{5, 100}}));
}

// 40 000 draws: a share is off by more than 0.025 with a chance far below one in a million.
TEST(RandomNumber, EndsComeHalfAsOftenAsTheValuesBetween) {
    constexpr int n = 40000;
    const auto two = Draws(1, 2, n);
    EXPECT_EQ(two.size(), 2u);
    EXPECT_NEAR(two.at(1) / double(n), 0.5, 0.025);
    // The shares are those of a rounded draw between 1 and 3: 1 to 1.5 gives 1, 1.5 to 2.5 gives 2
    // and 2.5 to 3 gives 3, so 0.25, 0.5 and 0.25.
    const auto three = Draws(1, 3, n);
    EXPECT_EQ(three.size(), 3u);
    EXPECT_NEAR(three.at(1) / double(n), 0.25, 0.025);
    EXPECT_NEAR(three.at(2) / double(n), 0.5, 0.025);
    EXPECT_NEAR(three.at(3) / double(n), 0.25, 0.025);
}

TEST(RandomEntry, TheFirstOfTwoEntriesComesTwiceAsOften) {
    CatalogFixture catalog;
    catalog.AddCategory(QStringLiteral("_A"),
                        {Entry::Full(QStringLiteral("Eins")), Entry::Full(QStringLiteral("Zwei"))});
    FakeDialogs dialogs;
    WindowDriver driver(catalog);
    ASSERT_TRUE(driver.Load());
    std::map<QString, int> shown;
    constexpr int n = 3000;
    for (int i = 0; i < n; ++i) {
        driver.ui().mnuRandomSearch->trigger();
        ++shown[driver.Heading()];
    }
    EXPECT_EQ(shown.size(), 2u);
    // 2/3 is 0.5 / (0.5 + 0.25), the shares of 2 and 3 above when a draw of 1 does not count.
    EXPECT_NEAR(shown[QStringLiteral("A.Eins")] / double(n), 2.0 / 3.0, 0.05);
}

TEST(RandomEntry, HidesTheHelpPageAndShowsTheEntry) {
    CatalogFixture catalog;
    catalog.AddCategory(QStringLiteral("_A"), {Entry::Full(QStringLiteral("Eins"))});
    FakeDialogs dialogs;
    WindowDriver driver(catalog);
    ASSERT_TRUE(driver.Load());
    driver.ui().frame[3]->show();
    driver.ui().frame[3]->raise();
    driver.ClickMenuItem(driver.ui().mnuSearch, driver.ui().mnuRandomSearch);
    EXPECT_EQ(driver.Heading(), QStringLiteral("A.Eins"));
    EXPECT_FALSE(driver.ui().frame[3]->isVisible());
    EXPECT_TRUE(driver.ui().frame[1]->isVisible());
    EXPECT_FALSE(driver.ui().frameStart->isVisible());
}

// With a category but no entry there is nothing to find, and the action must still return.
TEST(RandomEntry, WithoutEntriesItBeepsAndEnds) {
    CatalogFixture catalog;
    catalog.AddCategory(QStringLiteral("_Leer"), {});
    FakeDialogs dialogs;
    WindowDriver driver(catalog);
    ASSERT_TRUE(driver.Load());
    driver.ui().mnuRandomSearch->trigger();
    EXPECT_EQ(dialogs.beeps, 1);
    EXPECT_FALSE(driver.ui().frameStart->isVisible());
    EXPECT_EQ(driver.Heading(), QStringLiteral("Funktion"));
}

} // namespace
} // namespace qh
