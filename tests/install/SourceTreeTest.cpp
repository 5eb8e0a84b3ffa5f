#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qh {
namespace {

// QH_SOURCE_DIR must be defined by the build as a string literal, since QStringLiteral accepts
// nothing else.
const QString kSource = QStringLiteral(QH_SOURCE_DIR);

std::string Text(const QString& text) {
    return text.toStdString();
}

// The files git tracks in the source tree.
QStringList TrackedFiles(const QString& tree) {
    // With -C the paths come out relative to the tree, such as "docs/a.png", so callers compare
    // them directly with names from the README or the tarball.
    const ToolRun files =
        RunTool(QStringLiteral("git"), {QStringLiteral("-C"), tree, QStringLiteral("ls-files")});
    // ASSERT_EQ can't be used in a function that returns a value, so a failure is recorded here
    // and the caller carries on with whatever was printed.
    EXPECT_EQ(files.exitCode, 0) << Text(files.err);
    return files.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool IsCheckout() {
    // Resolving HEAD also fails in a repository without a commit, so that counts as no checkout.
    return RunTool(QStringLiteral("git"), {QStringLiteral("-C"), kSource,
                                           QStringLiteral("rev-parse"), QStringLiteral("HEAD")})
               .exitCode == 0;
}

// Every picture the README shows is in the repository, not only on the machine it was made on.
TEST(SourceTree, TheReadmeShowsOnlyPicturesTheRepositoryHolds) {
    if (!IsCheckout())
        GTEST_SKIP() << "not a git checkout";
    const QString readme = QString::fromUtf8(ReadFile(kSource + QStringLiteral("/README.md")));
    const QStringList tracked = TrackedFiles(kSource);
    int pictures = 0;
    static const QRegularExpression picture(QStringLiteral("docs/[A-Za-z0-9._-]+\\.png"));
    for (auto match = picture.globalMatch(readme); match.hasNext();) {
        const QString name = match.next().captured(0);
        // Counts mentions, so a picture shown twice counts twice.
        ++pictures;
        EXPECT_TRUE(tracked.contains(name)) << Text(name) << " is not committed";
    }
    // Without this floor the test would pass on a README where the expression finds nothing.
    EXPECT_GE(pictures, 10);
}

// DEP-5: a file pattern's "*" matches any run of characters, "/" too.
bool Matches(const QString& pattern, const QString& file) {
    const QString expression = QRegularExpression::escape(pattern)
                                   .replace(QStringLiteral("\\*"), QStringLiteral(".*"))
                                   .replace(QStringLiteral("\\?"), QStringLiteral("."));
    return QRegularExpression(QRegularExpression::anchoredPattern(expression))
        .match(file)
        .hasMatch();
}

// The copyright file says for every test file from elsewhere where it comes from and under what
// licence, each licence with its text; the paragraph "Files: *" is the project's own code only.
TEST(SourceTree, TheCopyrightFileGivesEveryFileFromElsewhereItsOriginAndLicence) {
    if (!IsCheckout())
        GTEST_SKIP() << "not a git checkout";
    const QString copyright =
        QString::fromUtf8(ReadFile(kSource + QStringLiteral("/debian/copyright")));
    struct Paragraph {
        QStringList files;
        QString licence;
        QString copyrightField;
    };
    std::vector<Paragraph> paragraphs;
    QSet<QString> licenceTexts;
    for (const QString& block : copyright.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts)) {
        Paragraph paragraph;
        QString field;
        bool licenceHasText = false;
        for (const QString& line : block.split(QLatin1Char('\n'))) {
            // A line without a leading space starts a new field; an indented one continues the
            // field last seen, which is why the field name outlives the loop step.
            if (!line.startsWith(QLatin1Char(' '))) {
                field = line.section(QLatin1Char(':'), 0, 0);
                const QString value = line.section(QLatin1Char(':'), 1).trimmed();
                if (field == QStringLiteral("Files"))
                    paragraph.files << value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                else if (field == QStringLiteral("License"))
                    paragraph.licence = value;
                else if (field == QStringLiteral("Copyright"))
                    paragraph.copyrightField = value;
            } else if (field == QStringLiteral("Files")) {
                paragraph.files << line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            } else if (field == QStringLiteral("License")) {
                // Only indented lines count as the licence's text; the name after "License:" alone
                // does not.
                licenceHasText = true;
            }
        }
        // A paragraph with files is never taken as a source of licence text, so each licence those
        // paragraphs name needs a standalone License paragraph.
        if (!paragraph.files.isEmpty())
            paragraphs.push_back(paragraph);
        else if (!paragraph.licence.isEmpty() && licenceHasText)
            licenceTexts << paragraph.licence;
    }
    // Must stop the test here, because front() on an empty vector is undefined.
    ASSERT_GE(paragraphs.size(), 3u);
    // The catch-all has to come first: as the last match wins, a later "*" would override the
    // specific paragraphs before it.
    EXPECT_EQ(paragraphs.front().files, QStringList{QStringLiteral("*")});
    for (const Paragraph& paragraph : paragraphs) {
        EXPECT_FALSE(paragraph.copyrightField.isEmpty()) << Text(paragraph.files.join(' '));
        if (paragraph.licence != QStringLiteral("proprietary")) {
            EXPECT_TRUE(licenceTexts.contains(paragraph.licence))
                << Text(paragraph.licence) << " has no paragraph with its text";
        }
    }
    int fromElsewhere = 0;
    for (const QString& file : TrackedFiles(kSource)) {
        if (!file.startsWith(QStringLiteral("tests/data/")) ||
            !QRegularExpression(QStringLiteral("\\.(mdb|accdb)$")).match(file).hasMatch())
            continue;
        ++fromElsewhere;
        // The last paragraph that matches counts.
        const Paragraph* last = nullptr;
        for (const Paragraph& paragraph : paragraphs) {
            for (const QString& pattern : paragraph.files) {
                if (Matches(pattern, file))
                    last = &paragraph;
            }
        }
        // Ends the test before the null pointer would be dereferenced below.
        ASSERT_NE(last, nullptr) << Text(file);
        EXPECT_NE(last->licence, QStringLiteral("proprietary")) << Text(file);
    }
    EXPECT_GE(fromElsewhere, 4);
}

// A clean clone makes its upstream tarball of exactly what git tracks (a private catalog lying
// in the tree does not go out) and builds the source package from it with dpkg-buildpackage.
TEST(SourceTree, ACleanCloneBuildsTheSourcePackage) {
    if (!IsCheckout())
        GTEST_SKIP() << "not a git checkout";
    QTemporaryDir dir;
    const QString clone = dir.filePath(QStringLiteral("quandor-hilfe"));
    // With --no-local git uses its normal transport instead of copying or hard-linking the object
    // files. Uncommitted changes in the source tree do not reach the clone.
    const ToolRun cloned = RunTool(QStringLiteral("git"),
                                   {QStringLiteral("clone"), QStringLiteral("--quiet"),
                                    QStringLiteral("--no-local"), kSource, clone},
                                   120000);
    ASSERT_EQ(cloned.exitCode, 0) << Text(cloned.err);
    // Written after cloning and never added, so git does not track it and the tarball must leave
    // it out.
    WriteFile(clone + QStringLiteral("/Data.mdb"), "ein privater Katalog");
    const ToolRun made = RunTool(clone + QStringLiteral("/scripts/orig-tarball.sh"), {}, 120000);
    ASSERT_EQ(made.exitCode, 0) << Text(made.err);
    const QString tarball = made.out.trimmed();
    // dpkg-source looks for the upstream tarball in the parent directory of the package tree.
    EXPECT_EQ(QFileInfo(tarball).absolutePath(), dir.path()) << "beside the tree";
    const ToolRun listing = RunTool(QStringLiteral("tar"), {QStringLiteral("-tJf"), tarball});
    ASSERT_EQ(listing.exitCode, 0) << Text(listing.err);
    QStringList inside;
    // Drops the top directory: "name-1.0/src/a.cpp" becomes "src/a.cpp".
    for (const QString& line : listing.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        inside << line.section(QLatin1Char('/'), 1);
    QStringList expected;
    // Asks the clone, not the source tree, whose index may hold files that are staged but not
    // committed. The debian directory is left out because it travels in its own archive, checked
    // at the end.
    for (const QString& file : TrackedFiles(clone)) {
        if (!file.startsWith(QStringLiteral("debian/")))
            expected << file;
    }
    inside.sort();
    expected.sort();
    EXPECT_EQ(inside, expected);
    EXPECT_FALSE(inside.contains(QStringLiteral("Data.mdb")));

    // Has to go before the build, since dpkg-source compares the tree with the upstream tarball
    // and would see the extra file as a local change.
    QFile::remove(clone + QStringLiteral("/Data.mdb"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DEB_BUILD_OPTIONS"), QStringLiteral("nocheck"));
    // The word after the script becomes $0 and the clone's path $1, so the quoted path needs no
    // escaping. The options build only the source package, leave it unsigned and skip the check
    // for build dependencies.
    const ToolRun built = RunTool(QStringLiteral("sh"),
                                  {QStringLiteral("-c"),
                                   QStringLiteral("cd \"$1\" && dpkg-buildpackage -S -us -uc -d"),
                                   QStringLiteral("sh"), clone},
                                  environment, 300000);
    ASSERT_EQ(built.exitCode, 0) << Text(built.out.right(3000)) << Text(built.err.right(3000));
    // The wildcard stands for the version, so a new release needs no change here.
    EXPECT_FALSE(
        QDir(dir.path()).entryList({QStringLiteral("quandor-hilfe_*.dsc")}, QDir::Files).isEmpty());
    EXPECT_FALSE(QDir(dir.path())
                     .entryList({QStringLiteral("quandor-hilfe_*.debian.tar.xz")}, QDir::Files)
                     .isEmpty());
}

} // namespace
} // namespace qh
