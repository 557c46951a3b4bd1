-- Keeps every replaced or deleted row of dbo.tbpatientimage in dbo.tbpatientimagehistory
-- (database patient_data), written by the server itself whatever program changes the table.
-- Each entry is chained to the one before it of the same (IDNum, FileName) by SHA-256, so an
-- altered, removed or reordered entry can be found (talven-verify-history). SQL Server 2016 or
-- later (HASHBYTES of more than 8,000 bytes); PatImage must be varbinary(max), since a trigger
-- cannot read an old image column. Run in patient_data as its owner (sqlcmd -d patient_data -i
-- image_history.sqlserver.sql); the table and trigger are made only where missing.
-- The hashed text is nvarchar, so on SQL Server the chain hashes its UTF-16LE bytes.

IF OBJECT_ID(N'dbo.tbpatientimagehistory', N'U') IS NULL
BEGIN
    CREATE TABLE dbo.tbpatientimagehistory (
        HistID bigint IDENTITY(1, 1) PRIMARY KEY,
        HospNum nvarchar(20) NULL, IDNum nvarchar(20) NULL, DoctorID nvarchar(20) NULL,
        TransDate datetime NULL, FileName nvarchar(255) NULL, FileType nvarchar(50) NULL,
        FileSize smallint NULL, imgnote nvarchar(255) NULL, PatImage varbinary(max) NULL,
        ChangeKind nvarchar(10) NOT NULL CHECK (ChangeKind IN (N'replaced', N'deleted')),
        ChangedAt datetime2(7) NOT NULL,
        ChangedBy nvarchar(128) NOT NULL,
        ReplacedByDoctorID nvarchar(20) NULL,
        VersionNo int NOT NULL,
        PrevHash char(64) NULL,
        EntryHash char(64) NOT NULL);
    CREATE UNIQUE INDEX ux_tbpatientimagehistory_version
        ON dbo.tbpatientimagehistory (IDNum, FileName, VersionNo);
END
GO

-- One field of the hashed text: NULL as \N, otherwise the value with backslashes doubled and
-- line feeds written \n.
CREATE OR ALTER FUNCTION dbo.tbpatientimagehistory_field(@value nvarchar(max))
RETURNS nvarchar(max) WITH SCHEMABINDING
AS
BEGIN
    RETURN CASE WHEN @value IS NULL THEN N'\N'
                ELSE REPLACE(REPLACE(@value, N'\', N'\\'), NCHAR(10), N'\n') END;
END
GO

-- SQL Server has no BEFORE triggers: this one runs after the statement, inside its
-- transaction, and walks the old rows one by one so each gets its own version and link.
CREATE OR ALTER TRIGGER dbo.tbpatientimage_keep_history
ON dbo.tbpatientimage
AFTER UPDATE, DELETE
AS
BEGIN
    SET NOCOUNT ON;
    IF NOT EXISTS (SELECT 1 FROM deleted) RETURN;
    DECLARE @kind nvarchar(10) =
        CASE WHEN EXISTS (SELECT 1 FROM inserted) THEN N'replaced' ELSE N'deleted' END;
    -- The rows of one statement share its DoctorID when it set one value for all (as the
    -- editor does); otherwise the replacer cannot be told row by row and stays NULL.
    DECLARE @replacer nvarchar(20) = NULL;
    IF @kind = N'replaced' AND (SELECT COUNT(DISTINCT DoctorID) FROM inserted) = 1
        SELECT TOP 1 @replacer = DoctorID FROM inserted;
    DECLARE @login nvarchar(128) = ORIGINAL_LOGIN();
    DECLARE @HospNum nvarchar(20), @IDNum nvarchar(20), @DoctorID nvarchar(20),
            @TransDate datetime, @FileName nvarchar(255), @FileType nvarchar(50),
            @FileSize smallint, @imgnote nvarchar(255), @PatImage varbinary(max);
    DECLARE @version int, @previous char(64), @changed datetime2(7), @message nvarchar(max);
    DECLARE old_rows CURSOR LOCAL FAST_FORWARD FOR
        SELECT HospNum, IDNum, DoctorID, TransDate, FileName, FileType, FileSize, imgnote,
               PatImage
        FROM deleted;
    OPEN old_rows;
    FETCH NEXT FROM old_rows INTO @HospNum, @IDNum, @DoctorID, @TransDate, @FileName,
        @FileType, @FileSize, @imgnote, @PatImage;
    WHILE @@FETCH_STATUS = 0
    BEGIN
        -- The update lock and range lock make two writers of one pair take turns.
        SELECT @version = NULL, @previous = NULL;
        SELECT TOP 1 @version = VersionNo, @previous = EntryHash
            FROM dbo.tbpatientimagehistory WITH (UPDLOCK, HOLDLOCK)
            WHERE (IDNum = @IDNum OR (IDNum IS NULL AND @IDNum IS NULL))
              AND (FileName = @FileName OR (FileName IS NULL AND @FileName IS NULL))
            ORDER BY VersionNo DESC;
        SET @version = COALESCE(@version, 0) + 1;
        SET @changed = SYSDATETIME();
        SET @message = dbo.tbpatientimagehistory_field(@previous) + NCHAR(10) +
            dbo.tbpatientimagehistory_field(CONVERT(nvarchar(12), @version)) + NCHAR(10) +
            dbo.tbpatientimagehistory_field(@kind) + NCHAR(10) +
            dbo.tbpatientimagehistory_field(@HospNum) + NCHAR(10) +
            dbo.tbpatientimagehistory_field(@IDNum) + NCHAR(10) +
            dbo.tbpatientimagehistory_field(@DoctorID) + NCHAR(10) +
            dbo.tbpatientimagehistory_field(CONVERT(nvarchar(30), @TransDate, 121)) +
            NCHAR(10) +
            dbo.tbpatientimagehistory_field(@FileName) + NCHAR(10) +
            dbo.tbpatientimagehistory_field(@FileType) + NCHAR(10) +
            dbo.tbpatientimagehistory_field(CONVERT(nvarchar(12), @FileSize)) + NCHAR(10) +
            dbo.tbpatientimagehistory_field(@imgnote) + NCHAR(10) +
            dbo.tbpatientimagehistory_field(
                LOWER(CONVERT(nvarchar(64), HASHBYTES('SHA2_256', @PatImage), 2))) +
            NCHAR(10) +
            dbo.tbpatientimagehistory_field(CONVERT(nvarchar(30), @changed, 121)) + NCHAR(10) +
            dbo.tbpatientimagehistory_field(@login) + NCHAR(10) +
            dbo.tbpatientimagehistory_field(@replacer);
        INSERT INTO dbo.tbpatientimagehistory
            (HospNum, IDNum, DoctorID, TransDate, FileName, FileType, FileSize, imgnote,
             PatImage, ChangeKind, ChangedAt, ChangedBy, ReplacedByDoctorID, VersionNo,
             PrevHash, EntryHash)
        VALUES (@HospNum, @IDNum, @DoctorID, @TransDate, @FileName, @FileType, @FileSize,
                @imgnote, @PatImage, @kind, @changed, @login,
                CASE WHEN @kind = N'replaced' THEN @replacer END, @version, @previous,
                LOWER(CONVERT(char(64), HASHBYTES('SHA2_256', @message), 2)));
        FETCH NEXT FROM old_rows INTO @HospNum, @IDNum, @DoctorID, @TransDate, @FileName,
            @FileType, @FileSize, @imgnote, @PatImage;
    END
    CLOSE old_rows;
    DEALLOCATE old_rows;
END
GO

-- Workstation logins read the history and nothing more; the trigger writes it through the
-- owner's rights (ownership chaining: the table, the trigger and the history share dbo). Give
-- the workstations' role (here hospital_workstations) no other right on it:
-- GRANT SELECT ON dbo.tbpatientimagehistory TO hospital_workstations;
-- DENY UPDATE, DELETE, INSERT, ALTER ON dbo.tbpatientimagehistory TO hospital_workstations;
