"""The workbook over the engine: construction, owned parts and their identity, settings, workbook
protection with passwords, and disposal."""

import ctypes
import datetime as dt
import gc
import unittest

import orvane.pictora as pictora
import orvane.tabrix as t

from tests.python import clr_side
from tests.python.support import clr_error

DISPOSED = "Proxy error(System.ObjectDisposedException): "


class Registration(unittest.TestCase):
    def test_every_engine_delegate_names_a_bound_member(self):
        lib = ctypes.PyDLL(clr_side.ASSEMBLY)
        lib.tabrix_test_engine_problems.restype = ctypes.c_char_p
        self.assertEqual(lib.tabrix_test_engine_problems().decode(), "")


class OwnedParts(unittest.TestCase):
    def test_new_workbook_has_one_sheet(self):
        for wb in (t.Workbook(), t.Workbook(t.FileFormatType.XLSX)):
            sheets = wb.worksheets
            first = sheets.get(0)
            self.assertEqual((first.name, first.index), ("Sheet1", 0))
            self.assertEqual(sheets.get("SHEET1"), first)  # names ignore case
            self.assertIsNone(sheets.get("Sheet2"))
            self.assertIn("ArgumentOutOfRangeException", clr_error(self, sheets.get, 1))

    def test_unknown_file_format_is_refused(self):
        self.assertIn("System.ArgumentException", clr_error(self, t.Workbook, 12345))

    def test_parts_keep_their_identity(self):
        wb = t.Workbook()
        ws = wb.worksheets.get(0)
        pairs = [
            ("worksheets", lambda: wb.worksheets),
            ("settings", lambda: wb.settings),
            ("sheet", lambda: wb.worksheets.get(0)),
            ("sheet by name", lambda: wb.worksheets.get("Sheet1")),
            ("duvov", lambda: ws.duvov),
            ("protection", lambda: ws.protection),
            ("workbook of a sheet", lambda: ws.workbook),
        ]
        for name, read in pairs:
            with self.subTest(part=name):
                first, second = read(), read()
                self.assertIsNot(first, second)
                self.assertEqual(first, second)
                self.assertEqual(hash(first), hash(second))
        self.assertEqual(ws.workbook, wb)
        self.assertNotEqual(wb.worksheets.get(0), t.Workbook().worksheets.get(0))

    def test_parts_read_in_turn_stay_their_own(self):
        # More parts than a workbook finds without its lock: each read still finds its own.
        wb = t.Workbook()
        sheets = wb.worksheets
        for _ in range(39):
            sheets.add()
        for i in range(40):
            sheets[i].zoom = 10 + i
            sheets[i].duvov.get(0, 0).put_value(i)
        for i in list(range(40)) + list(range(39, -1, -1)):
            ws = sheets[i]
            self.assertEqual((ws.index, ws.zoom, ws.duvov.get(0, 0).value), (i, 10 + i, i))
            self.assertEqual(ws.duvov, sheets[i].duvov)
            self.assertNotEqual(ws.duvov, sheets[(i + 1) % 40].duvov)

    def test_values_kept_on_a_part_stay_with_it(self):
        wb = t.Workbook()
        wb.worksheets.get(0).zoom = 150
        wb.settings.author = "Ann"
        gc.collect()  # no Python wrapper of the sheet or the settings is left
        self.assertEqual(wb.worksheets.get(0).zoom, 150)
        self.assertEqual(wb.settings.author, "Ann")

    def test_a_part_keeps_its_workbook_alive(self):
        for fetch in (lambda sheets: sheets.get(0), lambda sheets: sheets[0]):
            ws = fetch(t.Workbook().worksheets)
            gc.collect()
            self.assertEqual(ws.name, "Sheet1")
            self.assertEqual(ws.workbook.worksheets.get(0), ws)


class DefaultModelObjects(unittest.TestCase):
    def test_objects_the_engine_does_not_stand_behind_keep_the_default_model(self):
        wb = t.WorkbookDesigner().workbook  # a default-model child of the designer
        sheets = wb.worksheets
        self.assertIsNone(sheets.get(0))
        self.assertEqual(sheets.add(), 0)
        cells = sheets[0].duvov  # of the default model too: no cell behind its fetches
        self.assertEqual((cells.get(1, 2), cells.get_cell(1, 2), cells.get("C2")), (None, None, None))
        s = wb.settings
        self.assertIs(s.date1904, False)
        s.date1904 = True
        self.assertIs(s.date1904, True)
        wb.protect(t.ProtectionType.ALL, "x")
        self.assertIs(wb.is_workbook_protected_with_password, False)


class Settings(unittest.TestCase):
    def test_round_trip_of_every_kind(self):
        s = t.Workbook().settings
        cases = [
            ("bool", "is_minimized", True),
            ("bool", "date1904", True),
            ("int", "sheet_tab_bar_width", 300),
            ("float", "window_width_cm", 2.54),
            ("str", "author", "Zoë"),
            ("str none", "password", None),
            ("enumeration", "calc_mode", int(t.CalcModeType.MANUAL)),
            ("enumeration", "update_links_type", int(t.UpdateLinksType.NEVER)),
            ("char", "number_decimal_separator", ","),
        ]
        for kind, name, value in cases:
            with self.subTest(kind=kind, name=name):
                setattr(s, name, value)
                self.assertEqual(getattr(s, name), value)

    def test_colour_and_datetime_round_trip(self):
        wb = t.Workbook()
        ws = wb.worksheets.get(0)
        ws.tab_color = pictora.Color.from_argb(0x80336699)
        self.assertEqual(wb.worksheets.get(0).tab_color.to_argb(), 0x80336699)
        when = dt.datetime(2024, 2, 29, 13, 45, 7)
        wb.built_in_document_properties.created_time = when
        self.assertEqual(wb.built_in_document_properties.created_time, when)

    def test_engine_backed_settings(self):
        wb = t.Workbook()
        s = wb.settings
        self.assertEqual((s.max_row, s.max_column), (1048575, 16383))
        self.assertIs(s.date1904, False)
        s.date1904 = True
        self.assertIs(wb.settings.date1904, True)

    def test_calculation_id_takes_numbers_only(self):
        for owner in (lambda wb: wb.settings, lambda wb: wb.settings.formula_settings):
            s = owner(t.Workbook())
            s.calculation_id = "191029"
            for bad in ("abc", "12a", "-1", "4294967296", " 1"):
                with self.subTest(bad=bad):
                    self.assertIn("System.ArgumentException", clr_error(self, setattr, s, "calculation_id", bad))
            self.assertEqual(s.calculation_id, "191029")
            s.calculation_id = None
            self.assertEqual(s.calculation_id, "")

    def test_open_password_is_never_shown(self):
        s = t.Workbook().settings
        self.assertIs(s.is_encrypted, False)
        s.password = "open sesame"
        self.assertIsNone(s.password)
        self.assertIs(s.is_encrypted, True)
        self.assertNotIn("open sesame", repr(s) + str(s))
        s.password = None
        self.assertIs(s.is_encrypted, False)

    def test_no_settings_object_keeps_a_password_in_the_clear(self):
        # The settings of a workbook the engine does not stand behind (a designer's default one).
        s = t.WorkbookDesigner().workbook.settings
        s.password = "designer pw"
        self.assertIsNone(s.password)
        self.assertIs(s.is_encrypted, True)

    def test_with_block_yields_the_settings(self):
        wb = t.Workbook()
        with wb.settings as s:
            self.assertEqual(s, wb.settings)


class WorkbookProtection(unittest.TestCase):
    def test_protect_and_unprotect(self):
        wb = t.Workbook()
        s = wb.settings
        self.assertEqual((s.is_protected, s.protection_type), (False, t.ProtectionType.NONE))
        wb.protect(t.ProtectionType.STRUCTURE, "pa55")
        self.assertIs(wb.is_workbook_protected_with_password, True)
        self.assertEqual((s.is_protected, s.protection_type), (True, t.ProtectionType.STRUCTURE))
        for wrong in ("pa56", "", None, "PA55"):
            with self.subTest(wrong=wrong):
                text = clr_error(self, wb.unprotect, wrong)
                self.assertIn("TabrixException", text)
                self.assertNotIn("pa55", text)
                self.assertIs(s.is_protected, True)
        self.assertIn("InvalidOperationException", clr_error(self, wb.protect, t.ProtectionType.ALL, "other"))
        wb.unprotect("pa55")
        self.assertEqual((s.is_protected, wb.is_workbook_protected_with_password), (False, False))

    def test_protection_without_password(self):
        wb = t.Workbook()
        wb.protect(t.ProtectionType.WINDOWS, None)
        self.assertIs(wb.settings.is_protected, True)
        self.assertIs(wb.is_workbook_protected_with_password, False)
        wb.unprotect(None)
        self.assertIs(wb.settings.is_protected, False)
        self.assertIn("System.ArgumentException", clr_error(self, wb.protect, 99, "x"))


class ExternalLinks(unittest.TestCase):
    def test_add_read_and_remove(self):
        wb = t.Workbook()
        links = wb.worksheets.external_links
        self.assertEqual(links, wb.worksheets.external_links)
        self.assertEqual((links.count, wb.has_exernal_links()), (0, False))
        self.assertEqual(links.add("prices.xlsx", ["Sheet1", "Rates"]), 0)
        self.assertEqual(links.add(t.DirectoryType.UP_DIRECTORY, "old.xlsx", ("A",)), 1)
        self.assertEqual((links.count, wb.has_exernal_links()), (2, True))
        first = links[0]
        self.assertEqual(first, links[0])
        self.assertEqual((first.data_source, first.original_data_source, first.type, first.is_referred,
                          first.is_visible), ("prices.xlsx", "prices.xlsx", t.ExternalLinkType.EXTERNAL, False, True))
        first.data_source = "moved.xlsx"
        first.add_external_name("Rate", "=Rates!$A$1")
        self.assertEqual((links[0].data_source, links[0].original_data_source), ("moved.xlsx", "prices.xlsx"))
        with self.assertRaisesRegex(IndexError, "list index out of range"):
            links[2]
        links.remove_at(0)
        self.assertEqual((links.count, links[0].data_source), (1, "old.xlsx"))
        self.assertIn("InvalidOperationException", clr_error(self, lambda: first.data_source))
        self.assertIn("ArgumentOutOfRangeException", clr_error(self, links.remove_at, 1, True))
        wb.remove_external_links()
        self.assertEqual((links.count, wb.has_exernal_links()), (0, False))

    def test_bad_arguments_add_nothing(self):
        links = t.Workbook().worksheets.external_links
        for args, error in [(("", ["A"]), "System.ArgumentException"), ((None, ["A"]), "ArgumentNullException"),
                            (("b.xlsx", ["A", None]), "ArgumentNullException"),
                            ((9, "b.xlsx", ["A"]), "System.ArgumentException")]:
            with self.subTest(args=args):
                self.assertIn(error, clr_error(self, links.add, *args))
        self.assertEqual(links.count, 0)


class Disposal(unittest.TestCase):
    def test_members_raise_after_the_with_block(self):
        with t.Workbook() as wb:
            sheets = wb.worksheets
            ws = sheets.get(0)
            cells, settings, protection = ws.duvov, wb.settings, ws.protection
        calls = [
            ("worksheets", lambda: wb.worksheets),
            ("settings", lambda: wb.settings),
            ("get", lambda: sheets.get(0)),
            ("add", lambda: sheets.add()),
            ("name", lambda: ws.name),
            ("rename", lambda: setattr(ws, "name", "x")),
            ("duvov", lambda: ws.duvov),
            ("date1904", lambda: settings.date1904),
            ("verify_password", lambda: protection.verify_password("x")),
            ("protect", lambda: wb.protect(t.ProtectionType.ALL, "x")),
            ("a stored property", lambda: wb.file_name),
            ("setting a stored property", lambda: setattr(wb, "ribbon_xml", "<x/>")),
            ("a default method", lambda: wb.calculate_formula()),
        ]
        for name, call in calls:
            with self.subTest(member=name):
                self.assertTrue(clr_error(self, call).startswith(DISPOSED))
        self.assertIsNotNone(cells)
        wb.__exit__(None, None, None)  # a second dispose does nothing


if __name__ == "__main__":
    unittest.main()
