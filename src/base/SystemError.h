#pragma once

#include <QString>

namespace qh {

// A German sentence for an error number of the system (errno), for messages to the user.
QString SystemErrorText(int error);

} // namespace qh
