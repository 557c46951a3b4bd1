#include "platform/com/creation.h"

#include "platform/com/com_ptr.h"
#include "platform/com/guid.h"
#include "platform/com/registry.h"

#include <QDir>
#include <QFile>

#include <dlfcn.h>
#include <sys/stat.h>

namespace talven::com {

namespace {

using GetClassObject = HRESULT(TALVEN_STDCALL*)(REFCLSID, REFIID, void**);

} // namespace

HRESULT classIdFromName(const QString& registeredName, CLSID* clsid) {
    if (!clsid) {
        return E_INVALIDARG;
    }
    if (registeredName.isEmpty() || registeredName.contains(QLatin1Char('\\')) ||
        registeredName.contains(QLatin1Char('/'))) {
        return CO_E_CLASSSTRING;
    }
    const std::optional<QString> text =
        readRegistry(registeredName + QStringLiteral("\\CLSID"), QString());
    const std::optional<GUID> id = text ? guidFromString(text->trimmed()) : std::nullopt;
    if (!id) {
        return CO_E_CLASSSTRING;
    }
    *clsid = *id;
    return S_OK;
}

HRESULT createRegisteredInstance(const CLSID& clsid, IUnknown* outer, DWORD context,
                                 const IID& riid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    if (!(context & CLSCTX_INPROC_SERVER)) {
        return REGDB_E_CLASSNOTREG;
    }
    const std::optional<QString> library = readRegistry(
        QStringLiteral("CLSID\\%1\\InprocServer32").arg(guidToString(clsid)), QString());
    if (!library || library->isEmpty()) {
        return REGDB_E_CLASSNOTREG;
    }
    // A bare or relative name would be looked up on the library search path or in the current
    // folder, where anyone may have put a library of that name.
    if (!QDir::isAbsolutePath(*library)) {
        return CO_E_DLLNOTFOUND;
    }
    // Only a regular file is loaded: opening a FIFO or a device would block or read endlessly.
    struct stat libraryInfo {};
    if (::stat(QFile::encodeName(*library).constData(), &libraryInfo) != 0 ||
        !S_ISREG(libraryInfo.st_mode)) {
        return CO_E_DLLNOTFOUND;
    }
    // Objects of the library may outlive any count kept here, so it is never unloaded.
    void* handle = dlopen(QFile::encodeName(*library).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        return CO_E_DLLNOTFOUND;
    }
    const auto getClassObject =
        reinterpret_cast<GetClassObject>(dlsym(handle, "DllGetClassObject"));
    if (!getClassObject) {
        return CO_E_ERRORINDLL;
    }
    ComPtr<IClassFactory> factory;
    const HRESULT found =
        getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(factory.put()));
    if (FAILED(found)) {
        return found;
    }
    if (!factory) {
        return E_UNEXPECTED;
    }
    return factory->CreateInstance(outer, riid, object);
}

} // namespace talven::com
