#pragma once

#include <QString>
#include <QVariant>

namespace talven {

// What the editor knows of the stored row of one file name of the admission: nothing stored, a
// row with its TransDate and DoctorID, or a row it could not read.
struct StoredRow {
    enum class State { None, Row, Unread };
    State state = State::None;
    QVariant transDate;
    QVariant doctorId;

    static StoredRow none() { return {}; }
    static StoredRow row(QVariant transDate, QVariant doctorId) {
        return {State::Row, std::move(transDate), std::move(doctorId)};
    }
    static StoredRow unread() { return {State::Unread, {}, {}}; }

    bool operator==(const StoredRow& other) const {
        return state == other.state && transDate == other.transDate && doctorId == other.doctorId;
    }
};

} // namespace talven
