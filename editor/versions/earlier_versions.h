#pragma once

#include "platform/data/connection.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace talven::versions {

// One replaced or deleted stored image of a view, as the database's image history keeps it.
struct EarlierVersion {
    int versionNo = 0;
    QString kind;       // "replaced" or "deleted"
    QString changedAt;  // the server's time of the change, as it renders it
    QString changedBy;  // the database login that made it
    QString replacedBy; // DoctorID of the row that replaced it; empty for a deletion
    QString doctorId;   // DoctorID of the version itself
    QByteArray image;
};

// The earlier versions of (idNum, fileName), newest first, read through the bounded database
// wait; std::nullopt when the database keeps no image history. Throws toolkit::ToolkitError
// when the history exists but cannot be read.
std::optional<QList<EarlierVersion>> readEarlierVersions(const data::Connection& connection,
                                                         const QString& idNum,
                                                         const QString& fileName);

} // namespace talven::versions
