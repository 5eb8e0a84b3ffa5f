/*
 * Builds small catalogs in a fixture, loads them through a driven window and checks the outcome in
 * the tree, the search list, the status line and the load's counters. Tests that look into a
 * running load install a hook with SetDoEventsHook, which runs at the load's event pumps and
 * samples the window from there. Such a hook holds references to local variables, so it is set
 * just before the load and cleared right after it, before those variables go. Tests about
 * reloading load once first and attach their statement counters or reset flags only then, so that
 * they see the reload alone.
 */
#include "TestSupport.h"
#include "core/AppState.h"
#include "core/EventPump.h"
#include "core/FrameClock.h"
#include "uikit/Heading.h"
#include "uikit/ReadableColor.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QScreen>
#include <QThread>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace qh {
namespace {

// The tree shows names only: the load reads no other column of a category table, so entries
// with texts of any length cost it nothing, and the rows are sorted by name alone.
TEST(CatalogLoaderReads, OnlyTheNamesOfTheCategoryTables) {
    CatalogFixture catalog;
    Entry big = Entry::Full(QStringLiteral("Lang"));
    big.description = QString(200000, QLatin1Char('x'));
    catalog.AddCategory(QStringLiteral("_Strings"), {big, Entry::Full(QStringLiteral("Left"))});
    catalog.AddCategory(QStringLiteral("_Datum"), {Entry::Full(QStringLiteral("AddDays"))});
    FakeDialogs dialogs;
    WindowDriver driver(catalog);
    ASSERT_TRUE(driver.Load());
    // Attached after the first load, so the statements collected are those of the F5 reload and
    // the count of two below means one read per table.
    RunStatements run(driver.state().gConnection->handle());
    driver.KeyIntoFocus(Qt::Key_F5);
    const QStringList reads =
        run.Reading(QStringLiteral("_Strings")) + run.Reading(QStringLiteral("_Datum"));
    ASSERT_EQ(reads.size(), 2) << run.texts.join(QLatin1Char('\n')).toStdString();
    for (const QString& text : reads) {
        // FROM has to follow the name column directly, which leaves no room for a second column in
        // the select list; comparing the beginning is enough.
        EXPECT_TRUE(text.startsWith(QStringLiteral("SELECT t.\"Function\" FROM ")))
            << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1Char('*'))) << text.toStdString();
    }
    EXPECT_EQ(driver.ui().lblOver->text(), QStringLiteral("3 Funktionen/subs in 2 Kategorien"));
}

// The number is padded to three digits so that text order equals number order: a002 comes before
// a010, where a2 would come after a10. Up to 1000 entries keep this property.
std::vector<Entry> Entries(const QString& prefix, int count) {
    std::vector<Entry> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back(
            Entry::Full(prefix + QString::number(i).rightJustified(3, QLatin1Char('0'))));
    return entries;
}

QStringList Children(QTreeWidgetItem* category) {
    QStringList names;
    // A null category gives an empty list, just as a category without entries does.
    for (int i = 0; category && i < category->childCount(); ++i)
        names << category->child(i)->text(0);
    return names;
}

// The number of entries read at each pump of the load.
QStringList PumpsDuringLoad(const CatalogFixture& catalog) {
    FakeDialogs dialogs;
    WindowDriver driver(catalog);
    QStringList seen;
    // The hook holds references to the driver and the list, so it must be cleared before this
    // function returns.
    SetDoEventsHook([&] {
        // Pumps can also happen outside of a load; only those during it count.
        if (driver.window().loader().IsLoading())
            seen << QString::number(driver.window().loader().EntriesRead());
    });
    driver.Load();
    SetDoEventsHook(nullptr);
    return seen;
}

// The row count runs on across tables. Fifteen rows give only the pump at 0 before the first row,
// sixteen add one at 16. With two tables of ten the second pump falls on the sixth row of _B (10 +
// 6), and starting _B brings no pump of its own.
TEST(CatalogLoader, PumpsEventsAfterEverySixteenthRowAcrossCategories) {
    CatalogFixture fifteen;
    fifteen.AddCategory(QStringLiteral("_A"), Entries(QStringLiteral("a"), 15));
    EXPECT_EQ(PumpsDuringLoad(fifteen), QStringList{QStringLiteral("0")});

    CatalogFixture sixteen;
    sixteen.AddCategory(QStringLiteral("_A"), Entries(QStringLiteral("a"), 16));
    EXPECT_EQ(PumpsDuringLoad(sixteen), (QStringList{QStringLiteral("0"), QStringLiteral("16")}));

    CatalogFixture twoOfTen;
    twoOfTen.AddCategory(QStringLiteral("_A"), Entries(QStringLiteral("a"), 10));
    twoOfTen.AddCategory(QStringLiteral("_B"), Entries(QStringLiteral("b"), 10));
    EXPECT_EQ(PumpsDuringLoad(twoOfTen), (QStringList{QStringLiteral("0"), QStringLiteral("16")}));
}

TEST(CatalogLoader, BuildsTreeListAndStatusLine) {
    CatalogFixture catalog;
    // Given out of order and in mixed case: the tree must show left, Mid, Trim, while an order by
    // character code would put the lower-case left last.
    catalog.AddCategory(QStringLiteral("_Strings"),
                        {Entry::Full(QStringLiteral("Trim")), Entry::Full(QStringLiteral("left")),
                         Entry::Full(QStringLiteral("Mid"))});
    catalog.AddCategory(QStringLiteral("_Leer"), {});
    // Rows of a table without a "Function" column cannot be read in that order.
    catalog.Exec(QStringLiteral("CREATE TABLE \"_Kaputt\" (ID INTEGER PRIMARY KEY, Name TEXT);"
                                "INSERT INTO \"_Kaputt\" (Name) VALUES ('x')"));
    catalog.AddLog({});
    FakeDialogs dialogs;
    WindowDriver driver(catalog);
    ASSERT_TRUE(driver.Load());
    MainUi& ui = driver.ui();

    // The table that cannot be read still has its node, without children, and does not stop the
    // load of the others. The status line below counts it too: 3 entries in 3 categories.
    ASSERT_EQ(ui.TV->topLevelItemCount(), 3);
    QTreeWidgetItem* strings = driver.Node(QStringLiteral("_Strings"));
    ASSERT_NE(strings, nullptr);
    EXPECT_TRUE(strings->font(0).bold());
    // Red, as dark as it must be to read on the tree's white.
    const QColor red = strings->foreground(0).color();
    // Hue and saturation are compared instead of the whole colour, because the brightness is what
    // gets lowered to reach the contrast.
    EXPECT_EQ(red.hue(), kRed.hue());
    EXPECT_EQ(red.saturation(), 255);
    // The tolerance works both ways: too little contrast fails, and so does a red darkened further
    // than reading needs.
    EXPECT_NEAR(ContrastRatio(red, ui.TV->palette().color(QPalette::Base)), kReadableContrast, 0.1);
    EXPECT_FALSE(strings->isExpanded());
    EXPECT_EQ(Children(strings),
              (QStringList{QStringLiteral("left"), QStringLiteral("Mid"), QStringLiteral("Trim")}));
    EXPECT_EQ(Children(driver.Node(QStringLiteral("_Leer"))), QStringList());
    EXPECT_EQ(Children(driver.Node(QStringLiteral("_Kaputt"))), QStringList());
    // The state keeps the table names with their underscore, whereas the captions in the search
    // list below drop it.
    EXPECT_EQ(driver.state().gCategoryTables,
              (QStringList{QStringLiteral("_Kaputt"), QStringLiteral("_Leer"),
                           QStringLiteral("_Strings")}));

    QStringList items;
    for (int i = 0; i < ui.cbSearch->count(); ++i)
        items << ui.cbSearch->itemText(i);
    EXPECT_EQ(items, (QStringList{QStringLiteral("Strings.left"), QStringLiteral("Strings.Mid"),
                                  QStringLiteral("Strings.Trim")}));
    // Filling the list must not leave its first caption in the edit field.
    EXPECT_TRUE(ui.cbSearch->currentText().isEmpty());
    EXPECT_EQ(ui.lblOver->text(), QStringLiteral("3 Funktionen/subs in 3 Kategorien"));
    // After the load the progress box is hidden and both of its counters stand at 0 again.
    EXPECT_FALSE(ui.frameCount->isVisible());
    EXPECT_EQ(ui.lblCount[0]->text(), QStringLiteral("0"));
    EXPECT_EQ(ui.lblCount[1]->text(), QStringLiteral("0"));
}

TEST(CatalogLoader, TreeAndListFollowTheGermanOrder) {
    CatalogFixture catalog;
    for (const char16_t* name : {u"_Zweite", u"_alpha", u"_Ostern", u"_Ärger", u"_Öl"})
        catalog.AddCategory(QString::fromUtf16(name), {Entry::Full(QStringLiteral("x"))});
    std::vector<Entry> words;
    for (const char16_t* name :
         {u"Zebra", u"Über", u"Mast", u"äpfel", u"Masse", u"ubel", u"Maß", u"Apfel"})
        words.push_back(Entry::Full(QString::fromUtf16(name)));
    // The category name itself contains a dot, so its captions have two: in Dot.Cat.Über the entry
    // name starts after the second one.
    catalog.AddCategory(QStringLiteral("_Dot.Cat"), words);
    // A table without the underscore and without a "Function" column: it becomes the last node of
    // the tree but adds nothing to the search list.
    catalog.Exec(QStringLiteral("CREATE TABLE \"Kein\" (a)"));
    FakeDialogs dialogs;
    WindowDriver driver(catalog);
    ASSERT_TRUE(driver.Load());

    QStringList categories;
    for (int i = 0; i < driver.ui().TV->topLevelItemCount(); ++i)
        categories << driver.ui().TV->topLevelItem(i)->text(0);
    // Umlauts sort with their base letter: _Ärger falls between _alpha and _Dot.Cat, and _Öl comes
    // before _Ostern because l precedes s.
    EXPECT_EQ(categories, (QStringList{QStringLiteral("_alpha"), QStringLiteral("_Ärger"),
                                       QStringLiteral("_Dot.Cat"), QStringLiteral("_Öl"),
                                       QStringLiteral("_Ostern"), QStringLiteral("_Zweite"),
                                       QStringLiteral("Kein")}));
    // Here ß counts as ss, so Maß goes before Masse, and both before Mast. Where only the umlaut
    // differs, as in Apfel and äpfel, the plain letter comes first.
    const QStringList names{QStringLiteral("Apfel"), QStringLiteral("äpfel"),
                            QStringLiteral("Maß"),   QStringLiteral("Masse"),
                            QStringLiteral("Mast"),  QStringLiteral("ubel"),
                            QStringLiteral("Über"),  QStringLiteral("Zebra")};
    EXPECT_EQ(Children(driver.Node(QStringLiteral("_Dot.Cat"))), names);
    QStringList items;
    for (int i = 0; i < driver.ui().cbSearch->count(); ++i)
        items << driver.ui().cbSearch->itemText(i);
    QStringList expected{QStringLiteral("alpha.x"), QStringLiteral("Ärger.x")};
    for (const QString& name : names)
        expected << QStringLiteral("Dot.Cat.") + name;
    expected << QStringLiteral("Öl.x") << QStringLiteral("Ostern.x") << QStringLiteral("Zweite.x");
    EXPECT_EQ(items, expected);

    // The completion finds its items in that list, umlauts and all.
    driver.Click(driver.ui().cbSearch->lineEdit());
    // Typed in lower case on purpose: the completion has to ignore case, also for ü, and put the
    // caption's own spelling into the field.
    driver.TypeIntoFocus(QStringLiteral("dot.cat.üb"));
    EXPECT_EQ(driver.ui().cbSearch->currentText(), QStringLiteral("Dot.Cat.Über"));
    // Return opens the entry, which shows that a caption with two dots still leads to the right
    // node.
    driver.KeyIntoFocus(Qt::Key_Return);
    EXPECT_EQ(driver.Heading(), QStringLiteral("Dot.Cat.Über"));
}

TEST(CatalogLoader, EmptyCatalogGivesEmptyTree) {
    CatalogFixture catalog;
    catalog.AddLog({});
    FakeDialogs dialogs;
    WindowDriver driver(catalog);
    ASSERT_TRUE(driver.Load());
    EXPECT_EQ(driver.ui().TV->topLevelItemCount(), 0);
    EXPECT_EQ(driver.ui().lblOver->text(), QStringLiteral("0 Funktionen/subs in 0 Kategorien"));
    EXPECT_FALSE(driver.ui().frameCount->isVisible());
}

TEST(CatalogLoader, ReloadRebuildsTheTreeAndTheList) {
    CatalogFixture catalog;
    catalog.AddStandardCatalog();
    FakeDialogs dialogs;
    WindowDriver driver(catalog);
    ASSERT_TRUE(driver.Load());
    // An entry is shown before the reload, so that the heading and the boxes have something to
    // lose; the last two checks expect them back in their empty state.
    driver.ClickNode(QStringLiteral("_Strings"), QStringLiteral("Left"));
    // Kept for comparison: the list must grow by exactly the one new entry, which a reload that
    // appended to the old list would not give.
    const int items = driver.ui().cbSearch->count();
    catalog.AddEntries(QStringLiteral("_Strings"), {Entry::Full(QStringLiteral("Neu"))});
    driver.ClickMenuItem(driver.ui().mnuFile, driver.ui().mnuReadDatabase);
    EXPECT_EQ(Children(driver.Node(QStringLiteral("_Strings"))),
              (QStringList{QStringLiteral("Left"), QStringLiteral("Mid"), QStringLiteral("Neu"),
                           QStringLiteral("Trim")}));
    EXPECT_EQ(driver.ui().cbSearch->count(), items + 1);
    // findText gives -1 for a caption that is not in the list.
    EXPECT_GE(driver.ui().cbSearch->findText(QStringLiteral("Strings.Neu")), 0);
    EXPECT_EQ(driver.ui().lblOver->text(), QStringLiteral("6 Funktionen/subs in 3 Kategorien"));
    EXPECT_EQ(driver.Heading(), QStringLiteral("Funktion"));
    EXPECT_EQ(driver.BoxTexts(), QStringList(6, QString()));
}

TEST(CatalogLoader, ANestedLoadReturnsAtOnceAndClicksMidLoadSeeOnlyTheirOwnTable) {
    CatalogFixture catalog;
    catalog.AddCategory(QStringLiteral("_A"), Entries(QStringLiteral("a"), 40));
    catalog.AddCategory(QStringLiteral("_B"), Entries(QStringLiteral("b"), 40));
    FakeDialogs dialogs;
    WindowDriver driver(catalog);
    int nested = 0;
    bool inHook = false; // the entry view pumps events too
    SetDoEventsHook([&] {
        // ShowSelected pumps events, so without inHook the hook would enter itself again. Until
        // the tree has a first category there is nothing to click.
        if (inHook || !driver.window().loader().IsLoading() ||
            driver.ui().TV->topLevelItemCount() == 0)
            return;
        const QScopedValueRollback guard(inHook, true);
        ++nested;
        driver.window().loader().LoadCatalog(); // returns at once
        // A click on an entry moves the shared recordset to table _A.
        if (QTreeWidgetItem* a = driver.ui().TV->topLevelItem(0); a && a->childCount() > 0) {
            // Selecting the node and calling ShowSelected takes the place of a mouse click.
            driver.ui().TV->setCurrentItem(a->child(0));
            driver.window().entryView().ShowSelected();
        }
    });
    ASSERT_TRUE(driver.Load());
    SetDoEventsHook(nullptr);
    // Proves that the hook got past its conditions at least once; otherwise the checks below would
    // say nothing about nesting.
    EXPECT_GT(nested, 0);
    EXPECT_EQ(Children(driver.Node(QStringLiteral("_B"))).size(), 40);
    // Had the load read on from wherever the click left the recordset, names beginning with a
    // would turn up under _B.
    for (const QString& name : Children(driver.Node(QStringLiteral("_B"))))
        EXPECT_TRUE(name.startsWith(QLatin1Char('b'))) << name.toStdString();
    // 40 + 40 entries: the nested calls added nothing to the count.
    EXPECT_EQ(driver.ui().lblOver->text(), QStringLiteral("80 Funktionen/subs in 2 Kategorien"));
}

// How many statements read the schema table while F5 reloads a catalog of `tables` categories.
int SchemaReadsDuringReload(int tables) {
    CatalogFixture catalog;
    for (int t = 0; t < tables; ++t)
        catalog.AddCategory(QStringLiteral("_K") + QString::number(t),
                            Entries(QStringLiteral("e"), 2));
    FakeDialogs dialogs;
    WindowDriver driver(catalog);
    if (!driver.Load())
        return -1;
    // Counting starts after the first load, so only the reload's schema reads are included.
    const SchemaReads reads(driver.state().gConnection->handle());
    driver.KeyIntoFocus(Qt::Key_F5);
    EXPECT_EQ(driver.ui().TV->topLevelItemCount(), tables);
    EXPECT_EQ(driver.ui().lblOver->text(),
              QString::number(2 * tables) + QStringLiteral(" Funktionen/subs in ") +
                  QString::number(tables) + QStringLiteral(" Kategorien"));
    return reads.count();
}

TEST(CatalogLoader, AReloadReadsTheSchemaOnceWhateverTheNumberOfTables) {
    const int few = SchemaReadsDuringReload(2);
    // At least one read must be seen. This catches the -1 of a failed load and a counter that
    // notices nothing, since two equal zeros would satisfy the next line.
    EXPECT_GE(few, 1);
    EXPECT_EQ(SchemaReadsDuringReload(30), few);
}

// What the screen shows inside the tree from `top` (in the tree's viewport) down, left of the
// progress overlay that covers part of it.
QImage TreeOnScreen(const MainUi& ui, int top = 0) {
    QWidget* window = ui.window;
    QWidget* viewport = ui.TV->viewport();
    // Moving the top edge down takes the same amount off the height, so the bottom edge stays at
    // the end of the viewport.
    QRect area(viewport->mapTo(window, QPoint(0, top)), viewport->size() - QSize(0, top));
    const QRect overlay(ui.frameCount->mapTo(window, QPoint(0, 0)), ui.frameCount->size());
    // The right edge of a QRect is its last column inside: an overlay that starts at 200 leaves
    // the columns up to 199.
    if (area.intersects(overlay))
        area.setRight(overlay.left() - 1);
    // Grabs the pixels from the screen instead of rendering the widget, because rendering would
    // paint the tree afresh and hide rows left over from before.
    return window->screen()
        ->grabWindow(window->winId(), area.x(), area.y(), area.width(), area.height())
        .toImage();
}

bool OneColour(const QImage& image) {
    // Each pixel is compared with the top left one. An empty image counts as one colour.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != image.pixel(0, 0))
                return false;
        }
    }
    return true;
}

TEST(CatalogLoader, WhileF5ReloadsNoEntryOfTheOldTreeStaysOnScreen) {
    CatalogFixture catalog;
    catalog.AddCategory(QStringLiteral("_A"), Entries(QStringLiteral("a"), 40));
    catalog.AddCategory(QStringLiteral("_B"), Entries(QStringLiteral("b"), 40));
    catalog.AddCategory(QStringLiteral("_C"), Entries(QStringLiteral("c"), 40));
    FakeDialogs dialogs;
    WindowDriver driver(catalog);
    ASSERT_TRUE(driver.Load());
    MainUi& ui = driver.ui();
    driver.ClickNode(QStringLiteral("_A"), QStringLiteral("a005"));
    QCoreApplication::processEvents();
    // _A is open: its entries fill the rows below the first three, where the reloaded tree, its
    // three categories closed, shows nothing.
    const int below =
        ui.TV->visualItemRect(driver.Node(QStringLiteral("_A"), QStringLiteral("a002"))).top();
    // The open tree shows _A, a000, a001, a002, so a002 is the fourth row. Three closed categories
    // fill just the three rows above it.
    ASSERT_GT(below, 0);
    // Confirms that the grab sees the old entries in this area; without it, an empty or blank grab
    // would pass the checks made during the reload.
    ASSERT_FALSE(OneColour(TreeOnScreen(ui, below)));

    bool cleared = false;
    QObject::connect(ui.TV->model(), &QAbstractItemModel::modelReset, [&] { cleared = true; });
    int pumps = 0;
    int stale = 0;
    SetDoEventsHook([&] {
        // Before the model is reset the old tree is still rightly on screen, so those pumps are
        // left out.
        if (!cleared || !driver.window().loader().IsLoading())
            return;
        ++pumps;
        if (!OneColour(TreeOnScreen(ui, below)))
            ++stale;
    });
    driver.KeyIntoFocus(Qt::Key_F5);
    SetDoEventsHook(nullptr);
    // With no pump after the reset, the zero of stale pumps would prove nothing.
    EXPECT_GT(pumps, 0);
    EXPECT_EQ(stale, 0) << "pumps that still showed entries of the old tree, of " << pumps;
    EXPECT_EQ(ui.TV->topLevelItemCount(), 3);
    EXPECT_TRUE(OneColour(TreeOnScreen(ui, below)));
}

// The two counters of the load's box say the same moment: the category being read and the entries
// read so far. Each category holds many rows, so the entry counter is drawn at pumps in the middle
// of a category; the pump at the start of each category lets more than a frame pass, so that the
// pumps after it are the ones whose turn it is to draw.
class LoadCounters : public testing::TestWithParam<Engine> {};

TEST_P(LoadCounters, ShowTheCategoryOfTheEntriesCountedAtEveryDraw) {
    constexpr int kCategories = 8;
    constexpr int kRows = 100;
    CatalogFixture catalog(GetParam());
    for (int c = 0; c < kCategories; ++c) {
        const QString letter = QString(QChar(u'A' + c));
        catalog.AddCategory(QStringLiteral("_") + letter, Entries(letter.toLower(), kRows));
    }
    FakeDialogs dialogs;
    WindowDriver driver(catalog);
    struct Sample {
        int categories;
        int entries;
    };
    std::vector<Sample> samples;
    SetDoEventsHook([&] {
        if (!driver.window().loader().IsLoading())
            return;
        // Reads the texts of the labels, not the loader's own numbers, since the two labels must
        // agree as the user sees them.
        samples.push_back(
            {driver.ui().lblCount[0]->text().toInt(), driver.ui().lblCount[1]->text().toInt()});
        // Pumps come every 16 rows, so a remainder under 16 picks the first one in each hundred:
        // 0, 112, 208, 304, 400 and so on.
        if (driver.window().loader().EntriesRead() % kRows < 16)
            QThread::msleep(2 * FrameClock::kFrameMs);
    });
    ASSERT_TRUE(driver.Load());
    SetDoEventsHook(nullptr);

    int latest = 0;
    for (const Sample& sample : samples) {
        // The entry counter has not been drawn yet, so there is no pair to compare.
        if (sample.entries == 0)
            continue;
        // With category 3 being read, 200 to 300 entries are allowed. Both ends belong to the
        // range because a full hundred, such as 400, fits the category just finished as well as
        // the next one.
        EXPECT_GE(sample.entries, (sample.categories - 1) * kRows)
            << sample.categories << " / " << sample.entries;
        EXPECT_LE(sample.entries, sample.categories * kRows)
            << sample.categories << " / " << sample.entries;
        latest = std::max(latest, sample.categories);
    }
    // The counters moved on with the load, past the first categories.
    EXPECT_GE(latest, kCategories - 1);
    EXPECT_EQ(driver.ui().lblOver->text(), QStringLiteral("800 Funktionen/subs in 8 Kategorien"));
}

// Runs the test once for each engine that AllEngines lists; the fixture receives it through
// GetParam.
INSTANTIATE_TEST_SUITE_P(Engines, LoadCounters, testing::ValuesIn(AllEngines()), EngineCaseName());

} // namespace
} // namespace qh
