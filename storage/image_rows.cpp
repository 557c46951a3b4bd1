#include "storage/image_rows.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <cstdint>

namespace talven {

namespace {

// A serialization failure or deadlock is run again at least this many times in all, and then
// until the connection's time limit has passed since the first attempt: under serializable
// isolation, writers of different admissions whose rows share pages of the table or its index
// refuse each other, and a whole ward saving at once must all get through.
constexpr int MinimumWriteAttempts = 5;

// A pause of random length that grows with each attempt (10 to 50 ms after the first, up to
// 10 to 650 ms), so writers that refused each other do not meet again at once.
void pauseBeforeRetry(int attempt) {
    const int ceiling = std::min(40 << std::min(attempt - 1, 4), 640);
    QThread::msleep(10 + QRandomGenerator::global()->bounded(ceiling));
}

} // namespace

StoredRow findStoredRow(const data::Connection& connection, const QString& idNum,
                        const QString& fileName, const QByteArray& writtenDigest) {
    // The server hashes the image where it can, so the image itself is not sent here; the row
    // just written needs no hashing at all.
    const QString digest = !writtenDigest.isEmpty()
                               ? QStringLiteral("NULL")
                               : connection.sha256Digest(QStringLiteral("PatImage"));
    QSqlQuery found = connection.runQuery(
        connection.firstRowOnly(QStringLiteral("SELECT TransDate, DoctorID, %1 FROM "
                                               "patient_data.tbpatientimage WHERE IDNum = ? AND "
                                               "FileName = ?")
                                    .arg(digest.isEmpty() ? QStringLiteral("PatImage") : digest)),
        {idNum, fileName});
    if (!found.next()) {
        return StoredRow::none();
    }
    const QVariant image = found.value(2);
    if (!writtenDigest.isEmpty()) {
        return StoredRow::row(found.value(0), found.value(1), writtenDigest);
    }
    // Hashed here, on a thread of its own: the caller may have work to do meanwhile.
    return StoredRow::row(found.value(0), found.value(1),
                          digest.isEmpty() ? ImageDigest::of(image)
                          : image.isNull() ? ImageDigest()
                                           : ImageDigest(image.toByteArray()));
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

namespace {

// Runs a find-then-write in one transaction, the component's own when the host has
// none open; a serialization failure or deadlock of the component's own is run again.
template <class Work>
StoreOutcome inOwnTransaction(const data::Connection& connection, Work&& work) {
    const bool hostTransaction = connection.hasOpenTransaction();
    QElapsedTimer since;
    since.start();
    for (int attempt = 1;; ++attempt) {
        try {
            data::OwnTransaction transaction(connection);
            const StoreOutcome outcome = work();
            transaction.commit();
            return outcome;
        } catch (const data::DatabaseError& failure) {
            const bool timeLeft = attempt < MinimumWriteAttempts ||
                                  since.elapsed() < qint64(connection.timeLimit()) * 1000;
            if (failure.kind() != data::FailureKind::Serialization || hostTransaction ||
                !timeLeft) {
                throw;
            }
        }
        pauseBeforeRetry(attempt);
    }
}

// Thrown out of the component's own transaction, which is rolled back, when the row it wrote
// over turns out not to be the one expected.
struct NotTheRowExpected {
    StoredRow found;
};

bool sameRowButImage(const StoredRow& one, const StoredRow& other) {
    return one.state == other.state && one.transDate == other.transDate &&
           one.doctorId == other.doctorId;
}

} // namespace

StoreOutcome storeImageRow(const data::Connection& connection, const ImageRowValues& values,
                           const std::optional<StoredRow>& expected) {
    // Asked for only once it is needed: the caller's digest may still be being taken.
    const auto written = [&values] {
        const QByteArray& given = values.imageDigest.value();
        return given.isEmpty() ? ImageDigest::now(values.image) : given;
    };
    // The row already holds this very write: a run again after a COMMIT whose answer was lost
    // with the connection finds its own committed row.
    const auto notWritten = [&](const StoredRow& found) -> StoreOutcome {
        return {found.holds(values.doctorId, written()), found};
    };
    // In a transaction of its own the image is written while the stored image's digest is
    // still being taken, and the write is rolled back when that turns out another image; in
    // the host's transaction, which is not this component's to roll back, it waits for it.
    const bool ownTransaction = !connection.hasOpenTransaction();
    try {
        return inOwnTransaction(connection, [&]() -> StoreOutcome {
            const StoredRow found = findStoredRow(connection, values.idNum, values.fileName);
            if (expected && (!sameRowButImage(found, *expected) ||
                             (!ownTransaction && !(found == *expected)))) {
                return notWritten(found);
            }
            writeImageRow(connection, found.state == StoredRow::State::Row, values);
            if (expected && !(found == *expected)) {
                throw NotTheRowExpected{found};
            }
            return {true, findStoredRow(connection, values.idNum, values.fileName, written())};
        });
    } catch (const NotTheRowExpected& changed) {
        return notWritten(changed.found);
    }
}

StoreOutcome deleteImageRow(const data::Connection& connection, const QString& idNum,
                            const QString& fileName, const std::optional<StoredRow>& expected) {
    return inOwnTransaction(connection, [&]() -> StoreOutcome {
        const StoredRow found = findStoredRow(connection, idNum, fileName);
        // Nothing stored is what a deletion leaves, whoever got there first.
        if (found.state == StoredRow::State::None) {
            return {true, found};
        }
        if (expected && !(found == *expected)) {
            return {false, found};
        }
        connection.Execute(QStringLiteral("DELETE FROM patient_data.tbpatientimage WHERE IDNum = "
                                          "? AND FileName = ?"),
                           {idNum, fileName});
        return {true, StoredRow::none()};
    });
}

} // namespace talven
