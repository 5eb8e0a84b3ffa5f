-- The catalog's change counter: quandor_stand.zaehler, whose count a trigger of each table moves
-- with every statement that writes it, whichever program sends it. A reader that keeps what it
-- read (the web view) asks for the sum only: while it stays, no table of the catalog changed.
-- The tables count in 16 rows by their number, so that two saves into different tables seldom
-- wait for each other's end, and the sum stays a read of a few rows however many categories
-- there are. Row 0 counts the changes of the schema (ChangeCounterWatch.sql). And an index on
-- the name column of each table, for the read of one entry by its name.
--
-- Run in the catalog's database, in a transaction, by scripts/pg-setup.sh (as the server's
-- superuser) and by quandor-import; a second run keeps what is there and adds what is missing.
-- What another role owns is left as it is, except that the superuser takes over a counter
-- another role made: the counter's functions run with their owner's rights, and a function of
-- the superuser must not use what other roles may change.
DO $setup$
DECLARE
    t regclass;
    superuser boolean := (SELECT rolsuper FROM pg_roles WHERE rolname = current_user);
BEGIN
    IF superuser AND EXISTS (SELECT FROM pg_namespace n JOIN pg_roles r ON r.oid = n.nspowner
                              WHERE n.nspname = 'quandor_stand' AND NOT r.rolsuper) THEN
        DROP SCHEMA quandor_stand CASCADE;
    END IF;
    IF to_regnamespace('quandor_stand') IS NULL THEN
        CREATE SCHEMA quandor_stand;
    END IF;
    IF to_regclass('quandor_stand.zaehler') IS NULL THEN
        CREATE TABLE quandor_stand.zaehler (
            fach integer PRIMARY KEY, -- 1 to 16 by the table's number; 0 for the schema
            stand bigint NOT NULL
        );
    END IF;
    IF NOT pg_has_role((SELECT nspowner FROM pg_namespace WHERE nspname = 'quandor_stand'),
                       'USAGE') THEN
        RETURN; -- another role's counter: its owner keeps it up
    END IF;
    GRANT USAGE ON SCHEMA quandor_stand TO PUBLIC;
    GRANT SELECT ON quandor_stand.zaehler TO PUBLIC;

    -- Runs as its owner, so that a writer needs no right on the counter; only the triggers call
    -- it (a trigger function cannot be called on its own).
    CREATE OR REPLACE FUNCTION quandor_stand.zaehlen() RETURNS trigger
        LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
    AS $count$
    BEGIN
        INSERT INTO quandor_stand.zaehler AS z VALUES (TG_RELID::bigint % 16 + 1, 1)
            ON CONFLICT (fach) DO UPDATE SET stand = z.stand + 1;
        RETURN NULL;
    END
    $count$;
    REVOKE ALL ON FUNCTION quandor_stand.zaehlen() FROM PUBLIC;

    -- One table ready: its counting trigger, and with `name_index` the index of its name, the
    -- second column when that holds text, compared letter for letter ("C") as the program does.
    CREATE OR REPLACE FUNCTION quandor_stand.einrichten(t regclass, name_index boolean)
        RETURNS void LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp
    AS $table$
    DECLARE
        name_column record;
    BEGIN
        IF NOT EXISTS (SELECT FROM pg_trigger WHERE tgrelid = t AND tgname = 'quandor_stand') THEN
            EXECUTE format('CREATE TRIGGER quandor_stand AFTER INSERT OR UPDATE OR DELETE OR '
                           'TRUNCATE ON %s FOR EACH STATEMENT EXECUTE FUNCTION '
                           'quandor_stand.zaehlen()', t);
        END IF;
        IF NOT name_index THEN
            RETURN;
        END IF;
        SELECT attname, attnum, atttypid INTO name_column FROM pg_attribute
         WHERE attrelid = t AND attnum > 0 AND NOT attisdropped ORDER BY attnum OFFSET 1 LIMIT 1;
        IF FOUND AND name_column.atttypid = 'text'::regtype
           AND NOT EXISTS (SELECT FROM pg_index
                            WHERE indrelid = t AND indkey[0] = name_column.attnum
                              AND indcollation[0] = 'pg_catalog."C"'::regcollation
                              AND indpred IS NULL AND indexprs IS NULL) THEN
            EXECUTE format('CREATE INDEX ON %s (%I COLLATE "C")', t, name_column.attname);
        END IF;
    END
    $table$;
    REVOKE ALL ON FUNCTION quandor_stand.einrichten(regclass, boolean) FROM PUBLIC;

    -- Every table of the catalog's schema whose owner this role acts for.
    FOR t IN SELECT c.oid FROM pg_class c
              WHERE c.relnamespace = current_schema()::regnamespace AND c.relkind IN ('r', 'p')
                AND pg_has_role(c.relowner, 'USAGE')
    LOOP
        PERFORM quandor_stand.einrichten(t, true);
    END LOOP;
END
$setup$;
