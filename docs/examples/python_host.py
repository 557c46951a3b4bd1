#!/usr/bin/env python3
"""A host in Python (ctypes only) that opens the anatomical diagram editor for one admission,
lending it a database connection made from a connection string.

    python3 python_host.py LIBRARY CONNECTION-STRING [--registered] [--no-show]

LIBRARY is libprjTalvenDLL.so.1 (by path, or by name for the installed one); CONNECTION-STRING is
for instance "Provider=SQLite;Data Source=/var/lib/hospital" or an ODBC string. The host first
registers LIBRARY for the user; with --registered it uses the classes as they are registered
already (by the package, for every user of the workstation) and says so when they are not.
--no-show does everything but ShowForm and checks that the editor would read the connection back
through the user object. Exit status 2: a class is not registered.
"""
import ctypes
import sys
from ctypes import POINTER, Structure, byref, c_int32, c_uint16, c_uint32, c_void_p

HRESULT = c_int32
S_OK, DISP_E_EXCEPTION = 0, -2147352567
CO_E_CLASSSTRING, REGDB_E_CLASSNOTREG = -2147221005, -2147221164
VT_I4, VT_BSTR, VT_DISPATCH = 3, 8, 9
DISPATCH_METHOD, DISPATCH_PROPERTYGET = 1, 2
CLSCTX_INPROC_SERVER = 1


class GUID(Structure):
    _fields_ = [("Data1", c_uint32), ("Data2", c_uint16), ("Data3", c_uint16),
                ("Data4", ctypes.c_ubyte * 8)]

    @classmethod
    def of(cls, text):
        parts = text.strip("{}").split("-")
        tail = bytes.fromhex(parts[3] + parts[4])
        return cls(int(parts[0], 16), int(parts[1], 16), int(parts[2], 16),
                   (ctypes.c_ubyte * 8)(*tail))


class VARIANT(Structure):
    # vt, three reserved words, then the value (16 bytes on 64-bit systems).
    _fields_ = [("vt", c_uint16), ("r1", c_uint16), ("r2", c_uint16), ("r3", c_uint16),
                ("value", c_void_p), ("extra", c_void_p)]


class DISPPARAMS(Structure):
    _fields_ = [("rgvarg", POINTER(VARIANT)), ("rgdispidNamedArgs", c_void_p),
                ("cArgs", c_uint32), ("cNamedArgs", c_uint32)]


class EXCEPINFO(Structure):
    _fields_ = [("wCode", c_uint16), ("wReserved", c_uint16), ("bstrSource", c_void_p),
                ("bstrDescription", c_void_p), ("bstrHelpFile", c_void_p),
                ("dwHelpContext", c_uint32), ("pvReserved", c_void_p),
                ("pfnDeferredFillIn", c_void_p), ("scode", c_int32)]


IID_NULL = GUID.of("{00000000-0000-0000-0000-000000000000}")
IID_IUnknown = GUID.of("{00000000-0000-0000-C000-000000000046}")
IID_IDispatch = GUID.of("{00020400-0000-0000-C000-000000000046}")
CLSID_clsAnatomicalDiagram = GUID.of("{1ABAEC73-F93F-4EEB-B402-AD52FD5C046E}")
IID__clsAnatomicalDiagram = GUID.of("{DFFAA67B-9EFA-4081-82C1-95C143ACCF93}")

lib = None


def utf16(text):
    """A zero-terminated UTF-16 buffer (ctypes' wide characters are 32-bit here)."""
    return ctypes.create_string_buffer(text.encode("utf-16-le") + b"\0\0")


def bstr(text):
    return lib.SysAllocString(utf16(text))


def from_bstr(pointer):
    if not pointer:
        return ""
    length = lib.SysStringLen(c_void_p(pointer))
    return ctypes.string_at(pointer, length * 2).decode("utf-16-le")


def vtable_call(obj, slot, restype, *argtypes):
    """The function in v-table slot `slot` of the interface pointer obj."""
    table = ctypes.cast(obj, POINTER(POINTER(c_void_p))).contents
    return ctypes.CFUNCTYPE(restype, c_void_p, *argtypes)(table[slot])


def call(obj, name, flags, argument=None):
    """A late-bound call by name (IDispatch slots 5 and 6), at most one text argument."""
    names = (c_void_p * 1)(ctypes.cast(utf16(name), c_void_p))
    keep = names  # noqa: F841 (the buffer must live during the call)
    dispid = c_int32(-1)
    status = vtable_call(obj, 5, HRESULT, POINTER(GUID), c_void_p, c_uint32, c_uint32,
                         POINTER(c_int32))(obj, byref(IID_NULL), names, 1, 1033, byref(dispid))
    if status != S_OK:
        raise RuntimeError("%s: unknown name (0x%08x)" % (name, status & 0xFFFFFFFF))
    args = (VARIANT * 1)()
    params = DISPPARAMS(None, None, 0, 0)
    if argument is not None:
        args[0].vt, args[0].value = VT_BSTR, bstr(argument)
        params.rgvarg, params.cArgs = args, 1
    result, exception = VARIANT(), EXCEPINFO()
    status = vtable_call(obj, 6, HRESULT, c_int32, POINTER(GUID), c_uint32, c_uint16,
                         POINTER(DISPPARAMS), POINTER(VARIANT), POINTER(EXCEPINFO),
                         c_void_p)(obj, dispid, byref(IID_NULL), 1033, flags, byref(params),
                                   byref(result), byref(exception), None)
    if argument is not None:
        lib.SysFreeString(c_void_p(args[0].value))
    if status == DISP_E_EXCEPTION:
        raise RuntimeError("%s: %s" % (name, from_bstr(exception.bstrDescription)))
    if status != S_OK:
        raise RuntimeError("%s failed (0x%08x)" % (name, status & 0xFFFFFFFF))
    return result


class HostUser:
    """The host's user object: an IDispatch answering sqlconnection, EmployeeCode and
    employeename, written with ctypes callbacks."""

    NAMES = ["sqlconnection", "EmployeeCode", "employeename"]

    def __init__(self, connection, employee_code, employee_name):
        self.connection, self.values = connection, [None, employee_code, employee_name]
        self.references = 1
        p = c_void_p
        self.functions = [
            ctypes.CFUNCTYPE(HRESULT, p, POINTER(GUID), POINTER(p))(self.query_interface),
            ctypes.CFUNCTYPE(c_uint32, p)(self.add_ref),
            ctypes.CFUNCTYPE(c_uint32, p)(self.release),
            ctypes.CFUNCTYPE(HRESULT, p, POINTER(c_uint32))(self.type_info_count),
            ctypes.CFUNCTYPE(HRESULT, p, c_uint32, c_uint32, POINTER(p))(self.type_info),
            ctypes.CFUNCTYPE(HRESULT, p, POINTER(GUID), POINTER(p), c_uint32, c_uint32,
                             POINTER(c_int32))(self.ids_of_names),
            ctypes.CFUNCTYPE(HRESULT, p, c_int32, POINTER(GUID), c_uint32, c_uint16, p,
                             POINTER(VARIANT), p, p)(self.invoke),
        ]
        self.table = (c_void_p * 7)(*[ctypes.cast(f, c_void_p) for f in self.functions])
        self.object = (c_void_p * 1)(ctypes.cast(self.table, c_void_p))
        self.pointer = ctypes.cast(self.object, c_void_p)

    def query_interface(self, this, riid, out):
        if bytes(riid.contents) in (bytes(IID_IUnknown), bytes(IID_IDispatch)):
            out[0] = this
            self.references += 1
            return S_OK
        out[0] = None
        return -2147467262  # E_NOINTERFACE

    def add_ref(self, this):
        self.references += 1
        return self.references

    def release(self, this):
        self.references -= 1
        return self.references

    def type_info_count(self, this, count):
        count[0] = 0
        return S_OK

    def type_info(self, this, index, locale, info):
        return -2147352565  # DISP_E_BADINDEX

    def ids_of_names(self, this, riid, names, count, locale, ids):
        name = read_utf16(names[0])
        for index, known in enumerate(self.NAMES):
            if known.lower() == name.lower():
                ids[0] = index + 1
                return S_OK
        ids[0] = -1
        return -2147352570  # DISP_E_UNKNOWNNAME

    def invoke(self, this, dispid, riid, locale, flags, params, result, exception, argerr):
        if not 1 <= dispid <= 3:
            return -2147352573  # DISP_E_MEMBERNOTFOUND
        if result:
            if dispid == 1:
                vtable_call(self.connection, 1, c_uint32)(self.connection)  # the caller's reference
                result[0].vt, result[0].value = VT_DISPATCH, self.connection
            else:
                result[0].vt, result[0].value = VT_BSTR, bstr(self.values[dispid - 1])
        return S_OK


def read_utf16(pointer):
    chars = []
    address = pointer
    while True:
        unit = ctypes.c_uint16.from_address(address).value
        if unit == 0:
            return b"".join(chars).decode("utf-16-le")
        chars.append(unit.to_bytes(2, "little"))
        address += 2


def not_registered(status, name):
    """Ends the host with status 2 when the class is not registered."""
    if status in (CO_E_CLASSSTRING, REGDB_E_CLASSNOTREG):
        print("%s: class not registered (0x%08x)" % (name, status & 0xFFFFFFFF), file=sys.stderr)
        sys.exit(2)


def main():
    global lib
    library, connection_string = sys.argv[1], sys.argv[2]
    show = "--no-show" not in sys.argv
    lib = ctypes.CDLL(library)
    lib.SysAllocString.restype = c_void_p
    lib.SysAllocString.argtypes = [c_void_p]
    lib.SysStringLen.restype = c_uint32
    lib.SysStringLen.argtypes = [c_void_p]
    lib.SysFreeString.argtypes = [c_void_p]

    # Register the library's classes (unless they are already), then create the connection
    # class by its registered name.
    if "--registered" not in sys.argv:
        assert lib.DllRegisterServer() == S_OK
    clsid = GUID()
    status = lib.CLSIDFromProgID(utf16("prjTalvenDLL.Connection"), byref(clsid))
    connection = c_void_p()
    if status == S_OK:
        status = lib.CoCreateInstance(byref(clsid), None, CLSCTX_INPROC_SERVER,
                                      byref(IID_IDispatch), byref(connection))
    not_registered(status, "prjTalvenDLL.Connection")
    assert status == S_OK
    call(connection, "Open", DISPATCH_METHOD, connection_string)
    assert call(connection, "State", DISPATCH_PROPERTYGET).value == 1

    user = HostUser(connection, "DR-0042", "DR. ELENA MARSH")

    diagram = c_void_p()
    status = lib.CoCreateInstance(byref(CLSID_clsAnatomicalDiagram), None, CLSCTX_INPROC_SERVER,
                                  byref(IID__clsAnatomicalDiagram), byref(diagram))
    not_registered(status, "prjTalvenDLL.clsAnatomicalDiagram")
    assert status == S_OK
    # _clsAnatomicalDiagram's v-table after IDispatch's seven members: 8 put_mvarHospNum,
    # 10 put_mvarIdNum, 12 put_mvarGender, 14 put_mvarDepartment, 15 get_User,
    # 17 putref_User, 18 put_Side, 20 put_FrontBack, 22 ShowForm.
    for slot, text in [(8, "H-000123"), (10, "A-2026-0001"), (12, "M"), (14, "ER"),
                       (18, "ER_side"), (20, "ER_frontback")]:
        value = bstr(text)
        assert vtable_call(diagram, slot, HRESULT, c_void_p)(diagram, value) == S_OK
        lib.SysFreeString(c_void_p(value))  # the object keeps its own copy
    assert vtable_call(diagram, 17, HRESULT, c_void_p)(diagram, user.pointer) == S_OK

    if show:
        status = vtable_call(diagram, 22, HRESULT)(diagram)  # returns when the editor closes
        print("ShowForm: 0x%08x" % (status & 0xFFFFFFFF))
    else:
        # What the editor reads: User, then its sqlconnection, the object opened above.
        held = c_void_p()
        assert vtable_call(diagram, 15, HRESULT, POINTER(c_void_p))(diagram, byref(held)) == S_OK
        lent = call(held, "sqlconnection", DISPATCH_PROPERTYGET)
        assert lent.vt == VT_DISPATCH and lent.value == connection.value
        name = call(ctypes.c_void_p(lent.value), "ConnectionName", DISPATCH_PROPERTYGET)
        print("lent connection:", from_bstr(name.value))
        vtable_call(held, 2, c_uint32)(held)
        vtable_call(connection, 2, c_uint32)(connection)
    vtable_call(diagram, 2, c_uint32)(diagram)
    call(connection, "Close", DISPATCH_METHOD)
    vtable_call(connection, 2, c_uint32)(connection)


if __name__ == "__main__":
    main()
