#pragma once

#include <QSqlDatabase>
#include <QString>

namespace demo {

struct DemoPatient {
    QString hospNum;
    QString idNum;
    QString gender;
};

// The seeded admitted patient.
DemoPatient demoPatient();

// Opens (creating and seeding on first use) the embedded demo database in dataDir: three
// SQLite files attached to one connection as patient_data, station and Build_File. Returns
// the open connection; on failure an invalid one with the reason in *error.
QSqlDatabase openDemoDatabase(const QString& dataDir, QString* error);

} // namespace demo
