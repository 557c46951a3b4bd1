#pragma once

#include "prjTalvenDLL/com.h"

#include <QString>

#include <optional>

namespace talven::com {

// "{1ABAEC73-F93F-4EEB-B402-AD52FD5C046E}": braces, upper-case digits, as the registry holds it.
QString guidToString(const GUID& guid);
// Reads that form (any case); nothing for other text.
std::optional<GUID> guidFromString(const QString& text);

} // namespace talven::com
