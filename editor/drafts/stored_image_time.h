#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace talven::drafts {

// When the stored image of the admission and file name was last written; nothing when there is
// none, so any draft of it is newer.
std::optional<QDateTime> storedImageTime(const QString& admission, const QString& fileName);

} // namespace talven::drafts
