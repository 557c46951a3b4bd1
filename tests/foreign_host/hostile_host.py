"""A host written outside the project: Python's ctypes against the shared library, with the
arguments a careless or hostile host passes. Every call must return a status; none may crash,
hang or touch memory the caller did not hand over.

Usage: hostile_host.py LIBRARY
"""
import ctypes as C
import os
import sys
import tempfile
import threading

# No display: a ShowForm that got through would wait for a window no one closes.
for variable in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"):
    os.environ.pop(variable, None)

library = C.CDLL(sys.argv[1])
HRESULT = C.c_uint32

E_POINTER, E_INVALIDARG, E_NOINTERFACE = 0x80004003, 0x80070057, 0x80004002
DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW, DISP_E_BADVARTYPE = 0x80020005, 0x8002000A, 0x80020008
DISP_E_BADINDEX, DISP_E_BADPARAMCOUNT, DISP_E_UNKNOWNNAME = 0x8002000B, 0x8002000E, 0x80020006
RPC_E_WRONG_THREAD, SELFREG_E_CLASS, CO_E_DLLNOTFOUND = 0x8001010E, 0x80040201, 0x800401F8
ANY = None  # any status will do, as long as the call returns


class GUID(C.Structure):
    _fields_ = [("data1", C.c_uint32), ("data2", C.c_uint16), ("data3", C.c_uint16),
                ("data4", C.c_ubyte * 8)]

    @staticmethod
    def parse(text):
        raw = bytes.fromhex(text.replace("-", ""))
        guid = GUID(int.from_bytes(raw[0:4], "big"), int.from_bytes(raw[4:6], "big"),
                    int.from_bytes(raw[6:8], "big"))
        guid.data4[:] = raw[8:]
        return guid


class VARIANT(C.Structure):
    _fields_ = [("vt", C.c_uint16), ("reserved", C.c_uint16 * 3), ("value", C.c_uint64),
                ("record", C.c_uint64)]


class DISPPARAMS(C.Structure):
    _fields_ = [("rgvarg", C.c_void_p), ("named", C.c_void_p), ("cArgs", C.c_uint),
                ("cNamedArgs", C.c_uint)]


CLSID = GUID.parse("1ABAEC73-F93F-4EEB-B402-AD52FD5C046E")
IID_DIAGRAM = GUID.parse("DFFAA67B-9EFA-4081-82C1-95C143ACCF93")
IID_FACTORY = GUID.parse("00000001-0000-0000-C000-000000000046")
IID_NULL = GUID()

for name, result, arguments in [
        ("SysAllocStringLen", C.c_void_p, [C.c_void_p, C.c_uint]),
        ("SysAllocString", C.c_void_p, [C.c_void_p]),
        ("SysFreeString", None, [C.c_void_p]),
        ("SysStringLen", C.c_uint, [C.c_void_p]),
        ("VariantClear", HRESULT, [C.c_void_p]),
        ("VariantCopy", HRESULT, [C.c_void_p, C.c_void_p]),
        ("CLSIDFromProgID", HRESULT, [C.c_void_p, C.c_void_p]),
        ("CoCreateInstance", HRESULT, [C.c_void_p, C.c_void_p, C.c_uint32, C.c_void_p,
                                       C.c_void_p]),
        ("GetErrorInfo", HRESULT, [C.c_uint32, C.c_void_p]),
        ("DllGetClassObject", HRESULT, [C.c_void_p, C.c_void_p, C.c_void_p]),
        ("DllRegisterServer", HRESULT, []),
        ("prjTalvenDLL_GetAppObject", HRESULT, [C.c_void_p, C.c_void_p])]:
    function = getattr(library, name)
    function.restype, function.argtypes = result, arguments

failures = []


def expect(what, status, wanted):
    if wanted is not ANY and status not in (wanted if isinstance(wanted, tuple) else (wanted,)):
        failures.append("%s: 0x%08X" % (what, status))


def slot(object_pointer, index, *types, result=HRESULT):
    """Entry index of the object's v-table as a function taking the object first."""
    table = C.cast(C.c_void_p.from_address(object_pointer).value, C.POINTER(C.c_void_p))
    return lambda *arguments: C.CFUNCTYPE(result, C.c_void_p, *types)(table[index])(
        object_pointer, *arguments)


def text(value):
    return C.create_string_buffer((value + "\0").encode("utf-16-le"))


out = C.c_void_p(0x1234)

# ---- Texts and variants ----
expect("text longer than a 32-bit byte count", library.SysAllocStringLen(None, 0xFFFFFFFF) or 0, 0)
expect("text of 2^31 characters", library.SysAllocStringLen(None, 0x7FFFFFFF) or 0, 0)
expect("length of no text", library.SysStringLen(None), 0)
library.SysFreeString(None)
expect("clear of no variant", library.VariantClear(None), E_INVALIDARG)
for kind in (0xFFFF, 0x2008, 0x1000, 0x0C, 0x0E, 0x4000 | 0x0C, 0x4008, 0x4009, 0x400D):
    value = VARIANT(kind)
    value.value = 0  # by-reference kinds point nowhere
    copy = VARIANT()
    expect("clear of kind 0x%X" % kind, library.VariantClear(C.byref(value)), (0, DISP_E_BADVARTYPE))
    value = VARIANT(kind)
    expect("copy of kind 0x%X" % kind, library.VariantCopy(C.byref(copy), C.byref(value)), ANY)
    library.VariantClear(C.byref(copy))
garbage = VARIANT(0x0008)
garbage.value = 0xDEADBEEF  # a text pointer no one allocated; the kind says nothing else
expect("copy into no variant", library.VariantCopy(None, C.byref(garbage)), E_INVALIDARG)
expect("copy from no variant", library.VariantCopy(C.byref(VARIANT()), None), E_INVALIDARG)

# ---- Entry points ----
expect("class object, no place for it",
       library.DllGetClassObject(C.byref(CLSID), C.byref(IID_FACTORY), None), E_POINTER)
expect("class object, no identifiers", library.DllGetClassObject(None, None, C.byref(out)),
       (E_POINTER, E_INVALIDARG))
expect("error information, reserved argument", library.GetErrorInfo(1, C.byref(out)), E_INVALIDARG)
expect("error information, no place for it", library.GetErrorInfo(0, None), E_POINTER)
expect("application object as a factory",
       library.prjTalvenDLL_GetAppObject(C.byref(IID_FACTORY), C.byref(out)), E_NOINTERFACE)
expect("registered name with line breaks and brackets",
       library.CLSIDFromProgID(text("x]\n[CLSID\n@=" + "A" * 100000), C.byref(GUID())),
       0x800401F3)

factory = C.c_void_p()
library.DllGetClassObject(C.byref(CLSID), C.byref(IID_FACTORY), C.byref(factory))
create = slot(factory.value, 3, C.c_void_p, C.c_void_p, C.c_void_p)
expect("create, no place for it", create(None, C.byref(IID_DIAGRAM), None), E_POINTER)
diagram = C.c_void_p()
expect("create", create(None, C.byref(IID_DIAGRAM), C.byref(diagram)), 0)
diagram = diagram.value

# ---- The dispatch interface ----
expect("type information count, no place", slot(diagram, 3, C.c_void_p)(None), E_POINTER)
information = C.c_void_p(5)
expect("type information", slot(diagram, 4, C.c_uint, C.c_uint32, C.c_void_p)(
    99, 0, C.byref(information)), DISP_E_BADINDEX)
ids_of_names = slot(diagram, 5, C.c_void_p, C.c_void_p, C.c_uint, C.c_uint32, C.c_void_p)
ids = (C.c_int32 * 1)()
expect("name that is null", ids_of_names(C.byref(IID_NULL), (C.c_void_p * 1)(None), 1, 1033, ids),
       DISP_E_UNKNOWNNAME)
expect("no names", ids_of_names(C.byref(IID_NULL), None, 1, 1033, ids), E_POINTER)
long_name = text("M" * 1000000)
expect("a name of a million characters", ids_of_names(
    C.byref(IID_NULL), (C.c_void_p * 1)(C.addressof(long_name)), 1, 1033, ids), DISP_E_UNKNOWNNAME)

invoke = slot(diagram, 6, C.c_int32, C.c_void_p, C.c_uint32, C.c_uint16, C.c_void_p, C.c_void_p,
              C.c_void_p, C.c_void_p)
GENDER, USER, SHOW_FORM = 0x40030002, 0x40030006, 0x60030002
GET, PUT, PUT_REF, METHOD = 2, 4, 8, 1


def put(member, flags, argument, result=None):
    parameters = DISPPARAMS(C.addressof(argument), None, 1, 0)
    return invoke(member, C.byref(IID_NULL), 1033, flags, C.byref(parameters), result, None, None)


for flags in (0, 0x10, 0xFFFF, GET | PUT | PUT_REF | METHOD):
    result = VARIANT(0xFFFF)
    result.value = 0xDEADBEEF
    expect("flags 0x%X" % flags, invoke(GENDER, C.byref(IID_NULL), 1033, flags, None,
                                        C.byref(result), None, None), ANY)
expect("five arguments, no arrays", invoke(GENDER, C.byref(IID_NULL), 1033, PUT, C.byref(
    DISPPARAMS(None, None, 5, 3)), None, None, None), ANY)
# Every kind of argument, by value and by reference to nothing.
for kind in (0x4002, 0x4003, 0x4004, 0x4005, 0x4007, 0x4008, 0x4009, 0x400B, 0x400C, 0x400D,
             0x000A, 0x000C, 0x1000, 0x2008, 0xFFFF, 0x4000):
    argument = VARIANT(kind)
    expect("put of kind 0x%X" % kind, put(GENDER, PUT, argument), DISP_E_TYPEMISMATCH)
    expect("object put of kind 0x%X" % kind, put(USER, PUT_REF, argument),
           (0, DISP_E_TYPEMISMATCH))
for number, kind, wanted in [(float("nan"), 7, DISP_E_OVERFLOW), (float("inf"), 7, DISP_E_OVERFLOW),
                             (-1e308, 7, DISP_E_OVERFLOW), (2958465.99999999, 7, 0),
                             (-657434.99999999, 7, 0), (float("nan"), 5, 0), (float("-inf"), 5, 0),
                             (5e-324, 5, 0)]:
    argument = VARIANT(kind)
    C.c_double.from_address(C.addressof(argument) + 8).value = number
    expect("put of %r as kind %d" % (number, kind), put(GENDER, PUT, argument), wanted)
# A text built by the host with an odd byte count.
raw = (C.c_ubyte * 16)(3, 0, 0, 0, 65, 0, 66, 0, 0, 0)
argument = VARIANT(8)
argument.value = C.addressof(raw) + 4
expect("text with an odd byte count", put(GENDER, PUT, argument), 0)
# The results and exception information the caller left garbage in.
exception = (C.c_ubyte * 64)(*([0xAB] * 64))
result = VARIANT(8)
result.value = 0xDEADBEEF
expect("ShowForm with garbage result and exception information", invoke(
    SHOW_FORM, C.byref(IID_NULL), 1033, METHOD, None, C.byref(result), exception, None), ANY)
for index in (7, 9, 11, 13, 15, 19, 21):
    expect("get of slot %d with no place" % index, slot(diagram, index, C.c_void_p)(None),
           E_POINTER)

# ---- Another thread ----
seen = {}


def from_another_thread():
    value = C.c_void_p(7)
    seen["get"] = slot(diagram, 7, C.c_void_p)(C.byref(value))
    seen["value"] = value.value
    seen["ShowForm"] = slot(diagram, 22)()
    slot(diagram, 1, result=C.c_uint32)()
    slot(diagram, 2, result=C.c_uint32)()


worker = threading.Thread(target=from_another_thread)
worker.start()
worker.join()
expect("get from another thread", seen["get"], RPC_E_WRONG_THREAD)
expect("get from another thread leaves no text", seen["value"] or 0, 0)
expect("ShowForm from another thread", seen["ShowForm"], RPC_E_WRONG_THREAD)

# ---- The connection class, called as carelessly ----
CLSID_CONNECTION = GUID.parse("6FBC73F5-E470-4FC7-A6E6-44D3B1651BB2")
IID_DISPATCH = GUID.parse("00020400-0000-0000-C000-000000000046")
factory = C.c_void_p()
expect("connection class object", library.DllGetClassObject(
    C.byref(CLSID_CONNECTION), C.byref(IID_FACTORY), C.byref(factory)), 0)
connection = C.c_void_p()
expect("create a connection", slot(factory.value, 3, C.c_void_p, C.c_void_p, C.c_void_p)(
    None, C.byref(IID_DISPATCH), C.byref(connection)), 0)
slot(factory.value, 2, result=C.c_uint32)()
connection = connection.value
connection_invoke = slot(connection, 6, C.c_int32, C.c_void_p, C.c_uint32, C.c_uint16, C.c_void_p,
                         C.c_void_p, C.c_void_p, C.c_void_p)
OPEN, CLOSE, EXECUTE = 1, 2, 3
VT_BYREF_VARIANT = 0x4000 | 0x000C
# A by-reference variant that refers to itself, and a chain of nine links to a text.
looped = VARIANT(VT_BYREF_VARIANT)
looped.value = C.addressof(looped)
chain = [VARIANT(8) for _ in range(10)]
chain[0].value = library.SysAllocString(C.c_wchar_p("x"))
for index in range(1, 10):
    chain[index].vt = VT_BYREF_VARIANT
    chain[index].value = C.addressof(chain[index - 1])
for what, argument in (("a variant that refers to itself", looped),
                       ("a chain of nine references", chain[9])):
    for member, name in ((OPEN, "Open"), (EXECUTE, "Execute")):
        parameters = DISPPARAMS(C.addressof(argument), None, 1, 0)
        expect("connection %s with %s" % (name, what), connection_invoke(
            member, C.byref(IID_NULL), 1033, METHOD, C.byref(parameters), None, None, None),
            DISP_E_TYPEMISMATCH)
connection_seen = {}


def close_from_another_thread():
    connection_seen["Close"] = connection_invoke(CLOSE, C.byref(IID_NULL), 1033, METHOD, None,
                                                 None, None, None)


worker = threading.Thread(target=close_from_another_thread)
worker.start()
worker.join()
expect("connection Close from another thread", connection_seen["Close"], RPC_E_WRONG_THREAD)
slot(connection, 2, result=C.c_uint32)()
library.SysFreeString(C.c_void_p(chain[0].value))

# ---- Registry files that are not what they should be ----
home = tempfile.mkdtemp()
os.environ["XDG_CONFIG_HOME"] = home
os.makedirs(home + "/talven-com")
registry = home + "/talven-com/classes.ini"
binary = b"\x00\x01\x02[\n=\n[[[]]]\n\xff\xfe\n"
with open(registry, "wb") as file:
    file.write(binary)
expect("registration over a binary file", library.DllRegisterServer(), SELFREG_E_CLASS)
with open(registry, "rb") as file:
    if file.read() != binary:
        failures.append("the binary registry file was changed")
clsid = GUID(CLSID.data1, CLSID.data2, CLSID.data3, CLSID.data4)
fifo_folder = tempfile.mkdtemp()
fifo = os.path.join(fifo_folder, "library.so")
os.mkfifo(fifo)
# A FIFO or a device in place of the library is refused at once; opening it would block.
for path in ("relative.so", "/etc/hostname", "/tmp", "", fifo, "/dev/zero"):
    with open(registry, "w") as file:
        file.write("[CLSID\\{1ABAEC73-F93F-4EEB-B402-AD52FD5C046E}\\InprocServer32]\n@=%s\n" % path)
    expect("creation from %r" % path, library.CoCreateInstance(
        C.byref(clsid), None, 1, C.byref(IID_DIAGRAM), C.byref(out)),
        (CO_E_DLLNOTFOUND, 0x80040154))

slot(diagram, 2, result=C.c_uint32)()

# ---- Error information still held keeps the library loaded ----
# In a process of its own, where no other object of the library lives: the error object that a
# failed ShowForm leaves is the library's code, so the library must not be unloaded while the
# host holds it.
UNLOAD_CHECK = r"""
import ctypes as C, sys
library = C.CDLL(sys.argv[1])
class GUID(C.Structure):
    _fields_ = [("a", C.c_uint32), ("b", C.c_uint16), ("c", C.c_uint16), ("d", C.c_ubyte * 8)]
def guid(text):
    raw = bytes.fromhex(text.replace("-", ""))
    g = GUID(int.from_bytes(raw[0:4], "big"), int.from_bytes(raw[4:6], "big"),
             int.from_bytes(raw[6:8], "big"))
    g.d[:] = raw[8:]
    return g
def slot(obj, index, *types):
    table = C.cast(C.cast(obj, C.POINTER(C.c_void_p))[0], C.POINTER(C.c_void_p))
    function = C.CFUNCTYPE(C.c_uint32, C.c_void_p, *types)(table[index])
    return lambda *arguments: function(obj, *arguments)
factory, diagram, error = C.c_void_p(), C.c_void_p(), C.c_void_p()
assert library.DllGetClassObject(C.byref(guid("1ABAEC73-F93F-4EEB-B402-AD52FD5C046E")),
                                 C.byref(guid("00000001-0000-0000-C000-000000000046")),
                                 C.byref(factory)) == 0
assert slot(factory, 3, C.c_void_p, C.c_void_p, C.c_void_p)(
    None, C.byref(guid("DFFAA67B-9EFA-4081-82C1-95C143ACCF93")), C.byref(diagram)) == 0
slot(factory, 2)()
failed = slot(diagram, 22)()
library.GetErrorInfo(0, C.byref(error))
slot(diagram, 2)()
held = library.DllCanUnloadNow()
if error.value:
    slot(error, 2)()
print(hex(failed), bool(error.value), held, library.DllCanUnloadNow())
"""
import subprocess
checked = subprocess.run([sys.executable, "-c", UNLOAD_CHECK, sys.argv[1]], capture_output=True,
                         text=True, timeout=120)
words = checked.stdout.split()
if checked.returncode != 0 or len(words) != 4 or words[1] != "True":
    failures.append("unload check did not run: %s %s" % (checked.stdout, checked.stderr[-2000:]))
else:
    expect("unload while the host holds error information", int(words[2]), 1)
    expect("unload once the error information is released", int(words[3]), 0)

for failure in failures:
    print("FAIL", failure)
print("%d failure(s)" % len(failures))
sys.exit(1 if failures else 0)
