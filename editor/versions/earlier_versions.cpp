/*
 * Reads the earlier versions of a view from the image history table in two steps: first the list
 * of entries without their images, then one image by its entry's number. Both queries run inside
 * waitForDatabase and copy what they need out of the recordset before they return. The change
 * time, which arrives as a date or as text depending on the database, is brought to one form on
 * the way. A missing history table is an ordinary answer here, while other failures go on to the
 * caller.
 */
#include "editor/versions/earlier_versions.h"

#include "platform/data/data_error.h"
#include "platform/data/recordset.h"
#include "platform/toolkit/toolkit_error.h"
#include "storage/database_wait.h"
#include "storage/image_history/history_chain.h"
#include "storage/patient_image_store.h"

#include <QTimeZone>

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

// The servers hand out their own time of the change; SQLite's triggers write UTC as text.
QDateTime changeTime(const QVariant& value, bool sqlite) {
    // A value that already arrives as a date and time needs no parsing and is returned unshifted.
    if (value.typeId() == QMetaType::QDateTime) {
        return value.toDateTime();
    }
    // 23 characters hold a date and time with milliseconds, so finer fractions are cut:
    // "2024-03-05 14:07:09.1234567" is read as 14:07:09.123. Text without a fraction fails that
    // format and is read by its first 19 characters instead.
    const QString text = value.toString().trimmed().left(23);
    QDateTime time = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!time.isValid()) {
        time = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    if (time.isValid() && sqlite) {
        // setTimeZone only labels the parsed reading as UTC, then toLocalTime shifts it: 14:07:09
        // becomes 16:07:09 on a computer two hours ahead.
        time.setTimeZone(QTimeZone::utc());
        return time.toLocalTime();
    }
    return time;
}

QString text(Recordset& rs, const char* column) {
    return rs.Fields(QLatin1String(column)).Value().toString().trimmed();
}

} // namespace

QString changedAtText(const EarlierVersion& version) {
    return version.changedAt.isValid()
               ? version.changedAt.toString(QStringLiteral("d MMM yyyy HH:mm:ss"))
               : version.changedAtText;
}

std::optional<QList<EarlierVersion>>
readEarlierVersions(const Connection& connection, const QString& idNum, const QString& fileName) {
    // The table name is put in by arg because a bound parameter cannot stand for one; idNum and
    // fileName are bound, in the order of the question marks.
    const QString select =
        QStringLiteral("SELECT HistID, VersionNo, ChangeKind, ChangedAt, ChangedBy, "
                       "ReplacedByDoctorID, DoctorID, TransDate FROM %1 WHERE IDNum = ? AND "
                       "FileName = ? ORDER BY VersionNo DESC")
            .arg(QLatin1String(storage::ImageHistoryTable));
    const QVariantList values{idNum, fileName};
    const bool sqlite = connection.database().driverName() == QLatin1String("QSQLITE");
    try {
        return waitForDatabase(connection, [connection, select, values, sqlite] {
            Recordset rs;
            rs.Open(select, connection, adOpenForwardOnly, adLockReadOnly, values);
            QList<EarlierVersion> read;
            while (!rs.IsEOF()) {
                EarlierVersion version;
                version.histId = rs.Fields(QStringLiteral("HistID")).Value().toLongLong();
                version.versionNo = rs.Fields(QStringLiteral("VersionNo")).Value().toInt();
                version.kind = text(rs, "ChangeKind");
                const QVariant at = rs.Fields(QStringLiteral("ChangedAt")).Value();
                version.changedAt = changeTime(at, sqlite);
                // Filled for every entry, but changedAtText() falls back on it only when
                // changeTime could make no valid time.
                version.changedAtText = at.toString().left(19);
                version.changedBy = text(rs, "ChangedBy");
                version.replacedBy = text(rs, "ReplacedByDoctorID");
                version.doctorId = text(rs, "DoctorID");
                version.transDate = rs.Fields(QStringLiteral("TransDate")).Value();
                read.append(version);
                rs.MoveNext();
            }
            rs.Close();
            return read;
        });
    } catch (const toolkit::ToolkitError& failure) {
        // No table gives nullopt, which callers must keep apart from an empty list: there the
        // history exists but holds nothing for this view. The bare throw keeps the failure's own
        // type, so a caller can still recognise a DatabaseError.
        if (saysTableMissing(failure.Description())) {
            return std::nullopt;
        }
        throw;
    }
}

QByteArray readVersionImage(const Connection& connection, qint64 histId) {
    // Above the limit the CASE yields NULL, so the row brings the length but not the bytes. The
    // limit is bound first and histId second, as the question marks stand.
    const QString select =
        QStringLiteral("SELECT %1 AS ImageBytes, CASE WHEN %1 <= ? THEN PatImage END AS PatImage "
                       "FROM %2 WHERE HistID = ?")
            .arg(connection.byteLength(QStringLiteral("PatImage")),
                 QLatin1String(storage::ImageHistoryTable));
    const QVariantList values{qlonglong(StoredImageByteLimit), histId};
    return waitForDatabase(connection, [connection, select, values] {
        Recordset rs;
        rs.Open(select, connection, adOpenForwardOnly, adLockReadOnly, values);
        // The list was read earlier, so an entry may have gone since; that is a failure, not an
        // empty image.
        if (rs.IsEOF()) {
            rs.Close();
            throw toolkit::ToolkitError(adErrProvider,
                                        QStringLiteral("The entry is no longer in the history."));
        }
        // Without this test an oversized image would come back as an empty array, because its
        // PatImage is NULL. The message gives the size to one decimal: 26738688 bytes read as 25.5
        // MB.
        const qlonglong bytes = rs.Fields(QStringLiteral("ImageBytes")).Value().toLongLong();
        if (bytes > StoredImageByteLimit) {
            rs.Close();
            throw toolkit::ToolkitError(
                adErrProvider, QStringLiteral("Its image is too large to open: %1 MB, where the "
                                              "limit is %2 MB.")
                                   .arg(double(bytes) / (1024 * 1024), 0, 'f', 1)
                                   .arg(StoredImageByteLimit / (1024 * 1024)));
        }
        QByteArray image = rs.Fields(QStringLiteral("PatImage")).Value().toByteArray();
        rs.Close();
        return image;
    });
}

} // namespace talven::versions
