"""The CLR side as the tests reach it: the staged interop assembly's test interface and its delegates,
through ctypes. The module must be imported first: it loads the runtime that the assembly links to."""

import ctypes
import os

from tests.python import support

# The source tree, for interpreters of their own that import these helpers.
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ASSEMBLY = os.path.join(support.ASSEMBLY_ROOT, "tabrix", "WrpInterop.Orvane.Tabrix.so")
EXCHANGE = b"Orvane.Lynkfab.Interop.ExchangeHost"
OBJECT = b"Orvane.Lynkfab.Interop.ObjectHost"

# Hand-over of the runtime start-up, in order.
HANDOVER = [
    "SetExceptionCallback", "SetCatchAndClearErrorCallback", "SetU16StrBuilderCallback",
    "SetPyStrBuilderCallback", "SetPyUnraisableStrBuilderCallback", "SetPyObjApiCallbacks",
    "SetPyStaticCallbacks", "SetPyGenericCallbacks", "SetPyBytesBuilderCallback", "InitServices",
]
# Binding order of the two services.
EXCHANGE_METHODS = [
    "GetTypeName", "SetExceptionCallback", "SetCatchAndClearErrorCallback", "SetU16StrBuilderCallback",
    "SetPyUnraisableStrBuilderCallback", "SetPyStrBuilderCallback", "SetPyBytesBuilderCallback",
    "SetPyObjApiCallbacks", "SetPyStaticCallbacks", "SetPyGenericCallbacks", "FreePendingArgs",
    "FreeInstance", "FreeInstance", "InitServices", "BoxStcTarget",
]
OBJECT_METHODS = [
    "ToStringOfObj", "ToStringOfStc", "GetHashOfObj", "GetHashOfStc", "IsEqualsOfObj", "IsEqualsOfStc",
    "IsTypeOf", "GetTypeName", "GetObjType", "GetStcType", "Dispose",
]


class VariantArg(ctypes.Structure):
    _fields_ = [("code", ctypes.c_int32), ("padding", ctypes.c_int32), ("payload", ctypes.c_void_p)]


def utf16(text):
    """A buffer of the UTF-16 units of `text` (lone surrogates kept) and their count."""
    data = text.encode("utf-16-le", "surrogatepass")
    return ctypes.create_string_buffer(data, len(data) or 1), len(data) // 2


_decref = ctypes.pythonapi.Py_DecRef
_decref.restype = None
_decref.argtypes = [ctypes.py_object]


def take(slot):
    """The object a call stored into a ctypes.py_object out-parameter as a new reference (None when it
    stored none). ctypes does not own what C code writes there: the reference is released here and the
    slot emptied, so the returned object is held by the caller alone."""
    if not ctypes.cast(ctypes.byref(slot), ctypes.POINTER(ctypes.c_void_p))[0]:
        return None
    obj = slot.value
    _decref(obj)
    ctypes.memset(ctypes.byref(slot), 0, ctypes.sizeof(slot))
    return obj


def _declare(lib, name, restype, *argtypes):
    function = getattr(lib, name)
    function.restype = restype
    function.argtypes = list(argtypes)
    return function


class ClrSide:
    def __init__(self):
        import orvane.tabrix  # noqa: F401  (loads the runtime and the assembly)
        # PyDLL: the interpreter lock stays held and a Python error left pending is raised.
        lib = ctypes.PyDLL(ASSEMBLY)
        P, V = ctypes.py_object, ctypes.c_void_p
        self.handover_log = _declare(lib, "tabrix_test_handover_log", ctypes.c_char_p)
        self.handed_over = _declare(lib, "tabrix_test_handed_over", V, ctypes.c_char_p)
        self.live_handles = _declare(lib, "tabrix_test_live_handles", ctypes.c_int64)
        self.raise_clr_exception = _declare(lib, "tabrix_test_raise_clr_exception", None, ctypes.c_char_p,
                                            ctypes.c_char_p)
        self.call_and_collect = _declare(lib, "tabrix_test_call_and_collect", ctypes.c_int32, V, P, P)
        self.collected_text = _declare(lib, "tabrix_test_collected_text", P)
        self._build_string = _declare(lib, "tabrix_test_build_string", P, ctypes.c_int32, V, ctypes.c_int32)
        self._read_string = _declare(lib, "tabrix_test_read_string", P, P, ctypes.POINTER(ctypes.c_int32),
                                     ctypes.POINTER(ctypes.c_int32))
        self._new_object = _declare(lib, "tabrix_test_new_object", V, ctypes.c_char_p, ctypes.c_char_p)
        self.is_disposed = _declare(lib, "tabrix_test_is_disposed", ctypes.c_int32, V)
        self.type_object_name = _declare(lib, "tabrix_test_type_object_name", P, V)
        self.type_name = _declare(lib, "tabrix_test_type_name", P, V)
        self._resolve = _declare(lib, "standin_assembly_resolve", ctypes.c_int, ctypes.c_char_p, ctypes.c_char_p,
                                 ctypes.POINTER(V))
        self.call_object = ctypes.cast(ctypes.pythonapi.PyObject_CallObject, V).value

    def build_string(self, builder, text, data=True):
        buffer, count = utf16(text)
        return self._build_string(builder, buffer if data else None, count)

    def read_string(self, value):
        """(text read back, length, kind) through the read callback of str variants."""
        length, kind = ctypes.c_int32(-99), ctypes.c_int32(-99)
        text = self._read_string(value, ctypes.byref(length), ctypes.byref(kind))
        return text, length.value, kind.value

    def new_object(self, type_name, value=""):
        return self._new_object(type_name.encode(), value.encode())

    def delegate(self, cls, method, restype, *argtypes):
        """A delegate of the assembly as the runtime hands it out, callable through ctypes."""
        address = ctypes.c_void_p()
        status = self._resolve(cls, method.encode(), ctypes.byref(address))
        if status != 0:
            raise LookupError("%s.%s: status %#x" % (cls.decode(), method, status & 0xFFFFFFFF))
        return ctypes.PYFUNCTYPE(restype, *argtypes)(address.value)

    def pointers(self, address, count):
        return list((ctypes.c_void_p * count).from_address(address))


_instance = None


def clr_side():
    global _instance
    if _instance is None:
        _instance = ClrSide()
    return _instance


def startup_probe():
    """The test-only module that runs the start-up helpers directly (built per interpreter, never
    staged)."""
    import importlib
    import sys
    folder = os.environ.get("TABRIX_TESTMODS") or os.path.join(
        ROOT, "build", "testmods", "python%d.%d" % sys.version_info[:2])
    if folder not in sys.path:
        sys.path.insert(0, folder)
    return importlib.import_module("_tabrix_startup_probe")
