#include "storage/image_rows.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QThread>

#include <cstdint>

namespace talven {

namespace {

// A serialization failure or deadlock is run again until this many attempts in all.
constexpr int WriteAttempts = 5;

void pauseBeforeRetry() {
    QThread::msleep(20 + QRandomGenerator::global()->bounded(180));
}

} // namespace

StoredRow findStoredRow(const data::Connection& connection, const QString& idNum,
                        const QString& fileName) {
    QSqlQuery found = connection.runQuery(
        connection.firstRowOnly(QStringLiteral("SELECT TransDate, DoctorID FROM "
                                               "patient_data.tbpatientimage WHERE IDNum = ? AND "
                                               "FileName = ?")),
        {idNum, fileName});
    if (!found.next()) {
        return StoredRow::none();
    }
    return StoredRow::row(found.value(0), found.value(1));
}

void writeImageRow(const data::Connection& connection, bool exists, const ImageRowValues& row) {
    const QVariantList values = {row.hospNum,
                                 row.idNum,
                                 row.doctorId,
                                 QDateTime::currentDateTime(),
                                 row.fileName,
                                 QStringLiteral("image/jpg"),
                                 int(std::int16_t(100)),
                                 QStringLiteral("Photo"),
                                 row.image};
    if (exists) {
        connection.Execute(QStringLiteral("UPDATE patient_data.tbpatientimage SET HospNum = ?, "
                                          "IDNum = ?, DoctorID = ?, TransDate = ?, FileName = ?, "
                                          "FileType = ?, FileSize = ?, imgnote = ?, PatImage = ? "
                                          "WHERE IDNum = ? AND FileName = ?"),
                           values + QVariantList{row.idNum, row.fileName});
    } else {
        connection.Execute(QStringLiteral("INSERT INTO patient_data.tbpatientimage (HospNum, "
                                          "IDNum, DoctorID, TransDate, FileName, FileType, "
                                          "FileSize, imgnote, PatImage) VALUES (?, ?, ?, ?, ?, ?, "
                                          "?, ?, ?)"),
                           values);
    }
}

StoreOutcome storeImageRow(const data::Connection& connection, const ImageRowValues& values,
                           const std::optional<StoredRow>& expected) {
    const bool hostTransaction = connection.hasOpenTransaction();
    for (int attempt = 1;; ++attempt) {
        try {
            data::OwnTransaction transaction(connection);
            const StoredRow found = findStoredRow(connection, values.idNum, values.fileName);
            if (expected && !(found == *expected)) {
                return {false, found};
            }
            writeImageRow(connection, found.state == StoredRow::State::Row, values);
            const StoredRow written = findStoredRow(connection, values.idNum, values.fileName);
            transaction.commit();
            return {true, written};
        } catch (const data::DatabaseError& failure) {
            if (failure.kind() != data::FailureKind::Serialization || hostTransaction ||
                attempt >= WriteAttempts) {
                throw;
            }
        }
        pauseBeforeRetry();
    }
}

} // namespace talven
