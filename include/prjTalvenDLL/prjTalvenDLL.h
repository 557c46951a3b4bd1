#pragma once

/* The diagram object clsAnatomicalDiagram: its identifiers, its default interface
 * _clsAnatomicalDiagram (dual: reached through its v-table or through IDispatch by the
 * dispatch ids below), and the library's in-process server entry points. Usable from C and
 * C++.
 *
 * A host loads libprjTalvenDLL.so and either asks DllGetClassObject for the class factory of
 * CLSID_clsAnatomicalDiagram, or, after DllRegisterServer, creates the class by its registered
 * name (CLSIDFromProgID and CoCreateInstance in com.h). It sets the properties and calls
 * ShowForm, which returns when the editor window has been closed. Every member returns a
 * status code; a failure's description is available from GetErrorInfo (v-table calls) or in
 * the EXCEPINFO of Invoke (dispatch calls). */

#include "prjTalvenDLL/com.h"

/* Type library prjTalvenDLL, version 1.0, locale 1033:
 * {B5853DDA-F5EE-468A-A116-838860C44228} */
TALVEN_DEFINE_GUID(LIBID_prjTalvenDLL, 0xB5853DDA, 0xF5EE, 0x468A, 0xA1, 0x16, 0x83, 0x88, 0x60,
                   0xC4, 0x42, 0x28);
/* Class clsAnatomicalDiagram: {1ABAEC73-F93F-4EEB-B402-AD52FD5C046E} */
TALVEN_DEFINE_GUID(CLSID_clsAnatomicalDiagram, 0x1ABAEC73, 0xF93F, 0x4EEB, 0xB4, 0x02, 0xAD, 0x52,
                   0xFD, 0x5C, 0x04, 0x6E);
/* Default interface _clsAnatomicalDiagram: {DFFAA67B-9EFA-4081-82C1-95C143ACCF93} */
TALVEN_DEFINE_GUID(IID__clsAnatomicalDiagram, 0xDFFAA67B, 0x9EFA, 0x4081, 0x82, 0xC1, 0x95, 0xC1,
                   0x43, 0xAC, 0xCF, 0x93);

#define TALVEN_PROGID_clsAnatomicalDiagram "prjTalvenDLL.clsAnatomicalDiagram"

/* Class Connection: {6FBC73F5-E470-4FC7-A6E6-44D3B1651BB2}, registered name
 * "prjTalvenDLL.Connection". A database connection a host creates and opens with a connection
 * string, as it would the platform's data access connection, and puts in its user object's
 * sqlconnection. A dispatch object (IDispatch only) with:
 *   Open(ConnectionString)  method; opens the connection (see docs/host_interface.md for the
 *                           connection string: the embedded SQLite folder or ODBC)
 *   Close                   method; closes it (closing a closed one does nothing)
 *   Execute(CommandText)    method; runs one statement, its result discarded
 *   State                   property, 0 closed, 1 open
 *   ConnectionString        property, the string it was opened with (text)
 *   ConnectionName          property, the name the component finds the connection by (text)
 * Failures come back as DISP_E_EXCEPTION with the database's description. */
TALVEN_DEFINE_GUID(CLSID_Connection, 0x6FBC73F5, 0xE470, 0x4FC7, 0xA6, 0xE6, 0x44, 0xD3, 0xB1,
                   0x65, 0x1B, 0xB2);
#define TALVEN_PROGID_Connection "prjTalvenDLL.Connection"
#define TALVEN_TYPELIB_NAME "prjTalvenDLL"
#define TALVEN_TYPELIB_VERSION_MAJOR 1
#define TALVEN_TYPELIB_VERSION_MINOR 0
#define TALVEN_TYPELIB_LOCALE 1033

/* Dispatch ids of the members; a property's get and put share one id. The put-by-value
 * accessor of User has none. */
#define DISPID_clsAnatomicalDiagram_mvarHospNum ((DISPID)0x40030000)
#define DISPID_clsAnatomicalDiagram_mvarIdNum ((DISPID)0x40030001)
#define DISPID_clsAnatomicalDiagram_mvarGender ((DISPID)0x40030002)
#define DISPID_clsAnatomicalDiagram_mvarDepartment ((DISPID)0x40030003)
#define DISPID_clsAnatomicalDiagram_User ((DISPID)0x40030006)
#define DISPID_clsAnatomicalDiagram_FrontBack ((DISPID)0x68030000)
#define DISPID_clsAnatomicalDiagram_Side ((DISPID)0x68030001)
#define DISPID_clsAnatomicalDiagram_ShowForm ((DISPID)0x60030002)

/* Members after the seven IDispatch members, in v-table order. Texts passed in are copied
 * (the caller keeps ownership); texts passed out are new and the caller frees them with
 * SysFreeString; a text never set reads as an empty (non-null) text. User holds a reference to
 * the host user object: a put replaces it and releases the old one; the get adds a reference
 * for the caller (null when there is none). */
#ifdef __cplusplus

struct _clsAnatomicalDiagram : public IDispatch {
    /* 1, 2 */
    virtual HRESULT TALVEN_STDCALL get_mvarHospNum(BSTR* value) = 0;
    virtual HRESULT TALVEN_STDCALL put_mvarHospNum(BSTR value) = 0;
    /* 3, 4 */
    virtual HRESULT TALVEN_STDCALL get_mvarIdNum(BSTR* value) = 0;
    virtual HRESULT TALVEN_STDCALL put_mvarIdNum(BSTR value) = 0;
    /* 5, 6 */
    virtual HRESULT TALVEN_STDCALL get_mvarGender(BSTR* value) = 0;
    virtual HRESULT TALVEN_STDCALL put_mvarGender(BSTR value) = 0;
    /* 7, 8 */
    virtual HRESULT TALVEN_STDCALL get_mvarDepartment(BSTR* value) = 0;
    virtual HRESULT TALVEN_STDCALL put_mvarDepartment(BSTR value) = 0;
    /* 9 */
    virtual HRESULT TALVEN_STDCALL get_User(IDispatch** value) = 0;
    /* 10: put by value; stores the reference like 11 */
    virtual HRESULT TALVEN_STDCALL put_User(IDispatch* value) = 0;
    /* 11: put by reference */
    virtual HRESULT TALVEN_STDCALL putref_User(IDispatch* value) = 0;
    /* 12, 13 */
    virtual HRESULT TALVEN_STDCALL put_Side(BSTR value) = 0;
    virtual HRESULT TALVEN_STDCALL get_Side(BSTR* value) = 0;
    /* 14, 15 */
    virtual HRESULT TALVEN_STDCALL put_FrontBack(BSTR value) = 0;
    virtual HRESULT TALVEN_STDCALL get_FrontBack(BSTR* value) = 0;
    /* 16: opens the editor window modally; returns once it has been closed */
    virtual HRESULT TALVEN_STDCALL ShowForm() = 0;
};

#else

typedef struct _clsAnatomicalDiagram _clsAnatomicalDiagram;
typedef struct _clsAnatomicalDiagramVtbl {
    HRESULT(TALVEN_STDCALL* QueryInterface)
    (_clsAnatomicalDiagram* This, REFIID riid, void** object);
    ULONG(TALVEN_STDCALL* AddRef)(_clsAnatomicalDiagram* This);
    ULONG(TALVEN_STDCALL* Release)(_clsAnatomicalDiagram* This);
    HRESULT(TALVEN_STDCALL* GetTypeInfoCount)(_clsAnatomicalDiagram* This, UINT* count);
    HRESULT(TALVEN_STDCALL* GetTypeInfo)
    (_clsAnatomicalDiagram* This, UINT index, LCID locale, ITypeInfo** info);
    HRESULT(TALVEN_STDCALL* GetIDsOfNames)
    (_clsAnatomicalDiagram* This, REFIID riid, LPOLESTR* names, UINT count, LCID locale,
     DISPID* ids);
    HRESULT(TALVEN_STDCALL* Invoke)
    (_clsAnatomicalDiagram* This, DISPID id, REFIID riid, LCID locale, WORD flags,
     DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception, UINT* argumentError);

    HRESULT(TALVEN_STDCALL* get_mvarHospNum)(_clsAnatomicalDiagram* This, BSTR* value);
    HRESULT(TALVEN_STDCALL* put_mvarHospNum)(_clsAnatomicalDiagram* This, BSTR value);
    HRESULT(TALVEN_STDCALL* get_mvarIdNum)(_clsAnatomicalDiagram* This, BSTR* value);
    HRESULT(TALVEN_STDCALL* put_mvarIdNum)(_clsAnatomicalDiagram* This, BSTR value);
    HRESULT(TALVEN_STDCALL* get_mvarGender)(_clsAnatomicalDiagram* This, BSTR* value);
    HRESULT(TALVEN_STDCALL* put_mvarGender)(_clsAnatomicalDiagram* This, BSTR value);
    HRESULT(TALVEN_STDCALL* get_mvarDepartment)(_clsAnatomicalDiagram* This, BSTR* value);
    HRESULT(TALVEN_STDCALL* put_mvarDepartment)(_clsAnatomicalDiagram* This, BSTR value);
    HRESULT(TALVEN_STDCALL* get_User)(_clsAnatomicalDiagram* This, IDispatch** value);
    HRESULT(TALVEN_STDCALL* put_User)(_clsAnatomicalDiagram* This, IDispatch* value);
    HRESULT(TALVEN_STDCALL* putref_User)(_clsAnatomicalDiagram* This, IDispatch* value);
    HRESULT(TALVEN_STDCALL* put_Side)(_clsAnatomicalDiagram* This, BSTR value);
    HRESULT(TALVEN_STDCALL* get_Side)(_clsAnatomicalDiagram* This, BSTR* value);
    HRESULT(TALVEN_STDCALL* put_FrontBack)(_clsAnatomicalDiagram* This, BSTR value);
    HRESULT(TALVEN_STDCALL* get_FrontBack)(_clsAnatomicalDiagram* This, BSTR* value);
    HRESULT(TALVEN_STDCALL* ShowForm)(_clsAnatomicalDiagram* This);
} _clsAnatomicalDiagramVtbl;
struct _clsAnatomicalDiagram {
    const _clsAnatomicalDiagramVtbl* lpVtbl;
};

#endif

/* ---- In-process server entry points ---- */

/* Enters the class, its registered name, its interface and its type library in the per-user
 * registry (see CoCreateInstance); SELFREG_E_CLASS when the registry cannot be written, with
 * the reason for GetErrorInfo. */
TALVEN_API HRESULT TALVEN_STDCALL DllRegisterServer(void);
/* Removes exactly the entries DllRegisterServer makes; other entries stay. */
TALVEN_API HRESULT TALVEN_STDCALL DllUnregisterServer(void);
/* Registers (install true) or unregisters the classes for scope u"user", as DllRegisterServer
 * and DllUnregisterServer do, or u"machine": in the machine-wide registry that every user of
 * the workstation reads after their own (/etc/xdg/talven-com/classes.ini, see XDG_CONFIG_DIRS).
 * E_ACCESSDENIED when only an administrator may change that file, E_INVALIDARG for another
 * scope, SELFREG_E_CLASS for any other failure; the reason is kept for GetErrorInfo. */
TALVEN_API HRESULT TALVEN_STDCALL DllInstall(BOOL install, LPCOLESTR scope);
/* The class factory (IID_IClassFactory or IID_IUnknown) of CLSID_clsAnatomicalDiagram or
 * CLSID_Connection; CLASS_E_CLASSNOTAVAILABLE for any other class. */
TALVEN_API HRESULT TALVEN_STDCALL DllGetClassObject(REFCLSID clsid, REFIID riid, void** object);
/* S_OK when no object of the library is alive and no server lock is held, else S_FALSE. */
TALVEN_API HRESULT TALVEN_STDCALL DllCanUnloadNow(void);

/* The library's application object: one predeclared instance of clsAnatomicalDiagram per load
 * of the library, created on first request and kept until the library is unloaded, for hosts
 * that call the class's members without creating an instance. */
TALVEN_API HRESULT TALVEN_STDCALL prjTalvenDLL_GetAppObject(REFIID riid, void** object);
