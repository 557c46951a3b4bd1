/*
 * Opens an SQLite connection whose main database is in memory and attaches three files to it as
 * named schemas, so that tables are addressed as schema.table. openDemoDatabase() drives the rest
 * in a fixed order: folder, files, tables, SQL functions, image history, sample rows. Each step
 * needs the ones before it, and the first failure ends the opening with its reason in error. The
 * files persist, so the steps run again on existing data at the next start and must bear that.
 */
#include "demo_database.h"

#include "platform/data/sqlite_functions.h"
#include "platform/os/private_files.h"

#include <QDir>
#include <QFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cerrno>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace demo {

namespace {

// Run one by one at every opening; IF NOT EXISTS leaves existing tables and their rows alone, so a
// changed column here does not reach files already made. For an index the schema goes before the
// index name, and the table is looked up in that same schema.
const char* const Schema[] = {
    "CREATE TABLE IF NOT EXISTS patient_data.tbpatientimage ("
    " HospNum TEXT, IDNum TEXT, DoctorID TEXT, TransDate DATETIME, FileName TEXT,"
    " FileType TEXT, FileSize INTEGER, imgnote TEXT, PatImage BLOB)",
    "CREATE INDEX IF NOT EXISTS patient_data.ix_tbpatientimage_idnum_file"
    " ON tbpatientimage (IDNum, FileName)",
    "CREATE TABLE IF NOT EXISTS patient_data.tbpatient (idnum TEXT PRIMARY KEY, hospnum TEXT)",
    "CREATE TABLE IF NOT EXISTS patient_data.tbmaster (hospnum TEXT PRIMARY KEY, lastname TEXT,"
    " firstname TEXT, middlename TEXT, HouseStreet TEXT, Barangay TEXT, ZipCode TEXT)",
    "CREATE TABLE IF NOT EXISTS patient_data.tbpatienthistory (idnum TEXT, AdmDiagnosis TEXT)",
    "CREATE INDEX IF NOT EXISTS patient_data.ix_tbpatienthistory_idnum ON tbpatienthistory (idnum)",
    "CREATE TABLE IF NOT EXISTS station.tbNurseVitalSigns (idnum TEXT, TransDate DATETIME,"
    " BP TEXT, PulseRate TEXT, RespRate TEXT)",
    "CREATE INDEX IF NOT EXISTS station.ix_tbNurseVitalSigns_idnum ON tbNurseVitalSigns (idnum)",
    "CREATE TABLE IF NOT EXISTS Build_File.tbCoAddress (ZipCode TEXT PRIMARY KEY, Town TEXT,"
    " Province TEXT)",
};

// Runs a single statement with its values bound in order to the question marks. The SQLite driver
// refuses several statements in one text.
bool run(QSqlDatabase& db, const QString& sql, const QVariantList& values, QString* error) {
    QSqlQuery query(db);
    if (!query.prepare(sql)) {
        *error = query.lastError().text();
        return false;
    }
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        *error = query.lastError().text();
        return false;
    }
    return true;
}

bool seed(QSqlDatabase& db, QString* error) {
    QSqlQuery existing(db);
    if (!existing.exec(QStringLiteral("SELECT COUNT(*) FROM patient_data.tbpatient")) ||
        !existing.next()) {
        *error = existing.lastError().text();
        return false;
    }
    // Any patient at all counts as seeded, so rows the user changed or added are not touched.
    if (existing.value(0).toInt() > 0) {
        return true;
    }
    const DemoPatient patient = demoPatient();
    // One transaction for all the rows: were the patient kept after a later insert failed, the
    // count above would stop the next opening from adding the rest.
    db.transaction();
    // The rows hang together by their keys: idNum joins patient, history and vital signs, hospNum
    // joins patient and master, and the code 4100 joins the address to its town. The first failing
    // insert stops the chain and leaves its message in error.
    const bool ok =
        run(db, QStringLiteral("INSERT INTO patient_data.tbpatient VALUES (?, ?)"),
            {patient.idNum, patient.hospNum}, error) &&
        run(db, QStringLiteral("INSERT INTO patient_data.tbmaster VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {patient.hospNum, QStringLiteral("DELA ROSA"), QStringLiteral("MARCO"),
             QStringLiteral("SANTOS"), QStringLiteral("12 Mabini St."),
             QStringLiteral("Brgy. San Isidro"), QStringLiteral("4100")},
            error) &&
        run(db, QStringLiteral("INSERT INTO patient_data.tbpatienthistory VALUES (?, ?)"),
            {patient.idNum, QStringLiteral("Contusion, left shoulder; abrasions, both knees")},
            error) &&
        run(db, QStringLiteral("INSERT INTO station.tbNurseVitalSigns VALUES (?, ?, ?, ?, ?)"),
            {patient.idNum, QStringLiteral("2026-12-22 09:35:00"), QStringLiteral("120/80"),
             QStringLiteral("88"), QStringLiteral("18")},
            error) &&
        run(db, QStringLiteral("INSERT INTO Build_File.tbCoAddress VALUES (?, ?, ?)"),
            {QStringLiteral("4100"), QStringLiteral("Casmere"), QStringLiteral("Del Varo")}, error);
    if (!ok) {
        db.rollback();
        return false;
    }
    db.commit();
    return true;
}

// The image history keeps every replaced or deleted drawing, as a hospital's database would.
// Its script holds triggers, whose bodies have semicolons of their own, so SQLite runs it whole.
bool installImageHistory(QSqlDatabase& db, QString* error) {
    QFile script(QStringLiteral(":/demo/image_history.sqlite.sql"));
    if (!script.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("the image history's script is missing from the demo");
        return false;
    }
    const QByteArray text = script.readAll();
    const QVariant native = db.driver()->handle();
    // The variant holds a sqlite3 pointer, and constData() gives the address of that pointer,
    // hence the one dereference. The handle still belongs to the driver and must not be closed
    // here.
    sqlite3* handle = *static_cast<sqlite3* const*>(native.constData());
    char* message = nullptr;
    if (sqlite3_exec(handle, text.constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        *error = QStringLiteral("the image history could not be installed: %1")
                     .arg(QString::fromUtf8(message ? message : "unknown error"));
        // SQLite allocated the message, so SQLite's own function must free it, after the text
        // above has been copied.
        sqlite3_free(message);
        return false;
    }
    return true;
}

// The database holds patients' drawings: its files are the user's alone. A missing one is
// created empty with mode 0600 (SQLite gives its journal the same mode); a link or anything but a
// regular file in its place is refused rather than opened.
bool preparePrivateFile(const QString& path, QString* error) {
    struct stat info {};
    // lstat() looks at a link itself, not at its target, so a link fails the test for a regular
    // file below.
    if (::lstat(QFile::encodeName(path).constData(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            *error = QStringLiteral("%1 is not a regular file; the demo database was not opened")
                         .arg(path);
            return false;
        }
        return true;
    }
    const int fd = talven::os::createExclusiveFile(path);
    // EEXIST means that the file appeared after the lstat() above; that is not treated as a
    // failure to create it.
    if (fd < 0 && errno != EEXIST) {
        *error = QStringLiteral("Cannot create the demo database file %1").arg(path);
        return false;
    }
    // Only the file's existence and mode matter here; SQLite opens it by path and takes an empty
    // file as an empty database.
    if (fd >= 0) {
        ::close(fd);
    }
    return true;
}

} // namespace

// seed() stores the first two values as the patient's keys. Changing them has no effect on files
// that already hold a patient.
DemoPatient demoPatient() {
    return {QStringLiteral("H-000123"), QStringLiteral("A-2026-0001"), QStringLiteral("M")};
}

// Returns an invalid QSqlDatabase on failure. The connection has a fixed name, so a second call
// replaces the connection of the first.
QSqlDatabase openDemoDatabase(const QString& dataDir, QString* error) {
    if (const QString problem = talven::os::makeFolders(dataDir); !problem.isEmpty()) {
        *error = QStringLiteral("Cannot create the data folder %1: %2").arg(dataDir, problem);
        return {};
    }
    QSqlDatabase db =
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("talven-demo"));
    // Nothing is stored in the main database; it only gives the attached files a connection to
    // hang on.
    db.setDatabaseName(QStringLiteral(":memory:"));
    if (!db.open()) {
        *error = db.lastError().text();
        return {};
    }
    const QDir dir(dataDir);
    for (const char* schema : {"patient_data", "station", "Build_File"}) {
        const QString file = dir.filePath(QLatin1String(schema) + QLatin1String(".sqlite"));
        // Has to come before ATTACH, which would itself create a missing file, with the default
        // permissions. The schema patient_data, for example, is kept in patient_data.sqlite.
        if (!preparePrivateFile(file, error)) {
            return {};
        }
        // The schema name cannot be bound; it is one of the three names above.
        if (!run(db, QStringLiteral("ATTACH DATABASE ? AS %1").arg(QLatin1String(schema)), {file},
                 error)) {
            return {};
        }
    }
    for (const char* statement : Schema) {
        if (!run(db, QString::fromLatin1(statement), {}, error)) {
            return {};
        }
    }
    // The triggers call functions SQLite does not have; the component registers them too on
    // the connection it is lent, this makes the demo's own connection complete by itself.
    talven::data::registerSqliteFunctions(db);
    // Runs after the tables are made, as a trigger can only be created on a table that exists.
    if (!installImageHistory(db, error)) {
        return {};
    }
    if (!seed(db, error)) {
        return {};
    }
    return db;
}

} // namespace demo
