#!/usr/bin/env bash
# Makes the database for a team's catalog on a PostgreSQL server, with a role that may only read
# (browse, search, history report) and a role that may also add and change entries (and bring
# the catalog over with quandor-import).
#
#   scripts/pg-setup.sh [--datenbank NAME] [--leser ROLLE] [--pflege ROLLE]
#
# Defaults: database quandor, roles quandor_leser and quandor_pflege. Roles and database that
# exist already are kept; the rights are granted again. psql runs as the server's superuser:
# with PGHOST set (and PGPORT, PGUSER as needed) as those say, otherwise as the local "postgres"
# user (through runuser as root, through sudo otherwise). The roles get no password here: set
# one with  psql -c '\password quandor_pflege'  and keep it in ~/.pgpass of the people who use
# it, or let the server trust its local users.
set -euo pipefail

db=quandor
reader=quandor_leser
maintainer=quandor_pflege
while [ $# -gt 0 ]; do
    case "$1" in
        --datenbank) db=${2:?}; shift 2 ;;
        --leser) reader=${2:?}; shift 2 ;;
        --pflege) maintainer=${2:?}; shift 2 ;;
        -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
        *) echo "Unbekannte Angabe: $1 (siehe --help)" >&2; exit 2 ;;
    esac
done
for name in "$db" "$reader" "$maintainer"; do
    if ! [[ $name =~ ^[a-z_][a-z0-9_]{0,62}$ ]]; then
        echo "Ungeeigneter Name: $name (Kleinbuchstaben, Ziffern und _)" >&2
        exit 2
    fi
done

psql=(psql -X -q -v ON_ERROR_STOP=1 -v db="$db" -v reader="$reader" -v maintainer="$maintainer")
if [ -z "${PGHOST:-}" ]; then
    if [ "$(id -u)" -eq 0 ]; then
        psql=(runuser -u postgres -- "${psql[@]}")
    else
        psql=(sudo -u postgres "${psql[@]}")
    fi
fi

"${psql[@]}" -d postgres <<'SQL'
SELECT format('CREATE ROLE %I LOGIN', :'reader')
 WHERE NOT EXISTS (SELECT FROM pg_roles WHERE rolname = :'reader') \gexec
SELECT format('CREATE ROLE %I LOGIN', :'maintainer')
 WHERE NOT EXISTS (SELECT FROM pg_roles WHERE rolname = :'maintainer') \gexec
SELECT format('CREATE DATABASE %I OWNER %I ENCODING %L TEMPLATE template0', :'db', :'maintainer', 'UTF8')
 WHERE NOT EXISTS (SELECT FROM pg_database WHERE datname = :'db') \gexec
REVOKE ALL ON DATABASE :"db" FROM PUBLIC;
GRANT CONNECT ON DATABASE :"db" TO :"reader", :"maintainer";
\connect :"db"
REVOKE CREATE ON SCHEMA public FROM PUBLIC;
GRANT USAGE ON SCHEMA public TO :"reader";
GRANT USAGE, CREATE ON SCHEMA public TO :"maintainer";
-- Tables the maintainer makes (the import) can be read by the reader.
ALTER DEFAULT PRIVILEGES FOR ROLE :"maintainer" IN SCHEMA public GRANT SELECT ON TABLES TO :"reader";
GRANT SELECT ON ALL TABLES IN SCHEMA public TO :"reader";
SQL

cat <<EOF
Datenbank $db mit den Rollen $reader (nur lesen) und $maintainer (lesen und ändern) ist bereit.
Weiter:
  quandor-import Data.mdb "dbname=$db user=$maintainer host=..."
  und in Katalog.conf im Programmordner:  postgresql=dbname=$db user=$reader host=...
Weitere Personen bekommen die Rechte einer Rolle mit  GRANT $reader TO name;  (oder $maintainer).
EOF
