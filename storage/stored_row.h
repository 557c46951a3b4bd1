#pragma once

#include "storage/image_digest.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace talven {

// What the editor knows of the stored row of one file name of the admission: nothing stored, a
// row with its TransDate, DoctorID and the digest of its image, or a row it could not read.
// TransDate and DoctorID alone cannot tell two saves apart: the column keeps a minute or a
// second, and one doctor may save from two workstations; the image's digest does.
struct StoredRow {
    enum class State { None, Row, Unread };
    State state = State::None;
    QVariant transDate;
    QVariant doctorId;
    ImageDigest imageDigest; // SHA-256 of PatImage; empty when PatImage is NULL

    static StoredRow none() { return {}; }
    static StoredRow row(QVariant transDate, QVariant doctorId, ImageDigest imageDigest) {
        return {State::Row, std::move(transDate), std::move(doctorId), std::move(imageDigest)};
    }
    static StoredRow unread() { return {State::Unread, {}, {}, {}}; }

    // Whether the row holds this doctor's image with this digest: a write of the doctor's
    // whatever its time.
    bool holds(const QString& doctor, const QByteArray& digest) const {
        return state == State::Row && doctorId.toString() == doctor &&
               imageDigest.value() == digest;
    }

    bool operator==(const StoredRow& other) const {
        return state == other.state && transDate == other.transDate && doctorId == other.doctorId &&
               imageDigest == other.imageDigest;
    }
};

} // namespace talven
