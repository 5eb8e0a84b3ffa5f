#pragma once

#include "catalogdb/EntryVersion.h"
#include "catalogdb/server/PgSession.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qh {

// The versions of a catalog on a server: the table "fassungen" in the schema "versionen" that
// scripts/pg-versionen.sql makes (pg-setup.sh runs it). Its owner is the server's superuser;
// the catalog's maintainers and owner may only add versions, everyone may read them, and the
// server itself sets who and when and takes a version only while its entry's row holds it.
class ServerVersions {
public:
    // The format the program writes and reads; the schema's comment names it.
    static constexpr const char* kFormat = "quandor-versionen 1";

    explicit ServerVersions(PgSession& session) : mSession(session) {}

    // What the versions are looked at for: reading them; a save, whose own statements tell a
    // login without rights so; the question before anything is typed whether saves will work.
    enum class Purpose { Read, Save, AskToWrite };
    // Whether the server keeps versions that this login can read (and for AskToWrite, add to):
    // 0 with `ready`, or with `ready` false and the German reason in `why` (no versions on the
    // server, another format, no right); else the code of a failed statement.
    int CheckReady(Purpose purpose, bool& ready, QString& why);

    // The statements of a save go to the server at once, so each fails on the server where
    // the save must not go on (the transaction then rolls back).
    //
    // First in a save's transaction: fails unless the server keeps versions in this format.
    // Whether a login may add one is told by the INSERT itself.
    static PgQuery CheckKept();
    // Before an edit: keeps the row `keyMatch` (with $2 for `key`) finds in `quotedTable` as it
    // is, unless it is the entry's newest version already. `columns` are the table's columns,
    // quoted, in their order.
    static PgQuery KeepBefore(const QString& table, const QString& quotedTable,
                              const QStringList& columns, const QString& keyMatch,
                              const QByteArray& key);
    // After the write: keeps the row `rowMatch` (no parameters) finds as the save left it, and
    // fails unless that adds exactly one version.
    static PgQuery KeepAfter(const QString& table, const QString& quotedTable,
                             const QStringList& columns, const QString& rowMatch, VersionKind kind,
                             long long restoredFrom);

    // The versions of the entry `name` of `table`, newest first.
    int Read(const QString& table, const QString& name, VersionHistory& history);

private:
    PgSession& mSession;
};

} // namespace qh
