#include "editor/drafts/stored_image_write.h"

#include "host/host_connection.h"
#include "platform/toolkit/vb_types.h"

namespace talven::drafts {

// A question that cannot be answered (no connection, no table) tells nothing: the draft is
// offered without a word about the stored image.
std::optional<StoredImageWrite> storedImageWrite(const QString& admission,
                                                 const QString& fileName) {
    try {
        QSqlQuery rows = hostConnection().runQuery(
            QStringLiteral("SELECT TransDate, DoctorID FROM patient_data.tbpatientimage "
                           "WHERE IDNum = ? AND FileName = ?"),
            {admission, fileName});
        std::optional<StoredImageWrite> newest;
        while (rows.next()) {
            const QDateTime written = toolkit::toDateTime(rows.value(0));
            if (written.isValid() && (!newest || written > newest->at)) {
                newest = StoredImageWrite{written, rows.value(1).toString().trimmed()};
            }
        }
        return newest;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace talven::drafts
