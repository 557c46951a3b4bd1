#include "editor/drafts/stored_image_write.h"

#include "host/host_connection.h"
#include "platform/toolkit/vb_types.h"

namespace talven::drafts {

// A question that cannot be answered (no connection, no table) tells nothing: the draft is
// offered without a word about the stored image.
std::optional<StoredImageWrite> storedImageWrite(const QString& admission,
                                                 const QString& fileName) {
    try {
        // The first row of the pair, as the save finds it: the row a save would replace.
        const data::Connection connection = hostConnection();
        QSqlQuery row = connection.runQuery(
            connection.firstRowOnly(QStringLiteral("SELECT TransDate, DoctorID FROM "
                                                   "patient_data.tbpatientimage WHERE IDNum = ? "
                                                   "AND FileName = ?")),
            {admission, fileName});
        if (!row.next()) {
            return std::nullopt;
        }
        const QDateTime written = toolkit::toDateTime(row.value(0));
        if (!written.isValid()) {
            return std::nullopt;
        }
        return StoredImageWrite{written, row.value(1).toString().trimmed()};
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace talven::drafts
