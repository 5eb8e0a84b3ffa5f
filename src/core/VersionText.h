#pragma once

#include <QString>

namespace qh {

// "major.minor.patch" of this build.
QString VersionText();

} // namespace qh
