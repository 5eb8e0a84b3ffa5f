/*
 * Runs small shell scripts through StartWatched and checks what its callback reports, how
 * arguments reach the program and what remains once the context object is gone. The callback needs
 * a running event loop, so the tests wait with QTest::qWaitFor instead of blocking. What a script
 * sees or does reaches the test through files in a temporary folder.
 */
#include "core/WatchedStart.h"
#include "TestSupport.h"

#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace qh {
namespace {

// A shell script in `dir`, made executable.
QString Script(const QTemporaryDir& dir, const char* name, const QByteArray& body) {
    QString path = dir.filePath(QLatin1String(name));
    WriteFile(path, "#!/bin/sh\n" + body);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

std::optional<ProgramEnd> RunToItsEnd(const QString& program, const QStringList& arguments) {
    QObject context;
    std::optional<ProgramEnd> ended;
    // The callback writes into a local by reference. If the wait times out, the context dies on
    // return and the result is empty, so callers check it first.
    StartWatched(program, arguments, &context, [&](const ProgramEnd& end) { ended = end; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended.has_value(); }, 60000));
    return ended;
}

TEST(WatchedStart, TellsHowTheProgramEnded) {
    QTemporaryDir dir;
    struct Case {
        const char* what;
        QString program;
        int startError, exitStatus, signal;
    };
    // Each case sets at most one of the three numbers. The script that kills itself reports exit
    // status 0 and SIGTERM, so a zero exit status alone does not mean success.
    for (const Case& c :
         {Case{"success", Script(dir, "gut", "exit 0\n"), 0, 0, 0},
          Case{"a failure", Script(dir, "kein-betrachter", "exit 3\n"), 0, 3, 0},
          Case{"a signal", Script(dir, "abbruch", "kill -TERM $$\n"), 0, 0, SIGTERM},
          Case{"no such program", dir.filePath(QStringLiteral("gibtsnicht")), ENOENT, 0, 0}}) {
        SCOPED_TRACE(c.what);
        const std::optional<ProgramEnd> end = RunToItsEnd(c.program, {});
        ASSERT_TRUE(end.has_value());
        EXPECT_EQ(end->startError, c.startError);
        EXPECT_EQ(end->exitStatus, c.exitStatus);
        EXPECT_EQ(end->signal, c.signal);
        EXPECT_EQ(end->Succeeded(), c.startError == 0 && c.exitStatus == 0 && c.signal == 0);
    }
}

// The arguments arrive as they are, never through a shell; the program runs in a session of
// its own.
TEST(WatchedStart, PassesTheArgumentsAsTheyAreInASessionOfItsOwn) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    // printf repeats its format for each argument, so two arguments give two closing bars. Field 6
    // of the stat file is the session id; cut counts spaces, so the script's name must contain
    // none.
    const QString program = Script(dir, "zeige",
                                   "printf '%s|' \"$@\" >\"$0.out\"\n"
                                   "echo \"$$ $(cut -d' ' -f6 /proc/$$/stat)\" >\"$0.session\"\n");
    // A shell would split this at the blanks, expand $HOME and run id.
    const QString tricky = QStringLiteral("a b; echo $HOME `id` 'c\"");
    ASSERT_TRUE(RunToItsEnd(program, {tricky, QStringLiteral("Grüße.txt")})->Succeeded());
    EXPECT_EQ(QString::fromUtf8(ReadFile(program + QStringLiteral(".out"))),
              tricky + QStringLiteral("|Grüße.txt|"));
    const QStringList ids =
        QString::fromLatin1(ReadFile(program + QStringLiteral(".session"))).simplified().split(' ');
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(ids[0], ids[1]) << "the program leads a session of its own";
}

// The program outlives what watched it: ended no longer runs, the program goes on.
TEST(WatchedStart, TheProgramGoesOnWhenItsWatcherIsGone) {
    QTemporaryDir dir;
    const QString go = dir.filePath(QStringLiteral("weiter"));
    const QString done = dir.filePath(QStringLiteral("fertig"));
    const QString program =
        Script(dir, "wartet", "while [ ! -e \"$1\" ]; do sleep 0.05; done\ntouch \"$2\"\nexit 5\n");
    bool told = false;
    {
        // The context dies before the file the script waits for exists, so the program cannot have
        // ended earlier.
        auto context = std::make_unique<QObject>();
        StartWatched(program, {go, done}, context.get(), [&](const ProgramEnd&) { told = true; });
    }
    WriteFile(go, "");
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(done); }, 60000));
    QTest::qWait(0);
    EXPECT_FALSE(told);
}

} // namespace
} // namespace qh
