-- The full search's indexes of a catalog: pg_trgm, which is trusted from PostgreSQL 13 on (so the
-- database's owner may create it), and a GIN index with gin_trgm_ops on each searched text column
-- (the entry name, the declaration, the example and the description: the columns at places 1, 3,
-- 7 and 2) of every category table that has none yet. Run by the owner of the tables, or by the
-- superuser: scripts/pg-setup.sh and quandor-import (into a server) run it, and after a new
-- category "psql -d quandor -f scripts/pg-suchindex.sql"; running it again makes only what is
-- missing. Without it the server still searches the same, by reading every row. Not inside a
-- transaction of the caller's: it commits each index it makes.
CREATE EXTENSION IF NOT EXISTS pg_trgm;
DO $suche$
DECLARE
    col record;
    ops oid;
    ops_name text;
BEGIN
    SELECT oc.oid, quote_ident(n.nspname) || '.gin_trgm_ops' INTO ops, ops_name
      FROM pg_opclass oc
      JOIN pg_am am ON am.oid = oc.opcmethod AND am.amname = 'gin'
      JOIN pg_namespace n ON n.oid = oc.opcnamespace
     WHERE oc.opcname = 'gin_trgm_ops';
    FOR col IN
        SELECT c.oid AS rel, n.nspname, c.relname, a.attname, a.attnum
          FROM pg_class c
          JOIN pg_namespace n ON n.oid = c.relnamespace
          JOIN LATERAL (SELECT a.attname, a.attnum, a.atttypid,
                               row_number() OVER (ORDER BY a.attnum) - 1 AS place
                          FROM pg_attribute a
                         WHERE a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped) a
            ON true
          JOIN pg_type t ON t.oid = a.atttypid
         WHERE c.relkind IN ('r', 'p') AND pg_table_is_visible(c.oid)
           AND n.nspname NOT IN ('pg_catalog', 'information_schema')
           AND c.relname LIKE '\_%' AND c.relname <> '_Log_'
           AND a.place IN (1, 2, 3, 7) AND t.typcategory = 'S'
           AND pg_has_role(c.relowner, 'USAGE')
           AND NOT EXISTS (SELECT FROM pg_index i
                            WHERE i.indrelid = c.oid AND i.indnatts = 1
                              AND i.indkey[0] = a.attnum AND i.indclass[0] = ops
                              AND i.indpred IS NULL)
    LOOP
        EXECUTE format('CREATE INDEX ON %I.%I USING gin (%I %s)', col.nspname, col.relname,
                       col.attname, ops_name);
        -- Each index on its own: thousands of them in one transaction would take more locks
        -- than the server keeps.
        COMMIT;
    END LOOP;
END
$suche$;
