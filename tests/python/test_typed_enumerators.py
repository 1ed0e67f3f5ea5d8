"""Typed enumerators: iteration of typed arrays (and of collection classes) as Python iterators, their
casts and context manager; and the generic callback table as the CLR side reads it, slot by slot."""

import ctypes
import unittest

import orvane.tabrix as tabrix
from orvane.tabrix import _lynkfab

from tests.python.clr_side import clr_side, generic_array_side
from tests.python.typed_support import array

_generic = _lynkfab._generic
SIDE = generic_array_side()

# The contract: the element type of each list reader slot k (the sequence reader is slot 89 + k), and
# what reading the int 5 through it gives.
INT, CLASS = "int32:5", "error(-1): TypeError: can't build %s value from 'int'"
SLOTS = [
    ("CellArea", CLASS % "CellArea"), ("CellBorderType", INT),
] + [(name, CLASS % name) for name in (
    "CellWatch Chart LegendEntry Series Sparkline SparklineGroup Trendline Column Comment "
    "ConditionalFormattingIcon ConditionalFormattingValue CustomFilter DataSorterKey CheckBox GradientStop "
    "OleObject Picture Shape ShapeGuide ShapePath ShapePathPoint ShapeSegmentPath TextBox TextTabStop "
    "ErrorCheckOption ConnectionParameter ExternalConnection FilterColumn FontSetting FontSourceBase "
    "FormatConditionCollection HorizontalPageBreak Hyperlink ICustomParser CustomXmlPart SmartTag "
    "SmartTagProperty Name OdsCellField").split()
] + [("ParameterType", INT)] + [(name, CLASS % name) for name in (
    "PivotFilter PivotFormatCondition PivotTable ContentTypeProperty CustomProperty DocumentProperty "
    "ProtectedRange QueryTable PowerQueryFormula PowerQueryFormulaItem PowerQueryFormulaParameter Range "
    "ReferredArea Revision RevisionLog Scenario ScenarioInputCell Slicer SlicerCacheItem Style ListColumn "
    "ListObject TableStyle TableStyleElement ThreadedComment ThreadedCommentAuthor Timeline Validation "
    "VbaModule VbaProjectReference VerticalPageBreak WebExtension WebExtensionBinding WebExtensionProperty "
    "WebExtensionReference WebExtensionTaskPane Workbook Worksheet XmlMap").split()
] + [
    ("System.Boolean", "error(-1): TypeError: can't build bool from 'int'"),
    ("System.Double", "double:5"),
    ("System.Drawing.Color", "error(-1): TypeError: can't build Color from 'int'"),
    ("System.Int32", INT),
    ("System.Object", "code=6"),
    ("System.Object[]", "error(-1): TypeError: can't build Array value from 'int'"),
    ("System.Single", "single:5"),
    ("System.String", "error(-1): TypeError: can't build String from 'int'"),
]


class IterationTest(unittest.TestCase):
    def test_elements_of_every_kind(self):
        cases = [
            ("A4A29720", [-1, 0, 2 ** 31 - 1], [-1, 0, 2 ** 31 - 1]),
            ("3AC634AC", [True, False], [True, False]),
            ("FCB07591", [0.1], [0.10000000149011612]),
            ("CBE911FC", ["a", None], ["a", None]),
            ("F372CE9B", [1, "b", None], [1, "b", None]),
        ]
        for tag, items, expected in cases:
            with self.subTest(tag=tag):
                it = iter(array(tag, items))
                self.assertIs(type(it), getattr(_generic, "_IterWrapper_" + tag))
                got = list(it)
                self.assertEqual(got, expected)
                self.assertEqual([type(x) for x in got], [type(x) for x in expected])
        shapes = list(array("225A181B", [1, None], new_objects=True))
        self.assertEqual([type(x) for x in shapes], [tabrix.drawing.Shape, type(None)])
        rows = list(array("F25B175D", [[1], None]))
        self.assertEqual([type(x) for x in rows], [_generic._ArrayWrapper_FCB07591, type(None)])

    def test_collection_classes(self):
        wb = tabrix.Workbook()
        wb.worksheets.add("Second")
        it = iter(wb.worksheets)
        self.assertIs(type(it), _generic._IterWrapper_85366E53)
        sheets = list(it)
        self.assertEqual([type(ws) for ws in sheets], [tabrix.Worksheet] * 2)
        self.assertEqual(sheets[1].name, "Second")
        self.assertEqual([ws.name for ws in wb.worksheets], [ws.name for ws in sheets])

    def test_early_and_late_ends(self):
        a = array("A4A29720", [1, 2, 3])
        first, second = iter(a), iter(a)
        self.assertIsNot(first, second)
        self.assertIs(iter(first), first)
        self.assertEqual(next(first), 1)
        for x in first:
            break  # ends early; the enumerator stays where it is
        self.assertEqual(next(second), 1)
        self.assertEqual(list(first), [3])
        for _ in range(3):
            with self.assertRaises(StopIteration):
                next(first)
        self.assertEqual(list(iter(array("A4A29720", []))), [])

    def test_context_manager_disposes(self):
        it = iter(array("A4A29720", [1, 2]))
        with self.assertRaises(KeyError):
            with it as target:
                self.assertIs(target, it)
                self.assertEqual(next(it), 1)
                raise KeyError("propagates")
        with self.assertRaisesRegex(RuntimeError, "ObjectDisposedException"):
            next(it)

    def test_type_cannot_be_called_or_subclassed(self):
        T = _generic._IterWrapper_85366E53
        with self.assertRaisesRegex(TypeError, "^type has no available constructor$"):
            T()
        with self.assertRaises(TypeError):
            type("Sub", (T,), {})
        raw = T.__new__(T)  # a null handle, no CLR enumerator behind it
        self.assertIs(type(raw), T)


class EnumeratorCastsTest(unittest.TestCase):
    def test_hooks(self):
        T, W = _generic._IterWrapper_A4A29720, _generic._IterWrapper_CBE911FC
        it = iter(array("A4A29720", [4]))
        done = T._cast_as(it)
        self.assertEqual((done.status, type(done.value)), (1, T))
        self.assertEqual(list(done.value), [4])
        for hook, value in [(T._cast_as, None), (T._cast_as, 5), (T._cast_to, "x"), (W._cast_as, it)]:
            refused = hook(value)
            self.assertEqual((refused.status, refused.value), (0, None), (hook, value))
        none = T._cast_to(None)
        self.assertEqual((none.status, none.value), (1, None))
        self.assertEqual((T._is_assignable(it), W._is_assignable(it)), (True, False))
        for value in (None, 5, "x"):
            self.assertFalse(T._is_assignable(value))
        self.assertEqual(it._cast_from(it).status, 0)
        with self.assertRaisesRegex(TypeError, "^cannot convert from  'int' to "
                                               "'orvane.tabrix._lynkfab._generic._IterWrapper_85366E53'$"):
            _generic._IterWrapper_85366E53._reinterpret_obj(5)
        type_object = T._type_of()
        self.assertEqual(clr_side().type_object_name(SIDE.handle_of(type_object)),
                         "System.Collections.Generic.IEnumerator`1[System.Int32]")
        clr_side().delegate(b"Orvane.Lynkfab.Interop.ExchangeHost", "FreeInstance", None,
                            ctypes.c_void_p)(SIDE.handle_of(type_object))


class GenericCallbackTableTest(unittest.TestCase):
    """The 178 readers, read by the CLR side through the table the module handed over."""

    def test_slot_order(self):
        self.assertEqual(len(SLOTS), 89)
        for k, (name, expected) in enumerate(SLOTS):
            with self.subTest(slot=k, element=name):
                self.assertEqual(SIDE.read(k, [5]).strip(), expected)
                self.assertEqual(SIDE.read(89 + k, (5,)).strip(), expected)

    def test_reader_edges(self):
        class Overriding(list):
            def __getitem__(self, index):
                return 99

        cases = [
            (84, [], 0, "range(-2): IndexError"),
            (89 + 84, (), 0, "range(-2): IndexError"),
            (84, [1, 2], -1, "range(-2): IndexError"),
            (89 + 84, (1, 2), -1, "int32:2"),
            (84, Overriding([1]), 0, "int32:1"),
            (84, [2.9], 0, "int32:2"),
            (84, [True], 0, "error(-1): TypeError: can't build 'Int32' from 'bool'"),
            (1, [tabrix.CellBorderType(1) if hasattr(tabrix, "CellBorderType") else 1], 0, "int32:1"),
            (88, [None], 0, "str:None"),
            (89 + 88, "xy", 1, "str:y"),
            (81, [True], 0, "bool:1"),
            (87, [0.1], 0, "single:0.100000001"),
            (2, [None], 0, "null"),
            (78, [tabrix.Workbook()], 0, "Orvane.Tabrix.Workbook"),
            (0, [tabrix.CellArea()], 0, "code=1 Orvane.Tabrix.CellArea"),
            (0, [None], 0, "error(-1): TypeError: can't build CellArea value from 'NoneType'"),
            (86, [[1, 2]], 0, "code=2"),
            (86, [(1, 2)], 0, "code=3"),
            (86, [None], 0, "code=0"),
            (84, 5, 0, "error(-1): SystemError"),
        ]
        for slot, source, index, expected in cases:
            with self.subTest(slot=slot, source=source, index=index):
                self.assertTrue(SIDE.read(slot, source, index).startswith(expected))


if __name__ == "__main__":
    unittest.main()
