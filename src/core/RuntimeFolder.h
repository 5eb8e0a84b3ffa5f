#pragma once

#include <QString>

namespace qh {

// Qt asks for the user's runtime folder while it starts and, when XDG_RUNTIME_DIR is not set
// (root outside a login session, a service, a test run), warns on standard error and falls back
// to <temp>/runtime-<user>. Nothing in that warning is for the user to act on, so this makes
// the same folder with the same checks (a real folder, not a link, owned by this user, mode
// 0700) before the application object exists, and names it in XDG_RUNTIME_DIR. Where a check
// fails it leaves the variable unset: Qt's own warning then says what is wrong. Returns the
// folder named, empty when the variable was set already or the folder cannot be used.
QString PrepareRuntimeFolder();

} // namespace qh
