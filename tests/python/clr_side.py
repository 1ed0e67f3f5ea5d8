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
        # Typed lists of the default model (generic_test_interface.cpp).
        self.new_typed_list = _declare(lib, "tabrix_test_new_typed_list", V, ctypes.c_char_p, ctypes.c_char_p)
        self.typed_list_behave = _declare(lib, "tabrix_test_typed_list_behave", ctypes.c_int32, V, ctypes.c_char_p)
        self.typed_list_hook = _declare(lib, "tabrix_test_typed_list_hook", ctypes.c_int32, V, ctypes.c_char_p, V, P)
        self.typed_list_items = _declare(lib, "tabrix_test_typed_list_items", P, V)
        self.generic_log = _declare(lib, "tabrix_test_generic_log", P)
        self.generic_log_record = _declare(lib, "tabrix_test_generic_log_record", None, ctypes.c_int32)
        self._new_bound_object = _declare(lib, "tabrix_test_new_bound_object", V, ctypes.c_char_p)
        self._type_key = _declare(lib, "tabrix_test_type_key", ctypes.c_int64, V)
        self._write = None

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

    def bound_object(self, full_name):
        """The wrapper of a new default-model object of a bound class (one no workbook owns)."""
        if self._write is None:
            tables = self.pointers(self.handed_over(b"SetPyStaticCallbacks"), 9)
            self._write = ctypes.PYFUNCTYPE(ctypes.py_object, ctypes.c_void_p, ctypes.c_int64)(
                self.pointers(tables[1], 1)[0])
        handle = self._new_bound_object(full_name.encode())
        return self._write(handle, self._type_key(handle))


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


class CollectionsAndStreams:
    """The test interface of the collection bases, arrays, array lists and streams."""

    # Shapes of a new CLR collection.
    LIST, COLLECTION_BASE, READONLY_COLLECTION_BASE, ARRAY, ARRAY_LIST = range(5)

    def __init__(self):
        clr_side()
        lib = ctypes.PyDLL(ASSEMBLY)
        P, V, C = ctypes.py_object, ctypes.c_void_p, ctypes.c_char_p
        self.new_collection = _declare(lib, "tabrix_test_new_collection", P, P, ctypes.c_int32, ctypes.c_int32, C)
        self._memory_stream = _declare(lib, "tabrix_test_new_memory_stream", V, C, ctypes.c_int64, C)
        self._file_stream = _declare(lib, "tabrix_test_new_file_stream", V, C, C, C)
        self._python_stream = _declare(lib, "tabrix_test_new_python_stream", V, P, C)
        self._stream_state = _declare(lib, "tabrix_test_stream_state", P, V)
        self._drive_stream = _declare(lib, "tabrix_test_drive_stream", P, ctypes.c_int32, V, C)

    def memory_stream(self, data=b"", behaviour=""):
        """The handle of a new CLR stream over a copy of `data`."""
        return self._memory_stream(data, len(data), behaviour.encode())

    def file_stream(self, path, mode, behaviour=""):
        return self._file_stream(path.encode(), mode.encode(), behaviour.encode())

    def python_stream(self, file, behaviour=""):
        """The handle of a new CLR stream that reads and writes the Python file `file`."""
        return self._python_stream(file, behaviour.encode())

    def stream_state(self, handle):
        """(bytes held, position, closed) of a CLR memory stream, read on the CLR side."""
        return tuple(self._stream_state(handle))

    def drive_clr_stream(self, handle, script):
        return self._drive_stream(0, handle, script.encode())

    def drive_python_file(self, file, script):
        """The CLR side handed `file` for a stream parameter (code 2) runs `script` during the call."""
        return self._drive_stream(2, id(file), script.encode())


class GenericArraySide:
    """The test interface of the generic interop classes: CLR arrays of any element tag, put into a
    bound object's property, and the readers of the generic callback table called as the CLR side
    calls them."""

    def __init__(self):
        import orvane.tabrix  # noqa: F401
        lib = ctypes.PyDLL(ASSEMBLY)
        P, V, C, I = ctypes.py_object, ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int32
        self._array = _declare(lib, "tabrix_test_generic_array", V, C, P, I)
        self._store = _declare(lib, "tabrix_test_generic_store", I, V, C, C, V)
        self._read = _declare(lib, "tabrix_test_generic_read", P, I, P, I)
        self.force_cast_status = _declare(lib, "tabrix_test_generic_force_cast_status", None, I)

    def array(self, tag, items, new_objects=False):
        """The handle of a new CLR array of `tag` read from `items` (a list: code 2, else code 3), or
        for class elements one new default object per item that is not None."""
        return self._array(tag.encode(), items, 4 if new_objects else 2 if isinstance(items, list) else 3)

    @staticmethod
    def handle_of(wrapper):
        """The CLR handle a wrapper object holds (the word after the object header)."""
        return ctypes.c_void_p.from_address(id(wrapper) + object.__basicsize__).value

    def store(self, owner, type_name, prop, handle):
        """Puts the object behind `handle` (which is released) where `owner`'s property `prop` of the
        bound type `type_name` keeps its value."""
        return self._store(self.handle_of(owner), type_name.encode(), prop.encode(), handle)

    def read(self, slot, source, index=0):
        return self._read(slot, source, index)


_generic_side = None


def generic_array_side():
    global _generic_side
    if _generic_side is None:
        _generic_side = GenericArraySide()
    return _generic_side
