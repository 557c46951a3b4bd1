#pragma once

#include "prjTalvenDLL/com.h"

namespace talven::com {

// The checks a dispatch object's GetIDsOfNames makes before it looks a name up: the interface
// identifier present and IID_NULL, the names (when any are asked for) and the identifiers
// present. On success every identifier is set to DISPID_UNKNOWN, so a name that is not found
// leaves no stale value behind.
HRESULT beginGetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, DISPID* ids);

} // namespace talven::com
