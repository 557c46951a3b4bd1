#include "editor/drafts/stored_image_time.h"

namespace talven::drafts {

// The patient image table is not reached yet: no admission has a stored image.
std::optional<QDateTime> storedImageTime(const QString&, const QString&) {
    return std::nullopt;
}

} // namespace talven::drafts
