#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace qh {

class PgSession;

// One version as it is copied between a file catalog's versions file and a server: its place
// in the order of keeping, its table, when (UTC, ISO 8601), who, how, the version a restore
// saved again, and the entry's columns 1 to 8 as stored.
struct CopiedVersion {
    long long number = 0;
    QString table;
    QString time;
    QString who;
    QString kind;
    std::optional<long long> restoredFrom;
    std::array<std::optional<QByteArray>, 8> columns;
};

// What an import does with the versions: how many it copied, and what it says about them.
struct VersionsCopy {
    std::vector<CopiedVersion> versions;
    QString notice; // German, for the report; empty when there is nothing to say
};

// The versions of the file catalog `catalogPath` (its Data.mdb.versionen) of the tables in
// `tables`, in the order they were kept. A versions file that does not fit is not read: the
// notice says so. False with a German reason when it cannot be read.
bool ReadFileCatalogVersions(const QString& catalogPath, const QSet<QString>& tables,
                             VersionsCopy& copy, QString* error);

// Whether the server of `session` takes versions of an import: the notice says why not.
bool ServerTakesVersions(PgSession& session, QString& notice, QString* error);
// Adds the versions to the server in the import's transaction (their tables made in it), in their
// order, with who and when as they were kept.
bool CopyVersionsToServer(PgSession& session, const std::vector<CopiedVersion>& versions,
                          QString* error);

// The versions of the server catalog's tables in `tables`, in their order, in the transaction of
// the import's read; none where the server keeps none (the notice says so).
bool ReadServerVersions(PgSession& session, const QSet<QString>& tables, VersionsCopy& copy,
                        QString* error);
// Gives the new catalog's image a number of its own and writes its versions file beside
// `target` (never over one that is there). False with a German reason.
bool WriteVersionsFileFor(const QString& target, QByteArray& image,
                          const std::vector<CopiedVersion>& versions, QString* error);

} // namespace qh
