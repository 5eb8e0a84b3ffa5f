/*
 * Joins the three version macros with dots: 1, 2 and 3 give "1.2.3".
 */
#include "core/VersionText.h"

namespace qh {

QString VersionText() {
    return QString::number(QH_VERSION_MAJOR) + QLatin1Char('.') +
           QString::number(QH_VERSION_MINOR) + QLatin1Char('.') + QString::number(QH_VERSION_PATCH);
}

} // namespace qh
