// The text, variant, creation and error functions the library exports for its hosts.
#include "platform/com/creation.h"
#include "platform/com/error_info.h"
#include "platform/com/guid.h"
#include "platform/com/text.h"
#include "platform/com/variant.h"
#include "prjTalvenDLL/com.h"

#include <cstddef>
#include <new>

namespace com = talven::com;

// Copies up to the first NUL. A null text gives a null BSTR, while an empty one goes on to
// allocText with length 0.
TALVEN_API BSTR TALVEN_STDCALL SysAllocString(const OLECHAR* text) {
    if (!text) {
        return nullptr;
    }
    std::size_t length = 0;
    while (text[length]) {
        ++length;
    }
    return com::allocText(text, length);
}

// Takes the length as given and looks for no terminator, so a text may contain NULs.
TALVEN_API BSTR TALVEN_STDCALL SysAllocStringLen(const OLECHAR* text, UINT length) {
    return com::allocText(text, length);
}

TALVEN_API void TALVEN_STDCALL SysFreeString(BSTR text) {
    com::freeText(text);
}

TALVEN_API UINT TALVEN_STDCALL SysStringLen(BSTR text) {
    return com::textLength(text);
}

// Counts bytes where SysStringLen counts 16-bit units: the text "ab" gives 4 here and 2 there.
TALVEN_API UINT TALVEN_STDCALL SysStringByteLen(BSTR text) {
    return com::textByteLength(text);
}

TALVEN_API void TALVEN_STDCALL VariantInit(VARIANTARG* value) {
    com::initVariant(value);
}

TALVEN_API HRESULT TALVEN_STDCALL VariantClear(VARIANTARG* value) {
    return com::clearVariant(value);
}

TALVEN_API HRESULT TALVEN_STDCALL VariantCopy(VARIANTARG* destination, const VARIANTARG* source) {
    return com::copyVariant(destination, source);
}

TALVEN_API HRESULT TALVEN_STDCALL CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid) {
    if (!progId || !clsid) {
        return E_INVALIDARG;
    }
    // The lookup can throw, and no exception may reach the host. Lack of memory keeps its own
    // code; other exceptions are reported as a registry that could not be read.
    try {
        return com::classIdFromName(QString::fromUtf16(progId), clsid);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return REGDB_E_READREGDB;
    }
}

TALVEN_API HRESULT TALVEN_STDCALL CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context,
                                                   REFIID riid, void** object) {
    // Both ids arrive as pointers underneath and are tested before use. The result is emptied on
    // this path too, so a host that ignores the code finds null.
    if (com::isMissing(&clsid) || com::isMissing(&riid)) {
        if (object) {
            *object = nullptr;
        }
        return E_INVALIDARG;
    }
    try {
        return com::createRegisteredInstance(clsid, outer, context, riid, object);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return REGDB_E_READREGDB;
    }
}

TALVEN_API HRESULT TALVEN_STDCALL GetErrorInfo(ULONG reserved, IErrorInfo** info) {
    // Refused before takeErrorInfo runs, so a wrong call leaves the pending error information for
    // a correct one.
    if (reserved != 0) {
        return E_INVALIDARG;
    }
    return com::takeErrorInfo(info);
}
