"""The CLR side of the untyped interop wrappers as the tests reach it: CLR lists with chosen contents
and misbehaviour, wrapped through the module's own write callback, their call log, and the callbacks
of the static tables made as the CLR side makes them. No tests here."""

import ctypes
import sys

import orvane.tabrix

from tests.python import clr_side as _clr

# Static callback tables.
ITER, UCOL, OLIST, OSEQ = 4, 5, 6, 7
# Sources of a new CLR list: a Python list, a sequence, an iterable.
FROM_LIST, FROM_SEQUENCE, FROM_ITERABLE = 0, 1, 2

INTEROP_TYPES = ("_IDisposableWrapper", "_IterWrapper", "_IterableWrapper", "_IColWrapper", "_IListWrapper")


class UntypedSide:
    def __init__(self):
        side = _clr.clr_side()
        self.side = side
        lib = ctypes.PyDLL(_clr.ASSEMBLY)
        P, V = ctypes.py_object, ctypes.c_void_p
        d = _clr._declare
        self._new_list = d(lib, "tabrix_test_new_list", P, P, ctypes.c_int32, ctypes.c_char_p)
        self._behave = d(lib, "tabrix_test_list_behave", ctypes.c_int32, V, ctypes.c_char_p)
        self._items = d(lib, "tabrix_test_list_items", P, V)
        self._log = d(lib, "tabrix_test_untyped_log", P)
        self._record = d(lib, "tabrix_test_untyped_log_record", None, ctypes.c_int32)
        self._callback = d(lib, "tabrix_test_callback", P, ctypes.c_int32, ctypes.c_int32, P, ctypes.c_int64, P)
        self.live_handles = side.live_handles
        self.is_disposed = side.is_disposed

    def new_list(self, source=(), how=FROM_LIST, behaviour=""):
        """An _IListWrapper over a new CLR list copied from `source`."""
        if how == FROM_LIST:
            source = list(source)
        return self._new_list(source, how, behaviour.encode())

    def behave(self, wrapper, behaviour):
        self._behave(handle_of(wrapper), behaviour.encode())

    def items(self, wrapper):
        """What the CLR list holds, read on the CLR side without the wrapper's own functions."""
        return self._items(handle_of(wrapper))

    def clear_log(self):
        """Starts recording the delegate calls afresh."""
        self._record(1)

    def log(self):
        """The delegate calls since clear_log(); recording stops."""
        entries = self._log()
        self._record(0)
        return entries

    def callback(self, table, slot, obj=None, number=0, item=None):
        return self._callback(table, slot, obj, number, item)


def handle_of(wrapper):
    """The CLR handle a wrapper object holds right after its object header."""
    return ctypes.c_void_p.from_address(id(wrapper) + object.__basicsize__).value


_side = None


def untyped_side():
    global _side
    if _side is None:
        _side = UntypedSide()
    return _side


def interop_types():
    """The five wrapper types by name: from the _interop module once it exists, else among the
    readied subclasses of object (a wrapper made first readies them)."""
    untyped_side().new_list([])
    found = {}
    module = sys.modules.get("orvane.tabrix")
    interop = getattr(getattr(module, "_lynkfab", None), "_interop", None)
    for name in INTEROP_TYPES:
        if interop is not None and hasattr(interop, name):
            found[name] = getattr(interop, name)
    if len(found) < len(INTEROP_TYPES):
        for cls in object.__subclasses__():
            if cls.__module__ == "orvane.tabrix._lynkfab._interop" and cls.__name__ in INTEROP_TYPES:
                found.setdefault(cls.__name__, cls)
    return found


def wrap(handle):
    """A _StreamWrapper owning `handle`, made as the module makes a stream result (tp_new, then the
    handle)."""
    Stream = orvane.tabrix._lynkfab._interop._StreamWrapper
    stream = Stream.__new__(Stream)
    ctypes.c_void_p.from_address(id(stream) + object.__basicsize__).value = handle
    return stream
