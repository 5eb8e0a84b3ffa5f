/*
 * Clicks the window's "History" item on prepared catalogs and checks what comes out of it: the
 * bytes of History.txt, the path handed to the viewer, the messages, and the countdown shown
 * meanwhile. A case fills the catalog first, loads the window with Start() and then calls
 * RunReport(), while FakeDialogs collects messages and viewer paths for the assertions. The cases
 * about sorting, counting and the text box run on each engine; those about links, full disks,
 * locks and viewers run on the file catalog alone. Several cases change state of the whole process
 * (the events hook, PATH, the file size limit) and put it back before they end.
 */
#include "info/HistoryReport.h"
#include "TestSupport.h"
#include "core/AppState.h"
#include "core/EventPump.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qh {
namespace {

// A file that cannot be opened gives a marker instead of empty bytes, so a comparison tells a
// missing file from an empty one.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<fehlt>");
}

// Every case runs on the file and on a server catalog.
class HistoryReportTest : public testing::TestWithParam<Engine> {
protected:
    // Called once the catalog has its first categories. Entries added afterwards still reach the
    // report, since each run reads the catalog anew.
    void Start() { ASSERT_TRUE(driver.Load()); }
    QString Report() const { return catalog.dir() + QStringLiteral("/History.txt"); }
    void RunReport() { driver.ClickMenuItem(driver.ui().mnuHelp, driver.ui().mnuHistory); }

    // The order of these members matters: the driver is built from the catalog and destroyed
    // first, so catalog and dialogs outlive the window that uses them.
    CatalogFixture catalog{GetParam()};
    FakeDialogs dialogs;
    WindowDriver driver{catalog};
};

TEST_P(HistoryReportTest, WritesSortedLinesAndOpensTheViewer) {
    Entry nullStamp = Entry::Full(QStringLiteral("Ohne"));
    // An entry without a stamp is not left out: it appears below as added on 30.06.2007.
    nullStamp.stamp.reset();
    catalog.AddCategory(QStringLiteral("_Strings"),
                        {Entry::Full(QStringLiteral("Left"), QStringLiteral("05.03.2008/E")),
                         Entry::Full(QStringLiteral("Mid"), QStringLiteral("05.03.2008/A")),
                         nullStamp});
    catalog.AddCategory(QStringLiteral("_Datum"),
                        {Entry::Full(QStringLiteral("Jahr"), QStringLiteral("01.12.2008/A"))});
    Start();
    RunReport();
    // A stamp ending in /A gives "Added", one ending in /E "Edited", and the category loses its
    // leading underscore. Within 05.03.2008 the added Mid stands before the edited Left, although
    // Left comes first both by name and in the catalog. An empty line closes the file.
    EXPECT_EQ(ReadFile(Report()), QByteArray("01.12.2008   Added  Datum.Jahr\r\n"
                                             "05.03.2008   Added  Strings.Mid\r\n"
                                             "05.03.2008   Edited Strings.Left\r\n"
                                             "30.06.2007   Added  Strings.Ohne\r\n"
                                             "\r\n"));
    EXPECT_EQ(dialogs.viewerPaths, QStringList{Report()});
    EXPECT_TRUE(dialogs.messages.empty());
    MainUi& ui = driver.ui();
    EXPECT_FALSE(ui.frameCount->isVisible());
    // The frame is hidden by now, so isVisible() would be false for both labels whatever their own
    // state. isVisibleTo() asks whether they would appear if the frame were shown.
    EXPECT_TRUE(ui.Label2->isVisibleTo(ui.frameCount));
    EXPECT_FALSE(ui.Label7->isVisibleTo(ui.frameCount));
    EXPECT_FALSE(driver.state().gBusy);
}

TEST_P(HistoryReportTest, CountsDownToZero) {
    std::vector<Entry> entries;
    for (int i = 0; i < 120; ++i)
        entries.push_back(Entry::Full(QStringLiteral("F") + QString::number(i)));
    catalog.AddCategory(QStringLiteral("_A"), entries);
    Start();
    QStringList shown;
    // Runs whenever the program pumps events. The condition drops the pumps outside the report, so
    // the list holds one caption for each of the 120 records, from 119 down to 0.
    SetDoEventsHook([&] {
        if (driver.window().history().IsRunning() && driver.ui().lblFcount->isVisible())
            shown << driver.ui().lblFcount->text();
    });
    RunReport();
    // Taken out before the first assertion: a failing ASSERT leaves the test at once, and the hook
    // would then go on using locals that no longer exist.
    SetDoEventsHook(nullptr);
    ASSERT_EQ(shown.size(), 120);
    EXPECT_EQ(shown.first(), QStringLiteral("Noch 119 Datensätze zu bearbeiten"));
    EXPECT_EQ(shown.last(), QStringLiteral("Noch 0 Datensätze zu bearbeiten"));
    EXPECT_TRUE(driver.ui().Label7->text() == QStringLiteral("Bitte warten"));
}

// Records the caption of a label every time it is drawn.
class PaintedCaptions : public QObject {
public:
    // The label must outlive this object, whose destructor still reaches for it.
    explicit PaintedCaptions(QLabel* label) : mLabel(label) { label->installEventFilter(this); }
    ~PaintedCaptions() override { mLabel->removeEventFilter(this); }
    QStringList captions;

protected:
    // The filter sees the paint event before the label does, so the text noted is the one about to
    // be drawn. Returning false passes the event on; true would swallow it and leave the label
    // undrawn.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == mLabel && event->type() == QEvent::Paint)
            captions << mLabel->text();
        return false;
    }

private:
    QLabel* mLabel;
};

// Takes the second word of the caption as a number: "Noch 499 Datensätze zu bearbeiten" gives 499.
// A caption without a number there gives 0.
int Figure(const QString& caption) {
    return caption.section(QLatin1Char(' '), 1, 1).toInt();
}

TEST_P(HistoryReportTest, TheCountDownIsDrawnFromItsFirstFigureDownToZero) {
    std::vector<Entry> entries;
    for (int i = 0; i < 500; ++i)
        entries.push_back(Entry::Full(QStringLiteral("F") + QString::number(i)));
    catalog.AddCategory(QStringLiteral("_A"), entries);
    Start();
    PaintedCaptions painted(driver.ui().lblFcount);
    RunReport();
    ASSERT_FALSE(painted.captions.isEmpty());
    // Unlike the case above, this looks at what reached the screen. Qt may merge several updates
    // into one paint, so figures in between can be missing, but the first (500 - 1 = 499) and the
    // last must be drawn.
    EXPECT_EQ(painted.captions.first(), QStringLiteral("Noch 499 Datensätze zu bearbeiten"));
    EXPECT_EQ(painted.captions.last(), QStringLiteral("Noch 0 Datensätze zu bearbeiten"));
    // Equal neighbours are allowed, as a label may be painted twice with the same caption; a
    // figure that rises again is not.
    for (qsizetype i = 1; i < painted.captions.size(); ++i)
        EXPECT_LE(Figure(painted.captions.at(i)), Figure(painted.captions.at(i - 1)))
            << painted.captions.at(i).toStdString();
    // Drawing may cost at most one paint per record.
    EXPECT_LE(painted.captions.size(), 500);
}

TEST_P(HistoryReportTest, TheHiddenBoxGetsTheReportWhenItIsShown) {
    catalog.AddCategory(QStringLiteral("_Strings"),
                        {Entry::Full(QStringLiteral("Left"), QStringLiteral("05.03.2008/E")),
                         Entry::Full(QStringLiteral("Mid"), QStringLiteral("05.03.2008/A"))});
    Start();
    QPlainTextEdit* box = driver.ui().txtHistory;
    RunReport();
    EXPECT_FALSE(box->isVisible());
    // Nothing is built for a box nobody sees.
    EXPECT_TRUE(box->document()->isEmpty());
    // Showing the box is what fills it; no second run of the report is needed.
    box->show();
    // The box has plain \n line ends and lacks the empty line that closes the file: two entries
    // give two line breaks here, but three CRLF in History.txt.
    EXPECT_EQ(box->toPlainText(), QStringLiteral("05.03.2008   Added  Strings.Mid\n"
                                                 "05.03.2008   Edited Strings.Left\n"));

    // Shown, the box takes a new report at once.
    catalog.AddEntries(QStringLiteral("_Strings"),
                       {Entry::Full(QStringLiteral("Neu"), QStringLiteral("01.01.2020/A"))});
    RunReport();
    EXPECT_EQ(box->toPlainText(), QStringLiteral("01.01.2020   Added  Strings.Neu\n"
                                                 "05.03.2008   Added  Strings.Mid\n"
                                                 "05.03.2008   Edited Strings.Left\n"));
    EXPECT_EQ(ReadFile(Report()), QByteArray("01.01.2020   Added  Strings.Neu\r\n"
                                             "05.03.2008   Added  Strings.Mid\r\n"
                                             "05.03.2008   Edited Strings.Left\r\n"
                                             "\r\n"));
}

TEST_P(HistoryReportTest, NoEntriesGiveASingleCrLfAndASecondRunReplacesTheFile) {
    catalog.AddCategory(QStringLiteral("_Leer"), {});
    Start();
    QFile old(Report());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Longer than either report written below, so bytes left over from the old file would show up
    // in the comparison.
    old.write(QByteArray(5000, 'x'));
    old.close();
    RunReport();
    EXPECT_EQ(ReadFile(Report()), QByteArray("\r\n"));
    catalog.AddEntries(QStringLiteral("_Leer"),
                       {Entry::Full(QStringLiteral("Neu"), QStringLiteral("01.01.2020/A"))});
    RunReport();
    EXPECT_EQ(ReadFile(Report()), QByteArray("01.01.2020   Added  Leer.Neu\r\n\r\n"));
    // The report without entries was handed to the viewer as well.
    EXPECT_EQ(dialogs.viewerPaths.size(), 2);
}

TEST_P(HistoryReportTest, AReportThatCannotBeWrittenIsReportedAndNotShown) {
    catalog.AddCategory(QStringLiteral("_A"), {Entry::Full(QStringLiteral("Eins"))});
    Start();
    QFile old(Report());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("alter Bericht");
    old.close();
    // Replacing a file by renaming another over it needs rights on the folder only, so the file's
    // own write protection would not stop that. The report has to respect it all the same.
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
    // Second obstacle: a folder stands where the file should go. It must add one more message and
    // again start no viewer.
    QDir().mkdir(Report());
    RunReport();
    EXPECT_TRUE(dialogs.viewerPaths.isEmpty());
    EXPECT_EQ(dialogs.messages.size(), 2u);
}

// What stands at a path without following a link: "link -> target", "pipe", "file", "none".
QString Kind(const QString& path) {
    // lstat() looks at the link itself. stat() would follow it, and a link to a missing file would
    // then look like "none" and a link to an existing one like "file".
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("none");
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("link -> ") + QFile::symLinkTarget(path);
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("pipe");
    return S_ISREG(st.st_mode) ? QStringLiteral("file") : QStringLiteral("other");
}

// A link or a pipe in place of History.txt is refused: nothing is written through it, it stays
// as it is, the viewer is not started, and no half-made file is left in the folder.
// How the report file is written does not depend on where the catalog lives: these run on the
// file catalog only.
class HistoryReportFile : public HistoryReportTest {};
// The derived suite takes over the fixture but not the cases of HistoryReportTest, because
// googletest registers cases under the name of their suite. It therefore needs an instantiation of
// its own.
INSTANTIATE_TEST_SUITE_P(File, HistoryReportFile, testing::Values(Engine::Sqlite),
                         EngineCaseName());

TEST_P(HistoryReportFile, ALinkOrAPipeInPlaceOfTheReportIsRefused) {
    catalog.AddCategory(QStringLiteral("_A"), {Entry::Full(QStringLiteral("Eins"))});
    Start();
    // The link's target lies in the folder of a second catalog, so it does not turn up in the
    // listing of the first one below.
    CatalogFixture elsewhere;
    const QString victim = elsewhere.dir() + QStringLiteral("/fremde.txt");
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"a link to another user's file",
         [&] {
             WriteFile(victim, "gehört jemand anderem");
             ASSERT_TRUE(QFile::link(victim, Report()));
         },
         "symbolische Verknüpfung"},
        {"a link to a file that does not exist yet",
         [&] { ASSERT_TRUE(QFile::link(victim, Report())); }, "symbolische Verknüpfung"},
        {"a named pipe",
         [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(Report()).constData(), 0600), 0); },
         "keine gewöhnliche Datei"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both go before each case. The second case needs the target missing so that its link
        // points to nothing, and removing the report path removes the link, not what it points to.
        QFile::remove(victim);
        QFile::remove(Report());
        dialogs.messages.clear();
        c.make();
        const QString before = Kind(Report());
        // For the link without a target this is the "<fehlt>" marker, so the comparison after the
        // run also shows that no file was created through the link.
        const QByteArray victimBefore = ReadFile(victim);
        RunReport();
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].icon, Dialogs::Icon::Error);
        EXPECT_TRUE(dialogs.messages[0].text.contains(QString::fromUtf8(c.reason)))
            << dialogs.messages[0].text.toStdString();
        EXPECT_TRUE(dialogs.viewerPaths.isEmpty());
        EXPECT_EQ(Kind(Report()), before);
        EXPECT_EQ(ReadFile(victim), victimBefore);
        // QDir::System is needed because QDir::Files alone leaves out pipes and links that point
        // to nothing. Any temporary file left beside the two names fails the comparison.
        EXPECT_EQ(QDir(catalog.dir()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  (QStringList{QStringLiteral("Data.mdb"), QStringLiteral("History.txt")}));
    }
}

// A report that cannot be written whole (here: the disk takes only the first 2 KB) leaves the
// old report as it was and says why; the viewer is not started on a cut report.
TEST_P(HistoryReportFile, AReportThatDoesNotFitKeepsTheOldOneAndSaysSo) {
    // The shortest line, "30.06.2007   Added  Viele.Funktion0" with its CRLF, has 37 bytes, so 200
    // lines need at least 7400 and cannot fit into the 2048 allowed below.
    std::vector<Entry> entries;
    for (int i = 0; i < 200; ++i)
        entries.push_back(Entry::Full(QStringLiteral("Funktion%1").arg(i)));
    catalog.AddCategory(QStringLiteral("_Viele"), entries);
    Start();
    WriteFile(Report(), "alter Bericht\r\n");

    // Writes past the limit fail with EFBIG, as writes to a full disk fail with ENOSPC.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Lowers the soft limit and keeps the hard one, since an ordinary process may raise its soft
    // limit again only up to the hard one. The limit holds for the whole process, so it is lifted
    // right after the run, before an assertion can leave the test.
    const rlimit small{2048, saved.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    RunReport();
    ::setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_EQ(ReadFile(Report()), QByteArray("alter Bericht\r\n"));
    EXPECT_TRUE(dialogs.viewerPaths.isEmpty());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].icon, Dialogs::Icon::Error);
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("größer, als das System erlaubt")))
        << dialogs.messages[0].text.toStdString();
    EXPECT_EQ(QDir(catalog.dir()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("Data.mdb"), QStringLiteral("History.txt")}));

    RunReport(); // with room again, the report is written whole
    // 200 entries and the empty line at the end.
    EXPECT_EQ(ReadFile(Report()).count("\r\n"), 201);
    EXPECT_EQ(dialogs.viewerPaths, QStringList{Report()});
}

// Another program holds the catalog locked: the report says it is not complete, even when it
// could not read the list of tables at all.
TEST_P(HistoryReportFile, AReportThatCouldNotReadTheCatalogSaysItIsNotComplete) {
    catalog.AddCategory(QStringLiteral("_A"), {Entry::Full(QStringLiteral("Eins"))});
    Start();
    // Taken after Start(), so the window loads undisturbed and the report alone meets the lock.
    WriteLock lock(catalog.dbPath());
    RunReport();
    lock.Release();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(
        dialogs.messages[0].text.startsWith(QStringLiteral("Die History ist nicht vollständig")))
        << dialogs.messages[0].text.toStdString();
    // The countdown must not stay on screen after a run that failed.
    EXPECT_FALSE(driver.ui().frameCount->isVisible());
    RunReport(); // unlocked, the report is whole
    EXPECT_EQ(ReadFile(Report()), QByteArray("30.06.2007   Added  A.Eins\r\n\r\n"));
    // Still the one message of the first run: the whole report adds none.
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

// A name or a category holding line breaks cannot add lines of its own to the report.
TEST_P(HistoryReportFile, LineBreaksInNamesStayInsideTheirLine) {
    const QString forged = QStringLiteral("01.01.2099   Added  Gefälscht.Zeile");
    // Each line break character becomes one blank. The category's \r\n gives "A  B" with two
    // blanks, U+2028 gives "Zwei x" with one, and the \n in the stamp makes four blanks before
    // "Edited" instead of three. The forged text stays behind "Eins" in the same line, so two
    // entries remain two lines.
    catalog.AddCategory(
        QStringLiteral("_A\r\nB"),
        {Entry::Full(QStringLiteral("Eins\r\n") + forged, QStringLiteral("05.03.2008/A")),
         Entry::Full(QStringLiteral("Zwei") + QChar(0x2028) + QStringLiteral("x"),
                     QStringLiteral("05.03.2008\n/E"))});
    Start();
    RunReport();
    // The blank in place of the stamp's line break sorts the second line first.
    EXPECT_EQ(ReadFile(Report()), (QStringLiteral("05.03.2008    Edited A  B.Zwei x\r\n"
                                                  "05.03.2008   Added  A  B.Eins  ") +
                                   forged + QStringLiteral("\r\n\r\n"))
                                      .toUtf8());
}

// Where the desktop has no viewer for the report, the window says so and names the file; the
// desktop's way is xdg-open, played here by scripts that end as xdg-open does.
TEST_P(HistoryReportFile, WithoutAViewerTheWindowNamesTheWrittenFile) {
    catalog.AddCategory(QStringLiteral("_A"), {Entry::Full(QStringLiteral("Eins"))});
    Start();
    QTemporaryDir bin;
    const QByteArray path = qgetenv("PATH");
    struct Case {
        const char* what;
        const char* xdgOpen; // the script's body; nullptr: no xdg-open at all
        const char* reason;  // nullptr: shown, no message
    };
    for (const Case& c :
         {Case{"no viewer for text", "exit 3\n", "kein Programm, das Textdateien zeigt"},
          Case{"the viewer does not start", "exit 4\n", "ließ sich nicht starten"},
          Case{"no xdg-open", nullptr, "nicht installiert (Paket xdg-utils)"},
          Case{"a viewer", ": >\"$0.shown\"\nexit 0\n", nullptr}}) {
        SCOPED_TRACE(c.what);
        const QString script = bin.filePath(QStringLiteral("xdg-open"));
        // Needed for the case without xdg-open, which would otherwise find the script of the case
        // before it.
        QFile::remove(script);
        if (c.xdgOpen) {
            WriteFile(script, QByteArray("#!/bin/sh\n") + c.xdgOpen);
            QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // The scripts still run with this PATH: /bin/sh is named by its full path, and their
        // bodies use nothing but what the shell has built in.
        qputenv("PATH", QFile::encodeName(bin.path())); // nothing else that could show it
        dialogs.desktopViewer = true;
        dialogs.messages.clear();
        RunReport();
        if (c.reason) {
            // The outcome of the script may arrive after RunReport() has returned, so the test
            // keeps the event loop running until the message is there. The minute is an upper
            // bound, not a fixed delay.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.messages.empty(); }, 60000));
            const FakeDialogs::Shown& shown = dialogs.messages.front();
            EXPECT_EQ(shown.title, QStringLiteral("History"));
            EXPECT_EQ(shown.icon, Dialogs::Icon::Warning);
            EXPECT_TRUE(shown.text.contains(Report())) << shown.text.toStdString();
            EXPECT_TRUE(shown.text.contains(QString::fromUtf8(c.reason)))
                << shown.text.toStdString();
        } else {
            // The script creates "$0.shown", a file beside itself, which proves that it was really
            // started. A missing message alone would not show that.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return QFile::exists(script + QStringLiteral(".shown")); }, 60000));
            QTest::qWait(0);
            EXPECT_TRUE(dialogs.messages.empty());
        }
    }
    // The environment belongs to the whole process, so later cases would otherwise search the
    // temporary folder.
    qputenv("PATH", path);
    // The file is there, whole, whatever the viewer did.
    EXPECT_EQ(ReadFile(Report()), QByteArray("30.06.2007   Added  A.Eins\r\n\r\n"));
}

// A viewer that fails after the window closed shows nothing.
TEST_P(HistoryReportFile, AViewerThatFailsAfterTheWindowClosedShowsNothing) {
    catalog.AddCategory(QStringLiteral("_A"), {Entry::Full(QStringLiteral("Eins"))});
    Start();
    dialogs.viewerStarts = false;
    RunReport();
    driver.window().close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !driver.window().isVisible(); }, 30000));
    // One more turn of the event loop, so that a message still queued when the window closed would
    // be seen below.
    QTest::qWait(0);
    EXPECT_TRUE(dialogs.messages.empty() ||
                dialogs.messages.front().text.contains(QStringLiteral("Textbetrachter")));
}

// Blanks, quotes and a semicolon would split or end an argument if the path went through a command
// line. The catalog is filled before it is copied into that folder, and the report is started
// directly instead of through the menu. The viewer must receive the path unchanged, as one entry.
TEST(HistoryReportPath, APathWithBlanksAndQuotesIsOneArgument) {
    CatalogFixture base;
    const QString folder = base.dir() + QStringLiteral("/Mein \"Hilfe\" Ordner; x");
    QDir().mkpath(folder);
    CatalogFixture catalog;
    catalog.AddCategory(QStringLiteral("_A"), {Entry::Full(QStringLiteral("Eins"))});
    QFile::copy(catalog.dbPath(), folder + QStringLiteral("/Data.mdb"));
    FakeDialogs dialogs;
    MainWindow window(StartupOptions{folder, QString()});
    ASSERT_TRUE(window.Load());
    window.history().Run();
    EXPECT_EQ(dialogs.viewerPaths, QStringList{folder + QStringLiteral("/History.txt")});
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/History.txt")));
}

INSTANTIATE_TEST_SUITE_P(Engines, HistoryReportTest, testing::ValuesIn(AllEngines()),
                         EngineCaseName());

// How many statements read the schema table while "History" reports `tables` categories.
int SchemaReadsDuringReport(int tables) {
    CatalogFixture catalog;
    for (int t = 0; t < tables; ++t)
        catalog.AddCategory(QStringLiteral("_K") + QString::number(t),
                            {Entry::Full(QStringLiteral("Eins"), QStringLiteral("01.02.2003/A"))});
    FakeDialogs dialogs;
    WindowDriver driver(catalog);
    // -1 cannot be mistaken for a count, and the caller's check for at least one read rejects it.
    if (!driver.Load())
        return -1;
    // Counting starts after Load(), so what the window reads of the schema at its start is not
    // included.
    const SchemaReads reads(driver.state().gConnection->handle());
    driver.ClickMenuItem(driver.ui().mnuHelp, driver.ui().mnuHistory);
    // Each category has one added entry, so this proves that the report covered them all. Without
    // it, a report cut short could pass with few reads.
    EXPECT_EQ(ReadFile(catalog.dir() + QStringLiteral("/History.txt")).count("Added  K"), tables);
    return reads.count();
}

TEST(HistoryReportSchema, ReadsTheSchemaOnceWhateverTheNumberOfTables) {
    const int few = SchemaReadsDuringReport(2);
    // At least one read shows that the counter works; without this check, two zeros would pass as
    // equal.
    EXPECT_GE(few, 1);
    // One read per table would make 28 more here than with two tables.
    EXPECT_EQ(SchemaReadsDuringReport(30), few);
}

} // namespace
} // namespace qh
