-- The versions of a team's catalog on a PostgreSQL server: every save of the program keeps the
-- entry's row as it was (unless that is its newest version already) and as the save left it,
-- in the save's own transaction. scripts/pg-setup.sh runs this as the server's superuser, who
-- then owns the schema, the table and the check: no role of the catalog can change, delete or
-- truncate a version, and the roles' rights (pg-setup.sh) are INSERT for the maintainers and
-- the owner and SELECT for everyone. A second run keeps every version.
--
-- Who and when are the server's: the check sets them from the session's login and the
-- transaction's time, and it takes a version only while the entry's row holds its texts, so a
-- version is always a text the catalog held. The one exception is a catalog brought over by
-- quandor-import, whose category tables are made in the very transaction that copies their
-- versions along, as they were kept.
SET client_min_messages = warning;
CREATE SCHEMA IF NOT EXISTS versionen;
-- The format of the versions, which the program reads before it writes or reads one.
COMMENT ON SCHEMA versionen IS 'quandor-versionen 1';
REVOKE ALL ON SCHEMA versionen FROM PUBLIC;

CREATE TABLE IF NOT EXISTS versionen.fassungen (
    nr bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    tabelle text NOT NULL,
    zeit timestamptz NOT NULL DEFAULT now(),
    wer text NOT NULL DEFAULT session_user,
    art text NOT NULL CHECK (art IN ('A', 'E', 'W', 'V')),
    aus bigint,
    name text,
    beschreibung text,
    deklaration text,
    argumente text,
    rueckgabe text,
    hinweise text,
    beispiel text,
    stand text
);
CREATE INDEX IF NOT EXISTS fassungen_eintrag ON versionen.fassungen (tabelle, name, nr);
REVOKE ALL ON versionen.fassungen FROM PUBLIC;

CREATE OR REPLACE FUNCTION versionen.pruefen() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
    kategorie regclass := to_regclass(quote_ident(NEW.tabelle));
    spalten text[];
    bedingung text := '';
    name_sortiert boolean;
    gleich boolean;
BEGIN
    IF kategorie IS NULL THEN
        RAISE EXCEPTION 'Die Kategorie % gibt es nicht.', NEW.tabelle;
    END IF;
    IF EXISTS (SELECT FROM pg_class c WHERE c.oid = kategorie AND c.relpersistence = 'p'
               AND c.xmin = pg_current_xact_id()::xid) THEN
        RETURN NEW;
    END IF;
    NEW.wer := session_user;
    NEW.zeit := now();
    SELECT array_agg(quote_ident(attname::text) ORDER BY attnum) INTO spalten
      FROM pg_attribute WHERE attrelid = kategorie AND attnum > 0 AND NOT attisdropped;
    -- The entry is looked up by its name where that is a text: through the index of the name
    -- (COLLATE "C"), not by reading the whole category at every save.
    SELECT attcollation <> 0 INTO name_sortiert
      FROM pg_attribute WHERE attrelid = kategorie AND attnum > 0 AND NOT attisdropped
     ORDER BY attnum OFFSET 1 LIMIT 1;
    IF NEW.name IS NOT NULL AND name_sortiert THEN
        bedingung := format('r.%s COLLATE "C" = $1 AND ', spalten[2]);
    END IF;
    -- Columns 1 to 8 of the row (the name to the stamp) by their place; a column the table
    -- lacks is null.
    FOR i IN 1..8 LOOP
        bedingung := bedingung || CASE WHEN i > 1 THEN ' AND ' ELSE '' END ||
            CASE WHEN i + 1 <= coalesce(array_length(spalten, 1), 0)
                 THEN format('r.%s::text IS NOT DISTINCT FROM $%s', spalten[i + 1], i)
                 ELSE format('$%s IS NULL', i) END;
    END LOOP;
    EXECUTE format('SELECT EXISTS (SELECT FROM %s r WHERE %s)', kategorie, bedingung)
       INTO gleich
      USING NEW.name, NEW.beschreibung, NEW.deklaration, NEW.argumente, NEW.rueckgabe,
            NEW.hinweise, NEW.beispiel, NEW.stand;
    IF NOT gleich THEN
        RAISE EXCEPTION 'Eine Version hält, was ihr Eintrag % in % hält; dieser hält es nicht.',
            NEW.name, NEW.tabelle;
    END IF;
    RETURN NEW;
END
$$;
REVOKE ALL ON FUNCTION versionen.pruefen() FROM PUBLIC;

DROP TRIGGER IF EXISTS pruefen ON versionen.fassungen;
CREATE TRIGGER pruefen BEFORE INSERT ON versionen.fassungen
    FOR EACH ROW EXECUTE FUNCTION versionen.pruefen();
