// The library's in-process server entry points and its application object.
#include "host/class_registration.h"
#include "host/clsAnatomicalDiagram.h"
#include "host/connection_object.h"
#include "host/connection_registration.h"
#include "platform/com/class_factory.h"
#include "platform/com/com_ptr.h"
#include "platform/com/error_info.h"
#include "platform/com/guid.h"
#include "platform/com/module.h"
#include "platform/com/registry.h"
#include "platform/com/server_lifetime.h"
#include "prjTalvenDLL/prjTalvenDLL.h"

#include <new>

using talven::clsAnatomicalDiagram;

namespace {

// Looks the path up from the address of a function inside this library, so it finds this file and
// not the host's executable.
QString thisLibrary() {
    return talven::com::modulePath(reinterpret_cast<const void*>(&DllGetClassObject));
}

// Both classes of the library: the diagram object and the connection hosts may lend it.
QList<talven::com::RegistryValue> registration(const QString& library) {
    return talven::classRegistration(library) + talven::connectionClassRegistration(library);
}

// IID_NULL is passed because these failures come from exported functions, not from a member of an
// interface.
void reportFailure(const QString& description) {
    talven::com::setErrorInfo(IID_NULL, QStringLiteral("prjTalvenDLL"), description);
}

// Enters or removes both classes in the registry of the scope; a failure's reason is kept for
// GetErrorInfo.
HRESULT changeRegistration(bool install, talven::com::RegistryScope scope) {
    // Dropped first so that a caller asking GetErrorInfo after this call doesn't get the reason of
    // an earlier failure.
    talven::com::clearErrorInfo();
    try {
        const QString library = thisLibrary();
        // Only installing needs the path, as it is written into the registry; removal goes on
        // without it.
        if (install && library.isEmpty()) {
            reportFailure(QStringLiteral("The path of the library cannot be found."));
            return SELFREG_E_CLASS;
        }
        // Both directions build the same list, so a value added to either class's registration is
        // also covered by removal.
        const talven::com::RegistryOutcome outcome =
            install ? talven::com::writeRegistry(registration(library), scope)
                    : talven::com::removeFromRegistry(registration(library), scope);
        if (outcome.ok()) {
            return S_OK;
        }
        reportFailure(outcome.problem);
        // Lack of rights gets its own status, so an installer can tell it from other failures and
        // ask for elevation.
        return outcome.needsAdministrator ? E_ACCESSDENIED : SELFREG_E_CLASS;
    } catch (...) {
        return SELFREG_E_CLASS;
    }
}

} // namespace

// Registers for the current user only; DllInstall with "machine" is the way to the machine-wide
// scope.
TALVEN_API HRESULT TALVEN_STDCALL DllRegisterServer(void) {
    return changeRegistration(true, talven::com::RegistryScope::User);
}

TALVEN_API HRESULT TALVEN_STDCALL DllUnregisterServer(void) {
    return changeRegistration(false, talven::com::RegistryScope::User);
}

// The scope is trimmed and compared without case, so " User " works. Null or blank text matches
// neither word and is refused with E_INVALIDARG; there is no default scope.
TALVEN_API HRESULT TALVEN_STDCALL DllInstall(BOOL install, LPCOLESTR scope) {
    // Also done here, because a failure while reading the scope returns before changeRegistration
    // would clear the old reason.
    talven::com::clearErrorInfo();
    try {
        const QString asked = scope ? QString::fromUtf16(scope).trimmed() : QString();
        if (asked.compare(QLatin1String("user"), Qt::CaseInsensitive) == 0) {
            return changeRegistration(install, talven::com::RegistryScope::User);
        }
        if (asked.compare(QLatin1String("machine"), Qt::CaseInsensitive) == 0) {
            return changeRegistration(install, talven::com::RegistryScope::Machine);
        }
        reportFailure(
            QStringLiteral("Registration is for \"user\" or \"machine\", not \"%1\".").arg(asked));
        return E_INVALIDARG;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return SELFREG_E_CLASS;
    }
}

// Hands out the class factory for either of the two classes; the caller then creates objects
// through it. The output is nulled before the other checks, so each later failure that returns
// from here leaves a null pointer.
TALVEN_API HRESULT TALVEN_STDCALL DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    // From C these reference parameters are plain pointers and can be null, so they are tested
    // before the comparisons read through them.
    if (talven::com::isMissing(&clsid) || talven::com::isMissing(&riid)) {
        return E_INVALIDARG;
    }
    // The factory's own QueryInterface decides whether riid is supported, and its status is
    // returned as it is.
    if (clsid == CLSID_Connection) {
        return talven::com::ClassFactory<talven::ConnectionObject>::instance()->QueryInterface(
            riid, object);
    }
    if (clsid != CLSID_clsAnatomicalDiagram) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return talven::com::ClassFactory<clsAnatomicalDiagram>::instance()->QueryInterface(riid,
                                                                                       object);
}

// S_FALSE keeps the library loaded; unloading it while in use would leave callers with pointers
// into code that is gone.
TALVEN_API HRESULT TALVEN_STDCALL DllCanUnloadNow(void) {
    return talven::com::serverInUse() ? S_FALSE : S_OK;
}

// Returns the same diagram object at each call, created at the first one. It is created separately
// from the instance objAD makes for itself, so setting its properties doesn't reach the editor
// until ShowForm is called on it.
TALVEN_API HRESULT TALVEN_STDCALL prjTalvenDLL_GetAppObject(REFIID riid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    if (talven::com::isMissing(&riid)) {
        return E_INVALIDARG;
    }
    // If creating the object throws, the static stays uninitialized and the next call tries again.
    try {
        // Held for the life of the library, like objAD's instance.
        static auto* predeclared = new talven::com::ComPtr<clsAnatomicalDiagram>(
            talven::com::ComPtr<clsAnatomicalDiagram>::adopt(clsAnatomicalDiagram::Create()));
        return (*predeclared)->QueryInterface(riid, object);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}
