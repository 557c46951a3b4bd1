// The diagram object's dispatch interface: its members by name and by dispatch id.
#include "host/clsAnatomicalDiagram.h"
#include "host/modAD.h"

#include "platform/com/dispatch_names.h"
#include "platform/com/error_info.h"
#include "platform/com/guid.h"
#include "platform/com/text.h"
#include "platform/com/variant.h"

#include <QString>

#include <iterator>
#include <new>

namespace talven {

namespace {

// Selects the handler in Invoke: Text goes to invokeText, User to invokeUser and Method to
// invokeShowForm.
enum class Kind { Text, User, Method };

// One row of the table that both lookups search, so an id handed out by GetIDsOfNames is one that
// Invoke finds again. A new member needs a row here and, unless it is plain text, a handler of its
// own.
struct Member {
    const char* name;
    DISPID id;
    Kind kind;
    // The stored text of a Text member.
    QString (*read)(const clsAnatomicalDiagram&);
    // Null together with read in the User and ShowForm rows, so only invokeText, reached for
    // Kind::Text alone, may call the two pointers.
    void (*write)(clsAnatomicalDiagram&, const QString&);
};

// The lambdas capture nothing, which is what lets them convert to the plain function pointers of
// Member. Both searches stop at the first match, so names (ignoring case) and ids must stay
// unique.
const Member Members[] = {
    {"mvarHospNum", DISPID_clsAnatomicalDiagram_mvarHospNum, Kind::Text,
     [](const clsAnatomicalDiagram& d) { return d.mvarHospNum; },
     [](clsAnatomicalDiagram& d, const QString& v) { d.mvarHospNum = v; }},
    {"mvarIdNum", DISPID_clsAnatomicalDiagram_mvarIdNum, Kind::Text,
     [](const clsAnatomicalDiagram& d) { return d.mvarIdNum; },
     [](clsAnatomicalDiagram& d, const QString& v) { d.mvarIdNum = v; }},
    {"mvarGender", DISPID_clsAnatomicalDiagram_mvarGender, Kind::Text,
     [](const clsAnatomicalDiagram& d) { return d.mvarGender; },
     [](clsAnatomicalDiagram& d, const QString& v) { d.mvarGender = v; }},
    {"mvarDepartment", DISPID_clsAnatomicalDiagram_mvarDepartment, Kind::Text,
     [](const clsAnatomicalDiagram& d) { return d.mvarDepartment; },
     [](clsAnatomicalDiagram& d, const QString& v) { d.mvarDepartment = v; }},
    {"User", DISPID_clsAnatomicalDiagram_User, Kind::User, nullptr, nullptr},
    {"Side", DISPID_clsAnatomicalDiagram_Side, Kind::Text,
     [](const clsAnatomicalDiagram& d) { return d.Side(); },
     [](clsAnatomicalDiagram& d, const QString& v) { d.setSide(v); }},
    {"FrontBack", DISPID_clsAnatomicalDiagram_FrontBack, Kind::Text,
     [](const clsAnatomicalDiagram& d) { return d.FrontBack(); },
     [](clsAnatomicalDiagram& d, const QString& v) { d.setFrontBack(v); }},
    {"ShowForm", DISPID_clsAnatomicalDiagram_ShowForm, Kind::Method, nullptr, nullptr},
};

// Ignores case, as callers of late-bound members expect: "SIDE" and "side" both find Side. The
// text conversion can allocate, which is why GetIDsOfNames calls this inside its try block.
const Member* memberNamed(const OLECHAR* name) {
    if (!name) {
        return nullptr;
    }
    const QString spelled = QString::fromUtf16(name);
    for (const Member& member : Members) {
        if (spelled.compare(QLatin1String(member.name), Qt::CaseInsensitive) == 0) {
            return &member;
        }
    }
    return nullptr;
}

// A null result covers ids that were never handed out, such as DISPID_UNKNOWN; Invoke answers
// those with DISP_E_MEMBERNOTFOUND.
const Member* memberWithId(DISPID id) {
    for (const Member& member : Members) {
        if (member.id == id) {
            return &member;
        }
    }
    return nullptr;
}

// A put takes its one argument either positionally or named as the value being put.
HRESULT checkPutArguments(const DISPPARAMS& params) {
    // A named value is counted in both fields, so cArgs 1 with cNamedArgs 1 passes when the name
    // is DISPID_PROPERTYPUT, and cArgs 1 with cNamedArgs 0 passes as positional.
    if (params.cNamedArgs > 1 ||
        (params.cNamedArgs == 1 &&
         (!params.rgdispidNamedArgs || params.rgdispidNamedArgs[0] != DISPID_PROPERTYPUT))) {
        return DISP_E_PARAMNOTFOUND;
    }
    // The callers read rgvarg[0] right after this check, so a null array is refused here even when
    // the count is 1.
    if (params.cArgs != 1 || !params.rgvarg) {
        return DISP_E_BADPARAMCOUNT;
    }
    return S_OK;
}

// Used for property reads and for ShowForm. Named arguments are tested first, so a call with one
// named argument gets DISP_E_NONAMEDARGS rather than the count error.
HRESULT checkNoArguments(const DISPPARAMS& params) {
    if (params.cNamedArgs != 0) {
        return DISP_E_NONAMEDARGS;
    }
    return params.cArgs == 0 ? S_OK : DISP_E_BADPARAMCOUNT;
}

// A failure of the one argument: DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW.
HRESULT badArgument(HRESULT status, UINT* argumentError) {
    // The caller may pass no place for the index. With a single argument its position in rgvarg is
    // 0.
    if (argumentError) {
        *argumentError = 0;
    }
    return status;
}

// Put flags are tested before the read, so a call carrying both put and get bits writes. Whatever
// is left reads the property, including a call with DISPATCH_METHOD alone, because some callers
// don't tell a read from a method call.
HRESULT invokeText(clsAnatomicalDiagram& diagram, const Member& member, WORD flags,
                   const DISPPARAMS& params, VARIANT* result, UINT* argumentError) {
    // A text is not an object, so assigning it by reference is refused before the arguments are
    // looked at.
    if (flags & DISPATCH_PROPERTYPUTREF) {
        return DISP_E_MEMBERNOTFOUND;
    }
    if (flags & DISPATCH_PROPERTYPUT) {
        const HRESULT checked = checkPutArguments(params);
        if (FAILED(checked)) {
            return checked;
        }
        // Converted into a local first: when the conversion fails, the diagram keeps its former
        // text.
        QString text;
        const HRESULT converted = com::variantToText(params.rgvarg[0], &text);
        if (FAILED(converted)) {
            return badArgument(converted, argumentError);
        }
        member.write(diagram, text);
        return S_OK;
    }
    const HRESULT checked = checkNoArguments(params);
    if (FAILED(checked)) {
        return checked;
    }
    // A caller may ignore the value, in which case the read succeeds without making a text. The
    // type tag is set last, so the variant is marked as text only once it holds one; the caller
    // then frees it.
    if (result) {
        result->bstrVal = com::toBstr(member.read(diagram));
        result->vt = VT_BSTR;
    }
    return S_OK;
}

// Plain and by-reference puts are treated alike here, unlike in invokeText, since the value is an
// object either way.
HRESULT invokeUser(clsAnatomicalDiagram& diagram, WORD flags, const DISPPARAMS& params,
                   VARIANT* result, UINT* argumentError) {
    if (flags & (DISPATCH_PROPERTYPUTREF | DISPATCH_PROPERTYPUT)) {
        const HRESULT checked = checkPutArguments(params);
        if (FAILED(checked)) {
            return checked;
        }
        // Every conversion failure is reported as a type mismatch, whatever status the conversion
        // gave. The local reference is released when this block ends.
        com::ComPtr<IDispatch> user;
        if (FAILED(com::variantToDispatch(params.rgvarg[0], &user))) {
            return badArgument(DISP_E_TYPEMISMATCH, argumentError);
        }
        diagram.setUser(user.get());
        return S_OK;
    }
    const HRESULT checked = checkNoArguments(params);
    if (FAILED(checked)) {
        return checked;
    }
    // The wrapper adds a reference and detach passes it to the caller without releasing it, so the
    // caller's release doesn't take away the diagram's own. With no user set, the result is an
    // object variant holding a null pointer.
    if (result) {
        result->vt = VT_DISPATCH;
        result->pdispVal = com::ComPtr<IDispatch>(diagram.User()).detach();
    }
    return S_OK;
}

// Runs only when the method bit is set; a property read or put of ShowForm finds no member. There
// is no value to return, so result stays as Invoke initialized it.
HRESULT invokeShowForm(clsAnatomicalDiagram& diagram, WORD flags, const DISPPARAMS& params,
                       VARIANT* result, EXCEPINFO* exception) {
    if (!(flags & DISPATCH_METHOD)) {
        return DISP_E_MEMBERNOTFOUND;
    }
    const HRESULT checked = checkNoArguments(params);
    if (FAILED(checked)) {
        return checked;
    }
    // Blocks until the editor window is unloaded. Failures come back in the outcome, not as
    // exceptions.
    const ShowFormOutcome outcome = showEditorFor(&diagram);
    if (SUCCEEDED(outcome.status)) {
        return outcome.status;
    }
    // Without a place for the details the bare status is returned and the description is lost;
    // with one, DISP_E_EXCEPTION tells the caller to look there for the real status.
    if (!exception) {
        return outcome.status;
    }
    com::fillExceptionInfo(exception, outcome.status, QStringLiteral("prjTalvenDLL"),
                           outcome.description);
    return DISP_E_EXCEPTION;
}

} // namespace

// Zero tells callers there is no type information, so they have to work through names and ids.
HRESULT clsAnatomicalDiagram::GetTypeInfoCount(UINT* count) {
    if (!count) {
        return E_POINTER;
    }
    *count = 0;
    return enterCall();
}

// With a count of zero no index is valid, so every call that gets past enterCall ends in
// DISP_E_BADINDEX.
HRESULT clsAnatomicalDiagram::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (!info) {
        return E_POINTER;
    }
    *info = nullptr;
    const HRESULT entered = enterCall();
    return FAILED(entered) ? entered : DISP_E_BADINDEX;
}

HRESULT clsAnatomicalDiagram::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) {
    const HRESULT entered = enterCall();
    if (FAILED(entered)) {
        return entered;
    }
    const HRESULT checked = com::beginGetIDsOfNames(riid, names, count, ids);
    if (FAILED(checked)) {
        return checked;
    }
    // Returns before names[0] is read, since an empty request has no first name.
    if (count == 0) {
        return S_OK;
    }
    try {
        // Only the first name is a member; later ones would name its parameters. Asking for "Side"
        // plus one more name still stores the id of Side but returns DISP_E_UNKNOWNNAME.
        const Member* member = memberNamed(names[0]);
        if (!member) {
            return DISP_E_UNKNOWNNAME;
        }
        ids[0] = member->id;
        // No member has named arguments.
        return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

// Checks the call from the outside in (entry, interface id, member, flags), then leaves the
// argument checks to the handler for the member's kind.
HRESULT clsAnatomicalDiagram::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argumentError) {
    // The result is output only: whatever the caller left in it is not this call's to free.
    if (result) {
        com::initVariant(result);
    }
    const HRESULT entered = enterCall();
    if (FAILED(entered)) {
        return entered;
    }
    if (com::isMissing(&riid)) {
        return E_INVALIDARG;
    }
    if (riid != IID_NULL) {
        return DISP_E_UNKNOWNINTERFACE;
    }
    const Member* member = memberWithId(id);
    if (!member) {
        return DISP_E_MEMBERNOTFOUND;
    }
    // Null params count as an empty argument list: reads and ShowForm go ahead, while a put fails
    // with DISP_E_BADPARAMCOUNT.
    const DISPPARAMS none{nullptr, nullptr, 0, 0};
    const DISPPARAMS& arguments = params ? *params : none;
    if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT |
                   DISPATCH_PROPERTYPUTREF))) {
        return E_INVALIDARG;
    }
    // No exception may cross the binary interface to the caller, which may not be C++, so
    // everything thrown below becomes a status.
    try {
        switch (member->kind) {
        case Kind::Text:
            return invokeText(*this, *member, flags, arguments, result, argumentError);
        case Kind::User:
            return invokeUser(*this, flags, arguments, result, argumentError);
        case Kind::Method:
            return invokeShowForm(*this, flags, arguments, result, exception);
        }
    } catch (const std::bad_alloc&) {
        com::fillExceptionInfo(exception, E_OUTOFMEMORY, QStringLiteral("prjTalvenDLL"),
                               QStringLiteral("Out of memory"));
        return exception ? DISP_E_EXCEPTION : E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
    // Every Kind returns inside the switch; this line answers only for a value outside the
    // enumeration.
    return DISP_E_MEMBERNOTFOUND;
}

} // namespace talven
