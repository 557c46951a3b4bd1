/*
 * Keeps at most one error object per thread and builds the error texts handed to callers.
 * setErrorInfo parks a reference-counted object in the thread's slot, clearErrorInfo drops it, and
 * takeErrorInfo moves the slot's reference out, so a second take yields S_FALSE until another
 * failure is set. fillExceptionInfo does not touch the slot; it writes a failure straight into the
 * caller's EXCEPINFO.
 */
#include "platform/com/error_info.h"

#include "platform/com/com_ptr.h"
#include "platform/com/guid.h"
#include "platform/com/server_lifetime.h"
#include "platform/com/text.h"

#include <atomic>
#include <cstring>

namespace talven::com {

namespace {

class ErrorInfo final : public IErrorInfo {
public:
    // An error object the host still holds keeps the library's code in use.
    ErrorInfo(const GUID& interfaceId, const QString& source, const QString& description)
        : interfaceId_(interfaceId), source_(source), description_(description) {
        objectCreated();
    }
    ErrorInfo(const ErrorInfo&) = delete;
    ErrorInfo& operator=(const ErrorInfo&) = delete;

    HRESULT TALVEN_STDCALL QueryInterface(REFIID riid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        *object = nullptr;
        if (isMissing(&riid)) {
            return E_INVALIDARG;
        }
        if (riid == IID_IUnknown || riid == IID_IErrorInfo) {
            *object = static_cast<IErrorInfo*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG TALVEN_STDCALL AddRef() override { return ++references_; }
    ULONG TALVEN_STDCALL Release() override {
        // The new count is kept in a local because the object may be deleted before the return;
        // reading references_ again would touch freed memory.
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    HRESULT TALVEN_STDCALL GetGUID(GUID* guid) override {
        if (!guid) {
            return E_POINTER;
        }
        *guid = interfaceId_;
        return S_OK;
    }
    HRESULT TALVEN_STDCALL GetSource(BSTR* source) override { return textOut(source_, source); }
    HRESULT TALVEN_STDCALL GetDescription(BSTR* description) override {
        return textOut(description_, description);
    }
    HRESULT TALVEN_STDCALL GetHelpFile(BSTR* helpFile) override {
        if (!helpFile) {
            return E_POINTER;
        }
        *helpFile = nullptr;
        return S_OK;
    }
    HRESULT TALVEN_STDCALL GetHelpContext(DWORD* helpContext) override {
        if (!helpContext) {
            return E_POINTER;
        }
        *helpContext = 0;
        return S_OK;
    }

private:
    // Private, so that an object ends only through Release and cannot be placed on the stack.
    ~ErrorInfo() { objectDestroyed(); }

    // Each call allocates a fresh copy, so the caller's text does not depend on how long this
    // object lives.
    static HRESULT textOut(const QString& text, BSTR* out) {
        if (!out) {
            return E_POINTER;
        }
        *out = allocText(reinterpret_cast<const OLECHAR*>(text.utf16()), std::size_t(text.size()));
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    // Starts at 1 for the creator. setErrorInfo therefore adopts the new pointer: ComPtr's
    // constructor would add a second reference and the object would never be deleted.
    std::atomic<ULONG> references_{1};
    GUID interfaceId_;
    QString source_;
    QString description_;
};

// Each thread gets its own slot on first use, and the slot releases what it still holds when the
// thread ends.
ComPtr<IErrorInfo>& slot() {
    thread_local ComPtr<IErrorInfo> kept;
    return kept;
}

} // namespace

void setErrorInfo(const GUID& interfaceId, const QString& source, const QString& description) {
    try {
        // The new object is complete before the assignment releases the old one. If building it
        // throws, the old one is dropped too, so an earlier failure is not taken for this one.
        slot() = ComPtr<IErrorInfo>::adopt(new ErrorInfo(interfaceId, source, description));
    } catch (...) {
        // Without memory there is no description to keep; the status still tells the failure.
        slot().reset();
    }
}

void clearErrorInfo() {
    slot().reset();
}

HRESULT takeErrorInfo(IErrorInfo** info) {
    if (!info) {
        return E_POINTER;
    }
    *info = slot().detach();
    return *info ? S_OK : S_FALSE;
}

void fillExceptionInfo(EXCEPINFO* exception, HRESULT status, const QString& source,
                       const QString& description) {
    if (!exception) {
        return;
    }
    // Old contents count as uninitialised: pointers already in the structure are overwritten, not
    // freed. The help file and the deferred callback stay null.
    std::memset(exception, 0, sizeof *exception);
    exception->scode = status;
    exception->bstrSource =
        allocText(reinterpret_cast<const OLECHAR*>(source.utf16()), std::size_t(source.size()));
    exception->bstrDescription = allocText(reinterpret_cast<const OLECHAR*>(description.utf16()),
                                           std::size_t(description.size()));
}

} // namespace talven::com
