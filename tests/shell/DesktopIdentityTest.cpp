/*
 * Starts the built program on a throwaway X server and compares the window class it reports with
 * the one its desktop file declares. The declared name is read first, from the template in the
 * source tree; then the server, the program and the tools xwininfo and xprop run as separate
 * processes. The display string ties them together: the server object obtains it, and the program
 * and both tools are pointed at it.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace qh {
namespace {

// A private X server for one test, on a display number it picks itself.
class PrivateXServer {
public:
    PrivateXServer() {
        // With -displayfd 1 the server chooses a free display number and writes it to its standard
        // output, so parallel runs do not collide.
        mServer.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"),
                       QStringLiteral("-screen"), QStringLiteral("0"),
                       QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                       QStringLiteral("tcp")});
        // Waiting for a whole line avoids reading half a number; "99" and a newline become ":99".
        // If the start or the wait fails, the display stays empty, which a test has to check
        // before using it.
        if (mServer.waitForStarted(5000) &&
            QTest::qWaitFor([&] { return mServer.canReadLine(); }, 20000))
            mDisplay = QLatin1Char(':') + QString::fromLatin1(mServer.readLine().trimmed());
    }
    ~PrivateXServer() {
        mServer.terminate();
        if (!mServer.waitForFinished(5000))
            mServer.kill();
        mServer.waitForFinished(5000);
    }
    QString display() const { return mDisplay; }

private:
    QProcess mServer;
    QString mDisplay;
};

// On X11 a dock ties a window to its launcher by the window's WM_CLASS and the desktop file's
// StartupWMClass; the two must name the same class.
TEST(DesktopIdentity, TheWindowsClassIsTheLaunchersStartupWMClass) {
    const QString desktop = QString::fromUtf8(
        ReadFile(QStringLiteral(QH_SOURCE_DIR "/packaging/de.quandor.hilfe.desktop.in")));
    const QRegularExpressionMatch declared =
        QRegularExpression(QStringLiteral("\\nStartupWMClass=([^\\n]*)\\n")).match(desktop);
    ASSERT_TRUE(declared.hasMatch()) << "the desktop file names the window class";

    PrivateXServer server;
    ASSERT_FALSE(server.display().isEmpty()) << "Xvfb starts";
    CatalogFixture catalog;
    catalog.AddStandardCatalog();
    const QString program = catalog.dir() + QStringLiteral("/quandor-hilfe");
    ASSERT_TRUE(QFile::copy(QStringLiteral(QH_APP_PATH), program));
    QTemporaryDir tmp;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), server.display());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("TMPDIR"), tmp.path());
    // Declared after the server and the folders, so it is destroyed before them, even when an
    // assertion leaves the test early.
    QProcess run;
    run.setProcessEnvironment(environment);
    run.start(program);
    ASSERT_TRUE(run.waitForStarted(5000));

    // The main window, found by its title among the server's top-level windows.
    QString window;
    const QRegularExpression line(QStringLiteral("(0x[0-9a-f]+) \"QuandorDLL Hilfesystem "));
    // No window manager is started here, so the main window stays a direct child of the root
    // window and -children is enough to list it. Until the title matches, the capture is empty and
    // the list is fetched again.
    const bool shownUp = QTest::qWaitFor(
        [&] {
            const ToolRun list =
                RunTool(QStringLiteral("xwininfo"),
                        {QStringLiteral("-display"), server.display(), QStringLiteral("-root"),
                         QStringLiteral("-children")},
                        10000);
            window = line.match(list.out).captured(1);
            return !window.isEmpty();
        },
        20000);
    ToolRun wmClass;
    if (shownUp)
        wmClass = RunTool(QStringLiteral("xprop"),
                          {QStringLiteral("-display"), server.display(), QStringLiteral("-id"),
                           window, QStringLiteral("WM_CLASS")},
                          10000);
    // The class has to be read before this point, because the window goes away with the program.
    // Ending it ahead of the assertions lets a failure message carry its error output.
    run.terminate();
    run.waitForFinished(10000);
    ASSERT_TRUE(shownUp) << "the window shows: "
                                   << QString::fromLocal8Bit(run.readAllStandardError())
                                          .toStdString();
    // WM_CLASS(STRING) = "instance", "class"
    const QRegularExpressionMatch shown =
        QRegularExpression(QStringLiteral("WM_CLASS\\(STRING\\) = \"([^\"]*)\", \"([^\"]*)\""))
            .match(wmClass.out);
    ASSERT_TRUE(shown.hasMatch()) << wmClass.out.toStdString();
    EXPECT_EQ(shown.captured(2), declared.captured(1));
    EXPECT_EQ(shown.captured(1), QStringLiteral("quandor-hilfe"));
}

} // namespace
} // namespace qh
