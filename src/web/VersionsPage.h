#pragma once

#include <QString>

namespace qh {

// The address of an entry's versions page: "/Strings.Mid/versionen" (by the query for a caption
// a browser would take for a step in the path).
QString VersionsHref(const QString& caption);

} // namespace qh
