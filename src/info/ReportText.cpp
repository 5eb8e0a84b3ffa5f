#include "info/ReportText.h"

#include "info/ReportFile.h"

#include <algorithm>

namespace qh {

namespace {

// The report holds one entry per line: a line break inside a name or a stamp would let a
// catalog write lines of its own into it, so every kind of line break becomes a blank.
QString OnOneLine(QString text) {
    for (QChar& c : text) {
        switch (c.unicode()) {
        case u'\n':
        case u'\r':
        case u'\v':
        case u'\f':
        case 0x85:   // next line
        case 0x2028: // line separator
        case 0x2029: // paragraph separator
            c = QLatin1Char(' ');
            break;
        default: break;
        }
    }
    return text;
}

} // namespace

QString ReportLine(const QString& caption, const QString& stamp) {
    QString date = QStringLiteral("30.06.2007");
    QString kind = QStringLiteral("Added ");
    if (!stamp.isEmpty()) {
        const QStringList pieces = stamp.split(QLatin1Char('/'));
        date = pieces.at(0);
        kind = pieces.size() > 1 && pieces.at(1) == QLatin1String("A") ? QStringLiteral("Added ")
                                                                       : QStringLiteral("Edited");
    }
    return OnOneLine(date + QStringLiteral("   ") + kind + QLatin1Char(' ') + caption);
}

int SortStrings(QStringList& lines) {
    std::sort(lines.begin(), lines.end()); // QString's < compares character codes
    return 0;
}

bool BubbleSort(QStringList& lines) {
    qsizetype lo = 0;
    qsizetype hi = lines.size() - 1;
    while (hi > lo) {
        qsizetype lastSwap = lo;
        for (qsizetype i = lo; i < hi; ++i) {
            if (lines.at(i) > lines.at(i + 1)) {
                lines.swapItemsAt(i, i + 1);
                lastSwap = i;
            }
        }
        hi = lastSwap;
    }
    return true;
}

int WriteTextFile(const QString& path, const QString& text, QString* reason) {
    QByteArray bytes = text.toUtf8(); // no second copy of a large text on the way
    bytes += "\r\n";
    return ReplaceFile(path, bytes, reason);
}

} // namespace qh
