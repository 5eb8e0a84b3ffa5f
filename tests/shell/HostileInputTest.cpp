// What one user may put where another's program reads it, and limits a user may be started
// under: a connection string with a password that libpq cannot parse, a file size limit, the
// instance lock, a text far too long for a text box.
#include "TestSupport.h"
#include "core/AppState.h"
#include "shell/ApplicationSetup.h"
#include "shell/MainWindow.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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

    // Nothing else is left but the versions file the save made, empty as it began.
    EXPECT_EQ(QDir(catalog.dir()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("Data.mdb"), QStringLiteral("Data.mdb.versionen")}));
    EXPECT_EQ(ReadFile(catalog.dbPath() + QStringLiteral(".versionen")), QByteArray());
    EXPECT_EQ(ReadFile(catalog.dbPath()), catalogBefore);
}

// The program as a user starts it, with its own runtime, temporary and home folders. Without
// Data.mdb beside it, it stops at its error box and stays there, holding its lock.
class RunningCopy {
public:
    RunningCopy(const QString& runtime, const QString& temp, const QString& home,
                const QString& program = QStringLiteral(QH_APP_PATH)) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("TMPDIR"), temp);
        environment.insert(QStringLiteral("HOME"), home);
        environment.remove(QStringLiteral("XDG_CACHE_HOME"));
        mProcess.setProcessEnvironment(environment);
        mProcess.start(program, QStringList());
        EXPECT_TRUE(mProcess.waitForStarted());
    }
    ~RunningCopy() { Kill(); }
    void Kill() {
        if (mProcess.state() != QProcess::NotRunning) {
            ::kill(pid_t(mProcess.processId()), SIGKILL);
            mProcess.waitForFinished();
        }
    }
    QProcess& process() { return mProcess; }

private:
    QProcess mProcess;
};

// The lock file the program uses with these folders, as it works it out itself.
QString LockPathWith(const QString& runtime, const QString& home,
                     const QString& program = QStringLiteral(QH_APP_PATH)) {
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("HOME", QFile::encodeName(home));
    qunsetenv("XDG_CACHE_HOME");
    QString path = InstanceLockPath(QFileInfo(program).absolutePath());
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    qputenv("HOME", savedHome);
    if (!savedCache.isNull())
        qputenv("XDG_CACHE_HOME", savedCache);
    return path;
}

// Whether some process holds the lock on the file.
bool IsHeld(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                  QDir::System);
}

// Another user can no longer keep the program from starting with a file in /tmp naming a live
// process, nor with anything else: the lock is an flock in the user's own runtime folder. A
// second copy still ends at once, a killed copy leaves nothing that blocks the next start,
// and nothing is left in the temporary folder.
TEST(InstanceLockOfTheProgram, NobodyElseCanBlockItAndAKilledCopyLeavesNothingThatBlocks) {
    QTemporaryDir runtime; // 0700, as a login's runtime folder
    QTemporaryDir temp;
    QTemporaryDir home;
    const QString lock = LockPathWith(runtime.path(), home.path());
    ASSERT_TRUE(lock.startsWith(runtime.path() + QLatin1Char('/'))) << lock.toStdString();
    // Where the lock used to be, and what another user could write there: a live process.
    const QString folder = QFileInfo(QStringLiteral(QH_APP_PATH)).absolutePath();
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(QFileInfo(folder).canonicalFilePath()),
                                 QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    // A live process of this program: a copy in a folder of its own, with a lock of its own.
    QTemporaryDir elsewhere;
    const QString otherProgram = elsewhere.filePath(QStringLiteral("quandor-hilfe"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QH_APP_PATH), otherProgram));
    RunningCopy other(runtime.path(), temp.path(), home.path(), otherProgram);
    const QString otherLock = LockPathWith(runtime.path(), home.path(), otherProgram);
    ASSERT_TRUE(QTest::qWaitFor([&] { return IsHeld(otherLock); }, 60000));
    const QByteArray planted = QByteArray::number(other.process().processId()) +
                               "\nquandor-hilfe\n" + QSysInfo::machineHostName().toUtf8() + '\n';
    WriteFile(temp.filePath(QStringLiteral("quandor-hilfe-%1-%2.lock")
                                .arg(::getuid())
                                .arg(QString::fromLatin1(hash))),
              planted);
    WriteFile(lock, planted); // what a killed copy of an older kind would have left
    const QStringList tempBefore = Entries(temp.path());

    RunningCopy first(runtime.path(), temp.path(), home.path());
    EXPECT_TRUE(QTest::qWaitFor([&] { return IsHeld(lock); }, 60000)) << "the first copy runs";

    RunningCopy second(runtime.path(), temp.path(), home.path());
    EXPECT_TRUE(second.process().waitForFinished(60000)) << "a second copy ends at once";
    EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process().exitCode(), 1);
    EXPECT_TRUE(IsHeld(lock));

    first.Kill();
    EXPECT_FALSE(IsHeld(lock));
    RunningCopy third(runtime.path(), temp.path(), home.path());
    EXPECT_TRUE(QTest::qWaitFor([&] { return IsHeld(lock); }, 60000))
        << "the copy killed left nothing that blocks";
    EXPECT_EQ(third.process().state(), QProcess::Running);
    third.Kill();
    EXPECT_EQ(Entries(temp.path()), tempBefore);
    EXPECT_TRUE(Entries(home.path()).isEmpty());
}

// A runtime folder that others may write is not used: the lock goes into a private folder of
// the user's cache.
TEST(InstanceLockOfTheProgram, ARuntimeFolderOthersMayWriteIsPassedOver) {
    QTemporaryDir runtime;
    ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), 01777), 0);
    QTemporaryDir temp;
    QTemporaryDir home;
    const QString lock = LockPathWith(runtime.path(), home.path());
    const QString privateFolder = home.filePath(QStringLiteral(".cache/quandor-hilfe"));
    ASSERT_EQ(QFileInfo(lock).absolutePath(), privateFolder);
    RunningCopy copy(runtime.path(), temp.path(), home.path());
    EXPECT_TRUE(QTest::qWaitFor([&] { return IsHeld(lock); }, 60000));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(privateFolder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(Entries(runtime.path()).isEmpty());
    // (Qt itself makes a runtime folder of its own in the temporary folder here.)
    EXPECT_TRUE(Entries(temp.path()).filter(QStringLiteral("quandor")).isEmpty())
        << Entries(temp.path()).join(QLatin1Char(' ')).toStdString();
}

// A description of one line of millions of characters (Qt's text layout crashes on a line of
// some hundred million) shows its first part with a note how long it is. "Bearbeiten" on it
// says why it cannot be edited here, so the shortened text is never written back.
TEST(HugeText, ShowsItsFirstPartAndIsNeverWrittenBackShortened) {
    CatalogFixture catalog;
    Entry huge = Entry::Full(QStringLiteral("Riesig"));
    huge.description = QString(3000000, QLatin1Char('x'));
    catalog.AddCategory(QStringLiteral("_Lang"), {huge, Entry::Full(QStringLiteral("Kurz"))});
    const std::vector<QStringList> before = catalog.Rows(QStringLiteral("_Lang"));
    FakeDialogs dialogs;
    WindowDriver driver(catalog, QStringLiteral("work"));
    ASSERT_TRUE(driver.Load());
    driver.ClickNode(QStringLiteral("_Lang"), QStringLiteral("Riesig"));
    ASSERT_EQ(driver.Heading(), QStringLiteral("Lang.Riesig"));
    const QString shown = driver.BoxTexts().at(0);
    EXPECT_EQ(shown, QString(2000000, QLatin1Char('x')) +
                         QStringLiteral("\n\n[…] Dieser Text ist 3.000.000 Zeichen lang; gezeigt "
                                        "werden nur die ersten 2.000.000."));
    EXPECT_EQ(driver.BoxTexts().at(1), huge.declaration);

    driver.ClickMenuItem(driver.ui().mnuFile, driver.ui().mnuEdit);
    EXPECT_FALSE(driver.state().gBusy) << "not in edit mode";
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text,
              QStringLiteral("Der Eintrag „Lang.Riesig“ kann hier nicht bearbeitet werden: einer "
                             "seiner Texte ist 3.000.000 Zeichen lang, das Fenster zeigt nur die "
                             "ersten 2.000.000. Beim Speichern ginge der Rest verloren."));
    EXPECT_TRUE(driver.ui().txt[0]->isReadOnly());
    EXPECT_EQ(catalog.Rows(QStringLiteral("_Lang")), before);

    // An entry of ordinary length is edited as always.
    driver.ClickNode(QStringLiteral("_Lang"), QStringLiteral("Kurz"));
    driver.ClickMenuItem(driver.ui().mnuFile, driver.ui().mnuEdit);
    EXPECT_TRUE(driver.state().gBusy);
}

} // namespace
} // namespace qh
