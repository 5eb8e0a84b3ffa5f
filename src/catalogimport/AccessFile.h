#pragma once

#include "base/UniqueFd.h"

#include <QByteArray>
#include <QString>

namespace qh {

// Opens `path` for reading, but only when it is a regular file: a pipe or a device is refused
// without waiting for a writer. An invalid descriptor and a German reason otherwise.
UniqueFd OpenRegularFile(const QString& path, QString* reason);

// True when the file starts with the signature of an Access database (Jet or ACE). Never
// blocks: a pipe or a device is no Access file.
bool IsAccessFile(const QString& path);
bool IsAccessHeader(const QByteArray& head);

} // namespace qh
