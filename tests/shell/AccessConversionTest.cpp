#include "AppState.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <unistd.h>

namespace qh {
namespace {

const QString kCannotOpen = QStringLiteral("Die Datenbank konnte nicht geöffnet werden !\n");

QStringList FolderEntries(const CatalogFixture& folder) {
    return QDir(folder.dir()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries, QDir::Name);
}

// A program folder whose Data.mdb is still the Access file of the old program.
class AccessConversion : public ::testing::Test {
protected:
    void SetUp() override {
        CopyAccessSample(QStringLiteral("nwind.mdb"), mFolder.dbPath());
        mOriginal = mFolder.FileBytes();
        ASSERT_FALSE(mOriginal.isEmpty());
    }
    CatalogFixture mFolder;
    QByteArray mOriginal;
    FakeDialogs mDialogs;
};

TEST_F(AccessConversion, YesConvertsKeepsTheOriginalAndStarts) {
    mDialogs.questionAnswers = {true};
    WindowDriver driver(mFolder);
    ASSERT_TRUE(driver.Load());

    ASSERT_EQ(mDialogs.questions.size(), 1u);
    EXPECT_TRUE(mDialogs.questions[0].text.startsWith(
        QStringLiteral("Data.mdb ist eine Access-Datenbank.")));
    EXPECT_TRUE(mFolder.FileBytes().startsWith("SQLite format 3"));
    EXPECT_EQ(ReadFile(mFolder.dbPath() + QStringLiteral(".jet")), mOriginal);
    EXPECT_EQ(FolderEntries(mFolder),
              (QStringList{QStringLiteral("Data.mdb"), QStringLiteral("Data.mdb.jet")}));
    ASSERT_EQ(mDialogs.messages.size(), 1u);
    EXPECT_EQ(mDialogs.messages[0].title, QStringLiteral("Hinweis"));
    EXPECT_TRUE(mDialogs.messages[0].text.endsWith(QStringLiteral(" als „Data.mdb.jet“.")));
    // Every table of the Access file is a category of the running program now.
    EXPECT_EQ(driver.ui().TV->topLevelItemCount(), 9);
    EXPECT_TRUE(driver.Node(QStringLiteral("Umsätze")) != nullptr);
    EXPECT_FALSE(gBusy);
}

TEST_F(AccessConversion, NoLeavesTheFileAsItIsAndEnds) {
    mDialogs.questionAnswers = {false};
    WindowDriver driver(mFolder);
    EXPECT_FALSE(driver.Load());
    ASSERT_EQ(mDialogs.messages.size(), 1u);
    EXPECT_EQ(mDialogs.messages[0].text,
              kCannotOpen + mFolder.dbPath() +
                  QStringLiteral("\n\nData.mdb ist eine Access-Datenbank und wurde "
                                 "nicht umgewandelt."));
    EXPECT_EQ(mDialogs.messages[0].title, QStringLiteral("Schwerer Fehler"));
    EXPECT_EQ(mDialogs.messages[0].icon, Dialogs::Icon::Error);
    EXPECT_EQ(mFolder.FileBytes(), mOriginal);
    EXPECT_EQ(FolderEntries(mFolder), QStringList{QStringLiteral("Data.mdb")});
    EXPECT_FALSE(driver.window().isVisible());
    EXPECT_FALSE(gBusy);
}

TEST_F(AccessConversion, AnEarlierBackupIsNeverOverwritten) {
    const QString firstBackup = mFolder.dbPath() + QStringLiteral(".jet");
    WriteFile(firstBackup, "the backup of an earlier conversion");
    WriteFile(firstBackup + QStringLiteral(".1"), "and another one");
    mDialogs.questionAnswers = {true};
    WindowDriver driver(mFolder);
    ASSERT_TRUE(driver.Load());
    EXPECT_EQ(ReadFile(firstBackup), "the backup of an earlier conversion");
    EXPECT_EQ(ReadFile(firstBackup + QStringLiteral(".1")), "and another one");
    EXPECT_EQ(ReadFile(firstBackup + QStringLiteral(".2")), mOriginal);
    EXPECT_TRUE(mDialogs.messages.at(0).text.endsWith(QStringLiteral(" als „Data.mdb.jet.2“.")));
}

// A conversion that fails says why, and the Access file and its folder stay as they were.
TEST_F(AccessConversion, AFailedConversionLeavesEverythingAsItWas) {
    struct Case {
        const char* what;
        std::function<void()> spoil;
        const char* reason;
        QStringList entries = {QStringLiteral("Data.mdb")};
        bool rootWritesAnyway = false; // root is not stopped by folder permissions
    };
    const std::vector<Case> cases = {
        {"a cut-off file",
         [&] { WriteFile(mFolder.dbPath(), mOriginal.left(mOriginal.size() - 1000)); },
         "unvollständig"},
        {"a folder in the way of the work file",
         [&] { ASSERT_TRUE(QDir(mFolder.dir()).mkdir(QStringLiteral("Data.mdb.import"))); },
         "gibt es schon",
         {QStringLiteral("Data.mdb"), QStringLiteral("Data.mdb.import")}},
        {"a folder the program cannot write",
         [&] {
             QFile::setPermissions(mFolder.dir(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
         },
         "kann nicht angelegt werden",
         {QStringLiteral("Data.mdb")},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.rootWritesAnyway && geteuid() == 0) {
            std::printf("skipped %s: root may write every folder\n", c.what);
            continue;
        }
        c.spoil();
        const QByteArray before = mFolder.FileBytes();
        FakeDialogs dialogs;
        dialogs.questionAnswers = {true};
        WindowDriver driver(mFolder);
        EXPECT_FALSE(driver.Load());
        QFile::setPermissions(mFolder.dir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        const QString text = dialogs.messages[0].text;
        EXPECT_TRUE(text.startsWith(kCannotOpen + mFolder.dbPath() +
                                    QStringLiteral("\n\nDie Umwandlung ist "
                                                   "fehlgeschlagen: ")));
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.reason))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("Data.mdb ist unverändert.")));
        EXPECT_EQ(mFolder.FileBytes(), before);
        EXPECT_EQ(FolderEntries(mFolder), c.entries);
        QDir(mFolder.dir()).rmdir(QStringLiteral("Data.mdb.import"));
        WriteFile(mFolder.dbPath(), mOriginal);
    }
}

} // namespace
} // namespace qh
