/*
 * Builds the SQL that finds a role to be granted and the German text that shows the GRANT. The
 * first function's result, null read as empty, suits the second as `quotedRole`.
 */
#include "catalogdb/server/WriteRights.h"

namespace qh {

QString MaintainerRoleQuery() {
    // The name after the database sorts first because true comes before false under DESC. In
    // 'pg\_%' the underscore is escaped, so only names beginning with pg_ drop out, not one like
    // "pgadmin".
    return QStringLiteral(
        "(SELECT quote_ident(r.rolname) FROM pg_roles r WHERE NOT r.rolcanlogin AND NOT "
        "r.rolsuper AND r.rolname NOT LIKE 'pg\\_%' AND EXISTS (SELECT 1 FROM pg_class c WHERE "
        "c.relkind IN ('r', 'p') AND pg_table_is_visible(c.oid) AND c.relnamespace <> "
        "'pg_catalog'::regnamespace AND c.relnamespace <> 'information_schema'::regnamespace AND "
        "c.relname <> '_Log_' AND ($1 = '' OR c.oid = to_regclass(quote_ident($1))) AND NOT "
        "pg_has_role(r.oid, c.relowner, 'USAGE') AND has_table_privilege(r.oid, c.oid, CASE "
        "WHEN $1 = '' THEN 'INSERT' ELSE 'UPDATE' END)) ORDER BY r.rolname = current_database() "
        "|| '_pflege' DESC, r.rolname LIMIT 1)");
}

// Both names go into the GRANT as they are, so they must arrive already quoted for SQL.
QString HowToGrantWriting(const QString& quotedRole, const QString& quotedUser) {
    if (!quotedRole.isEmpty())
        return QStringLiteral("Schreibrecht gibt die Pflege-Rolle des Katalogs; ein Verwalter des "
                              "Servers vergibt sie mit\r\n    GRANT ") +
               quotedRole + QStringLiteral(" TO ") + quotedUser + QLatin1Char(';');
    return QStringLiteral("Schreibrecht gibt ein Verwalter des Servers mit INSERT und UPDATE auf "
                          "die Tabellen der Kategorien, etwa\r\n    GRANT INSERT, UPDATE ON ALL "
                          "TABLES IN SCHEMA public TO ") +
           quotedUser +
           QStringLiteral(";\r\n(scripts/pg-setup.sh richtet dafür eine Pflege-Rolle ein, die man "
                          "mit --pflege vergibt.)");
}

} // namespace qh
