/*
 * Creates COM objects for hosts through one shared factory per class T. CreateInstance builds a T,
 * asks it for the requested interface and hands that reference to the caller. The factory holds no
 * state of its own; LockServer passes its request on to the library-wide lifetime code.
 */
#pragma once

#include "platform/com/guid.h"
#include "platform/com/server_lifetime.h"
#include "prjTalvenDLL/com.h"

#include <new>

namespace talven::com {

// The class object of T: one per library, never deleted, so its references do not count.
// T::Create() makes an object holding one reference, the caller's.
template <typename T> class ClassFactory final : public IClassFactory {
public:
    static ClassFactory* instance() {
        static ClassFactory factory;
        return &factory;
    }

    HRESULT TALVEN_STDCALL QueryInterface(REFIID riid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        *object = nullptr;
        if (isMissing(&riid)) {
            return E_INVALIDARG;
        }
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG TALVEN_STDCALL AddRef() override { return 2; }
    ULONG TALVEN_STDCALL Release() override { return 1; }

    HRESULT TALVEN_STDCALL CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        *object = nullptr;
        if (isMissing(&riid)) {
            return E_INVALIDARG;
        }
        if (outer) {
            return CLASS_E_NOAGGREGATION;
        }
        T* created = nullptr;
        // Exceptions must not cross the COM boundary, so they become status codes here.
        try {
            created = T::Create();
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_UNEXPECTED;
        }
        // On success the count goes from 1 to 2 and back to 1, the caller's; if the interface is
        // refused, Release drops the only reference and the new object goes away.
        const HRESULT status = created->QueryInterface(riid, object);
        created->Release();
        return status;
    }
    // Holding the factory pointer counts for nothing, so a host keeping only that needs this lock.
    HRESULT TALVEN_STDCALL LockServer(BOOL lock) override {
        lockServer(lock != 0);
        return S_OK;
    }

private:
    ClassFactory() = default;
};

} // namespace talven::com
