#include "base/WorkFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace qh {
namespace {

QStringList FilesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

WorkFileOptions Hidden(const QByteArray& prefix) {
    WorkFileOptions options;
    options.namePrefix = prefix;
    options.unnamed = false;
    return options;
}

class WorkFileTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    QString reason;
};

// A file that does not fit (the file size limit stands in for a full disk) fails halfway
// through its write: the old file stays as it was and the half-written new one goes, whether it
// had a hidden name or none.
TEST_F(WorkFileTest, AWriteThatFailsHalfwayLeavesTheOldFileAndNothingElse) {
    Put(Path("Bericht.txt"), "alter Bericht\n");
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    for (const bool unnamed : {false, true}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "hidden name");
        {
            WorkFileOptions options = Hidden("Bericht.txt.");
            options.unnamed = unnamed;
            WorkFile work;
            ASSERT_TRUE(work.Create(dir.path(), 0644, &reason, options)) << reason.toStdString();
            if (!unnamed) {
                const QStringList during = FilesIn(dir.path());
                ASSERT_EQ(during.size(), 2);
                EXPECT_TRUE(during[0].startsWith(QStringLiteral(".Bericht.txt.")));
                EXPECT_TRUE(during[0].endsWith(QStringLiteral(".neu")));
            }
            const rlimit small{2048, saved.rlim_max};
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
            const bool written = work.WriteAll(QByteArray(5000, 'x'), &reason);
            ::setrlimit(RLIMIT_FSIZE, &saved);
            EXPECT_FALSE(written);
            EXPECT_EQ(work.error(), EFBIG);
            EXPECT_TRUE(reason.contains(QStringLiteral("größer, als das System erlaubt")))
                << reason.toStdString();
        }
        EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("Bericht.txt")});
        EXPECT_EQ(Contents(Path("Bericht.txt")), QByteArray("alter Bericht\n"));
    }
}

// A whole file takes the old one's place in one rename, with the permissions asked for, or
// with what the umask leaves of them; nothing else is left in the folder.
TEST_F(WorkFileTest, RenamesAWholeFileIntoPlaceWithItsPermissions) {
    const mode_t savedUmask = ::umask(027);
    struct Case {
        const char* what;
        bool unnamed;
        bool modeAsGiven;
        mode_t expected;
    };
    for (const Case& c : {Case{"hidden, mode as given", false, true, 0664},
                          Case{"hidden, with the umask", false, false, 0640},
                          Case{"unnamed, mode as given", true, true, 0664}}) {
        SCOPED_TRACE(c.what);
        Put(Path("Bericht.txt"), "alt");
        WorkFileOptions options = Hidden("Bericht.txt.");
        options.unnamed = c.unnamed;
        options.modeAsGiven = c.modeAsGiven;
        WorkFile work;
        ASSERT_TRUE(work.Create(dir.path(), 0664, &reason, options));
        ASSERT_TRUE(work.WriteAll("neu und ganz", &reason));
        ASSERT_TRUE(work.Sync(&reason));
        ASSERT_TRUE(work.Close(&reason));
        ASSERT_TRUE(work.RenameOverName("Bericht.txt", &reason)) << reason.toStdString();
        EXPECT_EQ(Contents(Path("Bericht.txt")), QByteArray("neu und ganz"));
        EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("Bericht.txt")});
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(Path("Bericht.txt")).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.expected);
    }
    ::umask(savedUmask);
}

// LinkAs never takes the place of a file that is there: it says so, the file keeps its bytes,
// and the work file goes.
TEST_F(WorkFileTest, LinkAsNeverReplaces) {
    Put(Path("Data.mdb"), "fremd");
    for (const bool unnamed : {false, true}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "hidden name");
        {
            WorkFileOptions options;
            options.unnamed = unnamed;
            WorkFile work;
            ASSERT_TRUE(work.Create(dir.path(), 0644, &reason, options));
            ASSERT_TRUE(work.WriteAll("neu", &reason));
            EXPECT_FALSE(work.LinkAs(Path("Data.mdb"), &reason));
            EXPECT_EQ(work.error(), EEXIST);
            EXPECT_TRUE(reason.contains(QStringLiteral("nicht überschrieben")));
        }
        EXPECT_EQ(Contents(Path("Data.mdb")), QByteArray("fremd"));
        EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("Data.mdb")});
    }
    WorkFile work;
    ASSERT_TRUE(work.Create(dir.path(), 0644, &reason));
    ASSERT_TRUE(work.WriteAll("neu", &reason));
    ASSERT_TRUE(work.LinkAs(Path("Neu.mdb"), &reason));
    EXPECT_EQ(Contents(Path("Neu.mdb")), QByteArray("neu"));
}

// A folder that is not there is named in the reason, with the system's words.
TEST_F(WorkFileTest, AMissingFolderIsNamed) {
    WorkFile work;
    const QString missing = Path("fehlt");
    EXPECT_FALSE(work.Create(missing, 0644, &reason));
    EXPECT_EQ(work.error(), ENOENT);
    EXPECT_EQ(reason, QStringLiteral("Der Ordner %1 lässt sich nicht öffnen. Die Datei oder der "
                                     "Ordner fehlt.")
                          .arg(missing));
}

} // namespace
} // namespace qh
