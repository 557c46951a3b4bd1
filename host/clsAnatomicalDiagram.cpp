/*
 * Implements the lifetime, interface lookup and property accessors of the diagram object. A text
 * accessor passes through readText or writeText, which first let enterCall check the thread and
 * clear old error information, and then convert between BSTR and QString. The user object is held
 * by counted reference instead. Failures leave as HRESULTs, since a C++ exception must not cross
 * into a COM host.
 */
#include "host/clsAnatomicalDiagram.h"

#include "platform/com/error_info.h"
#include "platform/com/guid.h"
#include "platform/com/server_lifetime.h"
#include "platform/com/text.h"

#include <new>

namespace talven {

namespace {

// Accessors fail only for lack of memory or a missing place for the result.
HRESULT outOfMemory() {
    com::setErrorInfo(IID__clsAnatomicalDiagram, QStringLiteral("prjTalvenDLL"),
                      QStringLiteral("Out of memory"));
    return E_OUTOFMEMORY;
}

// The caller owns the returned BSTR and frees it with SysFreeString. Running out of memory sets
// the result to null, so the caller never frees a stale pointer.
HRESULT getText(const QString& field, BSTR* value) {
    if (!value) {
        return E_POINTER;
    }
    try {
        *value = com::toBstr(field);
        return S_OK;
    } catch (const std::bad_alloc&) {
        *value = nullptr;
        return outOfMemory();
    }
}

HRESULT putText(QString& field, BSTR value) {
    try {
        field = com::toQString(value);
        return S_OK;
    } catch (const std::bad_alloc&) {
        return outOfMemory();
    }
}

} // namespace

// Lets std::bad_alloc through, so code called by a COM host must catch it.
clsAnatomicalDiagram* clsAnatomicalDiagram::Create() {
    return new clsAnatomicalDiagram();
}

// Pairs with objectDestroyed in the destructor. Both are private, so an object starts in Create
// and ends in Release, and the two calls stay balanced.
clsAnatomicalDiagram::clsAnatomicalDiagram() {
    com::objectCreated();
}

clsAnatomicalDiagram::~clsAnatomicalDiagram() {
    com::objectDestroyed();
}

HRESULT clsAnatomicalDiagram::enterCall() const {
    // creator_ is const and set at construction, so it can be compared from another thread without
    // a lock.
    if (std::this_thread::get_id() != creator_) {
        com::setErrorInfo(IID__clsAnatomicalDiagram, QStringLiteral("prjTalvenDLL"),
                          QStringLiteral("The diagram object was called on a thread other than "
                                         "the one that created it"));
        return RPC_E_WRONG_THREAD;
    }
    com::clearErrorInfo();
    return S_OK;
}

HRESULT clsAnatomicalDiagram::QueryInterface(REFIID riid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    // A reference is a plain pointer in the binary interface, and a host can pass null for it. Its
    // address is tested before the comparisons below read through it.
    if (com::isMissing(&riid)) {
        return E_INVALIDARG;
    }
    // Both base interfaces derive from IUnknown, so the object holds two such pointers. COM tells
    // objects apart by the IUnknown pointer, so the answer must be the same one each time.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID__clsAnatomicalDiagram) {
        *object = static_cast<_clsAnatomicalDiagram*>(this);
    } else if (riid == IID_ISupportErrorInfo) {
        *object = static_cast<ISupportErrorInfo*>(this);
    } else {
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG clsAnatomicalDiagram::AddRef() {
    return ++references_;
}

ULONG clsAnatomicalDiagram::Release() {
    // The count is kept in a local because the members are gone after the delete.
    const ULONG left = --references_;
    if (left == 0) {
        delete this;
    }
    return left;
}

// Empties the result before the thread check, so a refused call still hands back null. With a null
// place on the right thread, getText answers E_POINTER.
HRESULT clsAnatomicalDiagram::readText(const QString& field, BSTR* value) const {
    if (value) {
        *value = nullptr;
    }
    const HRESULT entered = enterCall();
    return FAILED(entered) ? entered : getText(field, value);
}

HRESULT clsAnatomicalDiagram::writeText(QString& field, BSTR value) {
    const HRESULT entered = enterCall();
    return FAILED(entered) ? entered : putText(field, value);
}

HRESULT clsAnatomicalDiagram::get_mvarHospNum(BSTR* value) {
    return readText(mvarHospNum, value);
}
HRESULT clsAnatomicalDiagram::put_mvarHospNum(BSTR value) {
    return writeText(mvarHospNum, value);
}
HRESULT clsAnatomicalDiagram::get_mvarIdNum(BSTR* value) {
    return readText(mvarIdNum, value);
}
HRESULT clsAnatomicalDiagram::put_mvarIdNum(BSTR value) {
    return writeText(mvarIdNum, value);
}
HRESULT clsAnatomicalDiagram::get_mvarGender(BSTR* value) {
    return readText(mvarGender, value);
}
HRESULT clsAnatomicalDiagram::put_mvarGender(BSTR value) {
    return writeText(mvarGender, value);
}
HRESULT clsAnatomicalDiagram::get_mvarDepartment(BSTR* value) {
    return readText(mvarDepartment, value);
}
HRESULT clsAnatomicalDiagram::put_mvarDepartment(BSTR value) {
    return writeText(mvarDepartment, value);
}

// A null place is refused before enterCall, so the earlier error information stays. With no user
// object the call succeeds and returns null.
HRESULT clsAnatomicalDiagram::get_User(IDispatch** value) {
    if (!value) {
        return E_POINTER;
    }
    *value = nullptr;
    const HRESULT entered = enterCall();
    if (FAILED(entered)) {
        return entered;
    }
    *value = user_.get();
    // The caller gets a reference of its own and must release it.
    if (*value) {
        (*value)->AddRef();
    }
    return S_OK;
}

// Assigning by value has nothing else to mean for an object held by reference, so it holds
// the reference too.
HRESULT clsAnatomicalDiagram::put_User(IDispatch* value) {
    return putref_User(value);
}

HRESULT clsAnatomicalDiagram::putref_User(IDispatch* value) {
    const HRESULT entered = enterCall();
    if (FAILED(entered)) {
        return entered;
    }
    // The old object is released after the new one is held, so replacing an object by itself
    // keeps it.
    setUser(value);
    return S_OK;
}

HRESULT clsAnatomicalDiagram::put_Side(BSTR value) {
    return writeText(side_, value);
}
HRESULT clsAnatomicalDiagram::get_Side(BSTR* value) {
    return readText(side_, value);
}
HRESULT clsAnatomicalDiagram::put_FrontBack(BSTR value) {
    return writeText(frontBack_, value);
}
HRESULT clsAnatomicalDiagram::get_FrontBack(BSTR* value) {
    return readText(frontBack_, value);
}

// Skips enterCall on purpose of order: a host asks this after a failure and before GetErrorInfo,
// and clearing here would lose the description. IDispatch, for one, gets S_FALSE.
HRESULT clsAnatomicalDiagram::InterfaceSupportsErrorInfo(REFIID riid) {
    if (com::isMissing(&riid)) {
        return E_INVALIDARG;
    }
    return riid == IID__clsAnatomicalDiagram ? S_OK : S_FALSE;
}

} // namespace talven
