#pragma once

// Admissions seeded for the report tests, and the host user that lends the test database.

#include "host/clsAnatomicalDiagram.h"
#include "host/modAD.h"
#include <QSqlRecord> // before the test database, which uses it

#include "support/test_database.h"

#include "prjTalvenDLL/host_user.h"

#include <QBuffer>
#include <QImage>

inline const OLECHAR* asOleText(const QString& text) {
    return reinterpret_cast<const OLECHAR*>(text.utf16());
}

// Makes objAD's User lend this database, with the employee's code and name.
inline void lendDatabase(const TestDatabase& db, const QString& employeeCode = "DR-7",
                         const QString& employeeName = "DR. ELENA MARSH") {
    auto* connection = new prjTalvenDLL::NamedProperties();
    connection->setText(u"ConnectionName", asOleText(db.connectionName()));
    auto* user = new prjTalvenDLL::HostUser();
    user->setSqlConnection(connection);
    connection->Release();
    user->setEmployeeCode(asOleText(employeeCode));
    user->setEmployeeName(asOleText(employeeName));
    talven::objAD()->setUser(user);
    user->Release();
}

// A bitmap file of the picture, as the image table keeps it.
inline QByteArray bitmapFile(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "BMP");
    return bytes;
}

struct Admission {
    QString idNum;
    QString hospNum;
    bool master = true;    // a patient master record
    bool zipLookup = true; // an address lookup row for its postal code
    int vitalSigns = 1;    // vital-sign records
    bool nullVitals = false;
    QString transDate = QStringLiteral("2026-12-22 09:35:00");
};

// Empties the tables of the admissions (the server's tables outlive a test).
inline bool clearAdmissions(TestDatabase& db) {
    for (const char* table : {"patient_data.tbpatient", "patient_data.tbmaster",
                              "Build_File.tbCoAddress", "patient_data.tbpatienthistory",
                              "station.tbNurseVitalSigns", "patient_data.tbpatientimage"}) {
        if (!db.run(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)))) {
            return false;
        }
    }
    return true;
}

// Seeds one admission of the demo patient's kind; false (with db.error) on failure.
inline bool seedAdmission(TestDatabase& db, const Admission& a) {
    const QString zip = a.idNum + QStringLiteral("-Z");
    bool ok = db.run("INSERT INTO patient_data.tbpatient (idnum, hospnum) VALUES (?, ?)",
                     {a.idNum, a.hospNum});
    if (ok && a.master) {
        ok = db.run("INSERT INTO patient_data.tbmaster (hospnum, lastname, firstname, middlename, "
                    "HouseStreet, Barangay, ZipCode) VALUES (?, ?, ?, ?, ?, ?, ?)",
                    {a.hospNum, "DELA ROSA", "MARCO ", "SANTOS", "12 Mabini St.   ",
                     "Brgy. San Isidro  ", zip});
    }
    if (ok && a.zipLookup) {
        ok = db.run("INSERT INTO Build_File.tbCoAddress (ZipCode, Town, Province) VALUES (?, ?, ?)",
                    {zip, "Casmere ", "Del Varo"});
    }
    if (ok) {
        ok = db.run("INSERT INTO patient_data.tbpatienthistory (idnum, AdmDiagnosis) VALUES (?, ?)",
                    {a.idNum, "Contusion, left shoulder"});
    }
    for (int i = 0; ok && i < a.vitalSigns; ++i) {
        const QVariant none(QMetaType::fromType<QString>());
        ok = db.run(
            "INSERT INTO station.tbNurseVitalSigns (idnum, TransDate, BP, PulseRate, "
            "RespRate) VALUES (?, ?, ?, ?, ?)",
            {a.idNum,
             a.nullVitals ? QVariant(QMetaType::fromType<QDateTime>()) : QVariant(a.transDate),
             a.nullVitals ? none : QVariant(QStringLiteral("1%1/80").arg(20 + i)),
             a.nullVitals ? none : QVariant(QString::number(88 + i)),
             a.nullVitals ? none : QVariant(QString::number(18 + i))});
    }
    return ok;
}

// Stores a picture as the image of this admission and file name.
inline bool storeImage(TestDatabase& db, const QString& idNum, const QString& fileName,
                       const QImage& picture) {
    return db.run("INSERT INTO patient_data.tbpatientimage (IDNum, FileName, DoctorID, PatImage) "
                  "VALUES (?, ?, ?, ?)",
                  {idNum, fileName, "DR-1", bitmapFile(picture)});
}
