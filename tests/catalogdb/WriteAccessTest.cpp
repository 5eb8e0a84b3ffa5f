// What the program tells a user who may not write the catalog, by who owns its folder.
#include "catalogdb/sqlite/WriteAccess.h"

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

} // namespace
} // namespace qh
