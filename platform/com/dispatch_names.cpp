/*
 * Rejects bad arguments before a name lookup and writes to the output only once every check has
 * passed.
 */
#include "platform/com/dispatch_names.h"

#include "platform/com/guid.h"

namespace talven::com {

HRESULT beginGetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, DISPID* ids) {
    if (isMissing(&riid)) {
        return E_INVALIDARG;
    }
    if (riid != IID_NULL) {
        return DISP_E_UNKNOWNINTERFACE;
    }
    if ((count > 0 && !names) || !ids) {
        return E_POINTER;
    }
    // With count 0 nothing is written, though ids must still be present.
    for (UINT i = 0; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
    }
    return S_OK;
}

} // namespace talven::com
