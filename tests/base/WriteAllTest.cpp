#include "base/WriteAll.h"
#include "base/UniqueFd.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace qh {
namespace {

std::atomic<int> gInterrupts{0};

void CountInterrupt(int) {
    ++gInterrupts;
}

QByteArray Pattern(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 23);
    return bytes;
}

// A writer kept waiting on a full pipe is interrupted by a signal after every read of the other
// end, without SA_RESTART: its writes end early with part of the bytes taken, or with EINTR
// when none were. Every byte still arrives once, in order.
TEST(WriteAll, GoesOnAfterInterruptedAndPartialWritesToAPipe) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);
    ::fcntl(writeEnd.get(), F_SETPIPE_SZ, 4096); // the smallest pipe: many waits

    struct sigaction interrupt {};
    interrupt.sa_handler = CountInterrupt;
    sigemptyset(&interrupt.sa_mask);
    interrupt.sa_flags = 0; // no SA_RESTART: a waiting write returns
    struct sigaction saved {};
    ASSERT_EQ(::sigaction(SIGUSR1, &interrupt, &saved), 0);

    const QByteArray sent = Pattern(1 << 20);
    const pthread_t writer = ::pthread_self();
    std::atomic<bool> writing{true};
    QByteArray received;
    std::thread reader([&] {
        char chunk[1000];
        for (;;) {
            const ssize_t got = ::read(readEnd.get(), chunk, sizeof chunk);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            received.append(chunk, got);
            if (writing)
                ::pthread_kill(writer, SIGUSR1);
        }
    });
    const int result = WriteAll(writeEnd.get(), sent);
    writing = false;
    writeEnd.Reset();
    reader.join();
    ::sigaction(SIGUSR1, &saved, nullptr);

    EXPECT_EQ(result, 0);
    EXPECT_GT(gInterrupts.load(), 0);
    EXPECT_EQ(received.size(), sent.size());
    EXPECT_TRUE(received == sent) << "the bytes arrive whole and in order";
}

// Past the file size limit a write takes what still fits and the next one fails with EFBIG,
// as a full disk fails with ENOSPC: the error number comes back, whichever way is written.
TEST(WriteAll, ReportsTheFileSizeLimitAfterAPartialWrite) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct Case {
        const char* what;
        bool positional;
    };
    for (const Case& c : {Case{"write", false}, Case{"pwrite", true}}) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QString::fromLatin1(c.what));
        const UniqueFd fd(
            ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        ASSERT_TRUE(fd.IsValid());
        const rlimit small{2048, saved.rlim_max};
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const QByteArray bytes = Pattern(5000);
        const int result =
            c.positional ? WriteAllAt(fd.get(), bytes, 100) : WriteAll(fd.get(), bytes);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(result, EFBIG);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        ASSERT_EQ(written.size(), 2048);
        const qsizetype from = c.positional ? 100 : 0;
        EXPECT_TRUE(written.mid(from) == bytes.left(2048 - from));
    }
}

// WriteAllAt writes at the offset it is given and leaves the descriptor's position alone.
TEST(WriteAll, AtAnOffsetLeavesThePositionAlone) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("f"));
    const UniqueFd fd(
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(fd.IsValid());
    ASSERT_EQ(WriteAll(fd.get(), QByteArrayView("Anfang")), 0);
    ASSERT_EQ(WriteAllAt(fd.get(), QByteArrayView("XY"), 2), 0);
    EXPECT_EQ(::lseek(fd.get(), 0, SEEK_CUR), 6);
    ASSERT_EQ(WriteAll(fd.get(), QByteArrayView("!")), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("AnXYng!"));
    EXPECT_EQ(WriteAll(-1, QByteArrayView("x")), EBADF);
}

} // namespace
} // namespace qh
