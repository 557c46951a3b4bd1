/* A host written in C: drives the diagram object through the library's entry points, its
 * v-table slots (called by index, in the order of the interface) and its dispatch ids. */
#include "prjTalvenDLL/prjTalvenDLL.h"

#include <math.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Checks that fail only add to this count and the run goes on; main turns a non-zero count into
   exit status 1. It is a plain int without a lock, so the second thread does not use CHECK but
   leaves its results in ThreadCalls for the first thread to judge. */
static int failures = 0;

/* The do/while shell makes the macro one statement, and the condition is evaluated once, so calls
   with side effects can stand inside it. A condition such as !"temporary folder" is false by
   design: a string literal is a non-null pointer, so the check fails and the text appears in the
   message. */
#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);          \
            ++failures;                                                                            \
        }                                                                                          \
    } while (0)

/* How a missing pointer argument is refused. */
static int refusedAsNull(HRESULT status) {
    /* Either status will do, so the checks that use this do not pin down which of the two an entry
       point returns. Success or another failure code does not pass. */
    return status == E_POINTER || status == E_INVALIDARG;
}

/* ---- Texts ---- */

static BSTR ascii(const char* text) {
    UINT i;
    const UINT length = (UINT)strlen(text);
    /* With a null source, SysAllocStringLen only reserves the characters and sets the terminator
       after them, so the loop below has to fill all of them. The caller owns the result and frees
       it with SysFreeString. */
    BSTR value = SysAllocStringLen(NULL, length);
    for (i = 0; i < length; ++i) {
        value[i] = (OLECHAR)text[i];
    }
    return value;
}

/* Compares by the stored length, not up to the first zero: a three-character text of A, zero, B
   does not match "A", since 3 differs from 1. The terminator behind the last character must be
   there as well. A null value matches nothing, not even "", which lets the callers tell a null
   text from an empty one. */
static int sameText(BSTR value, const char* text) {
    UINT i;
    const UINT length = (UINT)strlen(text);
    if (!value || SysStringLen(value) != length || value[length] != 0) {
        return 0;
    }
    for (i = 0; i < length; ++i) {
        if (value[i] != (OLECHAR)text[i]) {
            return 0;
        }
    }
    return 1;
}

/* ---- Slots by index: member n of the interface's table is v-table entry 6 + n ---- */

typedef HRESULT(TALVEN_STDCALL* GetTextSlot)(void* self, BSTR* value);
typedef HRESULT(TALVEN_STDCALL* PutTextSlot)(void* self, BSTR value);
/* slot returns an untyped pointer, so nothing but the caller's cast ties an index to its
   signature. Member 9 is called with this type, 10 and 11 with PutObjectSlot, 16 with MethodSlot;
   a wrong pairing would compile and fail only at run time. */
typedef HRESULT(TALVEN_STDCALL* GetObjectSlot)(void* self, IDispatch** value);
typedef HRESULT(TALVEN_STDCALL* PutObjectSlot)(void* self, IDispatch* value);
typedef HRESULT(TALVEN_STDCALL* MethodSlot)(void* self);

static void* slot(void* object, int member) {
    /* The first word of an object points to its table. IUnknown takes entries 0 to 2 and IDispatch
       3 to 6, so members are numbered from 1: member 1 is entry 7, and member 16 is entry 22, the
       last of the 23 entries whose total size main checks. */
    return (*(void***)object)[6 + member];
}

static HRESULT getBySlot(void* object, int member, BSTR* value) {
    /* The object is needed twice: once to find its table, and once as the explicit self argument
       that a C caller has to pass. */
    return ((GetTextSlot)slot(object, member))(object, value);
}
static HRESULT putBySlot(void* object, int member, BSTR value) {
    return ((PutTextSlot)slot(object, member))(object, value);
}

/* ---- Dispatch calls ---- */

static HRESULT dispatchGet(_clsAnatomicalDiagram* object, DISPID id, VARIANT* result) {
    DISPPARAMS none = {NULL, NULL, 0, 0};
    /* Makes the result an empty variant first, so that a refused get leaves nothing to free. After
       a successful get the caller releases the value with VariantClear. */
    VariantInit(result);
    return object->lpVtbl->Invoke(object, id, &IID_NULL, 1033, DISPATCH_PROPERTYGET, &none, result,
                                  NULL, NULL);
}

static HRESULT dispatchPut(_clsAnatomicalDiagram* object, DISPID id, WORD flags, VARIANT* value) {
    /* A property put passes its new value as an argument named DISPID_PROPERTYPUT. The same name
       serves a put by value and a put by reference; only the flags tell them apart. The value
       remains the caller's to clear. */
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params;
    params.rgvarg = value;
    params.rgdispidNamedArgs = &named;
    params.cArgs = 1;
    params.cNamedArgs = 1;
    return object->lpVtbl->Invoke(object, id, &IID_NULL, 1033, flags, &params, NULL, NULL, NULL);
}

static DISPID idOf(_clsAnatomicalDiagram* object, const char* name) {
    /* A marker that is neither a member's id nor DISPID_UNKNOWN. If the call reports an unknown
       name but leaves the id untouched, or fails in another way, the marker is returned and the
       comparison in checkDispatch fails. DISPID_UNKNOWN comes back only when status and id agree
       on it. */
    DISPID id = 12345;
    BSTR text = ascii(name);
    const HRESULT status = object->lpVtbl->GetIDsOfNames(object, &IID_NULL, &text, 1, 1033, &id);
    SysFreeString(text);
    if (status == DISP_E_UNKNOWNNAME && id == DISPID_UNKNOWN) {
        return DISPID_UNKNOWN;
    }
    return SUCCEEDED(status) ? id : 12345;
}

/* ---- A user object that counts its references ---- */

typedef struct CountedUser {
    /* Must stay the first field: the object is handed out by casting its address to IDispatch*,
       and callers find the table at that address. */
    const IDispatchVtbl* lpVtbl;
    /* Starts at 1 for the check that declares the object. Anything above that is a reference held
       by the diagram or handed out by a get, so the checks can read ownership off this number. */
    ULONG references;
} CountedUser;

static HRESULT TALVEN_STDCALL userQueryInterface(IDispatch* self, REFIID riid, void** object) {
    if (IsEqualIID(riid, &IID_IUnknown) || IsEqualIID(riid, &IID_IDispatch)) {
        *object = self;
        /* A successful query hands out a reference of its own, which the receiver has to release. */
        ++((CountedUser*)self)->references;
        return S_OK;
    }
    *object = NULL;
    return E_NOINTERFACE;
}
static ULONG TALVEN_STDCALL userAddRef(IDispatch* self) {
    return ++((CountedUser*)self)->references;
}
static ULONG TALVEN_STDCALL userRelease(IDispatch* self) {
    /* Only counts down and frees nothing, even at zero, because the objects are local variables of
       the checks. That also keeps the count readable after the diagram has let go. */
    return --((CountedUser*)self)->references;
}
static HRESULT TALVEN_STDCALL userTypeInfoCount(IDispatch* self, UINT* count) {
    (void)self;
    *count = 0;
    return S_OK;
}
static HRESULT TALVEN_STDCALL userTypeInfo(IDispatch* self, UINT index, LCID locale,
                                           ITypeInfo** info) {
    (void)self, (void)index, (void)locale;
    *info = NULL;
    return DISP_E_BADINDEX;
}
static HRESULT TALVEN_STDCALL userIds(IDispatch* self, REFIID riid, LPOLESTR* names, UINT count,
                                      LCID locale, DISPID* ids) {
    (void)self, (void)riid, (void)names, (void)locale;
    /* An id is written for each name asked for, so the caller does not read uninitialised ids
       beside the failure status. */
    for (UINT i = 0; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
    }
    return DISP_E_UNKNOWNNAME;
}
static HRESULT TALVEN_STDCALL userInvoke(IDispatch* self, DISPID id, REFIID riid, LCID locale,
                                         WORD flags, DISPPARAMS* params, VARIANT* result,
                                         EXCEPINFO* exception, UINT* argumentError) {
    (void)self, (void)id, (void)riid, (void)locale, (void)flags, (void)params, (void)result,
        (void)exception, (void)argumentError;
    /* The object has no members to call. It exists to be stored, handed back and counted, so the
       remaining functions of its table just refuse. */
    return DISP_E_MEMBERNOTFOUND;
}
/* The initialiser is positional, so the functions must keep the order of IDispatchVtbl: the three
   of IUnknown first, then the four of IDispatch. */
static const IDispatchVtbl CountedUserVtbl = {userQueryInterface, userAddRef,   userRelease,
                                              userTypeInfoCount,  userTypeInfo, userIds,
                                              userInvoke};

/* ---- The checks ---- */

static _clsAnatomicalDiagram* createThroughFactory(void) {
    IClassFactory* factory = NULL;
    _clsAnatomicalDiagram* diagram = NULL;
    IUnknown* outer = (IUnknown*)&factory; /* any non-null pointer */
    /* Starts non-null, so the null found after the refused creation must have been written by
       CreateInstance. */
    void* refused = &factory;
    /* An interface id stands in for a class the library does not have. The refusal must also leave
       the factory pointer null. */
    CHECK(DllGetClassObject(&IID_IDispatch, &IID_IClassFactory, (void**)&factory) ==
          CLASS_E_CLASSNOTAVAILABLE);
    CHECK(factory == NULL);
    CHECK(DllGetClassObject(&CLSID_clsAnatomicalDiagram, &IID_IClassFactory, (void**)&factory) ==
          S_OK);
    /* Without a factory the calls below would go through a null pointer, so the function gives up
       here; the failed check has been counted already. */
    if (!factory) {
        return NULL;
    }
    /* A non-null outer object asks for aggregation, which the class refuses. The pointer passed
       here is no real object, so the refusal has to come before any call through it. */
    CHECK(factory->lpVtbl->CreateInstance(factory, outer, &IID__clsAnatomicalDiagram, &refused) ==
          CLASS_E_NOAGGREGATION);
    CHECK(refused == NULL);
    CHECK(factory->lpVtbl->CreateInstance(factory, NULL, &IID__clsAnatomicalDiagram,
                                          (void**)&diagram) == S_OK);
    /* The diagram does not need its factory to stay alive. The caller receives the diagram with
       one reference, which it must release itself. */
    factory->lpVtbl->Release(factory);
    return diagram;
}

/* Whether the library may be unloaded depends on everything alive in the process, so the first
   check here holds only while no object exists. That is why main runs this before it creates
   anything else. */
static void checkLifetime(void) {
    IClassFactory* factory = NULL;
    _clsAnatomicalDiagram* diagram;
    CHECK(DllCanUnloadNow() == S_OK);
    DllGetClassObject(&CLSID_clsAnatomicalDiagram, &IID_IClassFactory, (void**)&factory);
    /* A server lock keeps the library loaded even without a diagram. After the unlock the answer
       is S_OK again although the factory is still held, so a reference to the factory alone does
       not count. */
    factory->lpVtbl->LockServer(factory, 1);
    CHECK(DllCanUnloadNow() == S_FALSE);
    factory->lpVtbl->LockServer(factory, 0);
    CHECK(DllCanUnloadNow() == S_OK);
    factory->lpVtbl->Release(factory);

    diagram = createThroughFactory();
    CHECK(diagram != NULL);
    CHECK(DllCanUnloadNow() == S_FALSE);
    diagram->lpVtbl->AddRef(diagram);
    /* The count goes from 1 to 2 and back, so the object must still be there in the next check.
       Only the second Release below drops the creator's reference and lets the library go. */
    diagram->lpVtbl->Release(diagram);
    CHECK(DllCanUnloadNow() == S_FALSE);
    diagram->lpVtbl->Release(diagram);
    CHECK(DllCanUnloadNow() == S_OK);
}

static void checkInterfaces(_clsAnatomicalDiagram* diagram) {
    IUnknown* unknown = NULL;
    IDispatch* dispatch = NULL;
    ISupportErrorInfo* support = NULL;
    /* Any non-null start value will do: the check after the refused query can then see that the
       pointer was really cleared. */
    void* none = &unknown;
    UINT count = 9;
    CHECK(diagram->lpVtbl->QueryInterface(diagram, &IID_IUnknown, (void**)&unknown) == S_OK);
    CHECK(diagram->lpVtbl->QueryInterface(diagram, &IID_IDispatch, (void**)&dispatch) == S_OK);
    /* Both interfaces are the diagram itself, seen through the same pointer. ISupportErrorInfo is
       left out of this comparison; the check does not demand that it share the address. */
    CHECK((void*)unknown == (void*)diagram && (void*)dispatch == (void*)diagram);
    CHECK(diagram->lpVtbl->QueryInterface(diagram, &IID_IClassFactory, &none) == E_NOINTERFACE);
    CHECK(none == NULL);
    CHECK(diagram->lpVtbl->QueryInterface(diagram, &IID_ISupportErrorInfo, (void**)&support) ==
          S_OK);
    CHECK(support->lpVtbl->InterfaceSupportsErrorInfo(support, &IID__clsAnatomicalDiagram) == S_OK);
    /* The count starts at 9, so the 0 must come from the call: the object offers no type
       information. */
    CHECK(diagram->lpVtbl->GetTypeInfoCount(diagram, &count) == S_OK && count == 0);
    /* Each successful query added a reference. These three releases leave the caller with the one
       it came with, which main then drops. */
    support->lpVtbl->Release(support);
    dispatch->lpVtbl->Release(dispatch);
    unknown->lpVtbl->Release(unknown);
}

/* Each text property: member order of its get and put, and its name for GetIDsOfNames. */
typedef struct TextMember {
    const char* name;
    /* Get and put hold member numbers as slot counts them, from 1, not indexes into the whole
       v-table. */
    int get;
    int put;
    /* The ids are written out as numbers, so the checks compare the library with fixed values and
       not with the header's constants. */
    DISPID id;
} TextMember;

/* The first four properties have their get slot before the put slot, the last two the other way
   round: Side is put by 12 and read by 13. Swapped numbers would call a function with the wrong
   kind of argument, a BSTR where it expects a place to store one. */
static const TextMember TextMembers[] = {
    {"mvarHospNum", 1, 2, 0x40030000}, {"mvarIdNum", 3, 4, 0x40030001},
    {"mvarGender", 5, 6, 0x40030002},  {"mvarDepartment", 7, 8, 0x40030003},
    {"Side", 13, 12, 0x68030001},      {"FrontBack", 15, 14, 0x68030000},
};
#define TEXT_MEMBER_COUNT (sizeof TextMembers / sizeof TextMembers[0])

static void checkTextSlots(void) {
    _clsAnatomicalDiagram* diagram = createThroughFactory();
    size_t i;
    char value[64];
    /* Never set: an empty text, not a null one. */
    for (i = 0; i < TEXT_MEMBER_COUNT; ++i) {
        BSTR read = NULL;
        /* A get hands out a text of its own even for a property that was never set, so it is freed
           like any other. */
        CHECK(getBySlot(diagram, TextMembers[i].get, &read) == S_OK);
        CHECK(read != NULL && SysStringLen(read) == 0 && read[0] == 0);
        SysFreeString(read);
    }
    /* Each put slot stores into its own property, which its get slot and its dispatch id
     * read back. */
    for (i = 0; i < TEXT_MEMBER_COUNT; ++i) {
        BSTR text;
        /* The member's name makes each value distinct. All puts are done before the first read, so
           a slot that stored into a neighbour's property would show up as a wrong text in the loop
           below. */
        snprintf(value, sizeof value, "value of %s", TextMembers[i].name);
        text = ascii(value);
        CHECK(putBySlot(diagram, TextMembers[i].put, text) == S_OK);
        SysFreeString(text);
    }
    for (i = 0; i < TEXT_MEMBER_COUNT; ++i) {
        BSTR read = NULL;
        VARIANT byId;
        snprintf(value, sizeof value, "value of %s", TextMembers[i].name);
        CHECK(getBySlot(diagram, TextMembers[i].get, &read) == S_OK);
        CHECK(sameText(read, value));
        CHECK(dispatchGet(diagram, TextMembers[i].id, &byId) == S_OK);
        CHECK(byId.vt == VT_BSTR && sameText(byId.bstrVal, value));
        /* The variant owns the text it received, so this frees that copy; the one read through the
           slot is freed separately. */
        VariantClear(&byId);
        SysFreeString(read);
    }
    /* The named members reach the same slots as the C table's names. */
    {
        BSTR read = NULL;
        BSTR text = ascii("through the table");
        CHECK(diagram->lpVtbl->put_FrontBack(diagram, text) == S_OK);
        /* Member 15 reads what the named put_FrontBack wrote, which ties the field order of the C
           table to the numbers used above. */
        CHECK(getBySlot(diagram, 15, &read) == S_OK && sameText(read, "through the table"));
        SysFreeString(read);
        SysFreeString(text);
    }
    diagram->lpVtbl->Release(diagram);
}

static void checkTextCopies(void) {
    _clsAnatomicalDiagram* diagram = createThroughFactory();
    /* A text the host built in its own memory: byte count, characters, terminator. */
    struct {
        /* This is the layout of a BSTR: a 32-bit byte count directly in front of the characters.
           Three characters of two bytes make 6, and the terminator is not counted. The library
           gets a pointer to the characters, and as this memory is on the stack nobody may free it. */
        uint32_t bytes;
        OLECHAR characters[4];
    } own = {6, {'E', 'R', '1', 0}};
    BSTR first = NULL;
    BSTR second = NULL;
    BSTR zeros = SysAllocStringLen(NULL, 3);
    CHECK(diagram->lpVtbl->put_mvarDepartment(diagram, own.characters) == S_OK);
    /* Changes the host's text after the put. The property must still read "ER1", which shows that
       the put took a copy. */
    own.characters[0] = 'X';
    CHECK(diagram->lpVtbl->get_mvarDepartment(diagram, &first) == S_OK);
    CHECK(sameText(first, "ER1"));
    /* The same test in the other direction: writing into a text that a get returned must not reach
       the stored one, and the second get must return different memory. */
    first[0] = 'Y';
    CHECK(diagram->lpVtbl->get_mvarDepartment(diagram, &second) == S_OK);
    CHECK(first != second && sameText(second, "ER1"));
    SysFreeString(first);
    SysFreeString(second);

    /* The whole length counts, embedded zeros included; a null text is the empty text. */
    zeros[0] = 'A';
    zeros[1] = 0;
    zeros[2] = 'B';
    CHECK(diagram->lpVtbl->put_mvarIdNum(diagram, zeros) == S_OK);
    CHECK(diagram->lpVtbl->get_mvarIdNum(diagram, &first) == S_OK);
    /* Three characters are 6 bytes. The comparison covers 8, so that the terminator after the last
       character is checked too. */
    CHECK(SysStringLen(first) == 3 && SysStringByteLen(first) == 6 && memcmp(first, zeros, 8) == 0);
    {
        /* The byte count sits just before the characters. */
        uint32_t prefix = 0;
        memcpy(&prefix, (const char*)first - 4, 4);
        CHECK(prefix == 6);
    }
    SysFreeString(first);
    SysFreeString(zeros);
    CHECK(diagram->lpVtbl->put_mvarIdNum(diagram, NULL) == S_OK);
    CHECK(diagram->lpVtbl->get_mvarIdNum(diagram, &first) == S_OK);
    CHECK(first && SysStringLen(first) == 0);
    SysFreeString(first);
    /* A get with nowhere to store its result must return exactly E_POINTER here, where
       refusedAsNull would also take E_INVALIDARG. */
    CHECK(diagram->lpVtbl->get_mvarIdNum(diagram, NULL) == E_POINTER);
    diagram->lpVtbl->Release(diagram);
}

static void checkUserSlots(void) {
    _clsAnatomicalDiagram* diagram = createThroughFactory();
    CountedUser first = {&CountedUserVtbl, 1};
    CountedUser second = {&CountedUserVtbl, 1};
    /* Points at itself merely to be non-null, so the get of a User that was never set has to write
       the null it is checked for. */
    IDispatch* read = (IDispatch*)&read;
    VARIANT value;

    CHECK(((GetObjectSlot)slot(diagram, 9))(diagram, &read) == S_OK && read == NULL);
    /* 11: put by reference holds a reference. */
    CHECK(((PutObjectSlot)slot(diagram, 11))(diagram, (IDispatch*)&first) == S_OK);
    /* One reference is the check's own, the other the diagram's. */
    CHECK(first.references == 2);
    CHECK(((GetObjectSlot)slot(diagram, 9))(diagram, &read) == S_OK);
    /* The get adds a reference for its caller, which makes three: the check's, the diagram's and
       the one in read. The next line gives the last one back. */
    CHECK(read == (IDispatch*)&first && first.references == 3);
    read->lpVtbl->Release(read);
    /* Replacing releases the old object; 10, the put by value, holds its place and stores the
     * reference too. */
    CHECK(((PutObjectSlot)slot(diagram, 10))(diagram, (IDispatch*)&second) == S_OK);
    CHECK(first.references == 1 && second.references == 2);
    CHECK(diagram->lpVtbl->putref_User(diagram, (IDispatch*)&second) == S_OK);
    /* Putting the object that is already stored must not change its count: the reference gained
       and the one dropped cancel out, and the object stays held. */
    CHECK(second.references == 2);
    /* Through the dispatch id: get, put by reference, and no object. */
    CHECK(dispatchGet(diagram, DISPID_clsAnatomicalDiagram_User, &value) == S_OK);
    CHECK(value.vt == VT_DISPATCH && value.pdispVal == (IDispatch*)&second);
    /* The get through Invoke put a counted reference into the variant; clearing it brings the
       count back to 2. */
    VariantClear(&value);
    CHECK(second.references == 2);
    value.vt = VT_DISPATCH;
    /* The variant only borrows this pointer, as no reference was added for it. It must therefore
       not be cleared, or the count would drop by one too many. */
    value.pdispVal = (IDispatch*)&first;
    CHECK(dispatchPut(diagram, DISPID_clsAnatomicalDiagram_User, DISPATCH_PROPERTYPUTREF, &value) ==
          S_OK);
    CHECK(first.references == 2 && second.references == 1);
    /* An object variant with a null pointer empties the property, and the diagram releases what it
       held. */
    value.pdispVal = NULL;
    CHECK(dispatchPut(diagram, DISPID_clsAnatomicalDiagram_User, DISPATCH_PROPERTYPUTREF, &value) ==
          S_OK);
    CHECK(first.references == 1);
    CHECK(diagram->lpVtbl->get_User(diagram, &read) == S_OK && read == NULL);
    /* The object's end releases what it holds. */
    diagram->lpVtbl->putref_User(diagram, (IDispatch*)&first);
    CHECK(first.references == 2);
    diagram->lpVtbl->Release(diagram);
    CHECK(first.references == 1);
}

static void checkDispatch(void) {
    _clsAnatomicalDiagram* diagram = createThroughFactory();
    size_t i;
    VARIANT value;
    BSTR read = NULL;
    /* Names are looked up without regard to case; the spellings here differ from the declared ones
       on purpose. The id must be the same however the name is written. */
    CHECK(idOf(diagram, "MVARHOSPNUM") == 0x40030000);
    CHECK(idOf(diagram, "mvaridnum") == 0x40030001);
    CHECK(idOf(diagram, "MvarGender") == 0x40030002);
    CHECK(idOf(diagram, "mvarDEPARTMENT") == 0x40030003);
    CHECK(idOf(diagram, "user") == 0x40030006);
    CHECK(idOf(diagram, "SIDE") == 0x68030001);
    CHECK(idOf(diagram, "frontback") == 0x68030000);
    CHECK(idOf(diagram, "showform") == 0x60030002);
    /* A name that merely begins with a member's name is no match. */
    CHECK(idOf(diagram, "FrontBackX") == DISPID_UNKNOWN);
    CHECK(idOf(diagram, "sqlconnection") == DISPID_UNKNOWN);

    /* A put through each dispatch id lands where the v-table slot reads. */
    for (i = 0; i < TEXT_MEMBER_COUNT; ++i) {
        char text[64];
        snprintf(text, sizeof text, "%s by id", TextMembers[i].name);
        value.vt = VT_BSTR;
        value.bstrVal = ascii(text);
        CHECK(dispatchPut(diagram, TextMembers[i].id, DISPATCH_PROPERTYPUT, &value) == S_OK);
        /* The put took its own copy, so the text can be freed before the property is read back. */
        VariantClear(&value);
        CHECK(getBySlot(diagram, TextMembers[i].get, &read) == S_OK && sameText(read, text));
        SysFreeString(read);
    }
    /* A number put into a text property is converted: 4711 is stored as the text "4711". */
    value.vt = VT_I4;
    value.lVal = 4711;
    CHECK(dispatchPut(diagram, DISPID_clsAnatomicalDiagram_mvarIdNum, DISPATCH_PROPERTYPUT,
                      &value) == S_OK);
    CHECK(diagram->lpVtbl->get_mvarIdNum(diagram, &read) == S_OK && sameText(read, "4711"));
    SysFreeString(read);
    /* An id without a member behind it is refused. The result was made empty by dispatchGet, so
       there is nothing to clear. */
    CHECK(dispatchGet(diagram, 0x40030004, &value) == DISP_E_MEMBERNOTFOUND);
    diagram->lpVtbl->Release(diagram);
}

/* No display and no application: ShowForm fails with a status and a description, and the host
 * goes on. */
static void checkShowFormFailure(void) {
    _clsAnatomicalDiagram* diagram = createThroughFactory();
    IErrorInfo* info = NULL;
    BSTR description = NULL;
    DISPPARAMS none = {NULL, NULL, 0, 0};
    EXCEPINFO exception;
    VARIANT result;
    CountedUser user = {&CountedUserVtbl, 1};
    HRESULT status;
    /* This changes the environment of the whole process, and main runs this check last, so no
       other check sees it. */
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");

    status = ((MethodSlot)slot(diagram, 16))(diagram);
    CHECK(FAILED(status));
    /* GetErrorInfo hands over the thread's error object and clears it. The caller therefore
       releases it, and asking again below finds nothing. */
    CHECK(GetErrorInfo(0, &info) == S_OK && info != NULL);
    if (info) {
        void* object = &object;
        CHECK(info->lpVtbl->GetDescription(info, &description) == S_OK);
        CHECK(description && SysStringLen(description) > 0);
        SysFreeString(description);
        CHECK(refusedAsNull(info->lpVtbl->QueryInterface(info, NULL, &object)) && object == NULL);
        info->lpVtbl->Release(info);
    }
    CHECK(GetErrorInfo(0, &info) == S_FALSE && info == NULL);

    /* A successful call after a failure: the failure's description is not handed out as if
     * it were this call's. */
    CHECK(FAILED(((MethodSlot)slot(diagram, 16))(diagram)));
    {
        BSTR read = NULL;
        CHECK(diagram->lpVtbl->get_mvarHospNum(diagram, &read) == S_OK);
        SysFreeString(read);
    }
    CHECK(GetErrorInfo(0, &info) == S_FALSE && info == NULL);

    memset(&exception, 0, sizeof exception);
    /* The result starts out holding an object to which it has no reference of its own. The failing
       call must overwrite it with an empty variant and not release it, so the user's count stays
       at 1. */
    result.vt = VT_DISPATCH;
    result.pdispVal = (IDispatch*)&user;
    CHECK(diagram->lpVtbl->Invoke(diagram, DISPID_clsAnatomicalDiagram_ShowForm, &IID_NULL, 1033,
                                  DISPATCH_METHOD, &none, &result, &exception,
                                  NULL) == DISP_E_EXCEPTION);
    CHECK(user.references == 1 && result.vt == VT_EMPTY);
    /* Invoke itself returns DISP_E_EXCEPTION; the status that the direct call of the slot gave is
       carried in the exception record. */
    CHECK(exception.scode == status);
    CHECK(exception.bstrDescription && SysStringLen(exception.bstrDescription) > 0);
    /* The texts in the exception record belong to the caller. The record was zeroed beforehand, so
       a text that was not filled in is null, which SysFreeString accepts. */
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrSource);
    diagram->lpVtbl->Release(diagram);
}

/* ---- What a hostile or careless host passes ---- */

/* Null identifier pointers are refused, and an object pointer asked for is left null. */
static void checkNullIdentifiers(void) {
    _clsAnatomicalDiagram* diagram = createThroughFactory();
    IClassFactory* factory = NULL;
    ISupportErrorInfo* support = NULL;
    DISPPARAMS none = {NULL, NULL, 0, 0};
    OLECHAR name[] = {'S', 'i', 'd', 'e', 0};
    LPOLESTR names[] = {name};
    DISPID id = 0;
    CLSID clsid;
    /* Set to its own address again before each call that is to clear it. Without that, a null left
       by the previous call would hide one that does not touch the pointer. */
    void* object = &object;

    CHECK(refusedAsNull(diagram->lpVtbl->QueryInterface(diagram, NULL, &object)));
    CHECK(object == NULL);
    object = &object;
    CHECK(refusedAsNull(DllGetClassObject(NULL, &IID_IClassFactory, &object)));
    CHECK(object == NULL);
    object = &object;
    CHECK(refusedAsNull(DllGetClassObject(&CLSID_clsAnatomicalDiagram, NULL, &object)));
    CHECK(object == NULL);
    CHECK(DllGetClassObject(&CLSID_clsAnatomicalDiagram, &IID_IClassFactory, (void**)&factory) ==
          S_OK);
    object = &object;
    CHECK(refusedAsNull(factory->lpVtbl->QueryInterface(factory, NULL, &object)));
    CHECK(object == NULL);
    object = &object;
    CHECK(refusedAsNull(factory->lpVtbl->CreateInstance(factory, NULL, NULL, &object)));
    CHECK(object == NULL);
    factory->lpVtbl->Release(factory);
    /* Everything but the interface id is valid here, so the refusal can only be for the null
       identifier. The call of Invoke below is built the same way. */
    CHECK(refusedAsNull(diagram->lpVtbl->GetIDsOfNames(diagram, NULL, names, 1, 1033, &id)));
    CHECK(
        refusedAsNull(diagram->lpVtbl->Invoke(diagram, DISPID_clsAnatomicalDiagram_Side, NULL, 1033,
                                              DISPATCH_PROPERTYGET, &none, NULL, NULL, NULL)));
    diagram->lpVtbl->QueryInterface(diagram, &IID_ISupportErrorInfo, (void**)&support);
    CHECK(refusedAsNull(support->lpVtbl->InterfaceSupportsErrorInfo(support, NULL)));
    support->lpVtbl->Release(support);
    object = &object;
    CHECK(refusedAsNull(prjTalvenDLL_GetAppObject(NULL, &object)));
    CHECK(object == NULL);
    object = &object;
    CHECK(
        refusedAsNull(CoCreateInstance(NULL, NULL, CLSCTX_INPROC_SERVER, &IID_IUnknown, &object)));
    CHECK(object == NULL);
    object = &object;
    CHECK(refusedAsNull(
        CoCreateInstance(&CLSID_clsAnatomicalDiagram, NULL, CLSCTX_INPROC_SERVER, NULL, &object)));
    CHECK(object == NULL);
    CHECK(refusedAsNull(CLSIDFromProgID(NULL, &clsid)));
    /* The name belongs to no class, yet with nowhere to store the class id the call must report
       the missing pointer and not an unknown name. */
    CHECK(refusedAsNull(CLSIDFromProgID(name, NULL)));
    diagram->lpVtbl->Release(diagram);
}

static HRESULT invokeWith(_clsAnatomicalDiagram* diagram, DISPID id, WORD flags, VARIANT* argument,
                          VARIANT* result, UINT* argumentError) {
    /* A null argument gives both counts as 0, the form of a get; otherwise there is one argument
       and it is named as the new value. Unlike dispatchGet this does not touch the result first,
       so a check decides what Invoke finds there. */
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params = {argument, &named, argument ? 1 : 0, argument ? 1 : 0};
    return diagram->lpVtbl->Invoke(diagram, id, &IID_NULL, 1033, flags, &params, result, NULL,
                                   argumentError);
}

/* Invoke writes its result without freeing what the caller left in it. */
static void checkInvokeResultIsOutputOnly(void) {
    _clsAnatomicalDiagram* diagram = createThroughFactory();
    CountedUser user = {&CountedUserVtbl, 1};
    struct {
        uint32_t bytes;
        /* Two characters of two bytes give the count of 4. The memory lies on the stack, so an
           Invoke that freed the old result would be freeing something that was not allocated. */
        OLECHAR characters[3];
    } own = {4, {'H', 'i', 0}};
    BSTR kept = ascii("kept by the host");
    VARIANT result;
    size_t i;
    const DISPID ids[] = {DISPID_clsAnatomicalDiagram_mvarHospNum, DISPID_clsAnatomicalDiagram_User,
                          DISPID_clsAnatomicalDiagram_FrontBack};
    for (i = 0; i < sizeof ids / sizeof ids[0]; ++i) {
        /* A text in the host's own memory, a text the host still owns, an object it holds, and
         * plain garbage. */
        result.vt = VT_BSTR;
        result.bstrVal = own.characters;
        CHECK(invokeWith(diagram, ids[i], DISPATCH_PROPERTYGET, NULL, &result, NULL) == S_OK);
        /* Frees what Invoke has just written. If Invoke had left the old content in place, this
           would free the host's own text instead. */
        VariantClear(&result);
        result.vt = VT_BSTR;
        result.bstrVal = kept;
        CHECK(invokeWith(diagram, ids[i], DISPATCH_PROPERTYGET, NULL, &result, NULL) == S_OK);
        VariantClear(&result);
        result.vt = VT_DISPATCH;
        result.pdispVal = (IDispatch*)&user;
        CHECK(invokeWith(diagram, ids[i], DISPATCH_PROPERTYGET, NULL, &result, NULL) == S_OK);
        VariantClear(&result);
        /* Fills the type field with garbage too, so an Invoke that looked at the old type before
           writing would act on a meaningless one. */
        memset(&result, 0xA5, sizeof result);
        CHECK(invokeWith(diagram, ids[i], DISPATCH_PROPERTYGET, NULL, &result, NULL) == S_OK);
        /* User is among the ids and gives an object variant, the other two give texts. */
        CHECK(result.vt == VT_BSTR || result.vt == VT_DISPATCH);
        VariantClear(&result);
    }
    /* One release for each of the three ids would have taken the count below 1. */
    CHECK(user.references == 1);
    CHECK(sameText(kept, "kept by the host") && sameText(own.characters, "Hi"));
    /* A put leaves the result as empty. */
    result.vt = VT_BSTR;
    result.bstrVal = kept;
    {
        /* The number is accepted for a text property, so the put succeeds and the result alone is
           under test. It must be empty afterwards, without the kept text having been freed: this
           function still frees that itself. */
        VARIANT value;
        value.vt = VT_I4;
        value.lVal = 1;
        CHECK(invokeWith(diagram, DISPID_clsAnatomicalDiagram_mvarGender, DISPATCH_PROPERTYPUT,
                         &value, &result, NULL) == S_OK);
    }
    CHECK(result.vt == VT_EMPTY);
    SysFreeString(kept);
    diagram->lpVtbl->Release(diagram);
}

/* By-reference variants: a short chain is followed, one that refers to itself, a loop and a
 * long chain are a type mismatch, and the property keeps its value. */
static void checkReferenceChains(void) {
    _clsAnatomicalDiagram* diagram = createThroughFactory();
    VARIANT text;
    VARIANT links[100];
    VARIANT self;
    VARIANT loop[2];
    UINT argumentError = 99;
    BSTR read = NULL;
    int i;
    text.vt = VT_BSTR;
    text.bstrVal = ascii("M");
    for (i = 0; i < 100; ++i) {
        links[i].vt = VT_BYREF | VT_VARIANT;
        /* Each link refers to the next and the last one to the text. Starting at links[98] there
           are two references to follow, 98 to 99 and 99 to the text; starting at links[0] there
           are 100. */
        links[i].pvarVal = i == 99 ? &text : &links[i + 1];
    }
    self.vt = VT_BYREF | VT_VARIANT;
    self.pvarVal = &self;
    loop[0].vt = loop[1].vt = VT_BYREF | VT_VARIANT;
    loop[0].pvarVal = &loop[1];
    loop[1].pvarVal = &loop[0];

    CHECK(invokeWith(diagram, DISPID_clsAnatomicalDiagram_mvarGender, DISPATCH_PROPERTYPUT,
                     &links[98], NULL, NULL) == S_OK);
    CHECK(invokeWith(diagram, DISPID_clsAnatomicalDiagram_mvarGender, DISPATCH_PROPERTYPUT, &self,
                     NULL, &argumentError) == DISP_E_TYPEMISMATCH);
    /* The index starts at 99, so the 0 was written by the call and names the only argument as the
       one at fault. */
    CHECK(argumentError == 0);
    CHECK(invokeWith(diagram, DISPID_clsAnatomicalDiagram_mvarGender, DISPATCH_PROPERTYPUT, loop,
                     NULL, NULL) == DISP_E_TYPEMISMATCH);
    CHECK(invokeWith(diagram, DISPID_clsAnatomicalDiagram_mvarGender, DISPATCH_PROPERTYPUT, links,
                     NULL, NULL) == DISP_E_TYPEMISMATCH);
    /* The object property resolves its argument under the same rule, so a variant that refers to
       itself is refused there as well. */
    CHECK(invokeWith(diagram, DISPID_clsAnatomicalDiagram_User, DISPATCH_PROPERTYPUTREF, &self,
                     NULL, NULL) == DISP_E_TYPEMISMATCH);
    /* Only the first put succeeded, so its text must have outlived the three refused puts to this
       property. */
    CHECK(diagram->lpVtbl->get_mvarGender(diagram, &read) == S_OK && sameText(read, "M"));
    SysFreeString(read);
    /* The links merely point at the text, so it is freed once, through the variant that owns it. */
    VariantClear(&text);
    diagram->lpVtbl->Release(diagram);
}

/* Dates: the years 100 to 9999 convert; outside them, and NaN, a put overflows and stores
 * nothing. */
static void checkDateRange(void) {
    typedef struct DateCase {
        DATE value;
        HRESULT status;
        /* A refused date leaves the property alone, so the text expected there is that of the last
           accepted case. The order of the cases therefore matters: after the second one, the rest
           all expect "1/1/100". */
        const char* text; /* stored afterwards */
    } DateCase;
    /* A DATE counts days from 30 December 1899, with the time as the fraction: 2958465 is the last
       day of 9999 and .5 is noon, while -657434 is the first day of the year 100 and, having no
       fraction, gives no time text. One day further on either side already overflows. */
    const DateCase cases[] = {
        {2958465.5, S_OK, "12/31/9999 12:00:00 PM"}, {-657434.0, S_OK, "1/1/100"},
        {2958466.0, DISP_E_OVERFLOW, "1/1/100"},     {-657435.0, DISP_E_OVERFLOW, "1/1/100"},
        {1e300, DISP_E_OVERFLOW, "1/1/100"},         {-1e300, DISP_E_OVERFLOW, "1/1/100"},
        {NAN, DISP_E_OVERFLOW, "1/1/100"},           {INFINITY, DISP_E_OVERFLOW, "1/1/100"},
    };
    _clsAnatomicalDiagram* diagram = createThroughFactory();
    size_t i;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        VARIANT value;
        VARIANT byReference;
        DATE date = cases[i].value;
        UINT argumentError = 99;
        BSTR read = NULL;
        value.vt = VT_DATE;
        value.date = date;
        byReference.vt = VT_BYREF | VT_DATE;
        /* The same date goes in a second time by reference, and both forms must give the same
           status. */
        byReference.pdate = &date;
        CHECK(invokeWith(diagram, DISPID_clsAnatomicalDiagram_FrontBack, DISPATCH_PROPERTYPUT,
                         &value, NULL, &argumentError) == cases[i].status);
        CHECK(invokeWith(diagram, DISPID_clsAnatomicalDiagram_FrontBack, DISPATCH_PROPERTYPUT,
                         &byReference, NULL, NULL) == cases[i].status);
        if (FAILED(cases[i].status)) {
            CHECK(argumentError == 0);
        }
        CHECK(diagram->lpVtbl->get_FrontBack(diagram, &read) == S_OK);
        /* The index is printed because the check below reports the same line for each case. */
        if (!sameText(read, cases[i].text)) {
            fprintf(stderr, "date case %u\n", (unsigned)i);
            CHECK(!"stored date text");
        }
        SysFreeString(read);
    }
    diagram->lpVtbl->Release(diagram);
}

/* ---- Calls from another thread than the object's ---- */

typedef struct ThreadCalls {
    _clsAnatomicalDiagram* diagram;
    /* One status for each refused call, in the order callFromOtherThread makes them;
       checkWrongThread prints the index of one that differs. */
    HRESULT statuses[8];
    BSTR read;
    IDispatch* user;
    /* Set when the second thread found a non-empty error description of its own. */
    int described;
} ThreadCalls;

static void* callFromOtherThread(void* argument) {
    ThreadCalls* calls = (ThreadCalls*)argument;
    _clsAnatomicalDiagram* diagram = calls->diagram;
    BSTR text = ascii("from another thread");
    VARIANT value;
    VARIANT result;
    OLECHAR name[] = {'S', 'i', 'd', 'e', 0};
    LPOLESTR names[] = {name};
    DISPID id = 0;
    UINT count = 0;
    IErrorInfo* info = NULL;
    /* Both outputs start non-null, so that the nulls checked after the join must come from the
       refused gets. The text is still freed through its own variable, not through this field. */
    calls->read = (BSTR)text;
    calls->user = (IDispatch*)&calls;
    value.vt = VT_BSTR;
    value.bstrVal = text;
    VariantInit(&result);
    /* These calls would be valid on the creating thread, ShowForm's own outcome aside, so a
       refusal is about the thread. They include reads and the lookup of a name, not just the calls
       that change something. */
    calls->statuses[0] = diagram->lpVtbl->get_mvarHospNum(diagram, &calls->read);
    calls->statuses[1] = diagram->lpVtbl->put_mvarHospNum(diagram, text);
    calls->statuses[2] = diagram->lpVtbl->get_User(diagram, &calls->user);
    calls->statuses[3] = diagram->lpVtbl->putref_User(diagram, NULL);
    calls->statuses[4] = invokeWith(diagram, DISPID_clsAnatomicalDiagram_mvarHospNum,
                                    DISPATCH_PROPERTYPUT, &value, &result, NULL);
    calls->statuses[5] = diagram->lpVtbl->GetIDsOfNames(diagram, &IID_NULL, names, 1, 1033, &id);
    calls->statuses[6] = diagram->lpVtbl->GetTypeInfoCount(diagram, &count);
    calls->statuses[7] = ((MethodSlot)slot(diagram, 16))(diagram);
    /* The refusal is described on the calling thread. */
    if (GetErrorInfo(0, &info) == S_OK && info) {
        /* Error information is kept per thread. It has to be fetched here, before the thread ends,
           as the first thread could not see it after the join. */
        BSTR description = NULL;
        info->lpVtbl->GetDescription(info, &description);
        calls->described = description && SysStringLen(description) > 0;
        SysFreeString(description);
        info->lpVtbl->Release(info);
    }
    /* Counting references is safe from any thread. */
    diagram->lpVtbl->AddRef(diagram);
    /* The pair must leave the count as it was: checkWrongThread relies on its own single Release
       to end the diagram and free the user. */
    diagram->lpVtbl->Release(diagram);
    SysFreeString(text);
    return NULL;
}

static void checkWrongThread(void) {
    _clsAnatomicalDiagram* diagram = createThroughFactory();
    CountedUser user = {&CountedUserVtbl, 1};
    ThreadCalls calls;
    pthread_t thread;
    BSTR text = ascii("from the creator");
    BSTR read = NULL;
    size_t i;
    IDispatch* held = NULL;
    memset(&calls, 0, sizeof calls);
    calls.diagram = diagram;
    diagram->lpVtbl->put_mvarHospNum(diagram, text);
    diagram->lpVtbl->putref_User(diagram, (IDispatch*)&user);
    CHECK(pthread_create(&thread, NULL, callFromOtherThread, &calls) == 0);
    /* The results are read only after the join, which makes the second thread's writes visible and
       keeps the local structure alive for as long as it is used. */
    pthread_join(thread, NULL);
    for (i = 0; i < sizeof calls.statuses / sizeof calls.statuses[0]; ++i) {
        if (calls.statuses[i] != RPC_E_WRONG_THREAD) {
            fprintf(stderr, "call %u from another thread: 0x%08X\n", (unsigned)i,
                    (unsigned)calls.statuses[i]);
            CHECK(!"refused as the wrong thread");
        }
    }
    CHECK(calls.read == NULL && calls.user == NULL);
    CHECK(calls.described);
    /* Nothing changed. */
    CHECK(diagram->lpVtbl->get_mvarHospNum(diagram, &read) == S_OK &&
          sameText(read, "from the creator"));
    CHECK(diagram->lpVtbl->get_User(diagram, &held) == S_OK && held == (IDispatch*)&user);
    held->lpVtbl->Release(held);
    /* The check's own reference and the diagram's. The refused put of a null object must not have
       dropped the latter. */
    CHECK(user.references == 2);
    SysFreeString(read);
    SysFreeString(text);
    diagram->lpVtbl->Release(diagram);
    CHECK(user.references == 1);
}

static void checkRegistration(void) {
    /* An array and not a pointer to a literal, since mkdtemp writes the chosen name over the X
       characters. */
    char folder[] = "/tmp/talven-registry-XXXXXX";
    char file[256];
    CLSID clsid;
    _clsAnatomicalDiagram* diagram = NULL;
    OLECHAR name[64];
    /* Spelled in a case of its own, as the lookup of a class name must ignore case. */
    const char* progId = "PRJTALVENDLL.clsanatomicaldiagram";
    size_t i;
    for (i = 0; progId[i]; ++i) {
        name[i] = (OLECHAR)progId[i];
    }
    /* This is a plain zero-terminated array without a byte count in front, so the terminator has
       to be written by hand. */
    name[i] = 0;
    /* Returns before anything is registered: without a folder of its own the check would write to
       the user's configuration. */
    if (!mkdtemp(folder)) {
        CHECK(!"temporary folder");
        return;
    }
    /* Must come before the first lookup, so that lookups and registration both use the temporary
       folder. The first lookup below then starts from an empty registry and has to fail. */
    setenv("XDG_CONFIG_HOME", folder, 1);

    CHECK(CLSIDFromProgID(name, &clsid) == CO_E_CLASSSTRING);
    CHECK(DllRegisterServer() == S_OK);
    CHECK(CLSIDFromProgID(name, &clsid) == S_OK);
    CHECK(IsEqualCLSID(&clsid, &CLSID_clsAnatomicalDiagram));
    CHECK(CoCreateInstance(&clsid, NULL, CLSCTX_INPROC_SERVER, &IID__clsAnatomicalDiagram,
                           (void**)&diagram) == S_OK);
    if (diagram) {
        BSTR text = ascii("by name");
        BSTR read = NULL;
        CHECK(diagram->lpVtbl->put_Side(diagram, text) == S_OK);
        CHECK(diagram->lpVtbl->get_Side(diagram, &read) == S_OK && sameText(read, "by name"));
        SysFreeString(read);
        SysFreeString(text);
        diagram->lpVtbl->Release(diagram);
        diagram = NULL;
    }
    /* Removing the registration must take away both ways in, the name and the creation by class
       id. The class itself remains in the library, where DllGetClassObject can reach it. */
    CHECK(DllUnregisterServer() == S_OK);
    CHECK(CLSIDFromProgID(name, &clsid) == CO_E_CLASSSTRING);
    CHECK(CoCreateInstance(&CLSID_clsAnatomicalDiagram, NULL, CLSCTX_INPROC_SERVER,
                           &IID__clsAnatomicalDiagram, (void**)&diagram) == REGDB_E_CLASSNOTREG);
    CHECK(diagram == NULL);

    /* Goes from the inside out, because rmdir only removes an empty folder. */
    snprintf(file, sizeof file, "%s/talven-com/classes.ini", folder);
    unlink(file);
    snprintf(file, sizeof file, "%s/talven-com", folder);
    rmdir(file);
    rmdir(folder);
}

static void checkAppObject(void) {
    _clsAnatomicalDiagram* first = NULL;
    _clsAnatomicalDiagram* second = NULL;
    BSTR text = ascii("predeclared");
    BSTR read = NULL;
    CHECK(prjTalvenDLL_GetAppObject(&IID__clsAnatomicalDiagram, (void**)&first) == S_OK);
    CHECK(prjTalvenDLL_GetAppObject(&IID__clsAnatomicalDiagram, (void**)&second) == S_OK);
    /* Each request returns the same object, not a new one, and each adds a reference of its own. */
    CHECK(first != NULL && first == second);
    first->lpVtbl->put_mvarHospNum(first, text);
    first->lpVtbl->Release(first);
    /* Reads through the second pointer after the first was released: the object must still be
       alive and hold the text written through the first. */
    second->lpVtbl->get_mvarHospNum(second, &read);
    CHECK(sameText(read, "predeclared"));
    second->lpVtbl->Release(second);
    SysFreeString(read);
    SysFreeString(text);
}

int main(void) {
    _clsAnatomicalDiagram* diagram;
    /* Three entries of IUnknown, four of IDispatch and 16 members make 23. If the header's table
       had another size, the fixed indexes used by slot could not be relied on. */
    CHECK(sizeof(_clsAnatomicalDiagramVtbl) == 23 * sizeof(void*));
    checkLifetime();
    diagram = createThroughFactory();
    checkInterfaces(diagram);
    diagram->lpVtbl->Release(diagram);
    checkTextSlots();
    checkTextCopies();
    checkUserSlots();
    checkDispatch();
    checkNullIdentifiers();
    checkInvokeResultIsOutputOnly();
    checkReferenceChains();
    checkDateRange();
    checkWrongThread();
    checkRegistration();
    checkAppObject();
    checkShowFormFailure();
    if (failures) {
        fprintf(stderr, "%d check(s) failed\n", failures);
        return 1;
    }
    printf("all checks passed\n");
    return 0;
}
