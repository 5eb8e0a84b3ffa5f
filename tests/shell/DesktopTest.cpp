#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace qh {
namespace {

// How long a wait may take before it counts as a hang: X servers, window managers and the
// program start slowly on a loaded machine.
constexpr int kBound = 60000;

// A private X server for one test, on a display number it picks itself.
class PrivateXServer {
public:
    explicit PrivateXServer(const QString& size = QStringLiteral("1280x1024")) {
        mServer.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), size + QStringLiteral("x24"),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (mServer.waitForStarted(5000) &&
            QTest::qWaitFor([&] { return mServer.canReadLine(); }, kBound))
            mDisplay = QLatin1Char(':') + QString::fromLatin1(mServer.readLine().trimmed());
    }
    ~PrivateXServer() {
        mServer.terminate();
        if (!mServer.waitForFinished(5000))
            mServer.kill();
        mServer.waitForFinished(5000);
    }
    QString display() const { return mDisplay; }

    // Runs an X tool against this server.
    ToolRun Tool(const QString& tool, QStringList arguments) const {
        arguments.prepend(mDisplay);
        arguments.prepend(QStringLiteral("-display"));
        return RunTool(tool, arguments, kBound);
    }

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
    QProcess run;
    run.setProcessEnvironment(environment);
    run.start(program);
    ASSERT_TRUE(run.waitForStarted(5000));

    // The main window, found by its title among the server's top-level windows.
    QString window;
    const QRegularExpression line(QStringLiteral("(0x[0-9a-f]+) \"QuandorDLL Hilfesystem "));
    const bool shownUp = QTest::qWaitFor(
        [&] {
            const ToolRun list = RunTool(QStringLiteral("xwininfo"),
                                         {QStringLiteral("-display"), server.display(),
                                          QStringLiteral("-root"), QStringLiteral("-children")},
                                         kBound);
            window = line.match(list.out).captured(1);
            return !window.isEmpty();
        },
        kBound);
    ToolRun wmClass;
    if (shownUp)
        wmClass = RunTool(QStringLiteral("xprop"),
                          {QStringLiteral("-display"), server.display(), QStringLiteral("-id"),
                           window, QStringLiteral("WM_CLASS")},
                          10000);
    run.terminate();
    run.waitForFinished(10000);
    ASSERT_TRUE(shownUp) << "the window shows: "
                         << QString::fromLocal8Bit(run.readAllStandardError()).toStdString();
    // WM_CLASS(STRING) = "instance", "class"
    const QRegularExpressionMatch shown =
        QRegularExpression(QStringLiteral("WM_CLASS\\(STRING\\) = \"([^\"]*)\", \"([^\"]*)\""))
            .match(wmClass.out);
    ASSERT_TRUE(shown.hasMatch()) << wmClass.out.toStdString();
    EXPECT_EQ(shown.captured(2), declared.captured(1));
    EXPECT_EQ(shown.captured(1), QStringLiteral("quandor-hilfe"));
}

// The program on a real X server, with a window manager, in an environment of its own.
class DesktopRun {
public:
    DesktopRun(const PrivateXServer& server, const QStringList& extra) {
        mCatalog.AddStandardCatalog();
        mProgram = mCatalog.dir() + QStringLiteral("/quandor-hilfe");
        EXPECT_TRUE(QFile::copy(QStringLiteral(QH_APP_PATH), mProgram));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), server.display());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("TMPDIR"), mTmp.path());
        for (const QString& setting : extra)
            environment.insert(setting.section(QLatin1Char('='), 0, 0),
                               setting.section(QLatin1Char('='), 1));
        mRun.setProcessEnvironment(environment);
        mRun.start(mProgram);
        EXPECT_TRUE(mRun.waitForStarted(5000));
    }
    ~DesktopRun() {
        mRun.terminate();
        if (!mRun.waitForFinished(10000))
            mRun.kill();
        mRun.waitForFinished(5000);
    }

private:
    CatalogFixture mCatalog;
    QString mProgram;
    QTemporaryDir mTmp;
    QProcess mRun;
};

// One number of xwininfo's report ("  Absolute upper-left X:  91").
int Number(const QString& report, const QString& name) {
    return QRegularExpression(QStringLiteral("\\n *") + QRegularExpression::escape(name) +
                              QStringLiteral(": *(-?[0-9]+)"))
        .match(report)
        .captured(1)
        .toInt();
}

// The issue of large scale factors: at QT_SCALE_FACTOR=2 on 1920x1080 and at 1.25 on 1366x768
// the whole window, the window manager's title bar and frame included, lies on the screen.
TEST(DesktopPlacement, TheFramedWindowLiesOnTheScreenAtLargeScaleFactors) {
    if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
        GTEST_SKIP() << "no openbox (scripts/deps.sh installs it)";
    // A title bar far taller than the usual one, known only once the window is framed.
    QTemporaryDir config;
    const QString tallTitles = config.filePath(QStringLiteral("rc.xml"));
    {
        QFile file(tallTitles);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"(<?xml version="1.0"?>
<openbox_config xmlns="http://openbox.org/3.4/rc"><theme>
  <font place="ActiveWindow"><size>28</size></font>
  <font place="InactiveWindow"><size>28</size></font>
</theme></openbox_config>
)");
    }
    struct Case {
        const char* screen;
        const char* scale;
        bool tallTitle;
    };
    for (const Case& c : {Case{"1920x1080", "2", false}, Case{"1366x768", "1.25", false},
                          Case{"1366x768", "1.25", true}}) {
        SCOPED_TRACE(std::string(c.screen) + " at " + c.scale + (c.tallTitle ? ", tall" : ""));
        const QString size = QLatin1String(c.screen);
        PrivateXServer server(size);
        ASSERT_FALSE(server.display().isEmpty()) << "Xvfb starts";
        // The window manager is ready once it names itself on the root window (the bound is
        // for a manager that hangs). A manager that ends before that is the machine's trouble,
        // not the program's: it is started again, and only a third end fails the case.
        QProcess manager;
        QProcessEnvironment managerEnvironment = QProcessEnvironment::systemEnvironment();
        managerEnvironment.insert(QStringLiteral("DISPLAY"), server.display());
        manager.setProcessEnvironment(managerEnvironment);
        bool named = false;
        QString managerEnd;
        for (int attempt = 0; attempt < 3 && !named; ++attempt) {
            manager.start(QStringLiteral("openbox"),
                          c.tallTitle ? QStringList{QStringLiteral("--config-file"), tallTitles}
                                      : QStringList{});
            ASSERT_TRUE(manager.waitForStarted(5000));
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    named = server
                                .Tool(QStringLiteral("xprop"),
                                      {QStringLiteral("-root"),
                                       QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                                .out.contains(QStringLiteral("window id"));
                    return named || manager.state() != QProcess::Running;
                },
                kBound));
            if (!named) {
                manager.waitForFinished(5000);
                managerEnd +=
                    QStringLiteral("exit %1 (%2): %3; ")
                        .arg(manager.exitCode())
                        .arg(manager.exitStatus() == QProcess::CrashExit ? QStringLiteral("crash")
                                                                         : QStringLiteral("normal"))
                        .arg(QString::fromLocal8Bit(manager.readAllStandardError()));
            }
        }
        ASSERT_TRUE(named) << "openbox ended: " << managerEnd.toStdString();
        {
            DesktopRun run(server, {QStringLiteral("QT_SCALE_FACTOR=") + QLatin1String(c.scale)});
            // The window, found by its title, mapped inside its frame, and the frame's place.
            // The program may place the window once more when it learns the frame's size, so
            // the wait is for the frame on the screen, and a frame off it shows when it ends.
            const QRegularExpression line(
                QStringLiteral("(0x[0-9a-f]+) \"QuandorDLL Hilfesystem [^\"]*\""));
            const QRect screen(QPoint(0, 0), QSize(size.section(QLatin1Char('x'), 0, 0).toInt(),
                                                   size.section(QLatin1Char('x'), 1).toInt()));
            QString geometry;
            QString extents;
            QRect outer;
            const bool onScreen = QTest::qWaitFor(
                [&] {
                    const QString window =
                        line.match(server
                                       .Tool(QStringLiteral("xwininfo"),
                                             {QStringLiteral("-root"), QStringLiteral("-tree")})
                                       .out)
                            .captured(1);
                    if (window.isEmpty())
                        return false;
                    geometry =
                        server.Tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window})
                            .out;
                    extents =
                        server
                            .Tool(QStringLiteral("xprop"), {QStringLiteral("-id"), window,
                                                            QStringLiteral("_NET_FRAME_EXTENTS")})
                            .out;
                    // _NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom
                    const QStringList frame = extents.section(QStringLiteral(" = "), 1)
                                                  .trimmed()
                                                  .split(QStringLiteral(", "));
                    if (!geometry.contains(QStringLiteral("IsViewable")) || frame.size() != 4)
                        return false;
                    const int x = Number(geometry, QStringLiteral("Absolute upper-left X"));
                    const int y = Number(geometry, QStringLiteral("Absolute upper-left Y"));
                    outer = QRect(x - frame[0].toInt(), y - frame[2].toInt(),
                                  Number(geometry, QStringLiteral("Width")) + frame[0].toInt() +
                                      frame[1].toInt(),
                                  Number(geometry, QStringLiteral("Height")) + frame[2].toInt() +
                                      frame[3].toInt());
                    return screen.contains(outer);
                },
                kBound);
            EXPECT_TRUE(onScreen) << "frame at " << outer.x() << "," << outer.y() << " "
                                  << outer.width() << "x" << outer.height() << "\n"
                                  << geometry.toStdString() << extents.toStdString();
        }
        manager.terminate();
        manager.waitForFinished(5000);
    }
}

} // namespace
} // namespace qh
