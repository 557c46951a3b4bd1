#include "platform/toolkit/vb_types.h"

#include "platform/toolkit/toolkit_error.h"

#include <cmath>
#include <limits>

namespace talven::toolkit {

std::int32_t CLng(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok) {
        throw ToolkitError(13, QStringLiteral("Type mismatch"));
    }
    const double rounded = std::nearbyint(value);
    if (rounded < std::numeric_limits<std::int32_t>::min() ||
        rounded > std::numeric_limits<std::int32_t>::max()) {
        throw ToolkitError(6, QStringLiteral("Overflow"));
    }
    return std::int32_t(rounded);
}

} // namespace talven::toolkit
