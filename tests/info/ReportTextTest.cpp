/*
 * Checks the helpers that build the history report, without a window or a catalog. ReportLine
 * turns a caption and a stamp into one line, SortStrings orders the lines and WriteTextFile puts
 * the text on disk, in the order in which a report needs them. Line and sort cases compare plain
 * strings, while the file cases work in a temporary folder and look at content, permissions and
 * leftovers.
 */
#include "info/ReportText.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace qh {
namespace {

TEST(ReportLine, ReadsTheStamp) {
    const QString caption = QStringLiteral("Strings.Left");
    struct Case {
        const char* stamp;
        const char* line;
    };
    // The date is what stands before the first slash, and exactly "A" after it means "Added"; a
    // small "a" or no slash at all gives "Edited". So "6/30/2007/A" yields the date "6", and the
    // rest "30/2007/A" is not "A". An empty stamp stands for 30.06.2007 and "Added".
    for (const Case& c : {Case{"05.03.2008/E", "05.03.2008   Edited Strings.Left"},
                          Case{"05.03.2008/A", "05.03.2008   Added  Strings.Left"},
                          Case{"", "30.06.2007   Added  Strings.Left"},
                          Case{"05.03.2008/a", "05.03.2008   Edited Strings.Left"},
                          Case{"05.03.2008", "05.03.2008   Edited Strings.Left"},
                          Case{"6/30/2007/A", "6   Edited Strings.Left"}}) {
        EXPECT_EQ(ReportLine(caption, QString::fromLatin1(c.stamp)), QString::fromLatin1(c.line))
            << c.stamp;
    }
}

TEST(ReportLine, EveryKindOfLineBreakBecomesABlank) {
    // Replaced one for one. The break in the stamp sits before the slash and stays with the date
    // as a blank, so four blanks precede "Added" where there are normally three.
    for (const char16_t breaker : {u'\n', u'\r', u'\v', u'\f', u'\u0085', u'\u2028', u'\u2029'}) {
        const QString broken = QStringLiteral("A.b") + QChar(breaker) + QStringLiteral("c");
        EXPECT_EQ(ReportLine(broken,
                             QStringLiteral("01.02.2003") + QChar(breaker) + QStringLiteral("/A")),
                  QStringLiteral("01.02.2003    Added  A.b c"))
            << int(breaker);
    }
    // A tab does not end a line and is kept. The null stamp behaves like the empty one.
    EXPECT_EQ(ReportLine(QStringLiteral("A.b\tc"), QString()),
              QStringLiteral("30.06.2007   Added  A.b\tc"));
}

TEST(SortStrings, OrdersByCharacterCodesLikeTheExchangeSort) {
    // Chosen so that each rule decides once: the day comes before the year, "Added" before
    // "Edited", and capital "A" before small "a", because its code is lower.
    QStringList lines = {ReportLine(QStringLiteral("B.x"), QStringLiteral("02.01.2007/A")),
                         ReportLine(QStringLiteral("A.y"), QStringLiteral("01.12.2008/E")),
                         ReportLine(QStringLiteral("A.y"), QStringLiteral("01.12.2008/A")),
                         ReportLine(QStringLiteral("a.z"), QStringLiteral("01.12.2008/A"))};
    SortStrings(lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("01.12.2008   Added  A.y"),
                                  QStringLiteral("01.12.2008   Added  a.z"),
                                  QStringLiteral("01.12.2008   Edited A.y"),
                                  QStringLiteral("02.01.2007   Added  B.x")}));

    // A fixed seed gives the same strings in each run, so a failure can be repeated.
    QRandomGenerator random(7);
    QStringList many;
    // 100 numbers with 3 small and 3 capital letters allow 900 different strings. With 500 draws
    // duplicates are likely, and numbers of one and two digits get mixed.
    for (int i = 0; i < 500; ++i)
        many << QString::number(random.bounded(100)) + QChar(u'a' + random.bounded(3)) +
                    QChar(u'A' + random.bounded(3));
    // BubbleSort works in place, so it gets a copy and SortStrings starts from the same unsorted
    // list.
    QStringList bubbled = many;
    EXPECT_TRUE(BubbleSort(bubbled));
    SortStrings(many);
    EXPECT_EQ(bubbled, many);
}

TEST(WriteTextFile, ReplacesTheFileWithTheTextAndACrLf) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("History.txt"));
    EXPECT_EQ(WriteTextFile(path, QStringLiteral("lang und länger\r\n")), 0);
    // Shorter than the first text, so a rest of the old content would show. Zero means success,
    // and the CR LF is added by the function itself.
    EXPECT_EQ(WriteTextFile(path, QStringLiteral("kurz")), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("kurz\r\n"));
    EXPECT_NE(WriteTextFile(dir.filePath(QStringLiteral("fehlt/History.txt")), QStringLiteral("x")),
              0);
}

// A report replaces the old one with the old one's permissions, whatever the umask; a first
// report gets what the umask leaves; the folder holds nothing else afterwards. A folder that is
// not there gives its error number and says why.
TEST(WriteTextFile, KeepsTheOldPermissionsAndLeavesNothingElse) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("History.txt"));
    // The mask 07777 drops the file type and keeps the permission bits; -1 means that there is no
    // file to ask.
    const auto mode = [&path] {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    // With umask 027 a new file gets 0666 less 027, which is 0640. The umask belongs to the whole
    // process, so it is put back for the cases that follow.
    const mode_t saved = ::umask(027);
    EXPECT_EQ(WriteTextFile(path, QStringLiteral("erster")), 0);
    EXPECT_EQ(mode(), 0640);
    // 0664 includes group write and read for others, both of which the umask would take away.
    // Finding 0664 after the second write therefore shows that the mode came from the old file.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0664), 0);
    EXPECT_EQ(WriteTextFile(path, QStringLiteral("zweiter")), 0);
    ::umask(saved);
    EXPECT_EQ(mode(), 0664);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("History.txt")});
    QString reason;
    // The result is the errno value itself, and the optional last argument receives the
    // explanation in words.
    EXPECT_EQ(WriteTextFile(dir.filePath(QStringLiteral("fehlt/History.txt")), QStringLiteral("x"),
                            &reason),
              ENOENT);
    EXPECT_TRUE(reason.contains(QStringLiteral("Die Datei oder der Ordner fehlt.")))
        << reason.toStdString();
}

} // namespace
} // namespace qh
