/*
 * Checks how the main window copes with a catalog or history report it cannot read or write:
 * damaged, missing, a pipe, read-only or locked. A CatalogFixture supplies the folder and the
 * catalog file, a WindowDriver loads the window and sends it keys and clicks, and FakeDialogs
 * records the messages that would have been shown. The start-up tests spoil the file before Load,
 * while the reload and history tests load a good catalog first and spoil things afterwards.
 * Besides the messages, most tests compare the files on disk before and after, or check that the
 * window is no longer busy.
 */
#include "TestSupport.h"
#include "browser/BoxText.h"
#include "core/AppState.h"
#include "search/SearchDialog.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace qh {
namespace {

// Every file of a folder with a checksum of its bytes.
QStringList FolderState(const QString& dir) {
    // One line per entry, path and checksum. Folders, and files that cannot be opened, carry the
    // word "dir" in place of a sum, so their presence is still compared. Sorting makes two states
    // comparable, since the iterator promises no order.
    QStringList state;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QByteArray sum = "dir";
        // Only regular files are opened; opening a pipe to read could block.
        if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly))
            sum = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
        state << path + QLatin1Char(' ') + QString::fromLatin1(sum);
    }
    state.sort();
    return state;
}

// Runs one table of broken files through the same start-up. Each case gets its own folder, dialogs
// and window, so that no message or file carries over to the next.
TEST(BadCatalogFile, StartUpReportsItEndsAndTouchesNothing) {
    CatalogFixture good;
    good.AddStandardCatalog();
    // The damaged cases are cut from these bytes. The lambdas hold a reference to them, so they
    // must live as long as `cases`.
    const QByteArray valid = good.FileBytes();
    // Each case with the reason the message gives on its last line.
    const QString notADatabase =
        QStringLiteral("Die Datei ist keine Datenbank (oder sie ist beschädigt).");
    struct Case {
        const char* what;
        std::function<void(const QString&)> make;
        // A null string means that the exact wording is left open and the last line merely must
        // not be empty.
        QString reason;
    };
    std::vector<Case> cases = {
        {"missing", [](const QString&) {}, QStringLiteral("Die Datei ist nicht vorhanden.")},
        {"empty", [](const QString& p) { WriteFile(p, QByteArray()); },
         QStringLiteral("Die Datei ist leer.")},
        {"random bytes",
         [](const QString& p) {
             QByteArray bytes(20000, '\0');
             // A fixed formula instead of a random source, so that every run tests the same bytes:
             // 13, 252, 235 and so on.
             for (int i = 0; i < bytes.size(); ++i)
                 bytes[i] = char((i * 7919 + 13) & 0xff);
             WriteFile(p, bytes);
         },
         notADatabase},
        {"truncated", [&](const QString& p) { WriteFile(p, valid.left(valid.size() - 4096)); },
         notADatabase},
        {"cut mid-header", [&](const QString& p) { WriteFile(p, valid.left(60)); }, notADatabase},
        {"directory", [](const QString& p) { QDir().mkpath(p + QStringLiteral("/inside")); },
         QStringLiteral("An ihrer Stelle steht ein Ordner, keine Datenbank.")},
    };
    // Root reads files whatever their permission bits say, so the load would not fail there.
    if (geteuid() == 0) {
        std::printf("skipped: a Data.mdb without read permission cannot be tested as root\n");
    } else {
        cases.push_back({"no read permission",
                         [&](const QString& p) {
                             // The content is valid, so the missing permission is the only thing
                             // that can make the load fail.
                             WriteFile(p, valid);
                             QFile::setPermissions(p, QFileDevice::WriteOwner);
                         },
                         QString()});
    }
    for (const Case& c : cases) {
        CatalogFixture folder;
        c.make(folder.dbPath());
        // Taken before the window exists, so that anything its construction or the failed load
        // adds, changes or deletes shows up in the comparison below.
        const QStringList before = FolderState(folder.dir());
        FakeDialogs dialogs;
        WindowDriver driver(folder);
        EXPECT_FALSE(driver.Load()) << c.what;
        // An ASSERT, because the next line reads messages[0], which must exist.
        ASSERT_EQ(dialogs.messages.size(), 1u) << c.what;
        const QStringList lines = dialogs.messages[0].text.split(QLatin1Char('\n'));
        // The four lines are the headline, the path, a blank line and the reason.
        ASSERT_EQ(lines.size(), 4) << c.what << ": " << dialogs.messages[0].text.toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("Die Datenbank konnte nicht geöffnet werden !"));
        EXPECT_EQ(lines[1], folder.dbPath());
        EXPECT_EQ(lines[2], QString());
        if (!c.reason.isNull())
            EXPECT_EQ(lines[3], c.reason) << c.what;
        else
            EXPECT_FALSE(lines[3].isEmpty()) << c.what;
        EXPECT_EQ(dialogs.messages[0].title, QStringLiteral("Schwerer Fehler"));
        EXPECT_FALSE(driver.window().isVisible()) << c.what;
        // A failed load must also clear the busy flag, not only a successful one.
        EXPECT_FALSE(driver.state().gBusy);
        EXPECT_EQ(FolderState(folder.dir()), before) << c.what;
        QFile::setPermissions(folder.dbPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

// A pipe in place of Data.mdb is refused without reading from it: a start that opened it to
// read would wait for a writer for ever.
TEST(BadCatalogFile, APipeInPlaceOfTheCatalogIsRefused) {
    CatalogFixture folder;
    const QByteArray path = QFile::encodeName(folder.dbPath());
    // The pipe takes the place of the catalog before the window is made, so the start meets it at
    // the usual path.
    ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
    // Bytes wait in the pipe, so that a start that reads it does not hang the test.
    const int writer = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // The text is exactly 22 bytes long; a shorter count would mean the pipe did not take it
    // whole.
    ASSERT_EQ(::write(writer, "no catalog, just bytes", 22), 22);
    // A start that reads the pipe waits for more bytes; should it, the pipe is closed after a
    // while, so that the test ends with a failure instead of hanging.
    std::mutex mutex;
    std::condition_variable loaded;
    bool done = false;
    // Waits until the load is done or 30 seconds have passed, and closes the writing end only in
    // the second case. The predicate covers a load that ends before this thread begins to wait:
    // `done` is then already true and no notification is needed.
    std::thread breaker([&] {
        std::unique_lock lock(mutex);
        if (!loaded.wait_for(lock, std::chrono::seconds(30), [&] { return done; }))
            ::close(writer);
    });
    FakeDialogs dialogs;
    WindowDriver driver(folder);
    EXPECT_FALSE(driver.Load());
    {
        // `done` is set under the mutex, so the change cannot slip between the other thread's
        // check and its wait.
        const std::lock_guard lock(mutex);
        done = true;
    }
    loaded.notify_one();
    // The thread refers to local variables of this test and must end before they do.
    breaker.join();
    ::close(writer);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text,
              QStringLiteral("Die Datenbank konnte nicht geöffnet werden !\n") + folder.dbPath() +
                  QStringLiteral("\n\n") + folder.dbPath() +
                  QStringLiteral(" ist keine gewöhnliche Datei (etwa eine Pipe oder ein Gerät) "
                                 "und wird nicht gelesen."));
    EXPECT_TRUE(dialogs.questions.empty());
    EXPECT_FALSE(driver.window().isVisible());
    struct stat st {};
    // lstat looks at the entry itself and not at the target of a link, which proves that the pipe
    // is still there and was not replaced by a file.
    ASSERT_EQ(::lstat(path.constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(ReadOnlyCatalog, BrowsingSearchHelpAndHistoryWorkAndASaveIsRefused) {
    CatalogFixture catalog;
    catalog.AddStandardCatalog();
    // Made after the catalog is filled, which needs write access, and before the window loads it.
    const ReadOnlyFile readOnly(catalog.dbPath());
    if (!readOnly.IsEffective())
        GTEST_SKIP() << "this file system cannot make a file read-only for root";
    const QByteArray before = catalog.FileBytes();
    FakeDialogs dialogs;
    WindowDriver driver(catalog, QStringLiteral("work"));
    ASSERT_TRUE(driver.Load());
    MainUi& ui = driver.ui();

    driver.ClickNode(QStringLiteral("_Strings"), QStringLiteral("Left"));
    EXPECT_EQ(driver.BoxTexts().at(0), QStringLiteral("Beschreibung von Left"));
    // Stays -1 if no dialog opens, which tells that case from a search without hits.
    int hits = -1;
    // Plays the user's part while the search dialog is open: it enters the text, presses Return
    // and notes the number of hits. The F3 key below opens the dialog, and `hits` is read right
    // after it.
    dialogs.onModal = [&](QDialog& dialog) {
        auto& search = static_cast<SearchDialog&>(dialog);
        search.txt->setText(QStringLiteral("mid"));
        driver.Key(search.txt, Qt::Key_Return);
        hits = search.lb->count();
    };
    driver.Key(ui.TV, Qt::Key_F3);
    EXPECT_EQ(hits, 1);
    driver.Key(ui.TV, Qt::Key_F1);
    EXPECT_EQ(BoxText(ui.txtOver[0]), QStringLiteral("Deklaration eins"));
    driver.ClickMenuItem(ui.mnuHelp, ui.mnuHistory);
    // Only the catalog file is read-only, not its folder, so the history report can still be
    // written and handed to the viewer.
    EXPECT_EQ(dialogs.viewerPaths.size(), 1);

    driver.ClickNode(QStringLiteral("_Strings"), QStringLiteral("Left"));
    // "Bearbeiten" says so before anything is typed, and edit mode does not begin.
    driver.ClickMenuItem(ui.mnuFile, ui.mnuEdit);
    // The messages of the whole test are counted, so this also shows that browsing, search, help
    // and history raised none.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("schreibgeschützt")));
    EXPECT_FALSE(driver.state().gBusy);
    EXPECT_EQ(catalog.FileBytes(), before);
}

TEST(LockedCatalog, AReloadWaitsThenReportsAndWorksOnceTheLockIsGone) {
    CatalogFixture catalog;
    catalog.AddStandardCatalog();
    FakeDialogs dialogs;
    WindowDriver driver(catalog);
    ASSERT_TRUE(driver.Load());
    {
        // Holds the lock until the end of this block. The window has already loaded the catalog,
        // so only the reload runs into it.
        WriteLock lock(catalog.dbPath());
        driver.Key(driver.ui().TV, Qt::Key_F5);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].title, QStringLiteral("Hinweis"));
        EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("anderen Programm")));
        EXPECT_FALSE(driver.state().gBusy);
    }
    driver.Key(driver.ui().TV, Qt::Key_F5);
    // Still the one message from before, so the second reload raised none.
    EXPECT_EQ(dialogs.messages.size(), 1u);
    // The label counts the standard catalog's entries, which shows that the reload went through
    // and the window is not left empty.
    EXPECT_EQ(driver.ui().lblOver->text(), QStringLiteral("5 Funktionen/subs in 3 Kategorien"));
}

// Each case blocks the writing of History.txt in another way. The window has to report an error,
// open no viewer and leave the folder as it was.
TEST(HistoryFile, AnUnwritableReportIsReportedAndNeverShownStale) {
    struct Case {
        const char* what;
        // The returned object keeps the path read-only for as long as it lives. It is null where
        // no permission is involved.
        std::function<std::unique_ptr<ReadOnlyFile>(const QString& dir)> make;
    };
    const std::vector<Case> cases = {
        {"read-only file",
         [](const QString& dir) {
             // The old content stands for an earlier report, which must not be shown as if it were
             // the new one.
             WriteFile(dir + QStringLiteral("/History.txt"), "alt");
             return std::make_unique<ReadOnlyFile>(dir + QStringLiteral("/History.txt"));
         }},
        {"directory",
         [](const QString& dir) {
             // A folder with something in it cannot be overwritten or simply removed to make room
             // for the file.
             QDir().mkpath(dir + QStringLiteral("/History.txt/x"));
             return std::unique_ptr<ReadOnlyFile>();
         }},
        {"folder not writable",
         [](const QString& dir) {
             // Here the file keeps its own mode and only the folder around it refuses changes.
             WriteFile(dir + QStringLiteral("/History.txt"), "alt");
             return std::make_unique<ReadOnlyFile>(dir);
         }},
    };
    for (const Case& c : cases) {
        CatalogFixture catalog;
        catalog.AddStandardCatalog();
        FakeDialogs dialogs;
        WindowDriver driver(catalog);
        ASSERT_TRUE(driver.Load());
        // Set up after the load, so that only the report is affected. Being declared last of the
        // objects so far, the guard is also destroyed before the window and the catalog's folder.
        const auto guard = c.make(catalog.dir());
        // A null guard is the directory case, which works for root too and is never skipped.
        if (guard && !guard->IsEffective()) {
            std::printf("skipped %s: this file system cannot make it read-only for root\n", c.what);
            continue;
        }
        const QStringList before = FolderState(catalog.dir());
        driver.ClickMenuItem(driver.ui().mnuHelp, driver.ui().mnuHistory);
        ASSERT_EQ(dialogs.messages.size(), 1u) << c.what;
        EXPECT_EQ(dialogs.messages[0].icon, Dialogs::Icon::Error);
        EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("History.txt"))) << c.what;
        // An empty list means that the viewer was not opened, neither with a new report nor with
        // the old one.
        EXPECT_TRUE(dialogs.viewerPaths.isEmpty()) << c.what;
        EXPECT_EQ(FolderState(catalog.dir()), before) << c.what;
    }
}

} // namespace
} // namespace qh
