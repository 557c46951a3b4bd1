#include "editor/drafts/stored_image_time.h"

#include "host/host_connection.h"
#include "platform/toolkit/vb_types.h"

namespace talven::drafts {

// A question that cannot be answered (no connection, no table) counts as no stored image: the
// draft is offered rather than lost.
std::optional<QDateTime> storedImageTime(const QString& admission, const QString& fileName) {
    try {
        QSqlQuery rows = hostConnection().runQuery(
            QStringLiteral("SELECT TransDate FROM patient_data.tbpatientimage "
                           "WHERE IDNum = ? AND FileName = ?"),
            {admission, fileName});
        std::optional<QDateTime> newest;
        while (rows.next()) {
            const QDateTime written = toolkit::toDateTime(rows.value(0));
            if (written.isValid() && (!newest || written > *newest)) {
                newest = written;
            }
        }
        return newest;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace talven::drafts
