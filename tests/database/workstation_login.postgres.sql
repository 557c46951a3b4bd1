-- A workstation login as a hospital grants it: it reads and writes the patient image table and
-- only reads the image history.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'workstation') THEN
        CREATE ROLE workstation LOGIN;
    END IF;
END
$$;
GRANT USAGE ON SCHEMA patient_data TO workstation;
GRANT SELECT, INSERT, UPDATE, DELETE ON patient_data.tbpatientimage TO workstation;
GRANT SELECT ON patient_data.tbpatientimagehistory TO workstation;
