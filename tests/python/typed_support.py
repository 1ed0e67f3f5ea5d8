"""Typed arrays as the tests make them: over a new CLR array of an element tag, read on the CLR side
from Python items, and handed to the module as its array types."""

import ctypes

import orvane.mirrex as mirrex
from orvane.tabrix import _lynkfab

from tests.python.clr_side import EXCHANGE, clr_side, generic_array_side

_generic = _lynkfab._generic


def mirrex_object(handle):
    """A mirrex Object owning `handle` (the drawing-free reflection package's own converter)."""
    get = ctypes.pythonapi.PyCapsule_GetPointer
    get.restype, get.argtypes = ctypes.c_void_p, [ctypes.py_object, ctypes.c_char_p]
    table = get(mirrex._C_APIT_Object, b"orvane.mirrex._C_APIT_Object")
    to_py = ctypes.c_void_p.from_address(table + ctypes.sizeof(ctypes.c_void_p)).value
    return ctypes.PYFUNCTYPE(ctypes.py_object, ctypes.c_void_p)(to_py)(handle)


_free_instance = []


def free_instance(handle):
    """Releases a handle of the CLR side."""
    if not _free_instance:
        _free_instance.append(clr_side().delegate(EXCHANGE, "FreeInstance", None, ctypes.c_void_p))
    _free_instance[0](handle)


def array(tag, items, new_objects=False):
    """A typed array of element tag `tag` over a new CLR array read from `items` on the CLR side."""
    handle = generic_array_side().array(tag, items, new_objects)
    try:
        return getattr(_generic, "_ArrayWrapper_" + tag)._reinterpret_obj(mirrex_object(handle))
    finally:
        free_instance(handle)  # the mirrex stand-in does not release the handle it holds
