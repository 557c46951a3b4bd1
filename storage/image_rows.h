#pragma once

#include "platform/data/connection.h"
#include "storage/stored_row.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace talven {

// The stored row of the pair as it is now: TransDate, DoctorID and the image's digest of the
// first row of the pair, never its image where the server can hash it. Given the digest of an
// image just written to the pair in this transaction, that is taken as the row's digest.
StoredRow findStoredRow(const data::Connection& connection, const QString& idNum,
                        const QString& fileName, const QByteArray& writtenDigest = {});

// The nine columns SaveImage writes.
struct ImageRowValues {
    QString hospNum;
    QString idNum;
    QString doctorId;
    QString fileName;
    QByteArray image;
    ImageDigest imageDigest; // of the image, when the caller has it or is taking it already
};

// Updates every row of the pair (an existing one) or inserts the row, with the current time as
// TransDate. The update's condition is the pair, bound like every value.
void writeImageRow(const data::Connection& connection, bool exists, const ImageRowValues& row);

// The outcome of storeImageRow and deleteImageRow: whether it wrote, and the row as it is now.
struct StoreOutcome {
    bool written = false;
    StoredRow row;
};

// Finds the row and writes the image in one transaction (the component's own when the host has
// none open), so two workstations never both add the row. When the row found is not the one
// the caller expects (the one the user agreed to replace), nothing is written. A serialization
// failure or deadlock of the component's own transaction is run again a few times after a
// short pause of random length. Runs on any thread (it touches no window).
StoreOutcome storeImageRow(const data::Connection& connection, const ImageRowValues& values,
                           const std::optional<StoredRow>& expected = std::nullopt);

// Deletes every row of the pair in the same kind of transaction, unless the row found is not
// the one the caller expects; nothing stored counts as deleted.
StoreOutcome deleteImageRow(const data::Connection& connection, const QString& idNum,
                            const QString& fileName,
                            const std::optional<StoredRow>& expected = std::nullopt);

} // namespace talven
