-- Tables of the hospital databases that the component reads and writes, for the embedded
-- SQLite form: three files attached as patient_data, station and Build_File. One statement
-- per line group, each ending with a semicolon.
CREATE TABLE IF NOT EXISTS patient_data.tbpatientimage (
    HospNum TEXT, IDNum TEXT, DoctorID TEXT, TransDate DATETIME, FileName TEXT,
    FileType TEXT, FileSize INTEGER, imgnote TEXT, PatImage BLOB);
CREATE INDEX IF NOT EXISTS patient_data.ix_tbpatientimage_idnum_file
    ON tbpatientimage (IDNum, FileName);
CREATE TABLE IF NOT EXISTS patient_data.tbpatient (idnum TEXT PRIMARY KEY, hospnum TEXT);
CREATE TABLE IF NOT EXISTS patient_data.tbmaster (hospnum TEXT PRIMARY KEY, lastname TEXT,
    firstname TEXT, middlename TEXT, HouseStreet TEXT, Barangay TEXT, ZipCode TEXT);
CREATE TABLE IF NOT EXISTS patient_data.tbpatienthistory (idnum TEXT, AdmDiagnosis TEXT);
CREATE INDEX IF NOT EXISTS patient_data.ix_tbpatienthistory_idnum ON tbpatienthistory (idnum);
CREATE TABLE IF NOT EXISTS station.tbNurseVitalSigns (idnum TEXT, TransDate DATETIME,
    BP TEXT, PulseRate TEXT, RespRate TEXT);
CREATE INDEX IF NOT EXISTS station.ix_tbNurseVitalSigns_idnum ON tbNurseVitalSigns (idnum);
CREATE TABLE IF NOT EXISTS Build_File.tbCoAddress (ZipCode TEXT PRIMARY KEY, Town TEXT,
    Province TEXT);
