// Data.mdb replaced while the window runs (another file moved into its place, as a copy from a
// share or a restore does), removed, or renamed away: every action notices that the path no
// longer names the open file. Nothing of the old file passes for the catalog, a save refuses
// with the true reason and keeps the texts, and F5 opens the file now at the path and says so.
#include "TestSupport.h"
#include "core/AppState.h"
#include "editor/VersionsDialog.h"
#include "search/SearchDialog.h"
#include "uikit/Heading.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

namespace qh {
namespace {

const QString kStrings = QStringLiteral("_Strings");
const QString kFromNewFile = QStringLiteral("aus der neuen Datei");

enum class Gone { Replaced, Removed, RenamedAway };

std::string GoneName(const testing::TestParamInfo<Gone>& info) {
    static const char* const names[] = {"Replaced", "Removed", "RenamedAway"};
    return names[int(info.param)];
}

class CatalogGone : public testing::TestWithParam<Gone> {
protected:
    void SetUp() override {
        catalog.AddStandardCatalog();
        ASSERT_TRUE(driver.Load());
    }
    MainUi& ui() { return driver.ui(); }
    QString AwayPath() const { return catalog.dir() + QStringLiteral("/Data.alt"); }

    // What happens to Data.mdb. The new file is another catalog: a category more, and Left's
    // description its own.
    void MakeGone() {
        switch (GetParam()) {
        case Gone::Replaced:
            other.AddStandardCatalog();
            other.AddCategory(QStringLiteral("_Neu"), {Entry::Full(QStringLiteral("Frisch"))});
            other.Exec(QStringLiteral("UPDATE \"_Strings\" SET \"Beschreibung\" = '") +
                       kFromNewFile + QStringLiteral("' WHERE \"Function\" = 'Left'"));
            ASSERT_EQ(std::rename(QFile::encodeName(other.dbPath()).constData(),
                                  QFile::encodeName(catalog.dbPath()).constData()),
                      0);
            break;
        case Gone::Removed: ASSERT_TRUE(QFile::remove(catalog.dbPath())); break;
        case Gone::RenamedAway: ASSERT_TRUE(QFile::rename(catalog.dbPath(), AwayPath())); break;
        }
    }
    // The words every message of an action after MakeGone holds.
    QString Said() const {
        return GetParam() == Gone::Replaced ? QStringLiteral("durch eine andere Datei ersetzt")
                                            : QStringLiteral("gibt es nicht mehr");
    }
    std::string Messages() const { return dialogs.MessageTexts(); }
    bool SaidOnce() const {
        int said = 0;
        for (const FakeDialogs::Shown& shown : dialogs.messages)
            said += shown.text.contains(Said()) ? 1 : 0;
        return said == 1;
    }

    CatalogFixture catalog;
    CatalogFixture other; // the new file, made in a folder of its own
    FakeDialogs dialogs;
    WindowDriver driver{catalog, QStringLiteral("work")};
};

// Every action reads nothing from the old file and says why.
TEST_P(CatalogGone, EveryActionSaysSoAndShowsNothingOfTheOldFile) {
    // An entry on display, so that its versions can be asked for.
    driver.ClickNode(kStrings, QStringLiteral("Left"));
    MakeGone();
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    int hits = -1;
    const std::vector<Case> cases = {
        {"the versions of the entry shown (F9)",
         [&] {
             EXPECT_FALSE(driver.WithVersionsDialog(dialogs, [](VersionsDialog&) {}))
                 << "a list of versions that are not the open catalog's";
         }},
        {"a click on an entry",
         [&] {
             driver.ClickNode(kStrings, QStringLiteral("Left"));
             EXPECT_EQ(driver.Heading(), QStringLiteral("Funktion"));
             EXPECT_EQ(driver.BoxTexts(), QStringList(6, QString()));
         }},
        {"the search",
         [&] {
             driver.WithSearchDialog(dialogs, [&](SearchDialog& search) {
                 search.txt->setText(QStringLiteral("Left"));
                 QTest::keyClick(search.txt, Qt::Key_Return);
                 hits = search.lb->count();
                 EXPECT_TRUE(search.lbl->text().startsWith(QStringLiteral("Nicht vollständig")));
             });
             EXPECT_EQ(hits, 0);
         }},
        {"the history",
         [&] {
             driver.ClickMenuItem(ui().mnuHelp, ui().mnuHistory);
             ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.messages.empty(); }, 30000));
         }},
        {"F1", [&] { driver.Key(ui().TV, Qt::Key_F1); }},
        {"Neu", [&] { driver.ClickMenuItem(ui().mnuFile, ui().mnuNew); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.messages.clear();
        c.act();
        EXPECT_TRUE(SaidOnce()) << Messages();
        EXPECT_FALSE(driver.state().gBusy);
    }
}

// A save refuses with the true reason (no advice on write access), keeps the texts, and
// writes into no file: neither the one now at the path nor the old one renamed away.
TEST_P(CatalogGone, ASaveRefusesWithTheTrueReasonAndKeepsTheTexts) {
    driver.ClickNode(kStrings, QStringLiteral("Left"));
    driver.ClickMenuItem(ui().mnuFile, ui().mnuEdit);
    ASSERT_TRUE(driver.state().gBusy);
    driver.TypeIntoFocus(QStringLiteral(" neu"));
    const QStringList typed = driver.BoxTexts();
    MakeGone();
    const QByteArray atPath = ReadFile(catalog.dbPath());
    const QByteArray away = ReadFile(AwayPath());
    driver.Click(ui().butOK);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    const QString& text = dialogs.messages[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Der Eintrag wurde nicht gespeichert.")))
        << Messages();
    EXPECT_TRUE(text.contains(Said())) << Messages();
    EXPECT_FALSE(text.contains(QStringLiteral("chmod"))) << Messages();
    EXPECT_FALSE(text.contains(QStringLiteral("schreibgeschützt"))) << Messages();
    EXPECT_TRUE(driver.state().gBusy) << "edit mode stays";
    EXPECT_EQ(driver.BoxTexts(), typed);
    EXPECT_EQ(ReadFile(catalog.dbPath()), atPath);
    EXPECT_EQ(ReadFile(AwayPath()), away);
}

// F5 opens the file now at the path and says so; where there is none, the tree empties and the
// message says why, and once a file is back F5 reads it.
TEST_P(CatalogGone, F5OpensTheFileAtThePathAndSaysSo) {
    MakeGone();
    driver.Key(ui().TV, Qt::Key_F5);
    if (GetParam() == Gone::Replaced) {
        ASSERT_EQ(dialogs.messages.size(), 1u) << Messages();
        EXPECT_EQ(dialogs.messages[0].icon, Dialogs::Icon::Information);
        EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("neue geöffnet")))
            << Messages();
    } else {
        ASSERT_EQ(dialogs.messages.size(), 1u) << Messages();
        EXPECT_TRUE(dialogs.messages[0].text.startsWith(
            QStringLiteral("Der Katalog konnte nicht vollständig gelesen werden.")))
            << Messages();
        EXPECT_TRUE(SaidOnce()) << Messages();
        EXPECT_EQ(ui().TV->topLevelItemCount(), 0) << "nothing of the old file stays in the tree";
        // The file comes back: the one renamed away, or another one.
        if (GetParam() == Gone::RenamedAway) {
            ASSERT_TRUE(QFile::rename(AwayPath(), catalog.dbPath()));
        } else {
            other.AddStandardCatalog();
            other.AddCategory(QStringLiteral("_Neu"), {Entry::Full(QStringLiteral("Frisch"))});
            ASSERT_TRUE(QFile::rename(other.dbPath(), catalog.dbPath()));
        }
        dialogs.messages.clear();
        driver.Key(ui().TV, Qt::Key_F5);
        EXPECT_EQ(dialogs.messages.size(), GetParam() == Gone::Removed ? 1u : 0u) << Messages();
    }
    const bool newFile = GetParam() != Gone::RenamedAway;
    EXPECT_EQ(driver.Node(QStringLiteral("_Neu"), QStringLiteral("Frisch")) != nullptr, newFile);
    driver.ClickNode(kStrings, QStringLiteral("Left"));
    EXPECT_EQ(driver.BoxTexts().at(0), GetParam() == Gone::Replaced
                                           ? kFromNewFile
                                           : QStringLiteral("Beschreibung von Left"));
    // A save lands in the file at the path.
    dialogs.messages.clear();
    driver.ClickMenuItem(ui().mnuFile, ui().mnuEdit);
    driver.TypeIntoFocus(QStringLiteral(" neu"));
    const QString typed = driver.BoxTexts().at(0);
    driver.Click(ui().butOK);
    EXPECT_TRUE(dialogs.messages.empty()) << Messages();
    EXPECT_FALSE(driver.state().gBusy);
    EXPECT_EQ(catalog.Column(kStrings, 2).at(1), typed);
}

INSTANTIATE_TEST_SUITE_P(Ways, CatalogGone,
                         testing::Values(Gone::Replaced, Gone::Removed, Gone::RenamedAway),
                         GoneName);

// The versions file beside Data.mdb goes with the file F5 opens in its place: a restored copy
// of the catalog keeps its history and adds to it; with another catalog the old one's versions
// are never shown but set aside, and its first save begins its own.
class ReplacedCatalogVersions : public testing::Test {
protected:
    void SetUp() override {
        catalog.AddStandardCatalog();
        ASSERT_TRUE(driver.Load());
    }
    MainUi& ui() { return driver.ui(); }
    // Bearbeiten on Left, `typed` at the end of its description, Übernehmen: saved.
    void SaveLeft(const QString& typed) {
        driver.ClickNode(kStrings, QStringLiteral("Left"));
        driver.ClickMenuItem(ui().mnuFile, ui().mnuEdit);
        ASSERT_TRUE(driver.state().gBusy);
        driver.TypeIntoFocus(typed);
        driver.Click(ui().butOK);
        ASSERT_FALSE(driver.state().gBusy) << Messages();
    }
    // `file` put in Data.mdb's place, and F5, which says it opened the new one.
    void PutInPlaceAndReload(const QString& file) {
        ASSERT_EQ(std::rename(QFile::encodeName(file).constData(),
                              QFile::encodeName(catalog.dbPath()).constData()),
                  0);
        dialogs.messages.clear();
        driver.Key(ui().TV, Qt::Key_F5);
        ASSERT_EQ(dialogs.messages.size(), 1u) << Messages();
        EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("neue geöffnet")))
            << Messages();
        dialogs.messages.clear();
    }
    // The descriptions of Left's versions that F9 lists, newest first, and the dialog's notice.
    QStringList ListedDescriptions(QString* notice = nullptr) {
        driver.ClickNode(kStrings, QStringLiteral("Left"));
        QStringList descriptions;
        EXPECT_TRUE(driver.WithVersionsDialog(dialogs, [&](VersionsDialog& versions) {
            if (notice)
                *notice = versions.lblNotice->isVisible() ? versions.lblNotice->text() : QString();
        }));
        const VersionHistory history =
            VersionsOf(driver.state().gConnection->store(), kStrings, QStringLiteral("Left"));
        for (const EntryVersion& version : history.versions)
            descriptions << version.row.text(kDescriptionColumn);
        return descriptions;
    }
    std::string Messages() const { return dialogs.MessageTexts(); }
    QString VersionsPath() const { return catalog.dbPath() + QStringLiteral(".versionen"); }

    CatalogFixture catalog;
    CatalogFixture other;
    FakeDialogs dialogs;
    WindowDriver driver{catalog, QStringLiteral("work")};
};

TEST_F(ReplacedCatalogVersions, ARestoredCopyKeepsItsHistoryAndAddsToIt) {
    const QString original = QStringLiteral("Beschreibung von Left");
    SaveLeft(QStringLiteral(" eins"));
    const QString copy = catalog.dir() + QStringLiteral("/Data.kopie");
    ASSERT_TRUE(QFile::copy(catalog.dbPath(), copy));
    SaveLeft(QStringLiteral(" zwei"));
    // The copy taken after the first save comes back as a restore does.
    PutInPlaceAndReload(copy);
    driver.ClickNode(kStrings, QStringLiteral("Left"));
    ASSERT_EQ(driver.BoxTexts().at(0), original + QStringLiteral(" eins"));
    QString notice;
    EXPECT_EQ(ListedDescriptions(&notice),
              (QStringList{original + " eins zwei", original + " eins", original}));
    // The text the restore brought back is none of the versions, and the dialog says so.
    EXPECT_TRUE(notice.contains(QStringLiteral("ohne Version geändert"))) << notice.toStdString();
    // Its next save keeps the row it replaces (no version holds it as it is) and itself.
    SaveLeft(QStringLiteral(" drei"));
    EXPECT_TRUE(dialogs.messages.empty()) << Messages();
    EXPECT_EQ(ListedDescriptions(),
              (QStringList{original + " eins drei", original + " eins", original + " eins zwei",
                           original + " eins", original}));
}

TEST_F(ReplacedCatalogVersions, AnotherCatalogsFileNeverShowsTheOldOnesVersions) {
    SaveLeft(QStringLiteral(" eins"));
    const QByteArray oldVersions = ReadFile(VersionsPath());
    ASSERT_FALSE(oldVersions.isEmpty());
    other.AddStandardCatalog();
    other.Exec(QStringLiteral("UPDATE \"_Strings\" SET \"Beschreibung\" = '") + kFromNewFile +
               QStringLiteral("' WHERE \"Function\" = 'Left'"));
    PutInPlaceAndReload(other.dbPath());
    QString notice;
    EXPECT_EQ(ListedDescriptions(&notice), QStringList());
    // The old catalog's versions are set aside, unchanged, and the first save begins new ones.
    EXPECT_TRUE(notice.contains(QStringLiteral("gehört zu einem anderen Katalog")))
        << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("beiseitegelegt"))) << notice.toStdString();
    EXPECT_EQ(ReadFile(VersionsPath() + QStringLiteral(".beiseite")), oldVersions);
    SaveLeft(QStringLiteral(" zwei"));
    EXPECT_TRUE(dialogs.messages.empty()) << Messages();
    EXPECT_EQ(ListedDescriptions(), (QStringList{kFromNewFile + " zwei", kFromNewFile}));
}

} // namespace
} // namespace qh
