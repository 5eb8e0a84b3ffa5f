#include "HistoryReport.h"
#include "AppState.h"
#include "EventPump.h"
#include "TestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace qh {
namespace {

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<fehlt>");
}

// Every case runs on the file and on a server catalog.
class HistoryReportTest : public testing::TestWithParam<Engine> {
protected:
    void Start() { ASSERT_TRUE(driver.Load()); }
    QString Report() const { return catalog.dir() + QStringLiteral("/History.txt"); }
    void RunReport() { driver.ClickMenuItem(driver.ui().mnuHelp, driver.ui().mnuHistory); }

    CatalogFixture catalog{GetParam()};
    FakeDialogs dialogs;
    WindowDriver driver{catalog};
};

TEST_P(HistoryReportTest, WritesSortedLinesAndOpensTheViewer) {
    Entry nullStamp = Entry::Full(QStringLiteral("Ohne"));
    nullStamp.stamp.reset();
    catalog.AddCategory(QStringLiteral("_Strings"),
                        {Entry::Full(QStringLiteral("Left"), QStringLiteral("05.03.2008/E")),
                         Entry::Full(QStringLiteral("Mid"), QStringLiteral("05.03.2008/A")),
                         nullStamp});
    catalog.AddCategory(QStringLiteral("_Datum"),
                        {Entry::Full(QStringLiteral("Jahr"), QStringLiteral("01.12.2008/A"))});
    Start();
    RunReport();
    EXPECT_EQ(ReadFile(Report()), QByteArray("01.12.2008   Added  Datum.Jahr\r\n"
                                             "05.03.2008   Added  Strings.Mid\r\n"
                                             "05.03.2008   Edited Strings.Left\r\n"
                                             "30.06.2007   Added  Strings.Ohne\r\n"
                                             "\r\n"));
    EXPECT_EQ(dialogs.viewerPaths, QStringList{Report()});
    EXPECT_TRUE(dialogs.messages.empty());
    MainUi& ui = driver.ui();
    EXPECT_FALSE(ui.frameCount->isVisible());
    EXPECT_TRUE(ui.Label2->isVisibleTo(ui.frameCount));
    EXPECT_FALSE(ui.Label7->isVisibleTo(ui.frameCount));
    EXPECT_FALSE(gBusy);
}

TEST_P(HistoryReportTest, CountsDownToZero) {
    std::vector<Entry> entries;
    for (int i = 0; i < 120; ++i)
        entries.push_back(Entry::Full(QStringLiteral("F") + QString::number(i)));
    catalog.AddCategory(QStringLiteral("_A"), entries);
    Start();
    QStringList shown;
    SetDoEventsHook([&] {
        if (driver.window().history().IsRunning() && driver.ui().lblFcount->isVisible())
            shown << driver.ui().lblFcount->text();
    });
    RunReport();
    SetDoEventsHook(nullptr);
    ASSERT_EQ(shown.size(), 120);
    EXPECT_EQ(shown.first(), QStringLiteral("Noch 119 Datensätze zu bearbeiten"));
    EXPECT_EQ(shown.last(), QStringLiteral("Noch 0 Datensätze zu bearbeiten"));
    EXPECT_TRUE(driver.ui().Label7->text() == QStringLiteral("Bitte warten"));
}

TEST_P(HistoryReportTest, NoEntriesGiveASingleCrLfAndASecondRunReplacesTheFile) {
    catalog.AddCategory(QStringLiteral("_Leer"), {});
    Start();
    QFile old(Report());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(5000, 'x'));
    old.close();
    RunReport();
    EXPECT_EQ(ReadFile(Report()), QByteArray("\r\n"));
    catalog.AddEntries(QStringLiteral("_Leer"),
                       {Entry::Full(QStringLiteral("Neu"), QStringLiteral("01.01.2020/A"))});
    RunReport();
    EXPECT_EQ(ReadFile(Report()), QByteArray("01.01.2020   Added  Leer.Neu\r\n\r\n"));
    EXPECT_EQ(dialogs.viewerPaths.size(), 2);
}

TEST_P(HistoryReportTest, AReportThatCannotBeWrittenIsReportedAndNotShown) {
    catalog.AddCategory(QStringLiteral("_A"), {Entry::Full(QStringLiteral("Eins"))});
    Start();
    QFile old(Report());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("alter Bericht");
    old.close();
    old.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadUser);
    RunReport();
    EXPECT_EQ(ReadFile(Report()), QByteArray("alter Bericht"));
    EXPECT_TRUE(dialogs.viewerPaths.isEmpty());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].icon, Dialogs::Icon::Error);
    EXPECT_TRUE(dialogs.messages[0].text.contains(Report()))
        << dialogs.messages[0].text.toStdString();

    QFile::setPermissions(Report(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::remove(Report());
    QDir().mkdir(Report());
    RunReport();
    EXPECT_TRUE(dialogs.viewerPaths.isEmpty());
    EXPECT_EQ(dialogs.messages.size(), 2u);
}

TEST(HistoryReportPath, APathWithBlanksAndQuotesIsOneArgument) {
    CatalogFixture base;
    const QString folder = base.dir() + QStringLiteral("/Mein \"Hilfe\" Ordner; x");
    QDir().mkpath(folder);
    CatalogFixture catalog;
    catalog.AddCategory(QStringLiteral("_A"), {Entry::Full(QStringLiteral("Eins"))});
    QFile::copy(catalog.dbPath(), folder + QStringLiteral("/Data.mdb"));
    FakeDialogs dialogs;
    ResetAppState();
    MainWindow window(StartupOptions{folder, QString()});
    ASSERT_TRUE(window.Load());
    window.history().Run();
    EXPECT_EQ(dialogs.viewerPaths, QStringList{folder + QStringLiteral("/History.txt")});
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/History.txt")));
    ResetAppState();
}

INSTANTIATE_TEST_SUITE_P(Engines, HistoryReportTest, testing::ValuesIn(AllEngines()),
                         EngineCaseName());

} // namespace
} // namespace qh
