-- Keeps every replaced or deleted row of patient_data.tbpatientimage in
-- patient_data.tbpatientimagehistory, for the embedded SQLite form (patient_data.sqlite attached
-- as patient_data). Each entry is chained to the one before it of the same (IDNum, FileName) by
-- SHA-256, so an altered, removed or reordered entry can be found (talven-verify-history).
--
-- SQLite has no SHA-256 and no logins of its own: the triggers call sha256_hex(x) (SHA-256 of a
-- blob, or of a text's UTF-8 bytes, as 64 lowercase hex digits; NULL for NULL) and login_name()
-- (the operating system login), which the component registers on every SQLite connection it
-- uses. Any other program that writes the table must register the same two functions on its
-- connection; without them SQLite refuses the UPDATE or DELETE ("no such function"), so no
-- change goes unrecorded. The image's digest goes into the hashed text as it is (hex digits need
-- no escaping), so each image is hashed once. Run the whole file at once (sqlite3 reads it as it
-- is); running it again changes nothing that is already there.

CREATE TABLE IF NOT EXISTS patient_data.tbpatientimagehistory (
    HistID INTEGER PRIMARY KEY,
    HospNum TEXT, IDNum TEXT, DoctorID TEXT, TransDate DATETIME, FileName TEXT,
    FileType TEXT, FileSize INTEGER, imgnote TEXT, PatImage BLOB,
    ChangeKind TEXT NOT NULL CHECK (ChangeKind IN ('replaced', 'deleted')),
    ChangedAt TEXT NOT NULL,
    ChangedBy TEXT NOT NULL,
    ReplacedByDoctorID TEXT,
    VersionNo INTEGER NOT NULL,
    PrevHash TEXT,
    EntryHash TEXT NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS patient_data.ux_tbpatientimagehistory_version
    ON tbpatientimagehistory (IDNum, FileName, VersionNo);
-- The editor's list of a view's versions, and the triggers' look-up of the last hash of a chain,
-- are read from this index alone: the columns after PatImage in a row are reached only by
-- reading the whole image, page by page.
CREATE INDEX IF NOT EXISTS patient_data.ix_tbpatientimagehistory_list
    ON tbpatientimagehistory (IDNum, FileName, VersionNo, ChangeKind, ChangedAt, ChangedBy,
                              ReplacedByDoctorID, DoctorID, TransDate, EntryHash);

-- An update that changes nothing leaves no entry.
CREATE TRIGGER IF NOT EXISTS patient_data.tbpatientimage_keep_replaced
    BEFORE UPDATE ON tbpatientimage
    FOR EACH ROW
    WHEN OLD.HospNum IS NOT NEW.HospNum
     OR OLD.IDNum IS NOT NEW.IDNum
     OR OLD.DoctorID IS NOT NEW.DoctorID
     OR OLD.TransDate IS NOT NEW.TransDate
     OR OLD.FileName IS NOT NEW.FileName
     OR OLD.FileType IS NOT NEW.FileType
     OR OLD.FileSize IS NOT NEW.FileSize
     OR OLD.imgnote IS NOT NEW.imgnote
     OR OLD.PatImage IS NOT NEW.PatImage
BEGIN
    INSERT INTO tbpatientimagehistory
        (HospNum, IDNum, DoctorID, TransDate, FileName, FileType, FileSize, imgnote, PatImage,
         ChangeKind, ChangedAt, ChangedBy, ReplacedByDoctorID, VersionNo, PrevHash, EntryHash)
    SELECT OLD.HospNum, OLD.IDNum, OLD.DoctorID, OLD.TransDate, OLD.FileName, OLD.FileType,
        OLD.FileSize, OLD.imgnote, OLD.PatImage, k.kind, k.changed, k.login, k.replacer,
        v.version, v.previous,
        sha256_hex(
            CASE WHEN v.previous IS NULL THEN '\N' ELSE replace(replace(v.previous, '\', '\\'), char(10), '\n') END || char(10) ||
            CASE WHEN CAST(v.version AS TEXT) IS NULL THEN '\N' ELSE replace(replace(CAST(v.version AS TEXT), '\', '\\'), char(10), '\n') END || char(10) ||
            CASE WHEN k.kind IS NULL THEN '\N' ELSE replace(replace(k.kind, '\', '\\'), char(10), '\n') END || char(10) ||
            CASE WHEN CAST(OLD.HospNum AS TEXT) IS NULL THEN '\N' ELSE replace(replace(CAST(OLD.HospNum AS TEXT), '\', '\\'), char(10), '\n') END || char(10) ||
            CASE WHEN CAST(OLD.IDNum AS TEXT) IS NULL THEN '\N' ELSE replace(replace(CAST(OLD.IDNum AS TEXT), '\', '\\'), char(10), '\n') END || char(10) ||
            CASE WHEN CAST(OLD.DoctorID AS TEXT) IS NULL THEN '\N' ELSE replace(replace(CAST(OLD.DoctorID AS TEXT), '\', '\\'), char(10), '\n') END || char(10) ||
            CASE WHEN CAST(OLD.TransDate AS TEXT) IS NULL THEN '\N' ELSE replace(replace(CAST(OLD.TransDate AS TEXT), '\', '\\'), char(10), '\n') END || char(10) ||
            CASE WHEN CAST(OLD.FileName AS TEXT) IS NULL THEN '\N' ELSE replace(replace(CAST(OLD.FileName AS TEXT), '\', '\\'), char(10), '\n') END || char(10) ||
            CASE WHEN CAST(OLD.FileType AS TEXT) IS NULL THEN '\N' ELSE replace(replace(CAST(OLD.FileType AS TEXT), '\', '\\'), char(10), '\n') END || char(10) ||
            CASE WHEN CAST(OLD.FileSize AS TEXT) IS NULL THEN '\N' ELSE replace(replace(CAST(OLD.FileSize AS TEXT), '\', '\\'), char(10), '\n') END || char(10) ||
            CASE WHEN CAST(OLD.imgnote AS TEXT) IS NULL THEN '\N' ELSE replace(replace(CAST(OLD.imgnote AS TEXT), '\', '\\'), char(10), '\n') END || char(10) ||
            coalesce(sha256_hex(OLD.PatImage), '\N') || char(10) ||
            CASE WHEN k.changed IS NULL THEN '\N' ELSE replace(replace(k.changed, '\', '\\'), char(10), '\n') END || char(10) ||
            CASE WHEN k.login IS NULL THEN '\N' ELSE replace(replace(k.login, '\', '\\'), char(10), '\n') END || char(10) ||
            CASE WHEN k.replacer IS NULL THEN '\N' ELSE replace(replace(k.replacer, '\', '\\'), char(10), '\n') END)
    FROM (SELECT 'replaced' AS kind, strftime('%Y-%m-%d %H:%M:%f', 'now') AS changed,
                 login_name() AS login, NEW.DoctorID AS replacer) AS k,
         (SELECT coalesce(max(VersionNo), 0) + 1 AS version,
                 (SELECT EntryHash FROM tbpatientimagehistory
                  WHERE IDNum IS OLD.IDNum AND FileName IS OLD.FileName
                  ORDER BY VersionNo DESC LIMIT 1) AS previous
          FROM tbpatientimagehistory
          WHERE IDNum IS OLD.IDNum AND FileName IS OLD.FileName) AS v;
END;

CREATE TRIGGER IF NOT EXISTS patient_data.tbpatientimage_keep_deleted
    BEFORE DELETE ON tbpatientimage
    FOR EACH ROW
BEGIN
    INSERT INTO tbpatientimagehistory
        (HospNum, IDNum, DoctorID, TransDate, FileName, FileType, FileSize, imgnote, PatImage,
         ChangeKind, ChangedAt, ChangedBy, ReplacedByDoctorID, VersionNo, PrevHash, EntryHash)
    SELECT OLD.HospNum, OLD.IDNum, OLD.DoctorID, OLD.TransDate, OLD.FileName, OLD.FileType,
        OLD.FileSize, OLD.imgnote, OLD.PatImage, k.kind, k.changed, k.login, k.replacer,
        v.version, v.previous,
        sha256_hex(
            CASE WHEN v.previous IS NULL THEN '\N' ELSE replace(replace(v.previous, '\', '\\'), char(10), '\n') END || char(10) ||
            CASE WHEN CAST(v.version AS TEXT) IS NULL THEN '\N' ELSE replace(replace(CAST(v.version AS TEXT), '\', '\\'), char(10), '\n') END || char(10) ||
            CASE WHEN k.kind IS NULL THEN '\N' ELSE replace(replace(k.kind, '\', '\\'), char(10), '\n') END || char(10) ||
            CASE WHEN CAST(OLD.HospNum AS TEXT) IS NULL THEN '\N' ELSE replace(replace(CAST(OLD.HospNum AS TEXT), '\', '\\'), char(10), '\n') END || char(10) ||
            CASE WHEN CAST(OLD.IDNum AS TEXT) IS NULL THEN '\N' ELSE replace(replace(CAST(OLD.IDNum AS TEXT), '\', '\\'), char(10), '\n') END || char(10) ||
            CASE WHEN CAST(OLD.DoctorID AS TEXT) IS NULL THEN '\N' ELSE replace(replace(CAST(OLD.DoctorID AS TEXT), '\', '\\'), char(10), '\n') END || char(10) ||
            CASE WHEN CAST(OLD.TransDate AS TEXT) IS NULL THEN '\N' ELSE replace(replace(CAST(OLD.TransDate AS TEXT), '\', '\\'), char(10), '\n') END || char(10) ||
            CASE WHEN CAST(OLD.FileName AS TEXT) IS NULL THEN '\N' ELSE replace(replace(CAST(OLD.FileName AS TEXT), '\', '\\'), char(10), '\n') END || char(10) ||
            CASE WHEN CAST(OLD.FileType AS TEXT) IS NULL THEN '\N' ELSE replace(replace(CAST(OLD.FileType AS TEXT), '\', '\\'), char(10), '\n') END || char(10) ||
            CASE WHEN CAST(OLD.FileSize AS TEXT) IS NULL THEN '\N' ELSE replace(replace(CAST(OLD.FileSize AS TEXT), '\', '\\'), char(10), '\n') END || char(10) ||
            CASE WHEN CAST(OLD.imgnote AS TEXT) IS NULL THEN '\N' ELSE replace(replace(CAST(OLD.imgnote AS TEXT), '\', '\\'), char(10), '\n') END || char(10) ||
            coalesce(sha256_hex(OLD.PatImage), '\N') || char(10) ||
            CASE WHEN k.changed IS NULL THEN '\N' ELSE replace(replace(k.changed, '\', '\\'), char(10), '\n') END || char(10) ||
            CASE WHEN k.login IS NULL THEN '\N' ELSE replace(replace(k.login, '\', '\\'), char(10), '\n') END || char(10) ||
            CASE WHEN k.replacer IS NULL THEN '\N' ELSE replace(replace(k.replacer, '\', '\\'), char(10), '\n') END)
    FROM (SELECT 'deleted' AS kind, strftime('%Y-%m-%d %H:%M:%f', 'now') AS changed,
                 login_name() AS login, NULL AS replacer) AS k,
         (SELECT coalesce(max(VersionNo), 0) + 1 AS version,
                 (SELECT EntryHash FROM tbpatientimagehistory
                  WHERE IDNum IS OLD.IDNum AND FileName IS OLD.FileName
                  ORDER BY VersionNo DESC LIMIT 1) AS previous
          FROM tbpatientimagehistory
          WHERE IDNum IS OLD.IDNum AND FileName IS OLD.FileName) AS v;
END;

-- An embedded database has no logins to hold rights: the entries themselves refuse change.
CREATE TRIGGER IF NOT EXISTS patient_data.tbpatientimagehistory_no_update
    BEFORE UPDATE ON tbpatientimagehistory
BEGIN
    SELECT RAISE(ABORT, 'entries of the image history cannot be changed');
END;
CREATE TRIGGER IF NOT EXISTS patient_data.tbpatientimagehistory_no_delete
    BEFORE DELETE ON tbpatientimagehistory
BEGIN
    SELECT RAISE(ABORT, 'entries of the image history cannot be removed');
END;
