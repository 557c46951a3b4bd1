#pragma once

#include "platform/data/connection.h"
#include "storage/stored_row.h"

#include <QByteArray>
#include <QString>

namespace talven {

// The stored row of the pair as it is now: its key columns only (TransDate and DoctorID of the
// first row of the pair), never its image.
StoredRow findStoredRow(const data::Connection& connection, const QString& idNum,
                        const QString& fileName);

// The nine columns SaveImage writes.
struct ImageRowValues {
    QString hospNum;
    QString idNum;
    QString doctorId;
    QString fileName;
    QByteArray image;
};

// Updates every row of the pair (an existing one) or inserts the row, with the current time as
// TransDate. The update's condition is the pair, bound like every value.
void writeImageRow(const data::Connection& connection, bool exists, const ImageRowValues& row);

} // namespace talven
