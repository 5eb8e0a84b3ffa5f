#include "shell/InstanceCall.h"
#include "TestSupport.h"
#include "uikit/WindowHelpers.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <future>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qh {
namespace {

// Asks on another thread, as a second copy of the program does from its own process, while this
// thread's event loop lets the listening side answer.
InstanceCall::Answer AskFromAnotherCopy(const QString& path) {
    auto asked =
        std::async(std::launch::async, [path] { return InstanceCall::AskToRaise(path, 30000); });
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        60000));
    return asked.get();
}

// Sends `bytes` over a new connection, and nothing after them, and waits until the other side
// closed it.
void SendAndWaitForClose(const QString& path, const QByteArray& bytes) {
    auto sent = std::async(std::launch::async, [path, bytes] {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
            (void)::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
            ::shutdown(fd, SHUT_WR); // nothing more comes
            char answer[64];
            while (::recv(fd, answer, sizeof(answer), 0) > 0) {
            }
        }
        ::close(fd);
    });
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        60000));
}

TEST(InstanceCall, ASecondCopyAsksTheRunningOneToRaiseItsWindow) {
    QTemporaryDir folder;
    const QString path = InstanceCall::SocketPathFor(folder.filePath(QStringLiteral("q.lock")));
    EXPECT_EQ(path, folder.filePath(QStringLiteral("q.sock")));
    EXPECT_EQ(AskFromAnotherCopy(path), InstanceCall::Answer::NotListening) << "nobody listens";

    int raised = 0;
    {
        InstanceCall call;
        ASSERT_TRUE(call.Listen(path, [&] { ++raised; }));
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
        EXPECT_EQ(st.st_mode & 0077, 0u) << "only the user may connect";
        EXPECT_EQ(AskFromAnotherCopy(path), InstanceCall::Answer::Raised);
        EXPECT_EQ(AskFromAnotherCopy(path), InstanceCall::Answer::Raised);
        EXPECT_EQ(raised, 2);
        // Anything but the request raises nothing and is not answered.
        for (const QByteArray& other : {QByteArray("nach-hinten\n"), QByteArray(4096, 'x'),
                                        QByteArray("nach-vorn"), QByteArray()})
            SendAndWaitForClose(path, other);
        EXPECT_EQ(raised, 2);
        EXPECT_EQ(AskFromAnotherCopy(path), InstanceCall::Answer::Raised) << "still listening";
    }
    EXPECT_FALSE(QFile::exists(path)) << "the socket goes with the copy";
}

// A copy that was killed left its socket: the next copy, which holds the lock, takes it over;
// a file of another kind under the name is never removed.
TEST(InstanceCall, TheSocketOfAKilledCopyIsTakenOverButNoOtherFile) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("q.sock"));
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd); // as a kill leaves it: bound, nobody listening
    }
    EXPECT_EQ(AskFromAnotherCopy(path), InstanceCall::Answer::NotListening);
    int raised = 0;
    {
        InstanceCall call;
        ASSERT_TRUE(call.Listen(path, [&] { ++raised; }));
        EXPECT_EQ(AskFromAnotherCopy(path), InstanceCall::Answer::Raised);
    }
    EXPECT_EQ(raised, 1);

    WriteFile(path, "kein Socket");
    InstanceCall call;
    EXPECT_FALSE(call.Listen(path, [] {}));
    EXPECT_EQ(ReadFile(path), QByteArray("kein Socket"));
    // A name too long for a socket address: no socket, and the program runs without one.
    EXPECT_FALSE(call.Listen(folder.filePath(QString(200, QLatin1Char('n'))), [] {}));
}

// Even where another user could reach the socket, only the copy's own user is answered.
TEST(InstanceCall, AnotherUsersRequestIsRefused) {
    if (::getuid() != 0)
        GTEST_SKIP() << "a program of another user needs root to start";
    QTemporaryDir folder;
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                         QFile::ExeOwner | QFile::ExeOther));
    const QString path = folder.filePath(QStringLiteral("q.sock"));
    int raised = 0;
    InstanceCall call;
    ASSERT_TRUE(call.Listen(path, [&] { ++raised; }));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0777), 0);
    auto other = std::async(std::launch::async, [path] {
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
            ::_exit(InstanceCall::AskToRaise(path, 30000) == InstanceCall::Answer::NoAnswer ? 0
                                                                                            : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    });
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return other.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        60000));
    EXPECT_EQ(other.get(), 0) << "connected, and left unanswered";
    EXPECT_EQ(raised, 0);
    EXPECT_EQ(AskFromAnotherCopy(path), InstanceCall::Answer::Raised) << "the user's own still is";
}

// The raise itself: a window the user minimised, or left behind another, comes to the front
// with the keyboard.
TEST(InstanceCall, TheRaisedWindowComesToTheFrontWithTheKeyboard) {
    CatalogFixture catalog;
    catalog.AddStandardCatalog();
    FakeDialogs dialogs;
    WindowDriver driver(catalog);
    ASSERT_TRUE(driver.Load());
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 30000));
    driver.window().showMinimized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return driver.window().isMinimized(); }, 30000));
    BringToFront(&driver.window());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&driver.window(), 30000));
    EXPECT_FALSE(driver.window().isMinimized());
}

} // namespace
} // namespace qh
