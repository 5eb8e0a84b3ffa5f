-- The watch over the catalog's schema: after every change of the schema (a new, dropped or
-- renamed table, a changed column, a dropped trigger) row 0 of the change counter moves, and a
-- table without its counting trigger gets it, a new one its name index too. Only the server's
-- superuser can make it (an event trigger); scripts/pg-setup.sh does, after ChangeCounter.sql.
-- The function runs as the superuser who made it and uses only what that one owns.
CREATE OR REPLACE FUNCTION quandor_stand.schema_geaendert() RETURNS event_trigger
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $watch$
DECLARE
    t regclass;
BEGIN
    IF to_regclass('quandor_stand.zaehler') IS NULL THEN
        RETURN;
    END IF;
    -- What the loop itself does comes here again: it has nothing to add then.
    IF tg_tag NOT IN ('CREATE TRIGGER', 'CREATE INDEX') THEN
        FOR t IN SELECT DISTINCT objid FROM pg_event_trigger_ddl_commands()
                  WHERE command_tag IN ('CREATE TABLE', 'CREATE TABLE AS', 'SELECT INTO')
                    AND object_type = 'table'
        LOOP
            PERFORM quandor_stand.einrichten(t, true);
        END LOOP;
        FOR t IN SELECT c.oid FROM pg_class c
                  WHERE c.relkind IN ('r', 'p') AND c.relpersistence <> 't'
                    AND c.relnamespace NOT IN ('pg_catalog'::regnamespace,
                                               'information_schema'::regnamespace,
                                               'pg_toast'::regnamespace,
                                               'quandor_stand'::regnamespace)
                    AND NOT EXISTS (SELECT FROM pg_trigger g
                                     WHERE g.tgrelid = c.oid AND g.tgname = 'quandor_stand')
        LOOP
            PERFORM quandor_stand.einrichten(t, false);
        END LOOP;
    END IF;
    INSERT INTO quandor_stand.zaehler AS z VALUES (0, 1)
        ON CONFLICT (fach) DO UPDATE SET stand = z.stand + 1;
END
$watch$;
REVOKE ALL ON FUNCTION quandor_stand.schema_geaendert() FROM PUBLIC;
DO $trigger$
BEGIN
    IF EXISTS (SELECT FROM pg_event_trigger WHERE evtname = 'quandor_stand') THEN
        DROP EVENT TRIGGER quandor_stand;
    END IF;
    CREATE EVENT TRIGGER quandor_stand ON ddl_command_end
        EXECUTE FUNCTION quandor_stand.schema_geaendert();
END
$trigger$;
