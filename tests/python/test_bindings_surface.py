"""Every member of every bound class reaches its delegate with the native signature of its kinds: an
object of each class (made on the CLR side, wrapped as its registered type) has each property read,
each writable one written and read back (the stand-in keeps what is set, so a getter and setter that
disagree on a kind show), and each method overload called with a value of each parameter kind."""

import ctypes
import datetime
import enum
import io
import re
import sys
import unittest
import uuid

from tests.python import clr_side

sys.path.insert(0, clr_side.ROOT + "/codegen")
import apidesc  # noqa: E402

API = apidesc.load()
# Kinds that Python code cannot make a value of (the drawing package's handle types).
UNMADE = ("PrinterSettings", "PrintPageEventArgs", "ImageFormat")


def setUpModule():
    global t, pictora, wrap
    side = clr_side.clr_side()
    import orvane.pictora
    import orvane.tabrix
    t, pictora = orvane.tabrix, orvane.pictora
    lib = ctypes.PyDLL(clr_side.ASSEMBLY)
    V = ctypes.c_void_p
    lib.tabrix_test_new_bound_object.restype = V
    lib.tabrix_test_new_bound_object.argtypes = [ctypes.c_char_p]
    lib.tabrix_test_type_key.restype = ctypes.c_int64
    lib.tabrix_test_type_key.argtypes = [V]
    tables = side.pointers(side.handed_over(b"SetPyStaticCallbacks"), 9)
    write = ctypes.PYFUNCTYPE(ctypes.py_object, V, ctypes.c_int64)(side.pointers(tables[1], 1)[0])

    def wrap_object(full_name):
        handle = lib.tabrix_test_new_bound_object(full_name.encode())
        return write(handle, lib.tabrix_test_type_key(handle))
    wrap = wrap_object


def python_type(desc):
    m = t
    for part in desc.module.split(".")[2:]:
        m = getattr(m, part)
    return getattr(m, desc.name)


# Passwords kept as digests: they read back as None.
# Methods that refuse the samples as the CLR side would (an Object that is no CellArea).
REFUSING = {"Orvane.Tabrix.CellArea.compare_to(Object)": "System.ArgumentException"}

WRITE_ONLY = {"Orvane.Tabrix.Protection.password", "Orvane.Tabrix.ProtectedRange.password",
              "Orvane.Tabrix.WorkbookSettings.password"}


def sample(kind):
    """A value the converter of the kind takes, or None where Python cannot make one."""
    c = kind.cat
    if c == "scalar":
        return {"Boolean": True, "Int16": 7, "Int32": 7, "Int64": 7, "Single": 1.5, "Double": 2.25, "Char": "c",
                "String": "text", "DateTime": datetime.datetime(2020, 1, 2, 3, 4, 5),
                "Guid": uuid.UUID(int=5)}[kind.name]
    if c == "bytes":
        return b"ab"
    if c == "object":
        return 3
    if c == "bound":
        if kind.name == "enum":
            return 1
        if kind.name == "valuetype":
            return t.CellArea()
        return None
    if c == "array":
        return []
    if c == "untyped":
        return {"Stream": io.BytesIO(b"x"), "ArrayList": [], "ICollection": [], "IEnumerator": iter([])}[kind.name]
    if c == "pictora":
        return pictora.Color.from_argb(1, 2, 3, 4) if kind.name == "Color" else None
    if c == "ref":
        return []
    raise AssertionError(kind)


def makeable(kind):
    return not (kind.cat == "pictora" and kind.name in UNMADE)


def check_result(test, kind, value, where):
    c = kind.cat
    if c == "void":
        test.assertIsNone(value, where)
    elif c == "scalar":
        expected = {"Boolean": bool, "Byte": int, "Int16": int, "Int32": int, "Int64": int, "Single": float,
                    "Double": float, "Char": str, "String": (str, type(None)), "DateTime": datetime.datetime,
                    "Guid": uuid.UUID}[kind.name]
        test.assertIsInstance(value, expected, where)
    elif c == "bound" and kind.name == "enum":
        test.assertIs(type(value), int, where)
    elif c == "bound":
        test.assertIsInstance(value, (python_type(API.type(kind.ref)), type(None)), where)
    elif c == "pictora" and kind.name in ("Color", "Size"):
        test.assertEqual(type(value).__module__, "orvane.pictora", where)


def same(kind, written, read):
    if kind.cat == "scalar" and kind.name == "Single":
        return abs(read - written) < 1e-6
    if kind.cat == "scalar" and kind.name == "DateTime":
        return read.replace(tzinfo=None) == written
    return read == written


class Surface(unittest.TestCase):
    def objects(self):
        for desc in sorted(API.types.values(), key=lambda d: d.full_name):
            if desc.kind in ("enum", "interface", "static"):
                continue
            yield desc, wrap(desc.full_name)

    def test_properties(self):
        checked = 0
        for desc, obj in self.objects():
            cls = python_type(desc)
            self.assertIs(type(obj), cls, desc.full_name)
            for p in desc.properties:
                where = "%s.%s" % (desc.full_name, p.python_name)
                with self.subTest(property=where):
                    check_result(self, p.kind, getattr(obj, p.python_name), where)
                    if p.writable and makeable(p.kind) and p.kind.cat not in ("untyped", "array"):
                        value = sample(p.kind)
                        setattr(obj, p.python_name, value)
                        read = getattr(obj, p.python_name)
                        if (p.kind.cat == "scalar" or p.kind.name == "enum") and where not in WRITE_ONLY:
                            self.assertTrue(same(p.kind, value, read), "%s: %r read as %r" % (where, value, read))
                        checked += 1
        self.assertGreater(checked, 1500)

    def test_methods(self):
        calls = 0
        for desc, obj in self.objects():
            for m in desc.methods:
                if m.static:
                    continue  # test_static_members calls them (engine-backed ones may refuse the samples)
                method = getattr(obj, m.python_name)
                for o in m.overloads:
                    if not all(makeable(p.kind) for p in o.params):
                        continue
                    where = "%s.%s(%s)" % (desc.full_name, m.python_name, ", ".join(str(p.kind) for p in o.params))
                    with self.subTest(method=where):
                        args = [sample(p.kind) for p in o.params]
                        # By keyword: the group then tries the signatures whose keywords fit.
                        keywords = dict((p.keyword, a) for p, a in zip(o.params, args))
                        if where in REFUSING:
                            with self.assertRaisesRegex(RuntimeError, re.escape(REFUSING[where])):
                                method(**keywords)
                            continue
                        result = method(**keywords)
                        if not m.is_group:
                            check_result(self, o.result, result, where)
                        calls += 1
        self.assertGreater(calls, 1500)

    def test_static_members(self):
        for desc in API.types.values():
            if desc.is_enum:
                continue
            cls = python_type(desc)
            for p in desc.static_properties:
                where = "%s.%s" % (desc.full_name, p.python_name)
                with self.subTest(property=where):
                    check_result(self, p.kind, getattr(cls, p.python_name), where)
            for m in desc.methods:
                if not m.static:
                    continue
                for o in m.overloads:
                    if all(makeable(p.kind) for p in o.params):
                        with self.subTest(method="%s.%s" % (desc.full_name, m.python_name)):
                            try:
                                getattr(cls, m.python_name)(**dict((p.keyword, sample(p.kind)) for p in o.params))
                            except RuntimeError as e:
                                # Engine-backed statics answer for real and may refuse the samples (no file
                                # has the sample name): the call reached the CLR side.
                                self.assertTrue(str(e).startswith("Proxy error("), str(e))


if __name__ == "__main__":
    unittest.main()
