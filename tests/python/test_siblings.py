"""The sibling packages: their Python types, their C-API capsules and their test controls."""

import ctypes
import gc
import io
import unittest
import weakref

import orvane.kernix
import orvane.mirrex
import orvane.pictora
import orvane.pictora.imaging
import orvane.pictora.printing
import orvane.streamora
from orvane.pictora import Color, PointF, Size
from orvane.streamora import BufferStream

from tests.python import support

PACKAGES = ("orvane.kernix", "orvane.pictora", "orvane.mirrex", "orvane.streamora")


class ShlColorObject(ctypes.Structure):
    _fields_ = [("argb", ctypes.c_uint32), ("reserved", ctypes.c_uint32)]


class ShlSizeObject(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int32), ("height", ctypes.c_int32)]


class ShlPointFObject(ctypes.Structure):
    _fields_ = [("x", ctypes.c_float), ("y", ctypes.c_float), ("reserved", ctypes.c_uint64)]


def capsule_slots(name, count):
    """The first `count` slots of a capsule's pointer array."""
    capsule_import = ctypes.pythonapi.PyCapsule_Import
    capsule_import.restype = ctypes.c_void_p
    capsule_import.argtypes = [ctypes.c_char_p, ctypes.c_int]
    address = capsule_import(name.encode(), 0)
    return (ctypes.c_void_p * count).from_address(address)


def api(slot, restype, *argtypes):
    """A capsule slot as a callable that holds the interpreter lock and raises the error it sets."""
    return ctypes.PYFUNCTYPE(restype, *argtypes)(slot)


# ---- version attributes --------------------------------------------------------------------------


class VersionAttributes(unittest.TestCase):
    def test_each_package_has_its_version_pair_in_the_shared_layout(self):
        for name in PACKAGES:
            with self.subTest(package=name):
                package = __import__(name, fromlist=["VERSION"])
                version_type = package._ModuleVersionType
                self.assertEqual(version_type.__module__ + "." + version_type.__name__, name + "._ModuleVersionType")
                self.assertEqual(version_type.__basicsize__, 40)
                for attribute, numbers in (("VERSION", (23, 2, 0, 0)), ("_BACKWARD_COMPATIBILITY_THRESHOLD", (22, 6, 0, 0))):
                    value = getattr(package, attribute)
                    self.assertIs(type(value), version_type)
                    # The layout other packages read: four int32 at offset 16, the view at 32.
                    self.assertEqual(tuple((ctypes.c_int32 * 4).from_address(id(value) + 16)), numbers)
                    self.assertEqual(ctypes.c_void_p.from_address(id(value) + 32).value, id(value.view))
                    self.assertEqual(value.view, "%d.%d.%d.%d" % numbers)
                    self.assertEqual((value.major, value.minor, value.patch, value.sub), numbers)
                    self.assertEqual(str(value), value.view)
                    self.assertEqual(repr(value), "<%s._ModuleVersionType: %s>" % (name, value.view))
                self.assertGreater(package.VERSION, package._BACKWARD_COMPATIBILITY_THRESHOLD)
                self.assertEqual(hash(package.VERSION), hash(package.VERSION))
                with self.assertRaises(TypeError):
                    version_type()

    def test_versions_of_two_packages_do_not_compare(self):
        self.assertNotEqual(orvane.kernix.VERSION, orvane.mirrex.VERSION)
        with self.assertRaises(TypeError):
            orvane.kernix.VERSION < orvane.mirrex.VERSION


# ---- kernix ---------------------------------------------------------------------------------------


class Target(object):
    pass


class CastResult(unittest.TestCase):
    def setUp(self):
        self.new = api(capsule_slots("orvane.kernix._C_APIF", 1)[0], ctypes.py_object, ctypes.c_int, ctypes.c_void_p)

    def test_status_and_value(self):
        value = Target()
        result = self.new(3, id(value))
        self.assertIsInstance(result, orvane.kernix.CastResult)
        self.assertEqual(result.status, 3)
        self.assertIs(result.value, value)
        self.assertTrue(result)
        self.assertIn("status=3", repr(result))

        failed = self.new(0, None)
        self.assertEqual((failed.status, failed.value, bool(failed)), (0, None, False))
        self.assertEqual(repr(failed), "<orvane.kernix.CastResult status=0 value=None>")

    def test_result_keeps_its_own_reference_and_releases_it(self):
        value = Target()
        alive = weakref.ref(value)
        result = self.new(1, id(value))
        del value
        gc.collect()
        self.assertIsNotNone(alive())
        del result
        gc.collect()
        self.assertIsNone(alive())

    def test_a_cycle_through_the_value_is_collected(self):
        value = Target()
        value.result = self.new(1, id(value))
        alive = weakref.ref(value)
        del value
        gc.collect()
        self.assertIsNone(alive())

    def test_read_only_and_not_creatable(self):
        result = self.new(1, None)
        with self.assertRaises(AttributeError):
            result.status = 2
        with self.assertRaises(TypeError):
            orvane.kernix.CastResult()


# ---- pictora value types ----------------------------------------------------------------------------


class ColorBehaviour(unittest.TestCase):
    def test_forms_of_from_argb(self):
        base = Color.from_argb(0x80336699)
        cases = [
            ((0xFF336699,), (255, 0x33, 0x66, 0x99)),
            ((-1,), (255, 255, 255, 255)),  # a negative value is its 32-bit pattern
            ((0,), (0, 0, 0, 0)),
            ((0x33, 0x66, 0x99), (255, 0x33, 0x66, 0x99)),
            ((16, 1, 2, 3), (16, 1, 2, 3)),
            ((200, base), (200, 0x33, 0x66, 0x99)),
        ]
        for args, argb in cases:
            with self.subTest(args=args):
                color = Color.from_argb(*args)
                self.assertEqual((color.a, color.r, color.g, color.b), argb)
                self.assertEqual(color.to_argb(), (argb[0] << 24) | (argb[1] << 16) | (argb[2] << 8) | argb[3])

    def test_bad_arguments(self):
        cases = [
            ((256, 0, 0), ValueError, "red must be between 0 and 255, not 256"),
            ((0, 0, -1), ValueError, "blue must be between 0 and 255, not -1"),
            ((1 << 32,), ValueError, "argb 4294967296 is out of range"),
            ((-(1 << 31) - 1,), ValueError, "out of range"),
            ((1.5, 0, 0), TypeError, "red must be an integer, not 'float'"),
            ((1, 2), TypeError, "expects a Color, not 'int'"),
            ((), TypeError, "0 arguments given"),
            ((1, 2, 3, 4, 5), TypeError, "5 arguments given"),
        ]
        for args, error, text in cases:
            with self.subTest(args=args):
                with self.assertRaises(error) as raised:
                    Color.from_argb(*args)
                self.assertIn(text, str(raised.exception))
        with self.assertRaises(TypeError):
            Color(255, 0, 0)

    def test_compares_and_hashes_by_value(self):
        a = Color.from_argb(255, 10, 20, 30)
        b = Color.from_argb(10, 20, 30)
        self.assertIsNot(a, b)
        self.assertEqual(a, b)
        self.assertEqual(hash(a), hash(b))
        self.assertEqual(len({a, b, Color.from_argb(0xFF0A141E)}), 1)
        self.assertNotEqual(a, Color.from_argb(254, 10, 20, 30))
        self.assertNotEqual(a, a.to_argb())
        self.assertEqual(Color(), Color.from_argb(0))
        with self.assertRaises(TypeError):
            a < b
        self.assertEqual(eval(repr(a), {"Color": Color}), a)
        with self.assertRaises(AttributeError):
            a.r = 1

    def test_capsule_converts_both_ways(self):
        slots = capsule_slots("orvane.pictora._C_APITV1_Color", 2)
        to_clr = api(slots[0], ctypes.c_int, ctypes.py_object, ctypes.POINTER(ShlColorObject))
        to_py = api(slots[1], ctypes.py_object, ctypes.POINTER(ShlColorObject))
        record = ShlColorObject(0, 0)
        self.assertEqual(to_clr(Color.from_argb(1, 2, 3, 4), ctypes.byref(record)), 1)
        self.assertEqual((record.argb, record.reserved), (0x01020304, 0))
        self.assertEqual(to_py(ctypes.byref(ShlColorObject(0x80FF0000, 0))), Color.from_argb(128, 255, 0, 0))
        with self.assertRaisesRegex(TypeError, r"^can't build Color from 'int'$"):
            to_clr(0x01020304, ctypes.byref(record))


class SizeAndPointF(unittest.TestCase):
    def test_size(self):
        size = Size(3, height=4)
        self.assertEqual((size.width, size.height), (3, 4))
        self.assertEqual(Size(), Size(0, 0))
        self.assertEqual(size, Size(3, 4))
        self.assertNotEqual(size, Size(4, 3))
        self.assertEqual(hash(size), hash(Size(3, 4)))
        self.assertEqual(repr(size), "Size(width=3, height=4)")
        for args, error in (((1 << 31,), ValueError), (("3",), TypeError), ((1.0,), TypeError)):
            with self.subTest(args=args), self.assertRaises(error):
                Size(*args)
        self.assertEqual(Size(-(1 << 31), (1 << 31) - 1).width, -(1 << 31))

    def test_pointf_is_single_precision(self):
        point = PointF(0.1, y=2)
        self.assertEqual(point.x, ctypes.c_float(0.1).value)
        self.assertEqual(point.y, 2.0)
        self.assertEqual(point, PointF(ctypes.c_float(0.1).value, 2.0))
        self.assertEqual(hash(point), hash(PointF(0.1, 2)))
        self.assertEqual(eval(repr(point), {"PointF": PointF}), point)
        self.assertEqual(PointF(), PointF(0, 0))
        with self.assertRaises(OverflowError):
            PointF(1e300)
        with self.assertRaises(TypeError):
            PointF("1")

    def test_capsules_convert_both_ways(self):
        size_slots = capsule_slots("orvane.pictora._C_APITV1_Size", 2)
        size_to_clr = api(size_slots[0], ctypes.c_int, ctypes.py_object, ctypes.POINTER(ShlSizeObject))
        size_to_py = api(size_slots[1], ctypes.py_object, ctypes.POINTER(ShlSizeObject))
        record = ShlSizeObject()
        self.assertEqual(size_to_clr(Size(-5, 7), ctypes.byref(record)), 1)
        self.assertEqual((record.width, record.height), (-5, 7))
        self.assertEqual(size_to_py(ctypes.byref(ShlSizeObject(8, 9))), Size(8, 9))

        point_slots = capsule_slots("orvane.pictora._C_APITV1_PointF", 2)
        point_to_clr = api(point_slots[0], ctypes.c_int, ctypes.py_object, ctypes.POINTER(ShlPointFObject))
        point_to_py = api(point_slots[1], ctypes.py_object, ctypes.POINTER(ShlPointFObject))
        record = ShlPointFObject()
        self.assertEqual(point_to_clr(PointF(1.5, -2.25), ctypes.byref(record)), 1)
        self.assertEqual((record.x, record.y), (1.5, -2.25))
        self.assertEqual(point_to_py(ctypes.byref(ShlPointFObject(0.5, 4.0, 0))), PointF(0.5, 4.0))
        for to_clr, record, name in ((size_to_clr, ShlSizeObject(), "Size"), (point_to_clr, ShlPointFObject(), "PointF")):
            with self.assertRaisesRegex(TypeError, "^can't build %s from 'tuple'$" % name):
                to_clr((1, 2), ctypes.byref(record))


# ---- types that stand for CLR objects -------------------------------------------------------------------

HANDLE_CAPSULES = [
    # capsule, slot count, type
    ("orvane.pictora.printing._C_APIT_PrinterSettings", 2, orvane.pictora.printing.PrinterSettings),
    ("orvane.pictora.printing._C_APIT_PrintPageEventArgs", 2, orvane.pictora.printing.PrintPageEventArgs),
    ("orvane.pictora.imaging._C_APIT_ImageFormat", 2, orvane.pictora.imaging.ImageFormat),
    ("orvane.mirrex._C_APIT_Object", 3, orvane.mirrex.Object),
    ("orvane.mirrex._C_APIT_Type", 3, orvane.mirrex.Type),
    ("orvane.mirrex._C_APIT_Enum", 3, orvane.mirrex.Enum),
]


def handle_api(capsule, count):
    slots = capsule_slots(capsule, count)
    to_clr = api(slots[0], ctypes.c_int, ctypes.py_object, ctypes.POINTER(ctypes.c_void_p))
    to_py = api(slots[1], ctypes.py_object, ctypes.c_void_p)
    transfer = api(slots[2], ctypes.c_int, ctypes.py_object, ctypes.POINTER(ctypes.c_void_p)) if count > 2 else None
    return to_clr, to_py, transfer


class HandleTypes(unittest.TestCase):
    def test_handle_round_trip_through_the_capsule(self):
        for capsule, count, python_type in HANDLE_CAPSULES:
            with self.subTest(capsule=capsule):
                to_clr, to_py, transfer = handle_api(capsule, count)
                wrapper = to_py(0x5A5A50)
                self.assertIs(type(wrapper), python_type)
                self.assertEqual(repr(wrapper), "<%s.%s handle=0x5a5a50>" % (python_type.__module__, python_type.__name__))
                handle = ctypes.c_void_p()
                self.assertEqual(to_clr(wrapper, ctypes.byref(handle)), 1)
                self.assertEqual(handle.value, 0x5A5A50)
                if transfer is not None:
                    handle = ctypes.c_void_p()
                    self.assertEqual(transfer(wrapper, ctypes.byref(handle)), 1)
                    self.assertEqual(handle.value, 0x5A5A50)
                self.assertIsNone(to_py(None))  # a null CLR reference
                self.assertEqual(wrapper, to_py(0x5A5A50))
                self.assertEqual(hash(wrapper), hash(to_py(0x5A5A50)))
                self.assertNotEqual(wrapper, to_py(0x5A5A60))
                with self.assertRaises(TypeError):
                    python_type()

    def test_other_objects_are_refused(self):
        for capsule, count, python_type in HANDLE_CAPSULES:
            with self.subTest(capsule=capsule):
                to_clr, _, transfer = handle_api(capsule, count)
                handle = ctypes.c_void_p()
                with self.assertRaisesRegex(TypeError, r"^can't build %s from 'int'$" % python_type.__name__):
                    to_clr(42, ctypes.byref(handle))
                if transfer is not None:
                    self.assertEqual(transfer(42, ctypes.byref(handle)), 0)  # and no error
                    self.assertIsNone(handle.value)

    def test_a_type_or_enum_is_an_object(self):
        _, type_to_py, _ = handle_api("orvane.mirrex._C_APIT_Type", 3)
        _, enum_to_py, _ = handle_api("orvane.mirrex._C_APIT_Enum", 3)
        _, object_to_py, object_transfer = handle_api("orvane.mirrex._C_APIT_Object", 3)
        _, _, type_transfer = handle_api("orvane.mirrex._C_APIT_Type", 3)
        clr_type, clr_enum = type_to_py(0x1000), enum_to_py(0x2000)
        self.assertIsInstance(clr_type, orvane.mirrex.Object)
        handle = ctypes.c_void_p()
        for wrapper, expected in ((clr_type, 0x1000), (clr_enum, 0x2000)):
            self.assertEqual(object_transfer(wrapper, ctypes.byref(handle)), 1)
            self.assertEqual(handle.value, expected)
        self.assertEqual(type_transfer(object_to_py(0x1000), ctypes.byref(handle)), 0)
        self.assertEqual(type_transfer(clr_enum, ctypes.byref(handle)), 0)
        # The same CLR object seen as an Object and as a Type.
        self.assertEqual(object_to_py(0x1000), clr_type)
        self.assertNotEqual(enum_to_py(0x1000), clr_type)


# ---- streamora ---------------------------------------------------------------------------------------


def run_script(stream, script):
    """Results of each step: the value, or the error's type (and text for a ValueError)."""
    results = []
    for step in script:
        try:
            value = step(stream)
            if isinstance(value, (bytearray, memoryview)):
                value = bytes(value)
            results.append(value)
        except ValueError as error:
            results.append(("ValueError", str(error)))
        except Exception as error:
            results.append(type(error).__name__)
    return results


def readinto(size):
    def step(stream):
        buffer = bytearray(size)
        count = stream.readinto(buffer)
        return count, bytes(buffer)

    return step


STREAM_SCRIPT = [
    lambda s: s.write(b"hello\nworld\n"),
    lambda s: s.tell(),
    lambda s: s.seek(0),
    lambda s: s.read(3),
    lambda s: s.readline(),
    lambda s: s.readline(2),
    lambda s: s.read(),
    lambda s: s.read(),
    lambda s: s.seek(-3, 2),
    lambda s: s.read(None),
    lambda s: s.seek(-100, 1),
    readinto(4),
    readinto(0),
    lambda s: s.seek(20),
    lambda s: s.read(),
    lambda s: s.write(memoryview(b"xy")),
    lambda s: s.getvalue(),
    lambda s: s.seek(0),
    lambda s: s.readlines(),
    lambda s: s.seek(0),
    lambda s: s.readlines(7),
    lambda s: s.truncate(8),
    lambda s: s.tell(),
    lambda s: s.getvalue(),
    lambda s: s.seek(2),
    lambda s: s.truncate(),
    lambda s: s.getvalue(),
    lambda s: s.seek(0),
    lambda s: list(s),
    lambda s: s.writelines([b"a\n", bytearray(b"b")]),
    lambda s: s.getvalue(),
    lambda s: s.seek(-1),
    lambda s: s.seek(0, 3),
    lambda s: s.truncate(-1),
    lambda s: s.write("text"),
    lambda s: s.readinto(b"read-only"),
    lambda s: s.read("3"),
    lambda s: (s.readable(), s.writable(), s.seekable(), s.closed),
    lambda s: s.flush(),
    lambda s: s.close(),
    lambda s: s.closed,
    lambda s: s.close(),
    lambda s: s.read(),
    lambda s: s.write(b"x"),
    lambda s: s.seek(0),
    lambda s: s.tell(),
    lambda s: s.getvalue(),
    lambda s: s.readable(),
]


class BufferStreamBehaviour(unittest.TestCase):
    def test_behaves_like_an_in_memory_byte_stream(self):
        expected = run_script(io.BytesIO(), STREAM_SCRIPT)
        actual = run_script(BufferStream(), STREAM_SCRIPT)
        for index, (want, got) in enumerate(zip(expected, actual)):
            self.assertEqual(got, want, "step %d" % index)

    def test_initial_bytes_context_and_iteration(self):
        data = bytearray(b"one\ntwo\nthree")
        with BufferStream(data) as stream:
            data[0:3] = b"ONE"  # the stream keeps its own copy
            self.assertEqual(list(stream), [b"one\n", b"two\n", b"three"])
            self.assertEqual(stream.tell(), len(data))
        self.assertTrue(stream.closed)
        self.assertIs(type(stream.closed), bool)
        self.assertEqual(BufferStream(initial_bytes=b"ab").read(), b"ab")
        with self.assertRaises(TypeError):
            BufferStream("text")

    def test_readinto_a_foreign_buffer_view(self):
        stream = BufferStream(b"0123456789")
        target = (ctypes.c_char * 4)()
        self.assertEqual(stream.readinto(memoryview(target).cast("B")), 4)
        self.assertEqual(bytes(target), b"0123")
        self.assertEqual(stream.write(memoryview(b"abcdef")[1:3]), 2)
        self.assertEqual(stream.getvalue(), b"0123bc6789")

    def test_not_an_io_base_and_subclassable(self):
        # The stream converter tests the io bases before BufferStream.
        self.assertNotIsInstance(BufferStream(), (io.RawIOBase, io.BufferedIOBase, io.IOBase))

        class Tagged(BufferStream):
            tag = "t"

        tagged = Tagged(b"x")
        self.assertIsInstance(tagged, BufferStream)
        self.assertEqual((tagged.read(), tagged.tag), (b"x", "t"))


# ---- test controls, in fresh interpreters ----------------------------------------------------------------


class TestControls(unittest.TestCase):
    def run_ok(self, code, control):
        result = support.run_python(code, env={"ORVANE_STANDIN_CONTROL": control})
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.splitlines()

    def test_version_attributes_changed(self):
        control = ";".join([
            "sibling_version=orvane.kernix:22.11.9.9:22.12.0.1",
            "sibling_version=orvane.streamora:24.0.0.0",
            "sibling_no_attr=orvane.mirrex:VERSION",
            "sibling_bad_attr=orvane.pictora:VERSION",
            "sibling_bad_attr=orvane.pictora:_BACKWARD_COMPATIBILITY_THRESHOLD@layout",
        ])
        lines = self.run_ok("""
            import orvane.kernix as k, orvane.mirrex as m, orvane.pictora as p, orvane.streamora as s
            t = p._BACKWARD_COMPATIBILITY_THRESHOLD
            print((k.VERSION.major, k.VERSION.minor, k.VERSION.patch, k.VERSION.sub), k._BACKWARD_COMPATIBILITY_THRESHOLD)
            print(s.VERSION, s._BACKWARD_COMPATIBILITY_THRESHOLD)
            print(hasattr(m, "VERSION"), m._BACKWARD_COMPATIBILITY_THRESHOLD)
            print(repr(p.VERSION), type(t).__name__, type(t).__basicsize__ < 40)
        """, control)
        self.assertEqual(lines, [
            "(22, 11, 9, 9) 22.12.0.1",
            "24.0.0.0 22.6.0.0",
            "False 22.6.0.0",
            "'23.2.0.0' _ModuleVersionType True",
        ])

    def test_missing_capsule_and_refused_imports(self):
        cases = [
            ("sibling_no_capsule=orvane.pictora.imaging._C_APIT_ImageFormat", """
                import orvane.pictora.imaging as i, orvane.pictora as p
                print(hasattr(i, "_C_APIT_ImageFormat"), hasattr(p, "_C_APITV1_Color"))
            """, ["False True"]),
            ("sibling_fail_import=orvane.pictora.printing", """
                import sys
                try:
                    import orvane.pictora
                except ImportError as error:
                    print(error)
                print("orvane.pictora" in sys.modules)
                import orvane.kernix
            """, ["the orvane.pictora.printing package refuses to be imported (ORVANE_STANDIN_CONTROL)", "False"]),
            ("sibling_fail_import=orvane.streamora", """
                try:
                    import orvane.streamora
                except ImportError as error:
                    print(type(error).__name__)
                import orvane.mirrex
            """, ["ImportError"]),
        ]
        for control, code, expected in cases:
            with self.subTest(control=control):
                self.assertEqual(self.run_ok(code, control), expected)


if __name__ == "__main__":
    unittest.main()
