"""The generated bindings as Python sees them, in this process: the module tree and what each module
registers, the type objects and their marks, enumerations, static members, properties, conversions
and cast hooks, over the stand-in interop classes of every bound type."""

import copy
import datetime
import enum
import pickle
import re
import sys
import types
import unittest

from tests.python import clr_side
from tests.python.support import clr_error

sys.path.insert(0, clr_side.ROOT + "/codegen")
import apidesc  # noqa: E402

API = apidesc.load()
ROOT_CHILDREN = ["charts", "digitalsignatures", "drawing", "externalconnections", "json", "markup", "metadata",
                 "numbers", "ods", "pivot", "properties", "querytables", "rendering", "revisions", "saving",
                 "settings", "slicers", "tables", "timelines", "utility", "vba", "webextensions"]
BINDING = ("While initializing the host for the '%s (Assembly=WrpInterop.Orvane.Tabrix)' type, an error "
           "occurred - Method '%s' not found (error=%d)")


def setUpModule():
    global t, side
    side = clr_side.clr_side()
    import orvane.tabrix
    t = orvane.tabrix


def module_of(name):
    m = t
    for part in name.split(".")[2:]:
        m = getattr(m, part)
    return m


def type_handle_name(type_object):
    """Full CLR name of the System.Type behind a mirrex Type object."""
    handle = int(re.search(r"handle=(0x[0-9a-f]+)", repr(type_object)).group(1), 16)
    return side.type_object_name(handle)


class ModuleTree(unittest.TestCase):
    def test_children_in_creation_order_and_not_in_sys_modules(self):
        def children(m):
            return [n for n, v in vars(m).items() if isinstance(v, types.ModuleType)]
        # The _lynkfab package joins after the root module's tree is built.
        self.assertEqual(children(t), ROOT_CHILDREN + ["_lynkfab"])
        self.assertEqual(children(t.drawing), ["activexcontrols", "texts"])
        self.assertEqual(children(t.rendering), ["pdfsecurity"])
        self.assertEqual(t.drawing.texts.__name__, "orvane.tabrix.drawing.texts")
        self.assertEqual([n for n in sys.modules if n.startswith("orvane.tabrix.") and "_lynkfab" not in n], [])

    def test_every_module_registers_its_enumerations_and_classes(self):
        self.assertEqual(len(API.modules), 26)
        for m in API.modules.values():
            module = module_of(m.name)
            enums = [n for n, _, _ in m.enums]
            classes = [n for n, _, _, _ in m.classes]
            own = [n for n, v in vars(module).items() if isinstance(v, type)]
            expected = enums + classes
            if m.name == "orvane.tabrix":
                expected = ["_FieldDescrType", "_MixMethodDescrType"] + expected + ["_ModuleVersionType"]
                self.assertEqual((len(enums), len(classes)), (94, 171))
            with self.subTest(module=m.name):
                # The enumerations come first (built before the classes are added), each in list order.
                self.assertEqual(own, expected)
                for name in enums:
                    self.assertTrue(issubclass(getattr(module, name), enum.IntEnum), name)
                for name in classes:
                    cls = getattr(module, name)
                    self.assertEqual(cls.__module__ + "." + cls.__name__, m.name + "." + name)

    def test_root_attributes(self):
        names = {n for n in vars(t) if not n.startswith("__")}
        extra = names - {n for n, v in vars(t).items() if isinstance(v, (type, types.ModuleType))}
        self.assertEqual(extra - {"_lynkfab"}, {"VERSION", "_BACKWARD_COMPATIBILITY_THRESHOLD"})


class TypeObjects(unittest.TestCase):
    def test_marks(self):
        cases = [  # (type, host mark, interface wrapper names or None for no mark sets)
            (t.Workbook, None, {"_IDisposableWrapper"}),
            (t.Worksheet, None, {"_IDisposableWrapper"}),
            (t.Duvov, None, {"_IterableWrapper", "_IDisposableWrapper"}),
            (t.CellWatchCollection, None, {"_IterableWrapper", "_IColWrapper"}),
            (t.MultipleFilterCollection, None, {"_IListWrapper", "_IColWrapper", "_IterableWrapper"}),
            (t.RowCollection, None, {"_IterableWrapper"}),
            (t.Cell, None, None),
            (t.CellArea, Ellipsis, None),
            (t.ICustomFunction, None, None),
        ]
        for cls, host, wrappers in cases:
            with self.subTest(cls=cls.__name__):
                d = cls.__dict__
                self.assertIs(d["_orvane_clr_host"], host)
                self.assertIsNone(d["_orvane_clr_castable_obj"])
                if wrappers is None:
                    self.assertNotIn("_additional_interfaces", d)
                else:
                    self.assertEqual({w.__name__ for w in d["_additional_interfaces"]}, wrappers)
                    self.assertEqual(d["_additional_interfaces"], d["_implicit_interfaces"])

    def test_table_order_follows_the_description(self):
        for name in ("Orvane.Tabrix.Workbook", "Orvane.Tabrix.TabrixHelper", "Orvane.Tabrix.CellArea",
                     "Orvane.Tabrix.Charts.Title", "Orvane.Tabrix.Pivot.PivotTableCollection"):
            desc = API.type(name)
            cls = getattr(module_of(desc.module), desc.name)
            with self.subTest(name=name):
                table = desc.method_table() + desc.property_table()
                listed = [n for n in cls.__dict__ if n in table]
                present = [n for n in table if n in cls.__dict__]
                self.assertEqual(listed, present)
                # Everything but the pieces of the typed-list shape is there.
                missing = set(table) - set(cls.__dict__)
                self.assertLessEqual(missing, set(apidesc.TYPED_LIST_METHODS) | {"length"})

    def test_no_docstrings_no_subclassing_no_instance_dict(self):
        self.assertIsNone(t.Workbook.__doc__)
        self.assertIsNone(t.Workbook.save.__doc__)
        self.assertIsNone(t.Workbook.file_name.__doc__)
        with self.assertRaises(TypeError):
            type("Derived", (t.Workbook,), {})
        wb = t.Workbook()
        with self.assertRaises(AttributeError):
            wb.not_a_member = 1
        self.assertTrue(hasattr(wb, "has_exernal_links"))
        self.assertFalse(hasattr(wb, "has_external_links"))

    def test_hidden_base_overloads_join_the_group(self):
        title = t.charts.Title.__new__(t.charts.Title)
        with self.assertRaises(TypeError) as c:
            title.characters(1, 2, 3)  # no signature parses: nothing reaches the CLR side
        self.assertEqual(len(c.exception.args[0]), 2)
        self.assertRegex(c.exception.args[0][0], r"takes at most 0 arguments \(3 given\)")
        self.assertRegex(c.exception.args[0][1], r"takes at most 2 arguments \(3 given\)")

    def test_derived_classes_take_the_bound_base(self):
        self.assertIs(t.InterruptMonitor.__base__, t.AbstractInterruptMonitor)
        self.assertIs(t.charts.Trendline.__base__, t.drawing.Line)
        self.assertIs(t.Workbook.__base__, object)

    def test_without_public_constructor(self):
        for cls in (t.TabrixException, t.TabrixHelper, t.ExternalLink):
            with self.subTest(cls=cls.__name__):
                with self.assertRaisesRegex(TypeError, "^type has no available constructor$"):
                    cls()
        self.assertFalse(issubclass(t.TabrixException, BaseException))

    def test_constructor_argument_errors(self):
        with self.assertRaises(TypeError) as c:
            t.CustomImplementationFactory(1)
        self.assertIsInstance(c.exception.args[0], str)  # one constructor: the parser's own error
        with self.assertRaises(TypeError) as c:
            t.Workbook(1, 2, 3)
        self.assertIsInstance(c.exception.args[0], list)
        self.assertEqual(len(c.exception.args[0]), 6)


class Properties(unittest.TestCase):
    def setUp(self):
        self.wb = t.Workbook()

    def test_read_write_and_kinds(self):
        wb = self.wb
        self.assertIsNone(wb.file_name)
        wb.file_name = "book.xlsx"
        self.assertEqual(wb.file_name, "book.xlsx")
        wb.file_name = None
        self.assertIsNone(wb.file_name)
        wb.file_format = 6
        self.assertEqual(wb.file_format, 6)
        self.assertIs(type(wb.file_format), int)
        self.assertIs(wb.has_macro, False)
        self.assertIsInstance(wb.settings, t.WorkbookSettings)
        self.assertEqual(wb.settings, wb.settings)  # a stable child, compared on the CLR side
        self.assertIsNot(wb.settings, wb.settings)

    def test_class_typed_property_and_none(self):
        options = t.utility.JsonLayoutOptions()  # a class the default model keeps
        style = options.title_style
        self.assertIsInstance(style, t.Style)
        options.title_style = None
        self.assertIsNone(options.title_style)
        options.title_style = style
        self.assertEqual(options.title_style, style)
        with self.assertRaisesRegex(TypeError, r"^can't build Style value from 'int'$"):
            options.title_style = 5

    def test_read_only_and_delete(self):
        with self.assertRaises(AttributeError):
            self.wb.settings = None
        with self.assertRaisesRegex(TypeError, "'file_name'.*orvane.tabrix.Workbook"):
            del self.wb.file_name
        with self.assertRaisesRegex(TypeError, "can't build String from 'int'"):
            self.wb.file_name = 3

    def test_value_type(self):
        area = t.CellArea()
        area.start_row = 5
        area.end_column = 2.9
        self.assertEqual((area.start_row, area.end_column), (5, 2))
        made = t.CellArea.create_cell_area(1, 2, 3, 4)
        self.assertIsInstance(made, t.CellArea)
        self.assertIs(t.CellArea.__dict__["_orvane_clr_host"], Ellipsis)


class Conversions(unittest.TestCase):
    def test_class_argument_converter(self):
        wb = t.Workbook()
        self.assertIn("(Parameter 'secondWorkbook')", clr_error(self, wb.combine, None))  # None crosses as null
        wb.combine(t.Workbook())
        for value, name in ((5, "int"), ("x", "str"), (wb.settings, "orvane.tabrix.WorkbookSettings"),
                            (t.CellArea(), "orvane.tabrix.CellArea")):
            with self.subTest(value=name):
                with self.assertRaisesRegex(TypeError, r"^can't build Workbook value from '%s'$" % re.escape(name)):
                    wb.combine(value)

    def test_value_type_argument(self):
        options = t.FindOptions()
        options.set_range(t.CellArea())
        with self.assertRaisesRegex(TypeError, r"^can't build CellArea value from 'NoneType'$"):
            options.set_range(None)
        with self.assertRaisesRegex(TypeError, r"^can't build CellArea value from 'orvane.tabrix.FindOptions'$"):
            options.set_range(options)
        html = t.HtmlSaveOptions()
        html.export_area = t.CellArea.create_cell_area(0, 0, 4, 4)
        self.assertIsInstance(html.export_area, t.CellArea)

    def test_interface_argument(self):
        wb = t.Workbook()
        wb.calculate_formula(False, None)
        with self.assertRaises(TypeError) as c:
            wb.calculate_formula(False, wb.settings)
        self.assertIn("can't build ICustomFunction value from 'orvane.tabrix.WorkbookSettings'", c.exception.args[0])

    def test_untyped_and_array_arguments(self):
        helper = t.TabrixHelper
        helper.merge_files(["a", "b"], "c", "d")
        helper.merge_files(("a", "b"), "c", "d")
        helper.merge_files(None, "c", "d")
        with self.assertRaisesRegex(TypeError, "can't build Array value from 'int'"):
            helper.merge_files(5, "c", "d")
        with self.assertRaises(TypeError) as c:
            t.Workbook().save(5, 5)
        self.assertIn("can't build Stream from 'int'", c.exception.args[0][3])


class StaticMembers(unittest.TestCase):
    def test_static_properties(self):
        h = t.TabrixHelper
        h.set_dpi(120.0)
        self.assertEqual(h.dpi, 120.0)
        h.set_dpi(96)
        self.assertEqual(h.__new__(h).dpi, 96.0)  # through an instance too
        h.set_significant_digits(17.9)
        self.assertEqual(h.significant_digits, 17)
        h.set_startup_path(None)
        h.set_startup_path("/opt")
        self.assertEqual(h.startup_path, "/opt")
        h.set_is_cloud_platform(True)
        self.assertIs(h.is_cloud_platform, True)
        for setter, value, message in ((h.set_dpi, True, "can't build 'Double' from 'bool'"),
                                       (h.set_is_cloud_platform, 1, "can't build bool from 'int'"),
                                       (h.set_startup_path, 1, "can't build String from 'int'")):
            with self.subTest(setter=setter.__name__):
                with self.assertRaisesRegex(TypeError, "^%s$" % re.escape(message)):
                    setter(value)

    def test_class_typed_static_property(self):
        h = t.TabrixHelper
        factory = t.CustomImplementationFactory()
        h.set_custom_implementation_factory(factory)
        first, second = h.custom_implementation_factory, h.custom_implementation_factory
        self.assertIsInstance(first, t.CustomImplementationFactory)
        self.assertIsNot(first, second)
        self.assertEqual(first, factory)
        h.set_custom_implementation_factory(None)
        self.assertIsNone(h.custom_implementation_factory)

    def test_descriptor(self):
        h = t.TabrixHelper
        d = h.__dict__["dpi"]
        self.assertIs(type(d), t._FieldDescrType)
        self.assertEqual(repr(d), "<attribute 'dpi' of 'orvane.tabrix.TabrixHelper' objects>")
        self.assertIsNone(d.__doc__)
        with self.assertRaisesRegex(TypeError, "descriptor 'dpi' needs a type, not 'int', as arg 2"):
            d.__get__(None, 5)
        with self.assertRaises(TypeError):
            h.dpi = 1.0
        with self.assertRaises(TypeError):
            del h.dpi
        self.assertIs(h.__dict__["dpi"], d)
        self.assertNotIn("set_all", dir(t.rendering.SheetSet))

    def test_static_methods(self):
        h = t.TabrixHelper
        self.assertIsNone(h.merge_files([], "c", "d"))
        self.assertEqual(h.convert_r1c1_formula_to_a1(r_1c1_formula="R1C1", row=0, column=0), None)
        with self.assertRaises(TypeError):
            h.convert_r1c1_formula_to_a1(r1c1_formula="R1C1", row=0, column=0)
        with self.assertRaises(TypeError) as c:
            h.create_safe_sheet_name("n", "ab")
        self.assertEqual(c.exception.args[0][1], "string must contain one UTF-16 code unit")
        self.assertEqual(len(c.exception.args[0]), 2)
        self.assertIsInstance(h.get_double_from_date_time(datetime.date(2020, 1, 2), False), float)
        with self.assertRaisesRegex(TypeError, "can't build DateTime from 'str'"):
            h.get_double_from_date_time("2020", False)
        with self.assertRaisesRegex(TypeError, "argument should be empty list or list contains default value, "
                                               "not 'tuple'"):
            h.cell_name_to_index("A1", (), [])


class Enumerations(unittest.TestCase):
    def test_members_in_order_with_the_class_values(self):
        for desc in API.types.values():
            if not desc.is_enum:
                continue
            cls = getattr(module_of(desc.module), desc.name)
            with self.subTest(enum=desc.full_name):
                self.assertEqual(cls.__qualname__, desc.name)
                self.assertTrue(issubclass(cls, enum.IntEnum))
                self.assertIs(cls.__dict__["_orvane_clr_castable_obj"], Ellipsis)
                self.assertNotIn("_orvane_clr_host", cls.__dict__)
                seen = {}
                for m in desc.members:
                    seen.setdefault(m.value, m.python_name)
                self.assertEqual([(m.name, m.value) for m in cls], [(n, v) for v, n in seen.items()])

    def test_names(self):
        self.assertEqual(t.FileFormatType.EXCEL_97_TO_2003.name, "EXCEL_97_TO_2003")
        self.assertEqual(list(t.ExternalLinkType.__members__), ["DDE_LINK", "EXTERNAL"])
        self.assertIn("BIFF4_MACRO", t.SheetType.__members__)
        self.assertIn("ENHANCED_CRYPTOGRAPHIC_PROVIDER_V1", t.EncryptionType.__members__)
        # The same name in two enumerations stands for independent values.
        self.assertIsNot(t.AccessCacheOptions.NONE, t.ProtectionType.NONE)

    def test_hooks(self):
        E = t.AccessCacheOptions
        member = E.ALL
        self.assertEqual(type_handle_name(member.get_type()), "Orvane.Tabrix.AccessCacheOptions")
        self.assertEqual(type_handle_name(E._type_of()), "Orvane.Tabrix.AccessCacheOptions")
        self.assertEqual(type(member._as_uni_enum()).__name__, "Enum")
        self.assertEqual(type_handle_name(E.get_type(member)), "Orvane.Tabrix.AccessCacheOptions")
        with self.assertRaisesRegex(TypeError, r"unbound method get_type\(\) needs a 'self' argument"):
            E.get_type()
        self.assertIs(E._is_assignable(member), False)
        self.assertEqual(E._cast_as(None).status, 0)
        self.assertEqual(member._cast_from(member).status, 0)
        with self.assertRaisesRegex(TypeError, "expects a .Net Object argument, got a int object"):
            E._reinterpret_obj(5)

    def test_members_pickle_and_copy_by_their_module(self):
        for member in (t.SaveFormat.XLSX, t.AccessCacheOptions.ALL, t.MemorySetting.MEMORY_PREFERENCE):
            with self.subTest(member=member):
                self.assertEqual(type(member).__module__, "orvane.tabrix")
                for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
                    self.assertIs(pickle.loads(pickle.dumps(member, protocol)), member)
                self.assertIs(copy.copy(member), member)
                self.assertIs(copy.deepcopy([member])[0], member)
        # A sub-module is not in sys.modules: its enumerations name it all the same.
        self.assertEqual(t.charts.ChartType.__module__, "orvane.tabrix.charts")
        self.assertEqual(t.drawing.texts.BulletType.__module__, "orvane.tabrix.drawing.texts")

    def test_enumeration_values_cross_as_plain_ints(self):
        wb = t.Workbook()
        wb.start_access_cache(t.AccessCacheOptions.ALL)
        wb.file_format = t.FileFormatType.CSV
        self.assertIs(type(wb.file_format), int)
        self.assertEqual(wb.file_format, t.FileFormatType.CSV)


class CastHooks(unittest.TestCase):
    def test_class_hooks(self):
        wb = t.Workbook()
        self.assertEqual(type_handle_name(t.Workbook._type_of()), "Orvane.Tabrix.Workbook")
        self.assertEqual(type_handle_name(wb._type_of()), "Orvane.Tabrix.Workbook")
        ok = t.Workbook._cast_to(wb)
        self.assertNotEqual(ok.status, 0)
        self.assertIsInstance(ok.value, t.Workbook)
        self.assertEqual(ok.value, wb)
        self.assertEqual(t.Workbook._cast_to(5).status, 0)
        self.assertEqual(t.Workbook._cast_as(None).status, 0)
        self.assertEqual(t.Workbook._cast_as(wb.settings).status, 0)
        self.assertIsInstance(t.WorkbookSettings._cast_as(wb.settings).value, t.WorkbookSettings)
        self.assertEqual(wb._cast_from(wb).status, 0)
        self.assertIsNone(wb._cast_from(wb).value)
        self.assertIs(t.Workbook._is_assignable(wb), True)
        self.assertIs(t.Workbook._is_assignable(wb.settings), False)
        self.assertIs(t.Workbook._is_assignable(None), False)
        with self.assertRaisesRegex(TypeError, "expects a .Net Object argument, got a int object"):
            t.Workbook._reinterpret_obj(5)

    def test_value_type_and_interface_hooks(self):
        area = t.CellArea()
        self.assertIsInstance(t.CellArea._cast_as(area).value, t.CellArea)
        self.assertEqual(t.Workbook._cast_as(area).status, 0)
        self.assertIs(t.CellArea._is_assignable(area), True)
        self.assertIs(t.Workbook._is_assignable(area), False)
        with self.assertRaisesRegex(TypeError, r"^cannot convert from  'int' to 'orvane.tabrix.IWarningCallback'$"):
            t.IWarningCallback._reinterpret_obj(5)


if __name__ == "__main__":
    unittest.main()
