#pragma once

#include "catalogdb/StoreError.h"

#include <QString>

namespace qh {

// Numbers of failures on a catalog server: the server engine's own, apart from the file's and
// from the store's codes.
inline constexpr int kServerUnreachable = 0x10000 | 1;
inline constexpr int kServerLost = 0x10000 | 2;
inline constexpr int kServerUnsure = 0x10000 | 3;
inline constexpr int kServerDenied = 0x10000 | 4;
inline constexpr int kServerBusy = 0x10000 | 5;
inline constexpr int kServerReadOnly = 0x10000 | 6;
inline constexpr int kServerFull = 0x10000 | 7;
inline constexpr int kServerRefused = 0x10000 | 8;
inline constexpr int kServerLoginRefused = 0x10000 | 9;
inline constexpr int kServerSilent = 0x10000 | 10;
// Not connected for what TLS found: the server's certificate, or a server without TLS.
inline constexpr int kServerNotTrusted = 0x10000 | 11;

bool IsServerError(int error);
// Whether a server's failure means the catalog could not be read at all: not reached, gone,
// busy, or this login may not read it.
bool IsServerFailure(int error);
// A German sentence for a failure of the catalog server, with the server's own words about it
// on the next line.
QString DescribeServerError(int error, const QString& serverWords = QString());

// A code of a server session as the store reports it, with the server's words about it: no
// error for 0, a server number with its German sentence, or one of the store's own codes.
StoreError ServerError(int rc, const QString& serverWords);

// The number of a failure the server reported with this SQLSTATE (null: none given).
int CodeForState(const char* state);
// A message of libpq on one line: its messages end in a line break and may continue on
// indented lines.
QString CleanMessage(const char* message);

} // namespace qh
