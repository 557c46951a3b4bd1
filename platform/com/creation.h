#pragma once

#include "prjTalvenDLL/com.h"

#include <QString>

namespace talven::com {

// The class identifier registered for a registered name (case-insensitive).
HRESULT classIdFromName(const QString& registeredName, CLSID* clsid);

// Loads the library registered for the class (it stays loaded) and creates an object through
// its DllGetClassObject.
HRESULT createRegisteredInstance(const CLSID& clsid, IUnknown* outer, DWORD context,
                                 const IID& riid, void** object);

} // namespace talven::com
