/*
 * Builds and runs the SQL that keeps states of a catalog's rows in versionen.fassungen and reads
 * them back. CheckReady and Read send their statements themselves through mSession; CheckKept,
 * KeepBefore and KeepAfter only return statements, which a save puts into its transaction around
 * its own write. For an update the order is CheckKept, KeepBefore, the UPDATE, KeepAfter; an
 * insert has no earlier row and goes without KeepBefore. kEntryColumns and RowColumns must stay in
 * step, since the statements pair them by position.
 */
#include "catalogdb/server/ServerVersions.h"

#include <QDateTime>

#include <libpq-fe.h>

namespace qh {

namespace {

// The columns of a version that hold the entry's columns 1 to 8, in their order.
const QStringList kEntryColumns = {QStringLiteral("name"),        QStringLiteral("beschreibung"),
                                   QStringLiteral("deklaration"), QStringLiteral("argumente"),
                                   QStringLiteral("rueckgabe"),   QStringLiteral("hinweise"),
                                   QStringLiteral("beispiel"),    QStringLiteral("stand")};

// The row's columns 1 to 8 as text, as the select list of `r`; null for a column it lacks.
QStringList RowColumns(const QStringList& columns) {
    // A table of six columns has the indexes 0 to 5, so the list gets r.<column> for 1 to 5 and
    // NULL::text for 6 to 8. It is eight long whatever the table, which the pairing with
    // kEntryColumns relies on. The names go into the SQL as they are and must come quoted.
    QStringList row;
    for (int c = kNameColumn; c <= kStampColumn; ++c)
        row << (c < columns.size() ? QStringLiteral("r.") + columns.at(c) + QStringLiteral("::text")
                                   : QStringLiteral("NULL::text"));
    return row;
}

QString SetupAdvice(const QString& database) {
    return QStringLiteral(
               "Ein Verwalter richtet sie auf dem Server ein, wie die README unter "
               "„Den Server einrichten“ zeigt:\r\n    scripts/pg-setup.sh --datenbank ") +
           database;
}

} // namespace

// There are two kinds of no: a failed statement comes back as its code with `why` untouched, a
// server that answers but keeps no usable versions as 0 with `ready` false. to_regnamespace and
// to_regclass give null for something absent instead of an error, so a missing schema is an answer
// and not a failed statement.
int ServerVersions::CheckReady(Purpose purpose, bool& ready, QString& why) {
    const bool forWriting = purpose != Purpose::Read;
    ready = false;
    PgResult result;
    if (const int rc = mSession.Exec(
            QStringLiteral(
                "SELECT obj_description(to_regnamespace('versionen'), 'pg_namespace'), CASE WHEN "
                "to_regclass('versionen.fassungen') IS NULL THEN NULL ELSE "
                "has_table_privilege(to_regclass('versionen.fassungen'), $1) END, "
                "current_database(), current_user"),
            {purpose == Purpose::AskToWrite ? QByteArray("INSERT") : QByteArray("SELECT")},
            &result);
        rc != 0)
        return rc;
    if (result.rows() != 1)
        return kServerRefused;
    const QString database = result.text(0, 2);
    const QString where = QStringLiteral("Der Katalog auf dem Datenbankserver (") +
                          mSession.displayName() + QStringLiteral(") ");
    const QString consequence = forWriting
                                    ? QStringLiteral(" Ohne seine Version speichert das Programm "
                                                     "keinen Eintrag.\r\n\r\n")
                                    : QStringLiteral("\r\n\r\n");
    // A schema without a comment counts as keeping none, just as a missing schema or table does.
    // The nulls go first, as the two checks below read these fields as values.
    if (result.isNull(0, 0) || result.isNull(0, 1)) {
        why = where + QStringLiteral("bewahrt keine Versionen der Einträge auf.") + consequence +
              SetupAdvice(database);
        return 0;
    }
    if (result.bytes(0, 0) != kFormat) {
        why = where + QStringLiteral("bewahrt die Versionen in einem anderen Format auf („") +
              result.text(0, 0) +
              QStringLiteral("“), von einer anderen Fassung dieses "
                             "Programms.") +
              consequence + SetupAdvice(database);
        return 0;
    }
    if (result.bytes(0, 1) != "t") {
        why = where + QStringLiteral("bewahrt Versionen auf, aber die Anmeldung „") +
              result.text(0, 3) +
              (purpose == Purpose::AskToWrite ? QStringLiteral("“ darf keine hinzufügen.")
                                              : QStringLiteral("“ darf sie nicht lesen.")) +
              consequence + SetupAdvice(database) +
              QStringLiteral("\r\ndas setzt die Rechte der Rollen neu.");
        return 0;
    }
    ready = true;
    return 0;
}

// Adds one version or none for the row a key finds: none when the key finds nothing or the newest
// version equals the row. That version is looked up under the name the row holds now, so this has
// to run before the edit changes the name.
PgQuery ServerVersions::KeepBefore(const QString& table, const QString& quotedTable,
                                   const QStringList& columns, const QString& keyMatch,
                                   const QByteArray& key) {
    const QStringList row = RowColumns(columns);
    // The newest version holds the row's texts (a null and an empty text alike): nothing kept.
    QStringList same;
    // A plain = would yield null where both sides are null, and an unchanged row would then be
    // kept again at each edit.
    for (int i = 0; i < kEntryColumns.size(); ++i)
        same << QStringLiteral("coalesce(n.") + kEntryColumns.at(i) +
                    QStringLiteral(", '') = coalesce(") + row.at(i) + QStringLiteral(", '')");
    // LIMIT 1 picks the newest version before the texts are compared. With the versions A, then B,
    // and a row back at A, the newest is B and A is kept again; a search through all versions
    // would find the old A and lose that step.
    return {QStringLiteral("INSERT INTO versionen.fassungen (tabelle, art, ") +
                kEntryColumns.join(QStringLiteral(", ")) +
                QStringLiteral(") SELECT $1::text, 'V', ") + row.join(QStringLiteral(", ")) +
                QStringLiteral(" FROM ") + quotedTable + QStringLiteral(" r WHERE ") + keyMatch +
                QStringLiteral(" AND NOT EXISTS (SELECT FROM (SELECT * FROM versionen.fassungen "
                               "f WHERE f.tabelle = $1::text AND f.name = ") +
                row.at(0) + QStringLiteral(" ORDER BY f.nr DESC LIMIT 1) n WHERE ") +
                same.join(QStringLiteral(" AND ")) + QLatin1Char(')'),
            {table.toUtf8(), key}};
}

// A fitting server computes 1 / 1, another one 1 / 0. The coalesce matters: without a comment on
// the schema the comparison is null, and 1 / null would be null, which is a success.
PgQuery ServerVersions::CheckKept() {
    // The division by zero is the one way plain SQL has to fail on a condition.
    return {QStringLiteral("SELECT 1 / coalesce(obj_description(to_regnamespace('versionen'), "
                           "'pg_namespace') = $1 AND to_regclass('versionen.fassungen') IS NOT "
                           "NULL, false)::int"),
            {QByteArray(kFormat)},
            false};
}

PgQuery ServerVersions::KeepAfter(const QString& table, const QString& quotedTable,
                                  const QStringList& columns, const QString& rowMatch,
                                  VersionKind kind, long long restoredFrom) {
    // The outer SELECT counts what RETURNING gave: one row makes 1 / 1, none or two make 1 / 0. A
    // restoredFrom of 0 means no source and is stored as null, which Read turns back into 0.
    return {
        QStringLiteral("WITH behalten AS (INSERT INTO versionen.fassungen (tabelle, art, aus, ") +
            kEntryColumns.join(QStringLiteral(", ")) +
            QStringLiteral(") SELECT $1::text, $2::text, $3::bigint, ") +
            RowColumns(columns).join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
            quotedTable + QStringLiteral(" r WHERE ") + rowMatch +
            QStringLiteral(" RETURNING 1) SELECT 1 / ((SELECT count(*) FROM behalten) = "
                           "1)::int"),
        {table.toUtf8(), QString(VersionKindLetter(kind)).toUtf8(),
         restoredFrom ? std::optional<QByteArray>(QByteArray::number(restoredFrom))
                      : std::nullopt}};
}

// Versions that are not kept are no failure here: the result is 0 with the reason in
// history.notice. Clearing history first means a failed statement leaves nothing of an earlier
// call in it.
int ServerVersions::Read(const QString& table, const QString& name, VersionHistory& history) {
    history = VersionHistory{};
    bool ready = false;
    QString why;
    if (const int rc = CheckReady(Purpose::Read, ready, why); rc != 0)
        return rc;
    if (!ready) {
        history.state = VersionHistory::State::NotKept;
        history.notice = why;
        return 0;
    }
    PgResult result;
    // The time comes as UTC text in a fixed pattern, so neither the session's time zone nor its
    // date style changes what fromString has to parse.
    if (const int rc = mSession.Exec(
            QStringLiteral("SELECT nr, to_char(zeit AT TIME ZONE 'UTC', "
                           "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), wer, art, aus, ") +
                kEntryColumns.join(QStringLiteral(", ")) +
                QStringLiteral(" FROM versionen.fassungen WHERE tabelle = $1 AND name = $2 "
                               "ORDER BY nr DESC"),
            {table.toUtf8(), name.toUtf8()}, &result);
        rc != 0)
        return rc;
    for (int r = 0; r < result.rows(); ++r) {
        EntryVersion version;
        version.number = result.bytes(r, 0).toLongLong();
        version.time = QDateTime::fromString(result.text(r, 1), Qt::ISODateWithMs);
        version.who = result.text(r, 2);
        version.kind = VersionKindOfLetter(result.text(r, 3));
        version.restoredFrom = result.isNull(r, 4) ? 0 : result.bytes(r, 4).toLongLong();
        // Five fields (0 to 4) stand before the entry's own in the select list, so column 1 is
        // field 5 and column 8 is field 12. A field added before them shifts this offset.
        for (int c = kNameColumn; c <= kStampColumn; ++c) {
            if (!result.isNull(r, 4 + c))
                version.row.column(c) = result.text(r, 4 + c);
        }
        history.versions.push_back(std::move(version));
    }
    return 0;
}

} // namespace qh
