#pragma once

#include "prjTalvenDLL/com.h"

#include <QString>

#include <optional>

namespace talven::com {

// Whether an identifier argument is missing: isMissing(&riid). A C host passes identifiers by
// pointer and may pass null, which arrives here as a reference bound to nothing. Only its
// address is looked at (never the reference bound again), and the empty asm keeps the compiler
// from assuming, as it may for a reference, that the address cannot be null.
inline bool isMissing(const GUID* address) {
    asm("" : "+r"(address));
    return address == nullptr;
}

// "{1ABAEC73-F93F-4EEB-B402-AD52FD5C046E}": braces, upper-case digits, as the registry holds it.
QString guidToString(const GUID& guid);
// Reads that form (any case); nothing for other text.
std::optional<GUID> guidFromString(const QString& text);

} // namespace talven::com
