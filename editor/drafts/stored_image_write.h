#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace talven::drafts {

// When the stored image of an admission and file name was last written, and by whom.
struct StoredImageWrite {
    QDateTime at;
    QString doctorId;
};

// The write of the stored image of the admission and file name, from the first row of the pair
// (the one a save finds); nothing when there is none or it cannot be told.
std::optional<StoredImageWrite> storedImageWrite(const QString& admission, const QString& fileName);

} // namespace talven::drafts
