#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <unistd.h>

namespace qh {
namespace {

const QString kPackageDir = QStringLiteral(QH_PACKAGE_DIR);
const QString kScratchRoot = QStringLiteral(QH_SCRATCH_DIR "/scratch-root.sh");

// The one package the build of this tree left (the ctest fixture package_build makes it).
QString PackageFile() {
    const QStringList packages =
        QDir(kPackageDir).entryList({QStringLiteral("quandor-hilfe_*.deb")}, QDir::Files);
    return packages.size() == 1 ? kPackageDir + QLatin1Char('/') + packages[0] : QString();
}

// The .changes of that build, which lists the source package and the binary packages.
QString ChangesFile() {
    const QStringList changes =
        QDir(kPackageDir).entryList({QStringLiteral("quandor-hilfe_*.changes")}, QDir::Files);
    return changes.size() == 1 ? kPackageDir + QLatin1Char('/') + changes[0] : QString();
}

// The files a .changes names (the source package's and the binary packages), beside it.
QStringList FilesOfChanges(const QString& changes) {
    QStringList files;
    bool inFiles = false;
    for (const QString& line : QString::fromUtf8(ReadFile(changes)).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1Char(' ')))
            inFiles = line == QStringLiteral("Files:");
        else if (inFiles)
            files << QFileInfo(changes).dir().filePath(line.section(QLatin1Char(' '), -1));
    }
    return files;
}

std::string Text(const QString& text) {
    return text.toStdString();
}

// "name: value" lines as a script in the scratch root prints them.
QMap<QString, QString> Report(const QString& out) {
    QMap<QString, QString> report;
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0)
            report.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return report;
}

// Every test looks at the package of this tree, unpacked into a folder of its own.
class Package : public testing::Test {
protected:
    void SetUp() override {
        deb = PackageFile();
        ASSERT_FALSE(deb.isEmpty()) << "no single package in " << Text(kPackageDir);
        const ToolRun info = RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--info"), deb});
        ASSERT_EQ(info.exitCode, 0) << Text(info.err);
        control = info.out;
        const ToolRun unpacked =
            RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, root.path()});
        ASSERT_EQ(unpacked.exitCode, 0) << Text(unpacked.err);
    }

    QString Field(const QString& name) const {
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("\\n ") + name + QStringLiteral(": ([^\\n]*)\\n"))
                .match(control);
        return match.captured(1);
    }

    QString Unpacked(const QString& path) const { return root.filePath(path); }

    // Runs a script of this folder in a scratch root with the given files beside it.
    ToolRun InScratchRoot(const QString& script, const QMap<QString, QString>& files) {
        QStringList arguments{QStringLiteral(QH_SCRATCH_DIR "/") + script,
                              QStringLiteral(QH_SCRATCH_DIR "/steps-common.sh")};
        for (auto file = files.begin(); file != files.end(); ++file) {
            const QString copy = staging.filePath(file.key());
            QFile::remove(copy);
            EXPECT_TRUE(QFile::copy(file.value(), copy)) << Text(file.value());
            arguments << copy;
        }
        return RunTool(kScratchRoot, arguments, 240000);
    }

    QString deb;
    QString control;
    QTemporaryDir root;
    QTemporaryDir staging;
};

TEST_F(Package, NamesItsVersionAndWhatItNeeds) {
    EXPECT_EQ(Field(QStringLiteral("Package")), QStringLiteral("quandor-hilfe"));
    // The upstream version is the project's; the Debian revision follows it.
    EXPECT_TRUE(Field(QStringLiteral("Version")).startsWith(QStringLiteral(QH_VERSION "-")))
        << Text(control);
    const QString depends = Field(QStringLiteral("Depends"));
    for (const char* package :
         {"libqt6widgets6", "libqt6gui6", "libqt6core6", "libsqlite3-0", "libmdb3",
          "qt6-qpa-plugins", "qt6-translations-l10n", "fonts-liberation2", "xdg-utils", "adduser"})
        EXPECT_TRUE(depends.contains(QLatin1String(package))) << package << " in " << Text(depends);
    EXPECT_TRUE(control.contains(QStringLiteral(" postinst")));
    // A postrm keeps the package known after a remove, so that a purge can still tidy up.
    EXPECT_TRUE(control.contains(QStringLiteral(" postrm")));
}

// Every file in the system's places below /usr, none in /opt, and the catalog never among
// them, so that no upgrade can replace it.
TEST_F(Package, HoldsExactlyItsFilesBelowUsr) {
    const ToolRun listing =
        RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), deb});
    ASSERT_EQ(listing.exitCode, 0) << Text(listing.err);
    std::map<std::string, std::string> files; // path -> mode and owner
    for (const QString& line : listing.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_GE(fields.size(), 6) << Text(line);
        const QString& path = fields[5];
        // Beside /usr only the web view's service, where Debian 12 keeps units.
        const QStringList beside{QStringLiteral("./lib/"), QStringLiteral("./lib/systemd/"),
                                 QStringLiteral("./lib/systemd/system/"),
                                 QStringLiteral("./lib/systemd/system/quandor-web.service")};
        EXPECT_TRUE(path == QStringLiteral("./") || path.startsWith(QStringLiteral("./usr/")) ||
                    beside.contains(path))
            << Text(line);
        if (!fields[0].startsWith(QLatin1Char('d')))
            files[Text(path)] = Text(fields[0] + QLatin1Char(' ') + fields[1]);
    }
    const std::string program = "-rwxr-xr-x root/root";
    const std::string data = "-rw-r--r-- root/root";
    const std::map<std::string, std::string> expected{
        {"./usr/bin/quandor-hilfe", program},
        {"./usr/bin/quandor-import", program},
        {"./usr/bin/quandor-web", program},
        {"./lib/systemd/system/quandor-web.service", data},
        {"./usr/share/quandor-hilfe/Data.mdb", data},
        {"./usr/share/applications/de.quandor.hilfe.desktop", data},
        {"./usr/share/metainfo/de.quandor.hilfe.metainfo.xml", data},
        {"./usr/share/icons/hicolor/scalable/apps/quandor-hilfe.svg", data},
        {"./usr/share/icons/hicolor/48x48/apps/quandor-hilfe.png", data},
        {"./usr/share/icons/hicolor/64x64/apps/quandor-hilfe.png", data},
        {"./usr/share/icons/hicolor/128x128/apps/quandor-hilfe.png", data},
        {"./usr/share/icons/hicolor/256x256/apps/quandor-hilfe.png", data},
        {"./usr/share/man/man1/quandor-hilfe.1.gz", data},
        {"./usr/share/man/man1/quandor-import.1.gz", data},
        {"./usr/share/man/man1/quandor-web.1.gz", data},
        {"./usr/share/man/de/man1/quandor-hilfe.1.gz", data},
        {"./usr/share/man/de/man1/quandor-import.1.gz", data},
        {"./usr/share/man/de/man1/quandor-web.1.gz", data},
        {"./usr/share/doc/quandor-hilfe/copyright", data},
        {"./usr/share/doc/quandor-hilfe/changelog.Debian.gz", data},
        {"./usr/share/lintian/overrides/quandor-hilfe", data},
    };
    EXPECT_EQ(files, expected);
}

// On the .changes: the source package and the binary packages alike.
TEST_F(Package, LintianFindsNoErrorAndNoWarningInTheSourceOrTheBinaries) {
    const QString changes = ChangesFile();
    ASSERT_FALSE(changes.isEmpty()) << "no single .changes in " << Text(kPackageDir);
    const QStringList files = FilesOfChanges(changes);
    EXPECT_TRUE(files.contains(QFileInfo(deb).absoluteFilePath())) << Text(files.join(' '));
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), [](const QString& file) {
        return file.endsWith(".dsc");
    })) << Text(files.join(' '));
    const ToolRun lintian = RunTool(QStringLiteral("lintian"),
                                    {QStringLiteral("--fail-on"), QStringLiteral("error,warning"),
                                     QStringLiteral("--pedantic"), changes},
                                    600000);
    EXPECT_EQ(lintian.exitCode, 0) << Text(lintian.out) << Text(lintian.err);
    const QRegularExpression tag(QStringLiteral("^[EW]: "), QRegularExpression::MultilineOption);
    EXPECT_FALSE(tag.match(lintian.out).hasMatch()) << Text(lintian.out);
    EXPECT_FALSE(tag.match(lintian.err).hasMatch()) << Text(lintian.err);
}

// Built with Debian's hardening flags and stripped. hardening-check leaves out control-flow
// protection: Debian 12's C start files carry no CET marking, so no program linked here has it
// (dpkg's own do not either), whatever it is compiled with. It can find fortified calls only
// where a call's buffer size is known when compiling: the browser, which no longer reads Access
// files itself, has none, so for it the compile commands show the fortification.
TEST_F(Package, ProgramsAreHardenedAndStripped) {
    struct Program {
        const char* name;
        bool fortifiedCallsToSee;
    };
    for (const Program& p : {Program{"quandor-hilfe", false}, Program{"quandor-import", true},
                             Program{"quandor-web", false}}) {
        SCOPED_TRACE(p.name);
        const QString program = Unpacked(QStringLiteral("usr/bin/") + QLatin1String(p.name));
        QStringList arguments{QStringLiteral("--nocfprotection"), program};
        if (!p.fortifiedCallsToSee)
            arguments.prepend(QStringLiteral("--nofortify"));
        const ToolRun check = RunTool(QStringLiteral("hardening-check"), arguments);
        EXPECT_EQ(check.exitCode, 0) << Text(check.out) << Text(check.err);
        QStringList features{
            QStringLiteral("Position Independent Executable"), QStringLiteral("Stack protected"),
            QStringLiteral("Read-only relocations"), QStringLiteral("Immediate binding")};
        if (p.fortifiedCallsToSee)
            features << QStringLiteral("Fortify Source functions");
        for (const QString& feature : features)
            EXPECT_TRUE(check.out.contains(feature + QStringLiteral(": yes")))
                << feature.toStdString() << "\n"
                << Text(check.out);

        const ToolRun sections =
            RunTool(QStringLiteral("readelf"),
                    {QStringLiteral("--section-headers"), QStringLiteral("--wide"), program});
        ASSERT_EQ(sections.exitCode, 0) << Text(sections.err);
        for (const char* section : {".symtab", ".debug_", ".comment"})
            EXPECT_FALSE(sections.out.contains(QLatin1String(section))) << section;
    }
    QFile commands(kPackageDir + QStringLiteral("/compile_commands.json"));
    ASSERT_TRUE(commands.open(QIODevice::ReadOnly));
    const QJsonArray units = QJsonDocument::fromJson(commands.readAll()).array();
    int browserUnits = 0;
    for (const auto& unit : units) {
        const QString file = unit[QStringLiteral("file")].toString();
        if (!file.contains(QStringLiteral("/src/")))
            continue;
        ++browserUnits;
        EXPECT_TRUE(unit[QStringLiteral("command")].toString().contains(
            QStringLiteral("-D_FORTIFY_SOURCE=3")))
            << file.toStdString();
    }
    EXPECT_GT(browserUnits, 20);
}

TEST_F(Package, MetainfoValidatesAndNamesTheDesktopFile) {
    const QString metainfo =
        Unpacked(QStringLiteral("usr/share/metainfo/de.quandor.hilfe.metainfo.xml"));
    // Without the network: the screenshot and the home page are the publisher's, not here.
    const ToolRun validate = RunTool(QStringLiteral("appstreamcli"),
                                     {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                      QStringLiteral("--pedantic"), metainfo});
    EXPECT_EQ(validate.exitCode, 0) << Text(validate.out) << Text(validate.err);

    QFile file(metainfo);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QMap<QString, QString> found; // first element of a name -> its text, or its type
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString name = xml.name().toString();
        if (found.contains(name))
            continue;
        if (name == QStringLiteral("content_rating") || name == QStringLiteral("screenshot"))
            found.insert(name, xml.attributes().value(QStringLiteral("type")).toString());
        else if (name == QStringLiteral("id") || name == QStringLiteral("summary") ||
                 name == QStringLiteral("launchable") || name == QStringLiteral("image"))
            found.insert(name, xml.readElementText());
    }
    ASSERT_FALSE(xml.hasError()) << Text(xml.errorString());
    EXPECT_EQ(found.value(QStringLiteral("id")), QStringLiteral("de.quandor.hilfe"));
    EXPECT_EQ(found.value(QStringLiteral("summary")),
              QStringLiteral("Referenz der Routinen der QuandorDLL"));
    EXPECT_EQ(found.value(QStringLiteral("content_rating")), QStringLiteral("oars-1.1"));
    EXPECT_EQ(found.value(QStringLiteral("screenshot")), QStringLiteral("default"));
    EXPECT_TRUE(found.value(QStringLiteral("image")).endsWith(QStringLiteral(".png")));
    const QString launchable = found.value(QStringLiteral("launchable"));
    EXPECT_TRUE(QFileInfo::exists(Unpacked(QStringLiteral("usr/share/applications/") + launchable)))
        << Text(launchable);
}

TEST_F(Package, DesktopFileValidatesAndStartsThePackagedProgram) {
    const QString desktopFile =
        Unpacked(QStringLiteral("usr/share/applications/de.quandor.hilfe.desktop"));
    const ToolRun validate = RunTool(QStringLiteral("desktop-file-validate"), {desktopFile});
    EXPECT_EQ(validate.exitCode, 0) << Text(validate.out);
    EXPECT_EQ(validate.out + validate.err, QString());
    const QString desktop = QString::fromUtf8(ReadFile(desktopFile));
    EXPECT_TRUE(desktop.contains(QStringLiteral("\nExec=\"/usr/bin/quandor-hilfe\"\n")))
        << Text(desktop);
    EXPECT_TRUE(desktop.contains(QStringLiteral("\nExec=\"/usr/bin/quandor-hilfe\" work\n")));
    EXPECT_TRUE(desktop.contains(QStringLiteral("\nIcon=quandor-hilfe\n")));
    // The class of the program's window, so that a dock ties the window to this launcher.
    EXPECT_TRUE(desktop.contains(QStringLiteral("\nStartupWMClass=quandor-hilfe\n")));
}

// man renders a page as a reader sees it.
ToolRun RenderManPage(const QString& path) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    environment.remove(QStringLiteral("MAN_KEEP_FORMATTING"));
    // --warnings makes groff report what it could not typeset.
    return RunTool(QStringLiteral("man"),
                   {QStringLiteral("--warnings"), QStringLiteral("-l"), path}, environment);
}

TEST_F(Package, ManPagesRenderWithTheirCommandLineWords) {
    struct Page {
        const char* file = nullptr;
        QStringList words;
    };
    const Page pages[] = {
        {"man1/quandor-hilfe.1.gz",
         {QStringLiteral("NAME"), QStringLiteral("quandor-hilfe - reference browser"),
          QStringLiteral("work"), QStringLiteral("TARGET"), QStringLiteral("Strings.Left"),
          QStringLiteral("--katalog=CONNECTION"),
          QStringLiteral("/var/lib/quandor-hilfe/Katalog.conf"),
          QStringLiteral("/var/lib/quandor-hilfe/Data.mdb")}},
        {"de/man1/quandor-hilfe.1.gz",
         {QStringLiteral("BEZEICHNUNG"), QStringLiteral("quandor-hilfe - Nachschlagewerk"),
          QStringLiteral("work"), QStringLiteral("ZIEL"), QStringLiteral("Strings.Left"),
          QStringLiteral("--katalog=VERBINDUNG"),
          QStringLiteral("/var/lib/quandor-hilfe/Katalog.conf"),
          QStringLiteral("/var/lib/quandor-hilfe/Data.mdb")}},
        {"man1/quandor-import.1.gz",
         {QStringLiteral("NAME"), QStringLiteral("ACCESS-FILE TARGET"),
          QStringLiteral("CONNECTION TARGET"), QStringLiteral("postgresql://")}},
        {"de/man1/quandor-import.1.gz",
         {QStringLiteral("BEZEICHNUNG"), QStringLiteral("ACCESS-DATEI ZIEL"),
          QStringLiteral("VERBINDUNG ZIEL"), QStringLiteral("postgresql://")}},
        {"man1/quandor-web.1.gz",
         {QStringLiteral("NAME"), QStringLiteral("--katalog="), QStringLiteral("--listen"),
          QStringLiteral("127.0.0.1:8080")}},
        {"de/man1/quandor-web.1.gz",
         {QStringLiteral("BEZEICHNUNG"), QStringLiteral("--katalog="), QStringLiteral("--listen"),
          QStringLiteral("127.0.0.1:8080")}},
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.file);
        const ToolRun man =
            RenderManPage(Unpacked(QStringLiteral("usr/share/man/") + QLatin1String(page.file)));
        EXPECT_EQ(man.exitCode, 0) << Text(man.err);
        EXPECT_EQ(man.err, QString());
        EXPECT_TRUE(man.out.contains(QStringLiteral(" " QH_VERSION " ")))
            << "the version in the footer\n"
            << Text(man.out);
        for (const QString& word : page.words)
            EXPECT_TRUE(man.out.contains(word)) << Text(word) << "\n" << Text(man.out);
    }
}

// Every program in /usr/bin has an English and a German page, and every option its --help names
// stands in both: a new option or a new program without its pages fails here.
TEST_F(Package, EveryOptionOfEveryProgramsHelpStandsInBothManPages) {
    const QStringList programs = QDir(Unpacked(QStringLiteral("usr/bin"))).entryList(QDir::Files);
    ASSERT_GE(programs.size(), 2);
    // "-v", "--help", "--katalog=": a dash or two and a word, at the start or after a blank, a
    // bracket or a bar.
    const QRegularExpression option(QStringLiteral("(?:^|[\\s\\[|(])(--?[a-z][a-z0-9-]*=?)"));
    for (const QString& program : programs) {
        SCOPED_TRACE(Text(program));
        const ToolRun help =
            RunTool(Unpacked(QStringLiteral("usr/bin/") + program), {QStringLiteral("--help")});
        ASSERT_EQ(help.exitCode, 0) << Text(help.err);
        QStringList options;
        for (auto match = option.globalMatch(help.out); match.hasNext();)
            options << match.next().captured(1);
        options.removeDuplicates();
        EXPECT_TRUE(options.contains(QStringLiteral("--help"))) << Text(help.out);
        EXPECT_TRUE(options.contains(QStringLiteral("--version"))) << Text(help.out);
        for (const char* language : {"man1", "de/man1"}) {
            const ToolRun man =
                RenderManPage(Unpacked(QStringLiteral("usr/share/man/") + QLatin1String(language) +
                                       QLatin1Char('/') + program + QStringLiteral(".1.gz")));
            ASSERT_EQ(man.exitCode, 0) << language << " page: " << Text(man.err);
            for (const QString& name : options)
                EXPECT_TRUE(man.out.contains(name)) << Text(name) << " in " << language;
        }
    }
}

// The copyright file is machine-readable and names every library the programs link; the
// changelog's latest entry is this package.
TEST_F(Package, CopyrightNamesTheLinkedLibrariesAndTheChangelogThisVersion) {
    const QString copyright = QString::fromUtf8(
        ReadFile(Unpacked(QStringLiteral("usr/share/doc/quandor-hilfe/copyright"))));
    EXPECT_TRUE(copyright.startsWith(QStringLiteral(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")));
    const QStringList depends = Field(QStringLiteral("Depends")).split(QStringLiteral(", "));
    int libraries = 0;
    for (const QString& depend : depends) {
        const QString package = depend.section(QLatin1Char(' '), 0, 0);
        if (!package.startsWith(QStringLiteral("lib")))
            continue;
        ++libraries;
        EXPECT_TRUE(copyright.contains(package)) << Text(package);
        // The programs are not free software: a Qt library Debian ships under the GPL only
        // (as it does Qt HttpServer) must not be linked, only those also under the LGPL.
        if (package.startsWith(QStringLiteral("libqt6"))) {
            const QString theirs = QString::fromUtf8(ReadFile(
                QStringLiteral("/usr/share/doc/") + package + QStringLiteral("/copyright")));
            EXPECT_TRUE(theirs.contains(QRegularExpression(QStringLiteral("\\nLicense: LGPL-3"))))
                << Text(package) << " is not offered under the LGPL";
        }
    }
    EXPECT_GE(libraries, 5) << Text(Field(QStringLiteral("Depends")));
    for (const char* licence : {"LGPL-3", "LGPL-2+", "LGPL-2.1+", "public domain"})
        EXPECT_TRUE(copyright.contains(QLatin1String(licence))) << licence;
    EXPECT_EQ(copyright,
              QString::fromUtf8(ReadFile(QStringLiteral(QH_SOURCE_DIR "/debian/copyright"))));

    const ToolRun changelog =
        RunTool(QStringLiteral("gzip"),
                {QStringLiteral("-dc"),
                 Unpacked(QStringLiteral("usr/share/doc/quandor-hilfe/changelog.Debian.gz"))});
    ASSERT_EQ(changelog.exitCode, 0) << Text(changelog.err);
    EXPECT_TRUE(changelog.out.startsWith(QStringLiteral("quandor-hilfe (") +
                                         Field(QStringLiteral("Version")) + QStringLiteral(") ")))
        << Text(changelog.out.section(QLatin1Char('\n'), 0, 0));
}

// dpkg and the maintainer scripts run for real, in a throw-away copy of this machine.
TEST_F(Package, AFreshInstallMakesTheCatalogFolderForItsGroup) {
    if (::getuid() != 0)
        GTEST_SKIP() << "installing a package needs root";
    const ToolRun run =
        InScratchRoot(QStringLiteral("fresh-steps.sh"), {{QStringLiteral("new.deb"), deb}});
    if (run.exitCode == 77)
        GTEST_SKIP() << Text(run.err);
    ASSERT_EQ(run.exitCode, 0) << Text(run.out) << Text(run.err);
    const QMap<QString, QString> report = Report(run.out);
    EXPECT_EQ(report.value(QStringLiteral("folder")), QStringLiteral("2775 root quandor-hilfe"));
    EXPECT_EQ(report.value(QStringLiteral("catalog")), QStringLiteral("664 root quandor-hilfe"));
    EXPECT_EQ(report.value(QStringLiteral("sample")), QStringLiteral("copied"));
    EXPECT_EQ(report.value(QStringLiteral("opened")), QStringLiteral("yes")) << Text(run.out);
    // A first install says nothing beyond what dpkg says of every package.
    EXPECT_EQ(report.value(QStringLiteral("install-said")), QString()) << Text(run.out);
    // The web view's user of its own, not one of the catalog's editors; its service stays off.
    EXPECT_EQ(report.value(QStringLiteral("web user")), QStringLiteral("system, no editor"));
    EXPECT_EQ(report.value(QStringLiteral("web service")), QStringLiteral("not enabled"));

    // Purge takes the untouched sample, its record and the folder away, not the group.
    EXPECT_EQ(report.value(QStringLiteral("removed")),
              QStringLiteral("rc  .Beispielkatalog.sha256 Data.mdb"));
    EXPECT_EQ(report.value(QStringLiteral("purged-untouched")), QStringLiteral("gone"));
    EXPECT_EQ(report.value(QStringLiteral("purge-said")), QString());
    EXPECT_EQ(report.value(QStringLiteral("group")), QStringLiteral("kept"));
    // An edited catalog stays with the change history, and purge says where.
    EXPECT_EQ(report.value(QStringLiteral("purged-edited")),
              QStringLiteral("Data.mdb History.txt"));
    EXPECT_EQ(report.value(QStringLiteral("entry")), QStringLiteral("vor dem Löschen eingetragen"));
    EXPECT_EQ(
        report.value(QStringLiteral("purge-said-edited")),
        QStringLiteral(
            "quandor-hilfe: /var/lib/quandor-hilfe bleibt stehen, mit dem, was darin geändert "
            "oder angelegt wurde: Data.mdb History.txt"));
}

// The source package's own autopkgtest, run by autopkgtest with the null runner on the built
// packages: it installs them (so only in a scratch root) and runs debian/tests/smoke.
TEST_F(Package, TheAutopkgtestPassesOnTheInstalledPackage) {
    if (::getuid() != 0)
        GTEST_SKIP() << "the null runner installs the package, which needs root";
    const QString changes = ChangesFile();
    ASSERT_FALSE(changes.isEmpty());
    // The .changes names the upstream tarball only for a first Debian revision; the .dsc
    // always does. So everything the build left goes along.
    QMap<QString, QString> files;
    for (const QFileInfo& file :
         QDir(kPackageDir).entryInfoList({QStringLiteral("quandor-hilfe*")}, QDir::Files))
        files.insert(file.fileName(), file.absoluteFilePath());
    const ToolRun run = InScratchRoot(QStringLiteral("autopkgtest-steps.sh"), files);
    if (run.exitCode == 77)
        GTEST_SKIP() << Text(run.err);
    ASSERT_EQ(run.exitCode, 0) << Text(run.out) << Text(run.err);
    EXPECT_TRUE(run.out.contains(QStringLiteral("status: 0\n"))) << Text(run.out) << Text(run.err);
    // It ran on a catalog of its own: the machine's, edited before, is as it was.
    EXPECT_TRUE(run.out.contains(QStringLiteral("catalog: kept\n"))) << Text(run.out);
    EXPECT_TRUE(run.out.contains(QStringLiteral("log: start: opened the test's own catalog")))
        << Text(run.out);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("summary: smoke +PASS\n")).match(run.out).hasMatch())
        << Text(run.out);
    EXPECT_TRUE(run.out.contains(QStringLiteral("log: version: quandor-hilfe (QuandorDLL "
                                                "Hilfesystem) " QH_VERSION "\n")))
        << Text(run.out);
    EXPECT_TRUE(run.out.contains(QStringLiteral("log: import: 9 Tabellen, 4032 Zeilen.\n")))
        << Text(run.out);
}

// An owner and mode of the catalog folder registered with dpkg-statoverride count over the
// package's own (Policy 10.9.1): on a reinstall, a reconfigure and a fresh install alike, also
// an owner registered by number.
TEST_F(Package, ARegisteredStatOverrideOfTheCatalogFolderIsKept) {
    if (::getuid() != 0)
        GTEST_SKIP() << "installing a package needs root";
    const ToolRun run =
        InScratchRoot(QStringLiteral("statoverride-steps.sh"), {{QStringLiteral("new.deb"), deb}});
    if (run.exitCode == 77)
        GTEST_SKIP() << Text(run.err);
    ASSERT_EQ(run.exitCode, 0) << Text(run.out) << Text(run.err);
    const QMap<QString, QString> report = Report(run.out);
    const QString own = QStringLiteral("2775 root quandor-hilfe");
    const QString registered = QStringLiteral("2770 root quandor-hilfe");
    EXPECT_EQ(report.value(QStringLiteral("installed")), own);
    EXPECT_EQ(report.value(QStringLiteral("overridden")), registered);
    EXPECT_EQ(report.value(QStringLiteral("reinstalled")), registered);
    EXPECT_EQ(report.value(QStringLiteral("reconfigured")), registered);
    EXPECT_EQ(report.value(QStringLiteral("opened")), QStringLiteral("yes"));
    EXPECT_EQ(report.value(QStringLiteral("fresh-with-override")), registered);
    EXPECT_EQ(report.value(QStringLiteral("without-override")), own);
    EXPECT_EQ(report.value(QStringLiteral("numeric-override")), QStringLiteral("750 4321 4321"));
}

// An upgrade from the last package with the programs in /opt keeps the edited catalog and the
// change history byte for byte, as do a reinstall and a purge.
TEST_F(Package, AnUpgradeFromTheOptLayoutKeepsTheEditedCatalog) {
    if (::getuid() != 0)
        GTEST_SKIP() << "installing a package needs root";
    const QString old = QStringLiteral(QH_OPT_PACKAGE);
    if (!QFileInfo::exists(old))
        GTEST_SKIP() << "no package of the /opt layout (package_build_opt_layout needs a git "
                        "checkout)";
    const ToolRun run =
        InScratchRoot(QStringLiteral("upgrade-steps.sh"),
                      {{QStringLiteral("old.deb"), old}, {QStringLiteral("new.deb"), deb}});
    if (run.exitCode == 77)
        GTEST_SKIP() << Text(run.err);
    ASSERT_EQ(run.exitCode, 0) << Text(run.out) << Text(run.err);
    const QMap<QString, QString> report = Report(run.out);
    EXPECT_EQ(report.value(QStringLiteral("old-version")), QStringLiteral(QH_VERSION));
    EXPECT_EQ(report.value(QStringLiteral("old-program")),
              QStringLiteral("../../opt/quandor-hilfe/quandor-hilfe"));

    const QString edited = report.value(QStringLiteral("edited"));
    ASSERT_EQ(edited.split(QLatin1Char(' ')).size(), 2) << Text(run.out);
    EXPECT_EQ(report.value(QStringLiteral("new-version")),
              Field(QStringLiteral("Version")) + QStringLiteral(" install ok installed"));
    EXPECT_EQ(report.value(QStringLiteral("upgraded")), edited);
    EXPECT_EQ(report.value(QStringLiteral("entry")), QStringLiteral("vor dem Update eingetragen"));
    EXPECT_EQ(report.value(QStringLiteral("folder")), QStringLiteral("2775 root quandor-hilfe"));
    EXPECT_EQ(report.value(QStringLiteral("catalog")), QStringLiteral("664 root quandor-hilfe"));
    EXPECT_EQ(report.value(QStringLiteral("opt")), QStringLiteral("gone"));
    EXPECT_EQ(report.value(QStringLiteral("program")), QStringLiteral("regular file"));
    // dpkg takes the desktop file of the old name away with the old package.
    EXPECT_EQ(report.value(QStringLiteral("desktop")), QStringLiteral("de.quandor.hilfe.desktop"));
    EXPECT_EQ(report.value(QStringLiteral("opened")), QStringLiteral("yes"));
    EXPECT_EQ(report.value(QStringLiteral("after-run")), edited.section(QLatin1Char(' '), 0, 0));
    EXPECT_EQ(report.value(QStringLiteral("reinstalled")), edited);
    EXPECT_EQ(report.value(QStringLiteral("purged")), edited + QStringLiteral(" gone"));
}

// The changelog is the one source of the version: a new upstream version in its latest entry
// is, after configuring, the version the programs are built with (--version and the about box
// read it), the man pages' and the metainfo's. Without a version of three numbers the
// configuration stops and says why.
TEST(PackageVersion, ANewUpstreamVersionInTheChangelogIsTheVersionEverywhere) {
    QTemporaryDir dir;
    const QString original =
        QString::fromUtf8(ReadFile(QStringLiteral(QH_SOURCE_DIR "/debian/changelog")));
    struct Case {
        const char* version;
        const char* upstream; // nullptr: refused
    };
    for (const Case& c : {Case{"1:1.2.3-1", "1.2.3"}, Case{"2.0.10-1", "2.0.10"},
                          Case{"1.2-1", nullptr}, Case{"1.2.3~rc1-1", nullptr}}) {
        SCOPED_TRACE(c.version);
        const QString changelog = dir.filePath(QStringLiteral("changelog"));
        QFile file(changelog);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("quandor-hilfe (%1) unstable; urgency=medium\n\n"
                                  "  * A new upstream version.\n\n"
                                  " -- Matthias Quandt <hilfe@quandor-software.de>  "
                                  "Sat, 3 Jul 2027 10:00:00 +0000\n\n")
                       .arg(QLatin1String(c.version))
                       .toUtf8() +
                   original.toUtf8());
        file.close();
        const QString build = dir.filePath(QStringLiteral("build"));
        QDir(build).removeRecursively();
        const ToolRun configure = RunTool(
            QStringLiteral(QH_CMAKE),
            {QStringLiteral("-S"), QStringLiteral(QH_SOURCE_DIR), QStringLiteral("-B"), build,
             QStringLiteral("-G"), QStringLiteral("Ninja"),
             QStringLiteral("-DQH_CHANGELOG=") + changelog, QStringLiteral("-DQH_BUILD_TESTS=OFF"),
             QStringLiteral("-DQH_BUILD_BENCH=OFF")});
        if (!c.upstream) {
            EXPECT_NE(configure.exitCode, 0);
            EXPECT_TRUE(configure.err.contains(QStringLiteral("names no version x.y.z")))
                << Text(configure.err);
            continue;
        }
        ASSERT_EQ(configure.exitCode, 0) << Text(configure.err);
        const QStringList parts = QString::fromLatin1(c.upstream).split(QLatin1Char('.'));
        const QString commands =
            QString::fromUtf8(ReadFile(build + QStringLiteral("/compile_commands.json")));
        EXPECT_TRUE(commands.contains(QStringLiteral("-DQH_VERSION_MAJOR=%1 -DQH_VERSION_MINOR=%2 "
                                                     "-DQH_VERSION_PATCH=%3")
                                          .arg(parts[0], parts[1], parts[2])));
        const QString metainfo = QString::fromUtf8(
            ReadFile(build + QStringLiteral("/packaging/de.quandor.hilfe.metainfo.xml")));
        EXPECT_TRUE(
            metainfo.contains(QStringLiteral("<release version=\"%1\" date=\"2027-07-03\"/>")
                                  .arg(QLatin1String(c.upstream))))
            << Text(metainfo);
        for (const char* page : {"quandor-hilfe.1", "quandor-import.de.1"}) {
            const QString text = QString::fromUtf8(
                ReadFile(build + QStringLiteral("/packaging/man/") + QLatin1String(page)));
            EXPECT_TRUE(text.contains(
                QStringLiteral("\"quandor-hilfe %1\"").arg(QLatin1String(c.upstream))))
                << page;
            EXPECT_TRUE(text.contains(QStringLiteral(" 2027\" "))) << page;
        }
    }
}

} // namespace
} // namespace qh
