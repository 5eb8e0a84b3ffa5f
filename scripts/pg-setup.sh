#!/usr/bin/env bash
# Makes the database for a team's catalog on a PostgreSQL server, with three roles that nobody
# logs in as, and personal logins that are members of one of them:
#
#   DB_eigner  owns the database and its tables: new categories, DROP, TRUNCATE, GRANT.
#   DB_pflege  reads, adds and changes entries (SELECT, INSERT, UPDATE), nothing else.
#   DB_leser   reads: browse, search, history report (SELECT).
#
# The versions of the entries (scripts/pg-versionen.sql) go into the schema "versionen" of the
# database, owned by the superuser who runs this: the owner and the maintainers add versions
# only through the program's saves, everyone reads them, no role of the catalog can change or
# delete one.
#
#   scripts/pg-setup.sh [--datenbank DB] [--rollen NAME] [--eigner NAME]... [--pflege NAME]...
#                       [--leser NAME]...
#
# Default database: quandor. The roles are named after the database unless --rollen names
# another prefix: a restored copy of the catalog (quandor_alt) gets the rights of the roles of
# the catalog it stands in for (--rollen quandor) before it is renamed into its place. Each NAME
# becomes a login of that name (best the person's Linux user name: on the server itself the login
# then needs no password) and a member of the role.
# An --eigner login acts as DB_eigner in that database, so the tables it makes (quandor-import,
# CREATE TABLE for a new category) belong to the owner and readers and maintainers get their
# rights on them at once. Running the script again keeps what exists, adds the names given and
# sets the rights again, those of the database itself too (CONNECT for the two roles only, no
# TEMP for anybody), and the owner role for every login acting as it in this database. It also
# sets up the catalog's change counter (quandor-web's way to tell a change of the catalog from any
# other write on the server) and an index on each table's entry names.
#
# psql runs as the server's superuser "postgres" through sudo (through runuser as root), on the
# server that PGHOST and PGPORT name or the local one; with PGUSER set it runs as that role
# directly instead, for a server where the admin has a superuser login of his own.
set -euo pipefail

usage() {
    cat <<'EOF'
Aufruf: scripts/pg-setup.sh [--datenbank DB] [--rollen NAME] [--eigner NAME]... [--pflege NAME]...
                           [--leser NAME]...

Legt auf dem PostgreSQL-Server die Datenbank DB (ohne Angabe: quandor) für den Katalog eines
Teams an, mit drei Rollen, als die sich niemand anmeldet:
  DB_eigner  besitzt die Datenbank und ihre Tabellen: neue Kategorien, DROP, TRUNCATE, GRANT
  DB_pflege  liest, legt Einträge an und ändert sie (SELECT, INSERT, UPDATE), sonst nichts
  DB_leser   liest: nachschlagen, suchen, Änderungsliste (SELECT)
Die Versionen der Einträge liegen im Schema „versionen“, das dem Verwalter des Servers gehört:
Eigentümer und Pflege fügen sie nur beim Speichern hinzu, alle lesen sie, keine Rolle des
Katalogs ändert oder löscht eine.
Jeder NAME wird eine Anmeldung dieses Namens in der Rolle; am besten der Linux-Name der Person,
dann braucht sie auf dem Server selbst kein Passwort. Eine --eigner-Anmeldung handelt in DB als
DB_eigner: was sie anlegt (quandor-import, eine neue Kategorie), gehört dem Eigentümer, und Leser
und Pflege haben sofort ihre Rechte daran. Ein zweiter Lauf behält, was es gibt, fügt die
genannten Anmeldungen hinzu und setzt die Rechte neu, auch die der Datenbank selbst (nur die
beiden Rollen dürfen sich verbinden, niemand darf TEMP) und die Eigentümerrolle jeder Anmeldung,
die in DB als DB_eigner handelt. Mit --rollen NAME heißen die Rollen NAME_eigner, NAME_pflege und
NAME_leser: so bekommt eine zurückgespielte Sicherung (etwa quandor_alt) die Rechte der Rollen
des Katalogs, an dessen Stelle sie tritt (--rollen quandor). Dazu kommen der Änderungszähler des
Katalogs (daran erkennt quandor-web eine Änderung des Katalogs unter allem, was sonst auf dem
Server geschrieben wird) und ein Index über die Namen der Einträge jeder Tabelle.

psql läuft als Benutzer postgres (über sudo, als root über runuser) auf dem Server, den PGHOST
und PGPORT nennen, sonst auf dem lokalen; mit gesetztem PGUSER stattdessen als diese Rolle.
EOF
}

db=quandor
roles=
owners=()
maintainers=()
readers=()
while [ $# -gt 0 ]; do
    case "$1" in
        --datenbank|--rollen|--eigner|--pflege|--leser)
            if [ $# -lt 2 ] || [ -z "$2" ]; then
                echo "Nach $1 fehlt der Name (siehe --help)" >&2
                exit 2
            fi ;;
    esac
    case "$1" in
        --datenbank) db=$2; shift 2 ;;
        --rollen) roles=$2; shift 2 ;;
        --eigner) owners+=("$2"); shift 2 ;;
        --pflege) maintainers+=("$2"); shift 2 ;;
        --leser) readers+=("$2"); shift 2 ;;
        -h|--help) usage; exit 0 ;;
        *) echo "Unbekannte Angabe: $1 (siehe --help)" >&2; exit 2 ;;
    esac
done
if ! [[ $db =~ ^[a-z_][a-z0-9_]{0,55}$ ]]; then
    echo "Ungeeigneter Datenbankname: $db (Kleinbuchstaben, Ziffern und _, höchstens 56)" >&2
    exit 2
fi
roles=${roles:-$db}
if ! [[ $roles =~ ^[a-z_][a-z0-9_]{0,55}$ ]]; then
    echo "Ungeeigneter Name für die Rollen: $roles (Kleinbuchstaben, Ziffern und _, höchstens 56)" >&2
    exit 2
fi
for name in ${owners[@]+"${owners[@]}"} ${maintainers[@]+"${maintainers[@]}"} \
            ${readers[@]+"${readers[@]}"}; do
    if ! [[ $name =~ ^[a-z_][a-z0-9_.-]{0,62}$ ]] || [ "$name" = postgres ]; then
        echo "Ungeeigneter Name für eine Anmeldung: $name (Kleinbuchstaben, Ziffern, _ . -)" >&2
        exit 2
    fi
done
owner=${roles}_eigner
maintainer=${roles}_pflege
reader=${roles}_leser

psql=(psql -X -q -v ON_ERROR_STOP=1 -v db="$db" -v owner="$owner" -v maintainer="$maintainer"
      -v reader="$reader")
if [ -z "${PGUSER:-}" ]; then
    if [ "$(id -un)" = postgres ]; then
        :
    elif [ "$(id -u)" -eq 0 ]; then
        psql=(runuser -u postgres -- "${psql[@]}")
    else
        psql=(sudo -u postgres "${psql[@]}")
    fi
fi

"${psql[@]}" -d postgres <<'SQL'
SELECT format('CREATE ROLE %I NOLOGIN', r)
  FROM unnest(ARRAY[:'owner', :'maintainer', :'reader']) r
 WHERE NOT EXISTS (SELECT FROM pg_roles WHERE rolname = r) \gexec
SELECT format('CREATE DATABASE %I OWNER %I ENCODING %L TEMPLATE template0', :'db', :'owner', 'UTF8')
 WHERE NOT EXISTS (SELECT FROM pg_database WHERE datname = :'db') \gexec
-- A catalog of an earlier setup, where the maintainers owned everything, goes to the owner.
SELECT format('ALTER DATABASE %I OWNER TO %I', :'db', :'owner') \gexec
REVOKE ALL ON DATABASE :"db" FROM PUBLIC;
GRANT CONNECT ON DATABASE :"db" TO :"maintainer", :"reader";
SQL

"${psql[@]}" -d "$db" <<'SQL'
BEGIN;
REASSIGN OWNED BY :"maintainer" TO :"owner";
REVOKE ALL ON SCHEMA public FROM PUBLIC, :"maintainer", :"reader";
GRANT USAGE ON SCHEMA public TO :"maintainer", :"reader";
-- The rights on the tables there are, and on every table the owner or the superuser makes.
REVOKE ALL ON ALL TABLES IN SCHEMA public FROM PUBLIC, :"maintainer", :"reader";
GRANT SELECT ON ALL TABLES IN SCHEMA public TO :"reader";
GRANT SELECT, INSERT, UPDATE ON ALL TABLES IN SCHEMA public TO :"maintainer";
GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO :"maintainer";
ALTER DEFAULT PRIVILEGES FOR ROLE :"owner", CURRENT_USER IN SCHEMA public
    GRANT SELECT ON TABLES TO :"reader";
ALTER DEFAULT PRIVILEGES FOR ROLE :"owner", CURRENT_USER IN SCHEMA public
    GRANT SELECT, INSERT, UPDATE ON TABLES TO :"maintainer";
ALTER DEFAULT PRIVILEGES FOR ROLE :"owner", CURRENT_USER IN SCHEMA public
    GRANT USAGE ON SEQUENCES TO :"maintainer";
COMMIT;
SQL

# The catalog's change counter with the name indexes, and the watch over the schema, which only
# the superuser can add (see the files' heads): quandor-web then tells a change of the catalog
# from any other write on the server.
sql=$(cd "$(dirname "$0")/../src/catalogdb/server" && pwd)
cat "$sql/ChangeCounter.sql" "$sql/ChangeCounterWatch.sql" | "${psql[@]}" -d "$db" -1

# The versions: the schema, its table and the check that takes a version only as a save writes
# it, then the roles' rights on them. A second run keeps every version.
"${psql[@]}" -d "$db" <"$(dirname "${BASH_SOURCE[0]}")/pg-versionen.sql"
"${psql[@]}" -d "$db" <<'SQL'
BEGIN;
REVOKE ALL ON SCHEMA versionen FROM :"owner", :"maintainer", :"reader";
REVOKE ALL ON versionen.fassungen FROM :"owner", :"maintainer", :"reader";
GRANT USAGE ON SCHEMA versionen TO :"owner", :"maintainer", :"reader";
GRANT SELECT ON versionen.fassungen TO :"reader";
GRANT SELECT, INSERT ON versionen.fassungen TO :"owner", :"maintainer";
COMMIT;
SQL

# One personal login: made if missing, made a member of its role.
login() {
    "${psql[@]}" -d postgres -v login="$1" -v role="$2" <<'SQL'
SELECT format('CREATE ROLE %I LOGIN', :'login')
 WHERE NOT EXISTS (SELECT FROM pg_roles WHERE rolname = :'login') \gexec
GRANT :"role" TO :"login";
SQL
}
for name in ${owners[@]+"${owners[@]}"}; do login "$name" "$owner"; done
for name in ${maintainers[@]+"${maintainers[@]}"}; do login "$name" "$maintainer"; done
for name in ${readers[@]+"${readers[@]}"}; do login "$name" "$reader"; done
# Every login of the owner role acts as it in this database, also one named in an earlier run:
# the setting belongs to the database, and a database restored from a backup has none.
"${psql[@]}" -d postgres <<'SQL'
SELECT format('ALTER ROLE %I IN DATABASE %I SET role = %L', r.rolname, :'db', :'owner')
  FROM pg_auth_members m JOIN pg_roles r ON r.oid = m.member JOIN pg_roles o ON o.oid = m.roleid
 WHERE o.rolname = :'owner' AND r.rolcanlogin \gexec
SQL

cat <<EOF
Die Datenbank $db ist bereit: $owner (Eigentümer), $maintainer (lesen und ändern),
$reader (nur lesen); niemand meldet sich als eine dieser Rollen an. Jedes Speichern bewahrt
die Fassung davor im Schema versionen auf.
EOF
for name in ${owners[@]+"${owners[@]}"}; do echo "  $name handelt in $db als $owner"; done
for name in ${maintainers[@]+"${maintainers[@]}"}; do echo "  $name gehört zu $maintainer"; done
for name in ${readers[@]+"${readers[@]}"}; do echo "  $name gehört zu $reader"; done
again="--datenbank $db"
[ "$roles" = "$db" ] || again+=" --rollen $roles"
cat <<EOF
Weitere Personen:  scripts/pg-setup.sh $again --leser NAME  (oder --pflege NAME)
EOF
