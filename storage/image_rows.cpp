#include "storage/image_rows.h"

#include <QDateTime>

#include <cstdint>

namespace talven {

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

} // namespace talven
