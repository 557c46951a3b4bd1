// The patient details of a stored diagram image, on the embedded database and on the
// PostgreSQL server.
#include "editor/frmAnatomicalDiagram.h"
#include "platform/data/sql_dialect.h"
#include "platform/toolkit/toolkit_error.h"
#include "printing/patient_details_statement.h"
#include "support/admissions.h"
#include "support/backends.h"

#include <QtTest>

using namespace talven;

namespace {

QImage smallPicture() {
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

struct Expected {
    const char* idNum;
    const char* fileName;
    bool found;
    const char* name;
    const char* address;
    const char* bp;
    const char* hr;
    const char* rr;
    QDateTime date;
};

} // namespace

class TstPatientDetails : public QObject {
    Q_OBJECT
private slots:
    void details_data() { addBackends(); }
    void details() {
        OPEN_BACKEND(db);
        QVERIFY2(clearAdmissions(db), qPrintable(db.error));
        lendDatabase(db);
        const QImage picture = smallPicture();
        struct Seed {
            Admission admission;
            bool image;
        };
        const Seed seeds[] = {
            {{"A1", "H1"}, true},
            {{"A2", "H2", false, false}, true},
            {{"A3", "H3", true, false}, true},
            {{"A4", "H4", true, true, 1, true}, true},
            {{"A5", "H5", true, true, 0}, true},
            {{"A6", "H6", true, true, 3}, true},
            {{"A7", "H7", true, true, 1, false, "2026-12-23 00:00:00"}, true},
            {{"A8", "H8"}, false},
        };
        for (const Seed& seed : seeds) {
            QVERIFY2(seedAdmission(db, seed.admission), qPrintable(db.error));
            if (seed.image) {
                QVERIFY2(storeImage(db, seed.admission.idNum, "FB", picture), qPrintable(db.error));
            }
        }
        const QDateTime morning(QDate(2026, 12, 22), QTime(9, 35));
        const Expected cases[] = {
            {"A1", "FB", true, "DELA ROSA, MARCO  SANTOS",
             "12 Mabini St. Brgy. San Isidro, Casmere, Del Varo", "120/80", "88", "18", morning},
            // No master record: only the separators.
            {"A2", "FB", true, ",  ", " , , ", "120/80", "88", "18", morning},
            // No address lookup row: the town and province are empty.
            {"A3", "FB", true, "DELA ROSA, MARCO  SANTOS", "12 Mabini St. Brgy. San Isidro, , ",
             "120/80", "88", "18", morning},
            // A vital-signs record of nulls: empty values and no date.
            {"A4", "FB", true, "DELA ROSA, MARCO  SANTOS",
             "12 Mabini St. Brgy. San Isidro, Casmere, Del Varo", "", "", "", QDateTime()},
            // A stored image but no vital signs: no page.
            {"A5", "FB", false, nullptr, nullptr, nullptr, nullptr, nullptr, {}},
            {"A1", "SIDE", false, nullptr, nullptr, nullptr, nullptr, nullptr, {}},
            {"A8", "FB", false, nullptr, nullptr, nullptr, nullptr, nullptr, {}},
            {"A7", "FB", true, "DELA ROSA, MARCO  SANTOS",
             "12 Mabini St. Brgy. San Isidro, Casmere, Del Varo", "120/80", "88", "18",
             QDateTime(QDate(2026, 12, 23), QTime(0, 0))},
        };
        frmAnatomicalDiagram form;
        for (const Expected& expected : cases) {
            const QString tag = QStringLiteral("%1/%2").arg(expected.idNum, expected.fileName);
            form.strPatientName = QStringLiteral("unchanged");
            form.strBP = QStringLiteral("unchanged");
            objAD()->mvarIdNum = expected.idNum;
            QCOMPARE(form.LoadPatientDetails(expected.fileName), expected.found);
            if (!expected.found) {
                QCOMPARE(form.strPatientName, QStringLiteral("unchanged"));
                QCOMPARE(form.strBP, QStringLiteral("unchanged"));
                continue;
            }
            QVERIFY2(form.strPatientName == expected.name, qPrintable(tag + form.strPatientName));
            QVERIFY2(form.strAddress == expected.address, qPrintable(tag + form.strAddress));
            QCOMPARE(form.strAllegedCase, QStringLiteral("Contusion, left shoulder"));
            QCOMPARE(form.strBP, QString(expected.bp));
            QCOMPARE(form.strHR, QString(expected.hr));
            QCOMPARE(form.strRR, QString(expected.rr));
            QVERIFY2(form.dtExamDate == expected.date, qPrintable(tag));
        }

        // Several vital-sign records: one row's values, all from the same record.
        objAD()->mvarIdNum = "A6";
        QVERIFY(form.LoadPatientDetails("FB"));
        const int record = form.strHR.toInt() - 88;
        QVERIFY(record >= 0 && record < 3);
        QCOMPARE(form.strBP, QStringLiteral("1%1/80").arg(20 + record));
        QCOMPARE(form.strRR, QString::number(18 + record));
    }

    // Texts of the hospital's data as they print: line breaks (CR LF as one) and tabs become
    // spaces, other control characters go, and the rest, whatever its script, stays.
    void controlCharactersInTheDetails_data() {
        QTest::addColumn<QString>("street");
        QTest::addColumn<QString>("diagnosis");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("allegedCase");
        QTest::newRow("CR LF") << "12 Main St.\r\nApt 4"
                               << "Cut\r\nleft hand"
                               << "12 Main St. Apt 4 Brgy. San Isidro, Casmere, Del Varo"
                               << "Cut left hand";
        QTest::newRow("LF, CR, tab") << "12 Main St.\nApt 4"
                                     << "Cut\tleft\rhand"
                                     << "12 Main St. Apt 4 Brgy. San Isidro, Casmere, Del Varo"
                                     << "Cut left hand";
        QTest::newRow("other controls dropped") << "12 Main\x01 St."
                                                << "Cut\x1b[0m\x7f left\u0085hand"
                                                << "12 Main St. Brgy. San Isidro, Casmere, Del Varo"
                                                << "Cut[0m left hand";
        QTest::newRow("scripts kept") << "北京路 12号"
                                      << "שבר ביד."
                                      << "北京路 12号 Brgy. San Isidro, Casmere, Del Varo"
                                      << "שבר ביד.";
    }
    void controlCharactersInTheDetails() {
        QFETCH(QString, street);
        QFETCH(QString, diagnosis);
        QFETCH(QString, address);
        QFETCH(QString, allegedCase);
        TestDatabase db;
        QVERIFY2(db.ok(), qPrintable(db.error));
        lendDatabase(db);
        QVERIFY2(seedAdmission(db, {"A1", "H1"}), qPrintable(db.error));
        QVERIFY2(storeImage(db, "A1", "FB", smallPicture()), qPrintable(db.error));
        QVERIFY(db.run("UPDATE patient_data.tbmaster SET HouseStreet = ?", {street}));
        QVERIFY(db.run("UPDATE patient_data.tbpatienthistory SET AdmDiagnosis = ?", {diagnosis}));
        frmAnatomicalDiagram form;
        objAD()->mvarIdNum = "A1";
        QVERIFY(form.LoadPatientDetails("FB"));
        QCOMPARE(form.strAddress, address);
        QCOMPARE(form.strAllegedCase, allegedCase);
    }

    // The values are bound, never part of the statement: quotes and wildcards match only
    // themselves.
    void valuesAreBound_data() { addBackends(); }
    void valuesAreBound() {
        OPEN_BACKEND(db);
        QVERIFY2(clearAdmissions(db), qPrintable(db.error));
        lendDatabase(db);
        QVERIFY2(seedAdmission(db, {"A'1", "H1"}), qPrintable(db.error));
        QVERIFY2(storeImage(db, "A'1", "F'B", smallPicture()), qPrintable(db.error));
        frmAnatomicalDiagram form;
        objAD()->mvarIdNum = "A'1";
        QVERIFY(form.LoadPatientDetails("F'B"));
        QVERIFY(!form.LoadPatientDetails("F%"));
        objAD()->mvarIdNum = "A' OR '1'='1";
        QVERIFY(!form.LoadPatientDetails("F'B"));
    }

    // The report's query reaches every table through an index on the column it joins on, so a
    // page takes as long at a million admissions as at a thousand: no table is read whole. The
    // server is told not to scan where it could do otherwise, as it would on large tables.
    void queryReadsThroughIndexes_data() { addBackends(); }
    void queryReadsThroughIndexes() {
        OPEN_BACKEND(db);
        const bool sqlite = backend == TestDatabase::Kind::Sqlite;
        QString statement = patientDetailsStatement(false);
        QStringList plan;
        QSqlQuery query(db.db());
        if (sqlite) {
            QVERIFY(query.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + statement));
            query.addBindValue(QStringLiteral("A1"));
            query.addBindValue(QStringLiteral("FB"));
            QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
            while (query.next()) {
                plan << query.value(3).toString();
            }
        } else {
            // Constants of the test in place of the parameters: EXPLAIN of a statement with
            // unbound parameters has no types for them.
            statement.replace(statement.indexOf('?'), 1, QStringLiteral("'A1'"));
            statement.replace(statement.indexOf('?'), 1, QStringLiteral("'FB'"));
            QVERIFY(db.db().transaction());
            QVERIFY(query.exec(QStringLiteral("SET LOCAL enable_seqscan = off")));
            QVERIFY2(query.exec(QStringLiteral("EXPLAIN ") + statement),
                     qPrintable(query.lastError().text()));
            while (query.next()) {
                plan << query.value(0).toString();
            }
            query.finish();
            db.db().rollback();
        }
        QVERIFY(!plan.isEmpty());
        const QRegularExpression wholeTable(sqlite ? QStringLiteral("^SCAN ")
                                                   : QStringLiteral("Seq Scan"));
        for (const QString& step : plan) {
            QVERIFY2(!wholeTable.match(step).hasMatch(), qPrintable(plan.join('\n')));
        }
    }

    // An unreadable text date prints as an empty date (the embedded database keeps dates as
    // text, so it can hold one).
    void dateThatDoesNotConvert() {
        TestDatabase db;
        QVERIFY2(db.ok(), qPrintable(db.error));
        lendDatabase(db);
        Admission admission{"A1", "H1"};
        admission.transDate = "not a date";
        QVERIFY2(seedAdmission(db, admission), qPrintable(db.error));
        QVERIFY(storeImage(db, "A1", "FB", smallPicture()));
        frmAnatomicalDiagram form;
        objAD()->mvarIdNum = "A1";
        QVERIFY(form.LoadPatientDetails("FB"));
        QVERIFY(!form.dtExamDate.isValid());
    }

    // A failed query is thrown with the database's description; the fields stay.
    void failedQuery() {
        TestDatabase db;
        QVERIFY2(db.ok(), qPrintable(db.error));
        lendDatabase(db);
        QVERIFY(db.run("DROP TABLE station.tbNurseVitalSigns"));
        frmAnatomicalDiagram form;
        form.strPatientName = "kept";
        objAD()->mvarIdNum = "A1";
        try {
            form.LoadPatientDetails("FB");
            QFAIL("the failed query was not reported");
        } catch (const toolkit::ToolkitError& failure) {
            QVERIFY2(failure.Description().contains("tbNurseVitalSigns", Qt::CaseInsensitive),
                     qPrintable(failure.Description()));
        }
        QCOMPARE(form.strPatientName, QStringLiteral("kept"));
    }

    // SQL Server spells other databases' tables database..table and joins texts with +.
    void sqlServerStatement() {
        const QString statement = data::toSqlServerNames(patientDetailsStatement(true));
        QVERIFY(statement.contains("FROM station..tbNurseVitalSigns v"));
        QVERIFY(statement.contains("JOIN Build_File..tbCoAddress a"));
        QVERIFY(!statement.contains("||"));
        QVERIFY(!statement.contains("COALESCE"));
        QCOMPARE(statement.count('?'), 2);
    }
};

QTEST_MAIN(TstPatientDetails)
#include "tst_patient_details.moc"
