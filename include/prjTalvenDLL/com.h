#pragma once

/* The part of the component object model that the diagram object's binary interface uses:
 * status codes, the length-prefixed UTF-16 text type, the variant, the unknown, dispatch,
 * class factory and error information interfaces, and the functions a host needs to build
 * and release texts and variants and to create a registered class by name.
 *
 * Usable from C and C++. Interfaces have exactly the platform's members in the platform's
 * order (no destructor, no extra member), so a v-table seen from C through lpVtbl and a C++
 * object are the same table. */

#include "prjTalvenDLL/export.h"

#include <stdint.h>

#if defined(_WIN32) && defined(_M_IX86)
#define TALVEN_STDCALL __stdcall
#else
#define TALVEN_STDCALL
#endif

/* Functions exported with C linkage. */
#define TALVEN_API TALVEN_EXTERN_C TALVEN_EXPORT

/* ---- Scalar types ---- */

typedef int32_t HRESULT;
typedef int32_t SCODE;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef unsigned int UINT;
typedef int32_t BOOL;
typedef int16_t SHORT;
typedef DWORD LCID;
typedef LONG DISPID;
typedef uint16_t VARTYPE;
typedef int16_t VARIANT_BOOL;
/* Days since midnight of 30 December 1899; the fraction is the time of day. */
typedef double DATE;

#ifdef __cplusplus
typedef char16_t OLECHAR;
#else
typedef uint16_t OLECHAR;
#endif
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;

/* Text: a pointer to UTF-16 characters preceded by a 32-bit count of their bytes and followed
 * by a terminating zero character. A null pointer is the empty text. A host may build one in
 * its own memory for an argument it passes in; texts passed out are allocated by
 * SysAllocString and released by the receiver with SysFreeString. */
typedef OLECHAR* BSTR;

#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

/* ---- Identifiers ---- */

typedef struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} GUID;
typedef GUID IID;
typedef GUID CLSID;

#ifdef __cplusplus
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
typedef const GUID& REFGUID;
inline bool IsEqualGUID(REFGUID a, REFGUID b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) {
        return false;
    }
    for (int i = 0; i < 8; ++i) {
        if (a.Data4[i] != b.Data4[i]) {
            return false;
        }
    }
    return true;
}
inline bool operator==(REFGUID a, REFGUID b) {
    return IsEqualGUID(a, b);
}
inline bool operator!=(REFGUID a, REFGUID b) {
    return !IsEqualGUID(a, b);
}
#else
typedef const IID* REFIID;
typedef const CLSID* REFCLSID;
typedef const GUID* REFGUID;
static inline int IsEqualGUID(REFGUID a, REFGUID b) {
    int i;
    if (a->Data1 != b->Data1 || a->Data2 != b->Data2 || a->Data3 != b->Data3) {
        return 0;
    }
    for (i = 0; i < 8; ++i) {
        if (a->Data4[i] != b->Data4[i]) {
            return 0;
        }
    }
    return 1;
}
#endif
#define TALVEN_DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)                        \
    static const GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}
#define IsEqualIID(a, b) IsEqualGUID(a, b)
#define IsEqualCLSID(a, b) IsEqualGUID(a, b)

/* {00000000-0000-0000-0000-000000000000} */
TALVEN_DEFINE_GUID(IID_NULL, 0x00000000, 0x0000, 0x0000, 0, 0, 0, 0, 0, 0, 0, 0);
/* {00000000-0000-0000-C000-000000000046} */
TALVEN_DEFINE_GUID(IID_IUnknown, 0x00000000, 0x0000, 0x0000, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);
/* {00020400-0000-0000-C000-000000000046} */
TALVEN_DEFINE_GUID(IID_IDispatch, 0x00020400, 0x0000, 0x0000, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);
/* {00000001-0000-0000-C000-000000000046} */
TALVEN_DEFINE_GUID(IID_IClassFactory, 0x00000001, 0x0000, 0x0000, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);
/* {1CF2B120-547D-101B-8E65-08002B2BD119} */
TALVEN_DEFINE_GUID(IID_IErrorInfo, 0x1CF2B120, 0x547D, 0x101B, 0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B,
                   0xD1, 0x19);
/* {DF0B3D60-548F-101B-8E65-08002B2BD119} */
TALVEN_DEFINE_GUID(IID_ISupportErrorInfo, 0xDF0B3D60, 0x548F, 0x101B, 0x8E, 0x65, 0x08, 0x00, 0x2B,
                   0x2B, 0xD1, 0x19);

/* ---- Status codes ---- */

#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#define TALVEN_HRESULT(value) ((HRESULT)(uint32_t)(value))

#define S_OK TALVEN_HRESULT(0x00000000)
#define S_FALSE TALVEN_HRESULT(0x00000001)
#define E_NOTIMPL TALVEN_HRESULT(0x80004001)
#define E_NOINTERFACE TALVEN_HRESULT(0x80004002)
#define E_POINTER TALVEN_HRESULT(0x80004003)
#define E_FAIL TALVEN_HRESULT(0x80004005)
#define E_UNEXPECTED TALVEN_HRESULT(0x8000FFFF)
#define E_ACCESSDENIED TALVEN_HRESULT(0x80070005)
#define E_OUTOFMEMORY TALVEN_HRESULT(0x8007000E)
#define E_INVALIDARG TALVEN_HRESULT(0x80070057)
#define CLASS_E_NOAGGREGATION TALVEN_HRESULT(0x80040110)
#define CLASS_E_CLASSNOTAVAILABLE TALVEN_HRESULT(0x80040111)
#define REGDB_E_READREGDB TALVEN_HRESULT(0x80040150)
#define REGDB_E_CLASSNOTREG TALVEN_HRESULT(0x80040154)
#define SELFREG_E_CLASS TALVEN_HRESULT(0x80040201)
#define CO_E_CLASSSTRING TALVEN_HRESULT(0x800401F3)
#define CO_E_DLLNOTFOUND TALVEN_HRESULT(0x800401F8)
#define CO_E_ERRORINDLL TALVEN_HRESULT(0x800401F9)
#define RPC_E_WRONG_THREAD TALVEN_HRESULT(0x8001010E)
#define DISP_E_UNKNOWNINTERFACE TALVEN_HRESULT(0x80020001)
#define DISP_E_MEMBERNOTFOUND TALVEN_HRESULT(0x80020003)
#define DISP_E_PARAMNOTFOUND TALVEN_HRESULT(0x80020004)
#define DISP_E_TYPEMISMATCH TALVEN_HRESULT(0x80020005)
#define DISP_E_UNKNOWNNAME TALVEN_HRESULT(0x80020006)
#define DISP_E_NONAMEDARGS TALVEN_HRESULT(0x80020007)
#define DISP_E_BADVARTYPE TALVEN_HRESULT(0x80020008)
#define DISP_E_EXCEPTION TALVEN_HRESULT(0x80020009)
#define DISP_E_OVERFLOW TALVEN_HRESULT(0x8002000A)
#define DISP_E_BADINDEX TALVEN_HRESULT(0x8002000B)
#define DISP_E_BADPARAMCOUNT TALVEN_HRESULT(0x8002000E)
/* A run-time error numbered n raised inside a component: 0x800A0000 + n. */
#define TALVEN_FACILITY_CONTROL 0x000A

/* ---- Variant ---- */

enum {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_BYREF = 0x4000
};

#ifdef __cplusplus
struct IUnknown;
struct IDispatch;
struct ITypeInfo;
#else
typedef struct IUnknown IUnknown;
typedef struct IDispatch IDispatch;
typedef struct ITypeInfo ITypeInfo; /* not provided: no type information is handed out */
#endif

/* The platform's 24-byte (16 on 32-bit systems) tagged value. */
typedef struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        int64_t llVal;
        LONG lVal;
        SHORT iVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        LONG* plVal;
        SHORT* piVal;
        double* pdblVal;
        VARIANT_BOOL* pboolVal;
        DATE* pdate;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        struct VARIANT* pvarVal;
        void* byref;
        struct {
            void* pvRecord;
            void* pRecInfo;
        } brecVal;
    };
} VARIANT;
typedef VARIANT VARIANTARG;

#define V_VT(v) ((v)->vt)
#define V_BSTR(v) ((v)->bstrVal)
#define V_I4(v) ((v)->lVal)
#define V_R8(v) ((v)->dblVal)
#define V_BOOL(v) ((v)->boolVal)
#define V_DATE(v) ((v)->date)
#define V_DISPATCH(v) ((v)->pdispVal)

/* Arguments of IDispatch::Invoke, last argument first. */
typedef struct DISPPARAMS {
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
} DISPPARAMS;

/* What a failing member reported, filled in when Invoke returns DISP_E_EXCEPTION. The caller
 * releases the texts. */
typedef struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    HRESULT(TALVEN_STDCALL* pfnDeferredFillIn)(struct EXCEPINFO*);
    SCODE scode;
} EXCEPINFO;

#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8
#define DISPID_UNKNOWN ((DISPID)-1)
#define DISPID_VALUE ((DISPID)0)
#define DISPID_PROPERTYPUT ((DISPID)-3)

#define LOCALE_USER_DEFAULT ((LCID)0x0400)
#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_ALL 0x17

/* ---- Interfaces ---- */

#ifdef __cplusplus

struct IUnknown {
    virtual HRESULT TALVEN_STDCALL QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG TALVEN_STDCALL AddRef() = 0;
    virtual ULONG TALVEN_STDCALL Release() = 0;
};

struct IDispatch : public IUnknown {
    virtual HRESULT TALVEN_STDCALL GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT TALVEN_STDCALL GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
    virtual HRESULT TALVEN_STDCALL GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count,
                                                 LCID locale, DISPID* ids) = 0;
    virtual HRESULT TALVEN_STDCALL Invoke(DISPID id, REFIID riid, LCID locale, WORD flags,
                                          DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                          UINT* argumentError) = 0;
};

struct IClassFactory : public IUnknown {
    virtual HRESULT TALVEN_STDCALL CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
    virtual HRESULT TALVEN_STDCALL LockServer(BOOL lock) = 0;
};

struct IErrorInfo : public IUnknown {
    virtual HRESULT TALVEN_STDCALL GetGUID(GUID* guid) = 0;
    virtual HRESULT TALVEN_STDCALL GetSource(BSTR* source) = 0;
    virtual HRESULT TALVEN_STDCALL GetDescription(BSTR* description) = 0;
    virtual HRESULT TALVEN_STDCALL GetHelpFile(BSTR* helpFile) = 0;
    virtual HRESULT TALVEN_STDCALL GetHelpContext(DWORD* helpContext) = 0;
};

struct ISupportErrorInfo : public IUnknown {
    virtual HRESULT TALVEN_STDCALL InterfaceSupportsErrorInfo(REFIID riid) = 0;
};

#else /* C: each interface is a pointer to its table of functions */

typedef struct IUnknownVtbl {
    HRESULT(TALVEN_STDCALL* QueryInterface)(IUnknown* This, REFIID riid, void** object);
    ULONG(TALVEN_STDCALL* AddRef)(IUnknown* This);
    ULONG(TALVEN_STDCALL* Release)(IUnknown* This);
} IUnknownVtbl;
struct IUnknown {
    const IUnknownVtbl* lpVtbl;
};

typedef struct IDispatchVtbl {
    HRESULT(TALVEN_STDCALL* QueryInterface)(IDispatch* This, REFIID riid, void** object);
    ULONG(TALVEN_STDCALL* AddRef)(IDispatch* This);
    ULONG(TALVEN_STDCALL* Release)(IDispatch* This);
    HRESULT(TALVEN_STDCALL* GetTypeInfoCount)(IDispatch* This, UINT* count);
    HRESULT(TALVEN_STDCALL* GetTypeInfo)
    (IDispatch* This, UINT index, LCID locale, ITypeInfo** info);
    HRESULT(TALVEN_STDCALL* GetIDsOfNames)
    (IDispatch* This, REFIID riid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids);
    HRESULT(TALVEN_STDCALL* Invoke)
    (IDispatch* This, DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
     VARIANT* result, EXCEPINFO* exception, UINT* argumentError);
} IDispatchVtbl;
struct IDispatch {
    const IDispatchVtbl* lpVtbl;
};

typedef struct IClassFactory IClassFactory;
typedef struct IClassFactoryVtbl {
    HRESULT(TALVEN_STDCALL* QueryInterface)(IClassFactory* This, REFIID riid, void** object);
    ULONG(TALVEN_STDCALL* AddRef)(IClassFactory* This);
    ULONG(TALVEN_STDCALL* Release)(IClassFactory* This);
    HRESULT(TALVEN_STDCALL* CreateInstance)
    (IClassFactory* This, IUnknown* outer, REFIID riid, void** object);
    HRESULT(TALVEN_STDCALL* LockServer)(IClassFactory* This, BOOL lock);
} IClassFactoryVtbl;
struct IClassFactory {
    const IClassFactoryVtbl* lpVtbl;
};

typedef struct IErrorInfo IErrorInfo;
typedef struct IErrorInfoVtbl {
    HRESULT(TALVEN_STDCALL* QueryInterface)(IErrorInfo* This, REFIID riid, void** object);
    ULONG(TALVEN_STDCALL* AddRef)(IErrorInfo* This);
    ULONG(TALVEN_STDCALL* Release)(IErrorInfo* This);
    HRESULT(TALVEN_STDCALL* GetGUID)(IErrorInfo* This, GUID* guid);
    HRESULT(TALVEN_STDCALL* GetSource)(IErrorInfo* This, BSTR* source);
    HRESULT(TALVEN_STDCALL* GetDescription)(IErrorInfo* This, BSTR* description);
    HRESULT(TALVEN_STDCALL* GetHelpFile)(IErrorInfo* This, BSTR* helpFile);
    HRESULT(TALVEN_STDCALL* GetHelpContext)(IErrorInfo* This, DWORD* helpContext);
} IErrorInfoVtbl;
struct IErrorInfo {
    const IErrorInfoVtbl* lpVtbl;
};

typedef struct ISupportErrorInfo ISupportErrorInfo;
typedef struct ISupportErrorInfoVtbl {
    HRESULT(TALVEN_STDCALL* QueryInterface)(ISupportErrorInfo* This, REFIID riid, void** object);
    ULONG(TALVEN_STDCALL* AddRef)(ISupportErrorInfo* This);
    ULONG(TALVEN_STDCALL* Release)(ISupportErrorInfo* This);
    HRESULT(TALVEN_STDCALL* InterfaceSupportsErrorInfo)(ISupportErrorInfo* This, REFIID riid);
} ISupportErrorInfoVtbl;
struct ISupportErrorInfo {
    const ISupportErrorInfoVtbl* lpVtbl;
};

#endif

/* ---- Functions for hosts ---- */

/* A new text holding a copy of the zero-terminated text; null for a null argument or when
 * memory runs out. */
TALVEN_API BSTR TALVEN_STDCALL SysAllocString(const OLECHAR* text);
/* A new text of length characters copied from text (zeros when text is null). */
TALVEN_API BSTR TALVEN_STDCALL SysAllocStringLen(const OLECHAR* text, UINT length);
TALVEN_API void TALVEN_STDCALL SysFreeString(BSTR text);
/* Characters in the text, from its length prefix; 0 for null. */
TALVEN_API UINT TALVEN_STDCALL SysStringLen(BSTR text);
TALVEN_API UINT TALVEN_STDCALL SysStringByteLen(BSTR text);

TALVEN_API void TALVEN_STDCALL VariantInit(VARIANTARG* value);
/* Releases what the variant holds (text, object reference) and makes it empty. */
TALVEN_API HRESULT TALVEN_STDCALL VariantClear(VARIANTARG* value);
/* Clears destination, then makes it a deep copy of source (new text, added reference). */
TALVEN_API HRESULT TALVEN_STDCALL VariantCopy(VARIANTARG* destination, const VARIANTARG* source);

/* The class identifier registered for a registered name such as
 * u"prjTalvenDLL.clsAnatomicalDiagram" (case-insensitive); CO_E_CLASSSTRING when none is. */
TALVEN_API HRESULT TALVEN_STDCALL CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);
/* Creates a registered class: loads the library registered for it, asks its class factory for
 * a new object and returns the interface riid. REGDB_E_CLASSNOTREG when the class is not
 * registered. The registry is the per-user file $XDG_CONFIG_HOME/talven-com/classes.ini
 * (~/.config when XDG_CONFIG_HOME is not set). */
TALVEN_API HRESULT TALVEN_STDCALL CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context,
                                                   REFIID riid, void** object);
/* The description of the last failure a member of this library reported on this thread, handed
 * over to the caller (S_FALSE and null when there is none). reserved must be 0. */
TALVEN_API HRESULT TALVEN_STDCALL GetErrorInfo(ULONG reserved, IErrorInfo** info);
