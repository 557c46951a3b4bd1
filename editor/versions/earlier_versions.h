#pragma once

#include "platform/data/connection.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace talven::versions {

// One replaced or deleted stored image of a view, as the database's image history keeps it;
// its image is read apart, by its entry's number, when it is needed.
struct EarlierVersion {
    qint64 histId = 0;
    int versionNo = 0;
    QString kind;          // "replaced" or "deleted"
    QDateTime changedAt;   // the server's time of the change, in this computer's local time
    QString changedAtText; // the time as the server gave it, when it is no date and time
    QString changedBy;     // the database login that made it
    QString replacedBy;    // DoctorID of the row that replaced it; empty for a deletion
    QString doctorId;      // DoctorID of the version itself
    QVariant transDate;    // TransDate of the version itself: when it was saved

    bool deleted() const { return kind == QLatin1String("deleted"); }
};

// When the version was replaced or deleted, as the window and the page write times.
QString changedAtText(const EarlierVersion& version);

// The earlier versions of (idNum, fileName), newest first, without their images: one query
// through the bounded database wait. std::nullopt when the database keeps no image history.
// Throws toolkit::ToolkitError when the history exists but cannot be read.
std::optional<QList<EarlierVersion>> readEarlierVersions(const data::Connection& connection,
                                                         const QString& idNum,
                                                         const QString& fileName);

// The stored image of one entry of the history, through the bounded database wait; its length
// is asked first, so an image over the stored images' limit is refused before it is read.
// Throws toolkit::ToolkitError when it cannot be read (the entry gone, the database failing).
QByteArray readVersionImage(const data::Connection& connection, qint64 histId);

} // namespace talven::versions
