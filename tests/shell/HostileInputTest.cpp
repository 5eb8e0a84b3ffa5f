// What one user may put where another's program reads it: a connection string with a password
// that libpq cannot parse.
#include "TestSupport.h"
#include "shell/MainWindow.h"

#include <QDir>
#include <gtest/gtest.h>

namespace qh {
namespace {

// Connection strings libpq cannot parse, each with the password in it.
const char* const kMalformed[] = {
    "postgresql://leser:Geheim123@[::1/quandor",
    "postgresql://leser:Geh%zzGeheim123@host/quandor",
    "postgresql://leser@host/quandor?password=Geheim123%zz",
    "host=db dbname=quandor password='Geheim123",
    "host=db password=Geheim 123",
};

// The box that refuses to start names neither the password nor a part of it, whether the
// string came from Katalog.conf or from --katalog.
TEST(PasswordNeverShown, AConnectionStringLibpqCannotParse) {
    for (const char* conninfo : kMalformed) {
        for (const bool fromOption : {false, true}) {
            SCOPED_TRACE(std::string(conninfo) + (fromOption ? " --katalog" : " Katalog.conf"));
            CatalogFixture folder;
            if (!fromOption)
                WriteFile(QDir(folder.dir()).filePath(QStringLiteral("Katalog.conf")),
                          QByteArray("postgresql=") + conninfo + '\n');
            FakeDialogs dialogs;
            MainWindow window(
                {folder.dir(), QString(), fromOption ? QString::fromUtf8(conninfo) : QString()});
            EXPECT_FALSE(window.Load());
            ASSERT_EQ(dialogs.messages.size(), 1u);
            const QString& text = dialogs.messages[0].text;
            EXPECT_TRUE(text.startsWith(QStringLiteral("Die Datenbank konnte nicht geöffnet "
                                                       "werden !\n")));
            EXPECT_TRUE(text.contains(QStringLiteral("unlesbar"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("Geheim"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("123"))) << text.toStdString();
        }
    }
}

} // namespace
} // namespace qh
