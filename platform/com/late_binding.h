#pragma once

#include "platform/com/variant.h"
#include "prjTalvenDLL/com.h"

#include <QString>

namespace talven::com {

// Reads a property of a dispatch object by name, as a late-bound call does: GetIDsOfNames,
// then Invoke with DISPATCH_PROPERTYGET (and, for an object that answers the name only as a
// method, DISPATCH_METHOD). Throws toolkit::ToolkitError with the failure's number and
// description: 91 for no object, 438 for a name the object does not answer, the object's own
// description when it raises an error.
Variant getProperty(IDispatch* object, const QString& name);

} // namespace talven::com
