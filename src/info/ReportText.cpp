#include "ReportText.h"

#include <QSaveFile>
#include <algorithm>

namespace qh {

QString ReportLine(const QString& caption, const QString& stamp) {
    QString date = QStringLiteral("30.06.2007");
    QString kind = QStringLiteral("Added ");
    if (!stamp.isEmpty()) {
        const QStringList pieces = stamp.split(QLatin1Char('/'));
        date = pieces.at(0);
        kind = pieces.size() > 1 && pieces.at(1) == QLatin1String("A") ? QStringLiteral("Added ")
                                                                       : QStringLiteral("Edited");
    }
    return date + QStringLiteral("   ") + kind + QLatin1Char(' ') + caption;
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
    // Written beside and then moved over the old file: a report is whole or not there at all.
    QSaveFile file(path);
    const QByteArray bytes = (text + QStringLiteral("\r\n")).toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (reason)
            *reason = file.errorString();
        return int(file.error() == QFileDevice::NoError ? QFileDevice::WriteError : file.error());
    }
    return 0;
}

} // namespace qh
