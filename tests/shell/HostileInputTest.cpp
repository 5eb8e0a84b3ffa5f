// What one user may put where another's program reads it, and limits a user may be started
// under: a connection string with a password that libpq cannot parse, a file size limit.
#include "TestSupport.h"
#include "core/AppState.h"
#include "shell/MainWindow.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace qh {
namespace {

// Connection strings libpq cannot parse, each with the password in it.
const char* const kMalformed[] = {
    "postgresql://leser:Geheim123@[::1/quandor",
    "postgresql://leser:Geh%zzGeheim123@host/quandor",
    "postgresql://leser@host/quandor?password=Geheim123%zz",
    "host=db dbname=quandor password='Geheim123",
    "host=db password=Geheim 123",
};

// The box that refuses to start names neither the password nor a part of it, whether the
// string came from Katalog.conf or from --katalog.
TEST(PasswordNeverShown, AConnectionStringLibpqCannotParse) {
    for (const char* conninfo : kMalformed) {
        for (const bool fromOption : {false, true}) {
            SCOPED_TRACE(std::string(conninfo) + (fromOption ? " --katalog" : " Katalog.conf"));
            CatalogFixture folder;
            if (!fromOption)
                WriteFile(QDir(folder.dir()).filePath(QStringLiteral("Katalog.conf")),
                          QByteArray("postgresql=") + conninfo + '\n');
            FakeDialogs dialogs;
            MainWindow window(
                {folder.dir(), QString(), fromOption ? QString::fromUtf8(conninfo) : QString()});
            EXPECT_FALSE(window.Load());
            ASSERT_EQ(dialogs.messages.size(), 1u);
            const QString& text = dialogs.messages[0].text;
            EXPECT_TRUE(text.startsWith(QStringLiteral("Die Datenbank konnte nicht geöffnet "
                                                       "werden !\n")));
            EXPECT_TRUE(text.contains(QStringLiteral("unlesbar"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("Geheim"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("123"))) << text.toStdString();
        }
    }
}

// Sets the file size limit of this process (as `ulimit -f` or prlimit would for a program) for
// its lifetime.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &mSaved);
        const rlimit limit{bytes, mSaved.rlim_max};
        mSet = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &mSaved); }
    bool ok() const { return mSet; }

private:
    rlimit mSaved{};
    bool mSet = false;
};

// Under a file size limit smaller than the report and the catalog, the history report and a
// save fail in German like a full disk; the program goes on, leaves no hidden work file and
// keeps the typed texts. The system's default for SIGXFSZ would end it on the first write.
TEST(FileSizeLimitInTheWindow, TheReportAndASaveFailInWordsAndTheProgramGoesOn) {
    CatalogFixture catalog;
    std::vector<Entry> entries;
    for (int i = 0; i < 200; ++i)
        entries.push_back(Entry::Full(QStringLiteral("Funktion%1").arg(i)));
    catalog.AddCategory(QStringLiteral("_Viele"), entries);
    const QByteArray catalogBefore = ReadFile(catalog.dbPath());
    std::signal(SIGXFSZ, SIG_DFL); // as in a freshly started program
    FakeDialogs dialogs;
    WindowDriver driver(catalog, QStringLiteral("work"));
    ASSERT_TRUE(driver.Load());
    MainUi& ui = driver.ui();
    driver.ClickNode(QStringLiteral("_Viele"), QStringLiteral("Funktion7"));
    ASSERT_EQ(driver.Heading(), QStringLiteral("Viele.Funktion7"));

    const FileSizeLimit limit(1000);
    ASSERT_TRUE(limit.ok());
    driver.ClickMenuItem(ui.mnuHelp, ui.mnuHistory);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(
        QStringLiteral("Die History konnte nicht geschrieben werden:")));
    EXPECT_TRUE(dialogs.messages[0].text.contains(
        QStringLiteral("Auf dem Datenträger ist kein Platz mehr")))
        << dialogs.messages[0].text.toStdString();
    EXPECT_TRUE(dialogs.viewerPaths.isEmpty());

    driver.ClickMenuItem(ui.mnuFile, ui.mnuEdit);
    ASSERT_TRUE(driver.state().gBusy) << "edit mode";
    driver.TypeIntoFocus(QStringLiteral(" getippt"));
    const QStringList typed = driver.BoxTexts();
    ASSERT_TRUE(typed.at(0).endsWith(QStringLiteral(" getippt")));
    driver.Click(ui.butOK);
    ASSERT_EQ(dialogs.messages.size(), 2u) << "the refused save says why";
    EXPECT_TRUE(dialogs.messages[1].text.contains(
        QStringLiteral("Auf dem Datenträger ist kein Platz mehr.")))
        << dialogs.messages[1].text.toStdString();
    EXPECT_TRUE(driver.state().gBusy) << "still editing";
    EXPECT_EQ(driver.BoxTexts(), typed);
    EXPECT_TRUE(driver.window().isVisible());

    EXPECT_EQ(QDir(catalog.dir()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Data.mdb")});
    EXPECT_EQ(ReadFile(catalog.dbPath()), catalogBefore);
}

} // namespace
} // namespace qh
