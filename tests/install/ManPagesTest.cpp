#include "TestSupport.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace qh {
namespace {

QString Page(const char* language, const char* program) {
    return QString::fromUtf8(ReadFile(QStringLiteral(QH_SOURCE_DIR "/packaging/man/") +
                                      QLatin1String(language) + QLatin1Char('/') +
                                      QLatin1String(program) + QStringLiteral(".1.in")));
}

// The section headings of a page, the German ones put into English.
QStringList Sections(const QString& page) {
    static const QMap<QString, QString> english{
        {QStringLiteral("BEZEICHNUNG"), QStringLiteral("NAME")},
        {QStringLiteral("ÜBERSICHT"), QStringLiteral("SYNOPSIS")},
        {QStringLiteral("BESCHREIBUNG"), QStringLiteral("DESCRIPTION")},
        {QStringLiteral("OPTIONEN"), QStringLiteral("OPTIONS")},
        {QStringLiteral("TASTEN"), QStringLiteral("KEYS")},
        {QStringLiteral("DATEIEN"), QStringLiteral("FILES")},
        {QStringLiteral("UMGEBUNG"), QStringLiteral("ENVIRONMENT")},
        {QStringLiteral("BEISPIELE"), QStringLiteral("EXAMPLES")},
        {QStringLiteral("EXIT-STATUS"), QStringLiteral("EXIT STATUS")},
        {QStringLiteral("SIEHE AUCH"), QStringLiteral("SEE ALSO")}};
    QStringList sections;
    for (const QString& line : page.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String(".SH "))) {
            const QString name = line.mid(4).remove(QLatin1Char('"'));
            sections << english.value(name, name);
        }
    }
    return sections;
}

// What a reader looks a page up for: the options, the files and folders, the other pages it
// points to, the exit statuses and the keys.
QSet<QString> Facts(const QString& page) {
    QSet<QString> facts;
    static const QRegularExpression patterns[] = {
        QRegularExpression(QStringLiteral("\\\\-\\\\-[a-z]+=?|(?<![a-z\\\\])\\\\-[a-z]\\b")),
        QRegularExpression(QStringLiteral("(?:~|/[a-z]+)(?:/[A-Za-z.\\\\-]+)+")),
        QRegularExpression(QStringLiteral("^\\.BR? [a-z\\\\-]+ \\([0-9]\\)"),
                           QRegularExpression::MultilineOption),
        QRegularExpression(QStringLiteral("^\\.B [0-9]+$|\\bF[0-9]+\\b|Tab\\b"),
                           QRegularExpression::MultilineOption)};
    for (const QRegularExpression& pattern : patterns) {
        for (auto match = pattern.globalMatch(page); match.hasNext();)
            facts << match.next().captured(0);
    }
    return facts;
}

// The German page of every program has the English page's sections, in its order, and tells
// the same options, files, statuses, keys and pages to see.
TEST(ManPages, TheGermanPagesAreAsCompleteAsTheEnglish) {
    for (const char* program : {"quandor-hilfe", "quandor-import", "quandor-web"}) {
        SCOPED_TRACE(program);
        const QString en = Page("en", program);
        const QString de = Page("de", program);
        ASSERT_FALSE(en.isEmpty());
        ASSERT_FALSE(de.isEmpty());
        EXPECT_EQ(Sections(de), Sections(en));
        for (const char* section :
             {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "SEE ALSO"})
            EXPECT_TRUE(Sections(en).contains(QLatin1String(section))) << section;
        const QSet<QString> german = Facts(de);
        EXPECT_GE(Facts(en).size(), 8);
        for (const QString& fact : Facts(en))
            EXPECT_TRUE(german.contains(fact)) << fact.toStdString() << " only in English";
    }
}

} // namespace
} // namespace qh
