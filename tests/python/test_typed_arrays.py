"""Typed arrays: the _generic module's array types, their sequence behaviour over CLR arrays of every
element kind, the casts, the array argument converter, and the CLR side reading a Python list or
sequence through the readers of the generic callback table."""

import ctypes
import unittest

import orvane.mirrex as mirrex
import orvane.tabrix as tabrix
from orvane.pictora import Color, PointF
from orvane.tabrix import _lynkfab
_generic, _interop = _lynkfab._generic, _lynkfab._interop

from tests.python.clr_side import generic_array_side
from tests.python.typed_support import array, free_instance, mirrex_object

SIDE = generic_array_side()
MODULE = "orvane.tabrix._lynkfab._generic."


def f32(value):
    return ctypes.c_float(value).value


class Sized:
    """A sequence with item access and a length, but neither a list nor a tuple."""

    def __init__(self, *items):
        self.items = list(items)

    def __len__(self):
        return len(self.items)

    def __getitem__(self, index):
        return self.items[index]


class GenericModuleTest(unittest.TestCase):
    def test_module_holds_the_113_types(self):
        names = [n for n in vars(_generic) if n.startswith("_")]
        arrays = [n for n in names if n.startswith("_ArrayWrapper_")]
        iters = [n for n in names if n.startswith("_IterWrapper_")]
        self.assertEqual((len(arrays), len(iters)), (23, 90))
        self.assertIs(_lynkfab._generic, _generic)
        for name in arrays + iters:
            t = getattr(_generic, name)
            self.assertEqual(t.__module__ + "." + t.__name__, MODULE + name)
            self.assertIsNone(vars(t)["_orvane_clr_host"])
            self.assertIsNone(vars(t)["_orvane_clr_castable_obj"])
            with self.assertRaises(TypeError):
                type("Sub", (t,), {})

    def test_bases_and_marks(self):
        a, i = _generic._ArrayWrapper_CBE911FC, _generic._IterWrapper_CBE911FC
        self.assertTrue(issubclass(a, _interop._ArrayWrapper))
        self.assertFalse(issubclass(i, _interop._IterWrapper))
        self.assertEqual(vars(a)["_additional_interfaces"],
                         {_interop._IListWrapper, _interop._IColWrapper, _interop._IterableWrapper})
        self.assertEqual(vars(a)["_implicit_interfaces"], vars(a)["_additional_interfaces"])
        self.assertEqual(vars(i)["_additional_interfaces"], {_interop._IterWrapper, _interop._IDisposableWrapper})
        self.assertEqual(vars(i)["_implicit_interfaces"], vars(i)["_additional_interfaces"])

    def test_types_have_no_constructor(self):
        for t in (_generic._ArrayWrapper_A4A29720, _generic._IterWrapper_85366E53):
            with self.assertRaisesRegex(TypeError, "^type has no available constructor$"):
                t()


class ApiMembersTest(unittest.TestCase):
    """API members typed as arrays reach the typed pieces by their C names (a piece that is not found
    falls back silently, so these check the types and the converter's own behaviour)."""

    def test_lists_tuples_and_sequences_for_array_properties(self):
        o = tabrix.ImportTableOptions()
        cases = [
            ("column_indexes", [3, 1, 2], [3, 1, 2], "A4A29720"),
            ("column_indexes", (7,), [7], "A4A29720"),
            ("column_indexes", range(2, 5), [2, 3, 4], "A4A29720"),
            ("column_indexes", Sized(9, 8), [9, 8], "A4A29720"),
            ("column_indexes", [2.9, -0.5], [2, 0], "A4A29720"),  # floats truncated toward zero
            ("number_formats", ["0.00", None], ["0.00", None], "CBE911FC"),
            ("number_formats", "ab", ["a", "b"], "CBE911FC"),
            ("is_formulas", (True, False), [True, False], "3AC634AC"),
            ("default_values", [1, "a", None, 2.5], [1, "a", None, 2.5], "F372CE9B"),
            ("column_indexes", [], [], "A4A29720"),
        ]
        for prop, given, expected, tag in cases:
            with self.subTest(prop=prop, given=given):
                setattr(o, prop, given)
                a = getattr(o, prop)
                self.assertIs(type(a), getattr(_generic, "_ArrayWrapper_" + tag))
                self.assertEqual(list(a), expected)
        o.column_indexes = None
        self.assertIsNone(o.column_indexes)
        txt = tabrix.TxtLoadOptions()
        txt.preferred_parsers = [None, None]  # interface elements
        self.assertIs(type(txt.preferred_parsers), _generic._ArrayWrapper_16E76545)
        self.assertEqual((list(txt.preferred_parsers), txt.preferred_parsers.count(None)), ([None, None], 2))
        with self.assertRaisesRegex(RuntimeError, "can't build ICustomParser value from 'int'"):
            txt.preferred_parsers = [5]

    def test_bad_elements_are_refused_while_the_clr_side_reads(self):
        o = tabrix.ImportTableOptions()
        cases = [
            ("column_indexes", [1, True], "can't build 'Int32' from 'bool'"),
            ("column_indexes", ["1"], "can't build 'Int32' from 'str'"),
            ("is_formulas", [1], "can't build bool from 'int'"),
            ("number_formats", [b"x"], "can't build String from 'bytes'"),
        ]
        for prop, given, message in cases:
            with self.subTest(prop=prop, given=given):
                with self.assertRaisesRegex(RuntimeError, message):
                    setattr(o, prop, given)

    def test_converter_refusals(self):
        o = tabrix.ImportTableOptions()
        o.column_indexes = [1]
        ints = o.column_indexes
        for value, name in [(5, "int"), ({1: 2}, "dict"), ({1}, "set"), (iter([1]), "list_iterator"),
                            (ints, MODULE + "_ArrayWrapper_A4A29720"), (tabrix.CellArea(), "orvane.tabrix.CellArea")]:
            with self.subTest(value=value):
                with self.assertRaisesRegex(TypeError, r"^can't build Array value from '%s'$" % name):
                    o.number_formats = value

    def test_own_array_passes_its_clr_array(self):
        a, b = tabrix.ImportTableOptions(), tabrix.ImportTableOptions()
        a.column_indexes = [4, 5]
        b.column_indexes = a.column_indexes
        b.column_indexes[0] = 40
        self.assertEqual(list(a.column_indexes), [40, 5])  # one CLR array behind both
        self.assertEqual(a.column_indexes, b.column_indexes)

    def test_returned_arrays_of_the_other_kinds(self):
        wb = tabrix.Workbook()
        wb.change_palette(Color.from_argb(255, 2, 3, 4), 0)
        colors = wb.colors  # the palette, made on the CLR side
        self.assertIs(type(colors), _generic._ArrayWrapper_ADFCB9C9)
        self.assertEqual(len(colors), 56)
        self.assertEqual(colors[0].to_argb(), Color.from_argb(255, 2, 3, 4).to_argb())


class CopyToTest(unittest.TestCase):
    """copy_to of a collection class fills the caller's Python list (the CLR side writes the elements
    back through the list callbacks)."""

    def setUp(self):
        self.wb = tabrix.Workbook()
        self.sheets = self.wb.worksheets
        self.sheets.add("Second")
        self.names = [ws.name for ws in self.sheets]

    def test_fills_the_list(self):
        cases = [
            (lambda t: self.sheets.copy_to(t), [], self.names),
            (lambda t: self.sheets.copy_to(t), ["x", "y", "z"], self.names + ["z"]),
            (lambda t: self.sheets.copy_to(1, t, 0, 1), [None, "keep"], self.names[1:] + ["keep"]),
            (lambda t: self.sheets.copy_to(0, t, 1, 2), ["first"], ["first"] + self.names),
            (lambda t: self.sheets.copy_to(0, t, 0, 0), ["same"], ["same"]),
        ]
        for call, target, expected in cases:
            with self.subTest(target=list(target)):
                call(target)
                self.assertEqual([x.name if isinstance(x, tabrix.Worksheet) else x for x in target], expected)

    def test_refusals(self):
        cases = [
            (lambda: self.sheets.copy_to((1, 2)), "NotSupportedException"),
            (lambda: self.sheets.copy_to(0, [], 1, 1), "ArgumentException"),
            (lambda: self.sheets.copy_to(1, [], 0, 5), "ArgumentException"),
            (lambda: self.sheets.copy_to(-1, [], 0, 1), "ArgumentOutOfRangeException"),
            (lambda: self.sheets.copy_to(None), "ArgumentNullException"),
        ]
        for call, error in cases:
            with self.assertRaisesRegex(RuntimeError, r"^Proxy error\(System\.%s\)" % error):
                call()


class ElementKindsTest(unittest.TestCase):
    """One table of reads and writes over arrays of every element category."""

    def kinds(self):
        area = tabrix.CellArea.create_cell_area(1, 2, 3, 4) if hasattr(tabrix.CellArea, "create_cell_area") \
            else tabrix.CellArea()
        red, blue = Color.from_argb(255, 255, 0, 0), Color.from_argb(255, 0, 0, 255)
        return [
            # tag, items, a value to write, how an element compares
            ("CBE911FC", ["b", "a", None], "z", lambda x: x),
            ("A4A29720", [3, -1, 7], 9, lambda x: x),
            ("3AC634AC", [True, False, True], False, lambda x: x),
            ("FCB07591", [0.1, 2.0, -1.5], 0.25, lambda x: x),
            ("F372CE9B", [1, "x", None], 2.5, lambda x: x),
            ("ADFCB9C9", [red, blue, red], blue, lambda x: x.to_argb()),
            ("FAC80651", [area, area], area, lambda x: None if x is None else type(x)),
            ("64F7D7B5", [None, 1, 1], None, lambda x: None if x is None else type(x)),
        ]

    def test_reads_writes_and_lengths(self):
        for tag, items, value, key in self.kinds():
            with self.subTest(tag=tag):
                a = array(tag, items, new_objects=tag == "64F7D7B5")
                n = len(items)
                self.assertEqual((len(a), a.length, a.__len__()), (n, n, n))
                first, last = key(a[0]), key(a[-1])
                self.assertEqual(key(a[-n]), first)
                self.assertEqual(key(a[n - 1]), last)
                self.assertEqual([key(x) for x in a[::-1]], [key(x) for x in list(a)][::-1])
                self.assertEqual(a[n:], [])
                for bad in (n, -n - 1, 2 ** 40):
                    with self.assertRaisesRegex(IndexError, "^list index out of range$"):
                        a[bad]
                with self.assertRaises(IndexError):
                    a[2 ** 70]
                a[-1] = value
                self.assertEqual(key(a[n - 1]), key(value))
                self.assertEqual(len(a), n)
                a[0:2] = [value, value]
                self.assertEqual([key(x) for x in a[0:2]], [key(value)] * 2)

    def test_single_precision_and_points(self):
        a = array("FCB07591", [0.1, 1, -2.5])
        self.assertEqual(a[0], 0.10000000149011612)
        self.assertEqual(list(a), [f32(0.1), 1.0, -2.5])
        self.assertIn(1, a)
        self.assertEqual(a.index(0.1), 0)
        points = array("2A1D6ECF", [1.5, -2])
        self.assertIs(type(points[0]), PointF)
        self.assertEqual([(p.x, p.y) for p in points], [(1.5, -1.5), (-2.0, 2.0)])
        rows = array("F25B175D", [[1, 2], None, [0.1]])
        self.assertEqual([type(r) for r in rows],
                         [_generic._ArrayWrapper_FCB07591, type(None), _generic._ArrayWrapper_FCB07591])
        self.assertEqual(list(rows[2]), [f32(0.1)])
        self.assertEqual([type(r) for r in rows[0:3:2]], [_generic._ArrayWrapper_FCB07591] * 2)
        rows[1] = [5]
        self.assertEqual(list(rows[1]), [5.0])

    def test_class_elements_keep_the_declared_type(self):
        shapes = array("225A181B", [1, None], new_objects=True)
        self.assertIs(type(shapes[0]), tabrix.drawing.Shape)
        self.assertIsNone(shapes[1])
        self.assertEqual(shapes.count(None), 1)
        self.assertIn(None, shapes)
        self.assertEqual(shapes.index(None), 1)
        with self.assertRaisesRegex(TypeError, "can't build Shape value from 'int'"):
            5 in shapes

    def test_search(self):
        a = array("A4A29720", [5, 1, 5, 2, 5])
        self.assertEqual((5 in a, 4 in a, a.contains(2), a.contains(9)), (True, False, True, False))
        self.assertEqual((a.count(5), a.count(9)), (3, 0))
        for args, expected in [((5,), 0), ((5, 1), 2), ((5, 3), 4), ((5, -2), 4), ((1, 0, 2), 1), ((2, -3, -1), 3)]:
            self.assertEqual(a.index(*args), expected, args)
        for args in [(9,), (5, 1, 2), (1, 2)]:
            with self.assertRaisesRegex(ValueError, "^value is not in list$"):
                a.index(*args)
        with self.assertRaises(TypeError):
            a.index(5, start=1)
        for value, message in [("x", r"can't build 'Int32' from 'str'"), (True, r"can't build 'Int32' from 'bool'")]:
            with self.assertRaisesRegex(TypeError, message):
                value in a
        # The value is converted before start and stop are read: its own error stands.
        for args, error, message in [
                (("x", 2 ** 70), TypeError, r"^can't build 'Int32' from 'str'$"),
                (("x", 1.5), TypeError, r"^can't build 'Int32' from 'str'$"),
                (("x", 0, "y"), TypeError, r"^can't build 'Int32' from 'str'$"),
                ((5, 2 ** 70), OverflowError, "too large to convert"),
                ((5, 1.5), TypeError, "integer")]:
            with self.assertRaisesRegex(error, message, msg=args):
                a.index(*args)
        with self.assertRaisesRegex(TypeError, "can't build bool from 'int'"):
            array("3AC634AC", [True]).count(1)
        with self.assertRaisesRegex(TypeError, "can't build CellArea value from 'NoneType'"):
            None in array("FAC80651", [tabrix.CellArea()])

    def test_sort_and_reverse(self):
        a = array("A4A29720", [3, 1, 2])
        self.assertIsNone(a.sort())
        self.assertEqual(list(a), [1, 2, 3])
        a.sort(reverse=True)
        self.assertEqual(list(a), [3, 2, 1])
        a.sort(None, False)
        self.assertEqual(a[0], 1)
        self.assertIsNone(a.reverse())
        self.assertEqual(list(a), [3, 2, 1])
        with self.assertRaisesRegex(ValueError, "^custom sorting key is not supported$"):
            a.sort(key=abs)
        self.assertEqual(list(a), [3, 2, 1])
        s = array("CBE911FC", ["b", "c", "a"])
        s.sort()
        self.assertEqual(list(s), ["a", "b", "c"])

    def test_value_elements_of_every_size(self):
        red, green, blue = (Color.from_argb(255, *rgb) for rgb in ((255, 0, 0), (0, 255, 0), (0, 0, 255)))
        cases = [  # tag, items, how an element compares, the items sorted (None: they do not compare)
            ("3AC634AC", [True, False, True, False], bool, [False, False, True, True]),
            ("FCB07591", [2.5, -1.0, 0.5, -1.0], float, [-1.0, -1.0, 0.5, 2.5]),
            ("ADFCB9C9", [red, green, blue, green], Color.to_argb, None),
            ("2A1D6ECF", [1.5, -2, 3, -2], lambda p: (p.x, p.y), None),
        ]
        for tag, items, key, in_order in cases:
            with self.subTest(tag=tag):
                a = array(tag, items)
                read = [key(x) for x in a]
                a.reverse()
                self.assertEqual([key(x) for x in a], read[::-1])
                self.assertEqual((a.index(a[3]), a.count(a[0]), a[1] in a), (read[::-1].index(read[0]), 2, True))
                a[1:3] = array(tag, items[:2])  # an array of the same elements: handed over whole
                self.assertEqual([key(x) for x in a], [read[3], read[0], read[1], read[0]])
                a = array(tag, items)
                if in_order is None:
                    with self.assertRaisesRegex(RuntimeError, "Failed to compare two elements in the array"):
                        a.sort()
                    self.assertEqual([key(x) for x in a], read)
                else:
                    a.sort(reverse=True)
                    self.assertEqual([key(x) for x in a], in_order[::-1])


class AssignmentTest(unittest.TestCase):
    def test_slices_keep_the_length(self):
        cases = [
            (slice(1, 3), [10, 20], [0, 10, 20, 3, 4]),
            (slice(None, None, -2), (10, 20, 30), [30, 1, 20, 3, 10]),
            (slice(3, 1), [], [0, 1, 2, 3, 4]),
            (slice(0, 2), Sized(8, 9), [8, 9, 2, 3, 4]),
        ]
        for key, source, expected in cases:
            with self.subTest(key=key, source=source):
                a = array("A4A29720", [0, 1, 2, 3, 4])
                a[key] = source
                self.assertEqual(list(a), expected)

    def test_refusals_write_nothing(self):
        cases = [
            (slice(1, 3), [1, 2, 3], ValueError, "^attempt to assign sequence of size 3 to extended slice of size 2$"),
            (slice(3, 1), [1], ValueError, "^attempt to assign sequence of size 1 to extended slice of size 0$"),
            (slice(0, 2), (x for x in (1, 2)), TypeError, "^must assign iterable to extended slice$"),
            (slice(0, 2), {1, 2}, TypeError, "^must assign iterable to extended slice$"),
            (1.5, 1, TypeError, "^list indices must be integers or slices, not float$"),
            (5, 1, IndexError, "^list index out of range$"),
            (-6, 1, IndexError, "^list index out of range$"),
            (2 ** 32, 1, IndexError, "^list index out of range$"),
        ]
        for key, source, error, message in cases:
            with self.subTest(key=key):
                a = array("A4A29720", [0, 1, 2, 3, 4])
                with self.assertRaisesRegex(error, message):
                    a[key] = source
                self.assertEqual(list(a), [0, 1, 2, 3, 4])

    def test_deletion_is_refused(self):
        a = array("A4A29720", [0, 1, 2])
        for key in (0, slice(0, 2)):
            with self.assertRaisesRegex(ValueError, "^elements removing not supported$"):
                del a[key]
        with self.assertRaisesRegex(TypeError, "not float$"):
            del a[1.5]
        self.assertEqual(list(a), [0, 1, 2])

    def test_partial_write_stops_at_the_bad_item(self):
        a = array("A4A29720", [0, 1, 2, 3])
        with self.assertRaisesRegex(TypeError, "can't build 'Int32' from 'str'"):
            a[0:4] = [7, 8, "x", 9]
        self.assertEqual(list(a), [7, 8, 2, 3])

    def test_array_source(self):
        a, b = array("CBE911FC", ["a", "b", "c"]), array("CBE911FC", ["x", "y"])
        a[1:] = b  # the same element type: handed to the CLR side whole
        self.assertEqual(list(a), ["a", "x", "y"])
        ints = array("A4A29720", [5, 6])
        with self.assertRaisesRegex(TypeError, "can't build String from 'int'"):
            a[:2] = ints  # another element type: element by element, each converted
        self.assertEqual(list(a), ["a", "x", "y"])


class ConcatRepeatTest(unittest.TestCase):
    def test_new_lists(self):
        a = array("CBE911FC", ["a", "b"])
        cases = [
            (lambda: a + [1, 2], ["a", "b", 1, 2]),
            (lambda: a + ("c",), ["a", "b", "c"]),
            (lambda: a + a, ["a", "b", "a", "b"]),
            (lambda: a + Sized(3), ["a", "b", 3]),
            (lambda: a + {"k": 1}, ["a", "b", "k"]),
            (lambda: a + (x for x in [7]), ["a", "b", 7]),
            (lambda: a * 0, []),
            (lambda: a * -3, []),
            (lambda: a * 2, ["a", "b", "a", "b"]),
            (lambda: 3 * a, ["a", "b"] * 3),
            (lambda: a.copy(), ["a", "b"]),
        ]
        for make, expected in cases:
            result = make()
            self.assertIs(type(result), list)
            self.assertEqual(result, expected)
        doubled = a * 2
        self.assertIs(doubled[0], doubled[2])
        self.assertIsNot(a.copy(), a.copy())
        with self.assertRaisesRegex(ValueError, "^argument must be iterable or sequence$"):
            a + 5
        with self.assertRaises(MemoryError):
            a * (2 ** 62)

    def test_in_place_forms_rebind(self):
        o = tabrix.ImportTableOptions()
        o.number_formats = ["a"]
        a = o.number_formats
        a += ["b"]
        self.assertEqual(a, ["a", "b"])
        b = o.number_formats
        b *= 2
        self.assertEqual(b, ["a", "a"])
        self.assertEqual(list(o.number_formats), ["a"])

    def test_empty_arrays(self):
        e = array("A4A29720", [])
        self.assertEqual((e.copy(), e * 5, e + (1,), e[::-1], list(e)), ([], [], [1], [], []))


class CastHooksTest(unittest.TestCase):
    def test_hooks(self):
        from tests.python.clr_side import clr_side
        A, S = _generic._ArrayWrapper_A4A29720, _generic._ArrayWrapper_CBE911FC
        ints = array("A4A29720", [1, 2])
        self.assertEqual((A._is_assignable(ints), S._is_assignable(ints)), (True, False))
        for value in (None, 5, "x", tabrix.CellArea()):
            self.assertFalse(A._is_assignable(value))
        done = A._cast_as(ints)
        self.assertEqual((done.status, type(done.value)), (1, A))
        self.assertEqual(list(done.value), [1, 2])
        for hook, value in [(A._cast_as, None), (A._cast_as, tabrix.CellArea()), (S._cast_as, ints),
                            (A._cast_to, 5), (S._cast_to, ints)]:
            refused = hook(value)
            self.assertEqual((refused.status, refused.value), (0, None), (hook, value))
        none = A._cast_to(None)
        self.assertEqual((none.status, none.value), (1, None))
        self.assertEqual(ints._cast_from(ints).status, 0)
        type_object = A._type_of()
        self.assertIs(type(type_object), mirrex.Type)
        self.assertEqual(clr_side().type_object_name(SIDE.handle_of(type_object)), "System.Int32[]")
        with self.assertRaisesRegex(TypeError,
                                    r"^_reinterpret_obj\(\) expects a \.Net Object argument, got a str object$"):
            A._reinterpret_obj("x")
        with self.assertRaisesRegex(RuntimeError, "InvalidCastException"):
            A._reinterpret_obj(type_object)  # a Type object is no Int32[]
        free_instance(SIDE.handle_of(type_object))  # the mirrex stand-in keeps its handle

    def test_out_handles_start_null(self):
        """A cast the CLR side reports without writing its out-parameter wraps nothing it left there."""
        A = _generic._ArrayWrapper_A4A29720
        ints = array("A4A29720", [1])
        obj = mirrex_object(SIDE.array("A4A29720", [1]))
        try:
            for status in (-1, 7):
                SIDE.force_cast_status(status)
                for hook, value in [(A._cast_as, ints), (A._cast_to, ints)]:
                    result = hook(value)
                    self.assertEqual((result.status, result.value), (status, None), (hook, status))
                self.assertIsNone(A._reinterpret_obj(obj))
            SIDE.force_cast_status(0)
            self.assertIsNone(A._reinterpret_obj(obj))  # 0 without an error is read like success
            self.assertEqual(A._cast_as(ints).status, 0)
        finally:
            SIDE.force_cast_status(-2 ** 31)
            free_instance(SIDE.handle_of(obj))
        self.assertEqual(A._cast_as(ints).status, 1)

    def test_equality_hash_and_repr(self):
        o = tabrix.ImportTableOptions()
        o.column_indexes = [1]
        a, b = o.column_indexes, o.column_indexes
        self.assertIsNot(a, b)
        self.assertTrue(a == b and not a != b)
        self.assertEqual(hash(a), hash(b))
        self.assertFalse(a == array("A4A29720", [1]))
        with self.assertRaises(TypeError):
            a < b
        self.assertTrue(repr(a).startswith("<" + MODULE + "_ArrayWrapper_A4A29720 object at "))
        self.assertIsInstance(a, _interop._ArrayWrapper)
        with self.assertRaises(AttributeError):
            a.length = 3
        with self.assertRaisesRegex(TypeError, "^type has no available constructor$"):
            type(a)()


class ValidityTest(unittest.TestCase):
    """A generic host that cannot bind a delegate makes its kinds refuse their first use (each case
    in an interpreter of its own, with the runtime refusing the delegate)."""

    def run_refused(self, refused, code):
        from tests.python import support
        result = support.run_python("import orvane.tabrix as t\n" + code,
                                    env={"ORVANE_STANDIN_CONTROL": "refuse=Orvane.Lynkfab.Generic.%s@0x80131513" % refused})
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.strip()

    def test_refused_hosts(self):
        probe = """
def show(call):
    try:
        r = call()
        print("ok", type(r).__name__)
    except TypeError as e:
        cause = e.__cause__
        print(str(e), "|", cause if cause is None else str(cause), "|", e.__context__ is cause)
o = t.ImportTableOptions()
"""
        message = ("While initializing the host for the 'Orvane.Lynkfab.Generic.%s (Assembly=WrpInterop.Orvane.Tabrix)' "
                   "type, an error occurred - Method '%s' not found (error=-2146233069)")
        cases = [
            # the array host lacks Sort: arrays of strings refuse, other element types are unaffected
            ("SiApiArray_CBE911FC:Sort", "o.number_formats = ['a']\nshow(lambda: o.number_formats)\n"
             "o.column_indexes = [1]\nshow(lambda: o.column_indexes)",
             [message % ("SiApiArray_CBE911FC", "Sort") + " | None | True", "ok _ArrayWrapper_A4A29720"]),
            # the enumerable of the tag is a dependency of the array type: chained
            ("SiApiEnumerable_CBE911FC:GetEnumerator", "o.number_formats = ['a']\nshow(lambda: o.number_formats)",
             ["one or more refereced type is not initialized | " + message % ("SiApiEnumerable_CBE911FC",
                                                                              "GetEnumerator") + " | True"]),
            # the enumerator host: iteration refuses, the array itself works
            ("SiApiEnumerator_A4A29720:btp_CastTo", "o.column_indexes = [1]\na = o.column_indexes\n"
             "show(lambda: a[0])\nshow(lambda: iter(a))",
             ["ok int", message % ("SiApiEnumerator_A4A29720", "btp_CastTo") + " | None | True"]),
            # a check-only array host: a CLR object for the array is refused (the overload group lists
            # the first signature's error first), lists still pass
            ("SiApiArray_85366E53", "wb = t.Workbook()\nshow(lambda: wb.worksheets.copy_to([]))\n"
             "show(lambda: wb.worksheets.copy_to(wb))",
             ["ok NoneType", '["' + message % ("SiApiArray_85366E53", "btp_IsAssignable") + '", ']),
        ]
        for refused, code, expected in cases:
            with self.subTest(refused=refused):
                lines = self.run_refused(refused, probe + code).splitlines()
                self.assertEqual(len(lines), len(expected), lines)
                for line, start in zip(lines, expected):
                    self.assertTrue(line.startswith(start), (line, start))


if __name__ == "__main__":
    unittest.main()
