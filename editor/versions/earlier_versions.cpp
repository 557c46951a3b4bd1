#include "editor/versions/earlier_versions.h"

#include "platform/data/recordset.h"
#include "platform/toolkit/toolkit_error.h"
#include "storage/database_wait.h"
#include "storage/image_history/history_chain.h"

namespace talven::versions {

using namespace data;

namespace {

// A history table that is missing makes the probe fail with the server's "no such table"
// (SQLite), "does not exist" (PostgreSQL) or "Invalid object name" (SQL Server).
bool saysTableMissing(const QString& description) {
    return description.contains(QLatin1String("no such table"), Qt::CaseInsensitive) ||
           description.contains(QLatin1String("does not exist"), Qt::CaseInsensitive) ||
           description.contains(QLatin1String("Invalid object name"), Qt::CaseInsensitive);
}

} // namespace

std::optional<QList<EarlierVersion>>
readEarlierVersions(const Connection& connection, const QString& idNum, const QString& fileName) {
    const QString select =
        QStringLiteral("SELECT VersionNo, ChangeKind, ChangedAt, ChangedBy, ReplacedByDoctorID, "
                       "DoctorID, PatImage FROM %1 WHERE IDNum = ? AND FileName = ? "
                       "ORDER BY VersionNo DESC")
            .arg(QLatin1String(storage::ImageHistoryTable));
    const QVariantList values{idNum, fileName};
    try {
        return waitForDatabase(connection, [connection, select, values] {
            Recordset rs;
            rs.Open(select, connection, adOpenForwardOnly, adLockReadOnly, values);
            QList<EarlierVersion> read;
            while (!rs.IsEOF()) {
                EarlierVersion version;
                version.versionNo = rs.Fields(QStringLiteral("VersionNo")).Value().toInt();
                version.kind = rs.Fields(QStringLiteral("ChangeKind")).Value().toString();
                const QVariant at = rs.Fields(QStringLiteral("ChangedAt")).Value();
                version.changedAt =
                    at.typeId() == QMetaType::QDateTime
                        ? at.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                        : at.toString().left(19);
                version.changedBy = rs.Fields(QStringLiteral("ChangedBy")).Value().toString();
                version.replacedBy =
                    rs.Fields(QStringLiteral("ReplacedByDoctorID")).Value().toString().trimmed();
                version.doctorId =
                    rs.Fields(QStringLiteral("DoctorID")).Value().toString().trimmed();
                version.image = rs.Fields(QStringLiteral("PatImage")).Value().toByteArray();
                read.append(version);
                rs.MoveNext();
            }
            rs.Close();
            return read;
        });
    } catch (const toolkit::ToolkitError& failure) {
        if (saysTableMissing(failure.Description())) {
            return std::nullopt;
        }
        throw;
    }
}

} // namespace talven::versions
