// What the program tells a user who may not write the catalog, by who owns its folder.
#include "catalogdb/sqlite/WriteAccess.h"
#include "TestSupport.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace qh {
namespace {

struct AdviceCase {
    const char* what;
    const char* group;
    bool processInGroup;
    bool listedInGroup;
    const char* says;
    const char* saysNot;
};

class WriteAccessAdviceTest : public testing::TestWithParam<AdviceCase> {};

TEST_P(WriteAccessAdviceTest, NamesWhatGivesWriteAccess) {
    const AdviceCase& c = GetParam();
    const QString advice = WriteAccessAdvice(QString::fromUtf8(c.group), c.processInGroup,
                                             c.listedInGroup, QStringLiteral("erika"));
    EXPECT_TRUE(advice.contains(QString::fromUtf8(c.says))) << advice.toStdString();
    EXPECT_FALSE(advice.contains(QString::fromUtf8(c.saysNot))) << advice.toStdString();
}

const AdviceCase kCases[] = {
    {"OutsideThePackagesGroup", "quandor-hilfe", false, false, "sudo adduser erika quandor-hilfe",
     "chmod"},
    {"JoinedButNotLoggedInAgain", "quandor-hilfe", false, true, "melden Sie sich ab und wieder an",
     "adduser"},
    {"InTheGroupYetRefused", "quandor-hilfe", true, true, "chmod", "adduser"},
    {"AFolderOfItsOwn", "erika", false, false, "chmod", "quandor-hilfe"},
    {"GroupUnknown", "", false, false, "chmod", "adduser"},
};

INSTANTIATE_TEST_SUITE_P(Folders, WriteAccessAdviceTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.what); });

// The catalog's folder on a file system mounted read-only: said as such, with what helps there
// (no file mode does). Played in a mount namespace of the test's own, where the folder is bound
// onto itself read-only; the machine's own mounts stay as they are.
TEST(ReadOnlyMount, IsToldApartFromAReadOnlyFileWithoutAdviceOnModes) {
    CatalogFixture catalog;
    catalog.AddStandardCatalog();
    QProcess run;
    run.start(QStringLiteral("unshare"),
              {QStringLiteral("--user"), QStringLiteral("--map-root-user"),
               QStringLiteral("--mount"), QStringLiteral("sh"), QStringLiteral("-c"),
               QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && "
                              "echo bound >&2 && exec \"$2\" \"$1/Data.mdb\""),
               QStringLiteral("sh"), catalog.dir(), QStringLiteral(QH_WRITE_CHECK)});
    ASSERT_TRUE(run.waitForFinished(60000));
    const QString setup = QString::fromUtf8(run.readAllStandardError());
    if (!setup.contains(QStringLiteral("bound")))
        GTEST_SKIP() << "no mount namespace of its own here: " << setup.toStdString();
    ASSERT_EQ(run.exitCode(), 0);
    const QString said = QString::fromUtf8(run.readAllStandardOutput());
    EXPECT_TRUE(said.startsWith(QStringLiteral("Der Katalog kann nicht geändert werden.")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("nur zum Lesen eingehängt"))) << said.toStdString();
    EXPECT_TRUE(said.contains(catalog.dir())) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("chmod"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("darf dieses Programm nicht schreiben")))
        << said.toStdString();
}

} // namespace
} // namespace qh
