-- The same tables on PostgreSQL, one schema per hospital database.
CREATE SCHEMA IF NOT EXISTS patient_data;
CREATE SCHEMA IF NOT EXISTS station;
CREATE SCHEMA IF NOT EXISTS build_file;
CREATE TABLE IF NOT EXISTS patient_data.tbpatientimage (
    HospNum VARCHAR(20), IDNum VARCHAR(20), DoctorID VARCHAR(20), TransDate TIMESTAMP,
    FileName VARCHAR(255), FileType VARCHAR(50), FileSize SMALLINT, imgnote VARCHAR(255),
    PatImage BYTEA);
CREATE INDEX IF NOT EXISTS ix_tbpatientimage_idnum_file
    ON patient_data.tbpatientimage (IDNum, FileName);
CREATE TABLE IF NOT EXISTS patient_data.tbpatient (idnum VARCHAR(20) PRIMARY KEY,
    hospnum VARCHAR(20));
CREATE TABLE IF NOT EXISTS patient_data.tbmaster (hospnum VARCHAR(20) PRIMARY KEY,
    lastname VARCHAR(60), firstname VARCHAR(60), middlename VARCHAR(60),
    HouseStreet VARCHAR(120), Barangay VARCHAR(120), ZipCode VARCHAR(10));
CREATE TABLE IF NOT EXISTS patient_data.tbpatienthistory (idnum VARCHAR(20),
    AdmDiagnosis VARCHAR(255));
CREATE INDEX IF NOT EXISTS ix_tbpatienthistory_idnum ON patient_data.tbpatienthistory (idnum);
CREATE TABLE IF NOT EXISTS station.tbNurseVitalSigns (idnum VARCHAR(20), TransDate TIMESTAMP,
    BP VARCHAR(20), PulseRate VARCHAR(20), RespRate VARCHAR(20));
CREATE INDEX IF NOT EXISTS ix_tbNurseVitalSigns_idnum ON station.tbNurseVitalSigns (idnum);
CREATE TABLE IF NOT EXISTS build_file.tbCoAddress (ZipCode VARCHAR(10) PRIMARY KEY,
    Town VARCHAR(60), Province VARCHAR(60));
