#include "TestSupport.h"
#include "catalogimport/CatalogConversion.h"

#include <QDir>
#include <gtest/gtest.h>

namespace qh {
namespace {

// The Access file is read by a process of its own with a time and a memory limit: whatever
// that process does, the conversion ends with a German reason, Data.mdb stays the Access
// file, and nothing is left in the folder.
TEST(ConversionLimits, AReaderThatMisbehavesEndsWithAReason) {
    struct Case {
        const char* mode;
        const char* reason;
    };
    std::vector<Case> cases = {
        {"hang", "hat nach 2 Sekunden noch nicht aufgehört und wurde abgebrochen"},
        {"crash", "Das Lesen der Access-Datei ist abgebrochen (Signal "},
        {"garbage", "Die neue Datenbank ist beschädigt."},
    };
    if (!test::kSanitizerShadowMemory)
        cases.push_back({"memory", "bekam "});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CatalogFixture folder;
        CopyAccessSample(QStringLiteral("nwind.mdb"), folder.dbPath());
        const QByteArray original = folder.FileBytes();
        qputenv("QH_IMPORT_STUB", c.mode);
        const CatalogConversion conversion = ConvertAccessCatalogInPlace(
            folder.dbPath(), ConversionOptions{QStringLiteral(QH_IMPORT_STUB_PATH), 2, 512});
        qunsetenv("QH_IMPORT_STUB");
        EXPECT_FALSE(conversion.ok);
        EXPECT_TRUE(conversion.error.contains(QString::fromUtf8(c.reason)))
            << conversion.error.toStdString();
        EXPECT_EQ(folder.FileBytes(), original);
        EXPECT_EQ(
            QDir(folder.dir())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
            QStringList{QStringLiteral("Data.mdb")});
        if (QString::fromUtf8(c.mode) == QLatin1String("memory")) {
            // The stub got no more than the limit, where without one it takes terabytes.
            const long long got = conversion.error.section(QLatin1Char(' '), 1, 1).toLongLong();
            EXPECT_GT(got, 0);
            EXPECT_LE(got, 512);
        }
    }
}

// The real reader, with the default limits, converts a sample.
TEST(ConversionLimits, TheRealReaderFitsItsDefaultLimits) {
    CatalogFixture folder;
    CopyAccessSample(QStringLiteral("nwind.mdb"), folder.dbPath());
    const CatalogConversion conversion = ConvertAccessCatalogInPlace(
        folder.dbPath(), ConversionOptions{QStringLiteral(QH_IMPORT_TOOL), 0, 0});
    ASSERT_TRUE(conversion.ok) << conversion.error.toStdString();
    EXPECT_EQ(conversion.format, QStringLiteral("Jet 3"));
    EXPECT_FALSE(conversion.password);
    EXPECT_TRUE(folder.FileBytes().startsWith("SQLite format 3"));
}

} // namespace
} // namespace qh
