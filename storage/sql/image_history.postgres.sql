-- Keeps every replaced or deleted row of patient_data.tbpatientimage in
-- patient_data.tbpatientimagehistory, written by the database itself whatever program changes
-- the table. Each entry is chained to the one before it of the same (IDNum, FileName) by
-- SHA-256, so an altered, removed or reordered entry can be found (talven-verify-history).
-- Run as a role that may create roles and owns (or may alter) the table, e.g. with
--   psql -v ON_ERROR_STOP=1 -d hospital -f image_history.postgres.sql
-- Running it again changes nothing that is already there. PostgreSQL 11 or later (sha256()).

-- The history and its trigger function belong to a role of their own that nobody logs in as:
-- the function runs with its rights (SECURITY DEFINER), so workstation logins need no right on
-- the history table beyond reading it.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'talven_history_owner') THEN
        CREATE ROLE talven_history_owner NOLOGIN;
    END IF;
END
$$;
GRANT USAGE ON SCHEMA patient_data TO talven_history_owner;

CREATE TABLE IF NOT EXISTS patient_data.tbpatientimagehistory (
    HistID BIGSERIAL PRIMARY KEY,
    -- The row as it was before it was replaced or deleted.
    HospNum VARCHAR(20), IDNum VARCHAR(20), DoctorID VARCHAR(20), TransDate TIMESTAMP,
    FileName VARCHAR(255), FileType VARCHAR(50), FileSize SMALLINT, imgnote VARCHAR(255),
    PatImage BYTEA,
    ChangeKind VARCHAR(10) NOT NULL CHECK (ChangeKind IN ('replaced', 'deleted')),
    ChangedAt TIMESTAMP NOT NULL,          -- the server's clock at the change
    ChangedBy VARCHAR(128) NOT NULL,       -- the database login that made it
    ReplacedByDoctorID VARCHAR(20),        -- DoctorID of the replacing row; NULL when deleted
    VersionNo INTEGER NOT NULL,            -- 1, 2, ... per (IDNum, FileName)
    PrevHash CHAR(64),                     -- EntryHash of version VersionNo - 1; NULL for 1
    EntryHash CHAR(64) NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS ux_tbpatientimagehistory_version
    ON patient_data.tbpatientimagehistory (IDNum, FileName, VersionNo);
ALTER TABLE patient_data.tbpatientimagehistory OWNER TO talven_history_owner;
REVOKE ALL ON TABLE patient_data.tbpatientimagehistory FROM PUBLIC;

-- One field of the hashed text: NULL as \N, otherwise the value with backslashes doubled and
-- line feeds written \n, so that fields joined by line feeds read back one way only.
CREATE OR REPLACE FUNCTION patient_data.tbpatientimagehistory_field(value TEXT) RETURNS TEXT
    LANGUAGE sql IMMUTABLE
    AS $$ SELECT CASE WHEN value IS NULL THEN '\N'
                      ELSE replace(replace(value, '\', '\\'), chr(10), '\n') END $$;
ALTER FUNCTION patient_data.tbpatientimagehistory_field(TEXT) OWNER TO talven_history_owner;

CREATE OR REPLACE FUNCTION patient_data.tbpatientimage_keep_history() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    kind TEXT;
    replacer TEXT;
    version INTEGER;
    previous TEXT;
    changed TIMESTAMP;
    login TEXT := session_user;
    message TEXT;
BEGIN
    IF TG_OP = 'UPDATE' THEN
        IF NEW IS NOT DISTINCT FROM OLD THEN
            RETURN NEW;
        END IF;
        kind := 'replaced';
        replacer := NEW.DoctorID;
    ELSE
        kind := 'deleted';
    END IF;
    -- Two writers of one pair take turns, so versions and links follow one another.
    PERFORM pg_advisory_xact_lock(
        hashtext('tbpatientimagehistory' || chr(10) || coalesce(OLD.IDNum, '') || chr(10) ||
                 coalesce(OLD.FileName, '')));
    SELECT h.VersionNo, h.EntryHash INTO version, previous
        FROM patient_data.tbpatientimagehistory h
        WHERE h.IDNum IS NOT DISTINCT FROM OLD.IDNum
          AND h.FileName IS NOT DISTINCT FROM OLD.FileName
        ORDER BY h.VersionNo DESC LIMIT 1;
    version := coalesce(version, 0) + 1;
    -- clock_timestamp, not now(): entries of one transaction get the times they were made.
    changed := date_trunc('microseconds', clock_timestamp()::timestamp);
    message := patient_data.tbpatientimagehistory_field(previous) || chr(10) ||
        patient_data.tbpatientimagehistory_field(version::text) || chr(10) ||
        patient_data.tbpatientimagehistory_field(kind) || chr(10) ||
        patient_data.tbpatientimagehistory_field(OLD.HospNum) || chr(10) ||
        patient_data.tbpatientimagehistory_field(OLD.IDNum) || chr(10) ||
        patient_data.tbpatientimagehistory_field(OLD.DoctorID) || chr(10) ||
        patient_data.tbpatientimagehistory_field(
            to_char(OLD.TransDate, 'YYYY-MM-DD HH24:MI:SS.US')) || chr(10) ||
        patient_data.tbpatientimagehistory_field(OLD.FileName) || chr(10) ||
        patient_data.tbpatientimagehistory_field(OLD.FileType) || chr(10) ||
        patient_data.tbpatientimagehistory_field(OLD.FileSize::text) || chr(10) ||
        patient_data.tbpatientimagehistory_field(OLD.imgnote) || chr(10) ||
        patient_data.tbpatientimagehistory_field(encode(sha256(OLD.PatImage), 'hex')) ||
        chr(10) ||
        patient_data.tbpatientimagehistory_field(
            to_char(changed, 'YYYY-MM-DD HH24:MI:SS.US')) || chr(10) ||
        patient_data.tbpatientimagehistory_field(login) || chr(10) ||
        patient_data.tbpatientimagehistory_field(replacer);
    INSERT INTO patient_data.tbpatientimagehistory
        (HospNum, IDNum, DoctorID, TransDate, FileName, FileType, FileSize, imgnote, PatImage,
         ChangeKind, ChangedAt, ChangedBy, ReplacedByDoctorID, VersionNo, PrevHash, EntryHash)
        VALUES (OLD.HospNum, OLD.IDNum, OLD.DoctorID, OLD.TransDate, OLD.FileName, OLD.FileType,
                OLD.FileSize, OLD.imgnote, OLD.PatImage, kind, changed, login, replacer, version,
                previous, encode(sha256(convert_to(message, 'UTF8')), 'hex'));
    IF TG_OP = 'UPDATE' THEN
        RETURN NEW;
    END IF;
    RETURN OLD;
END
$$;
ALTER FUNCTION patient_data.tbpatientimage_keep_history() OWNER TO talven_history_owner;

DROP TRIGGER IF EXISTS tbpatientimage_keep_history ON patient_data.tbpatientimage;
CREATE TRIGGER tbpatientimage_keep_history
    BEFORE UPDATE OR DELETE ON patient_data.tbpatientimage
    FOR EACH ROW EXECUTE FUNCTION patient_data.tbpatientimage_keep_history();
