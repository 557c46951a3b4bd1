/*
 * Reads a property of a dispatch object by name and turns failures into thrown ToolkitErrors.
 * getProperty resolves the name to an identifier, then invokes it as a property and, if no such
 * member is found, as a method. Errors the object describes in EXCEPINFO go through
 * raiseException, those known only by their status through raiseStatus.
 */
#include "platform/com/late_binding.h"

#include "platform/com/com_ptr.h"
#include "platform/com/status.h"
#include "platform/com/text.h"
#include "platform/toolkit/toolkit_error.h"

#include <cstdint>
#include <cstring>

namespace talven::com {

namespace {

constexpr LCID EnglishUnitedStates = 1033;

[[noreturn]] void raiseStatus(HRESULT status, const QString& name) {
    const RuntimeError error = errorFromStatus(status);
    // Only 438 names the member: for "Width" the text ends in " (Width)".
    if (error.number == 438) {
        throw toolkit::ToolkitError(error.number,
                                    QStringLiteral("%1 (%2)").arg(error.description, name));
    }
    throw toolkit::ToolkitError(error.number, error.description);
}

// The error an object raised through EXCEPINFO; frees its texts.
[[noreturn]] void raiseException(EXCEPINFO& exception, const QString& name) {
    // Must run before the texts are read, since an object may leave them to be filled in by this
    // callback.
    if (exception.pfnDeferredFillIn) {
        exception.pfnDeferredFillIn(&exception);
    }
    const QString description = toQString(exception.bstrDescription);
    freeText(exception.bstrSource);
    freeText(exception.bstrDescription);
    freeText(exception.bstrHelpFile);
    // scode wins; wCode counts only when scode is 0.
    const HRESULT status =
        exception.scode ? exception.scode : statusFromErrorNumber(exception.wCode);
    RuntimeError error = errorFromStatus(status);
    if (!description.isEmpty()) {
        error.description = description;
    }
    if (error.description.isEmpty()) {
        raiseStatus(status, name);
    }
    throw toolkit::ToolkitError(error.number, error.description);
}

} // namespace

Variant getProperty(IDispatch* object, const QString& name) {
    if (!object) {
        throw toolkit::ToolkitError(
            91, QStringLiteral("Object variable or With block variable not set"));
    }
    // The object may drop its last other reference to itself while it answers.
    const ComPtr<IDispatch> keep(object);
    // GetIDsOfNames takes a writable pointer, so it gets a copy and the caller's string stays
    // unchanged.
    QString spelled = name;
    LPOLESTR names[] = {reinterpret_cast<LPOLESTR>(spelled.data())};
    DISPID id = DISPID_UNKNOWN;
    const HRESULT named = object->GetIDsOfNames(IID_NULL, names, 1, EnglishUnitedStates, &id);
    if (FAILED(named)) {
        raiseStatus(named, name);
    }
    // The second pass runs only after DISP_E_MEMBERNOTFOUND from the first; another failure is
    // raised at once, so a getter that failed is not called again as a method.
    for (const WORD flags : {WORD(DISPATCH_PROPERTYGET), WORD(DISPATCH_METHOD)}) {
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        Variant result;
        EXCEPINFO exception;
        // Zeroed on each pass so that raiseException frees only texts the object has set.
        std::memset(&exception, 0, sizeof exception);
        UINT argumentError = 0;
        const HRESULT status = object->Invoke(id, IID_NULL, EnglishUnitedStates, flags, &none,
                                              result.get(), &exception, &argumentError);
        if (SUCCEEDED(status)) {
            return result;
        }
        if (status == DISP_E_EXCEPTION) {
            raiseException(exception, name);
        }
        if (status != DISP_E_MEMBERNOTFOUND || flags == DISPATCH_METHOD) {
            raiseStatus(status, name);
        }
    }
    // The method pass has already returned or thrown by here; this call tells the compiler that no
    // path ends without a value.
    raiseStatus(DISP_E_MEMBERNOTFOUND, name);
}

} // namespace talven::com
