"""The workbook's window, file options and the settings it sets on every sheet: each kept by the
engine, read back through the other members that show it, saved and opened again. openpyxl (the
system interpreter's, in a subprocess) reads the workbook part the engine writes and writes one the
engine reads; settings the engine has no model of are refused, not lost."""

import json
import os
import tempfile
import unittest
import zipfile

import orvane.tabrix as t

from tests.python.file_support import needs_openpyxl, run_openpyxl


# Prints the workbook part's items as openpyxl reads them: the first window, the workbook's
# properties, recovery settings and file version, and each sheet's paper and orientation.
READ_SCRIPT = r'''
import json, sys, warnings, zipfile
import openpyxl
from openpyxl.packaging.workbook import WorkbookPackage
from openpyxl.xml.functions import fromstring
warnings.simplefilter("ignore")
path = sys.argv[1]
wb = openpyxl.load_workbook(path)
package = WorkbookPackage.from_tree(fromstring(zipfile.ZipFile(path).read("xl/workbook.xml")))
out = {}
v = wb.views[0]
for k in ("visibility", "minimized", "showHorizontalScroll", "showVerticalScroll", "showSheetTabs",
          "xWindow", "yWindow", "windowWidth", "windowHeight", "tabRatio", "firstSheet", "activeTab"):
    out["view." + k] = getattr(v, k)
p = package.workbookPr
for k in ("showObjects", "updateLinks", "filterPrivacy", "hidePivotFieldList", "autoCompressPictures",
          "checkCompatibility", "date1904"):
    out["pr." + k] = getattr(p, k)
r = package.fileRecoveryPr
for k in ("autoRecover", "crashSave", "dataExtractLoad", "repairLoad"):
    out["recovery." + k] = None if r is None else getattr(r, k)
out["version.rupBuild"] = None if package.fileVersion is None else package.fileVersion.rupBuild
out["creator"] = wb.properties.creator
out["sheets"] = [[ws.page_setup.paperSize, ws.page_setup.orientation] for ws in wb.worksheets]
print(json.dumps(out))
'''

# Prints the first column's values of the first sheet.
COLUMN_SCRIPT = r'''
import json, sys
import openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps([row[0].value for row in ws.iter_rows(min_col=1, max_col=1)]))
'''

# Writes a workbook of three sheets whose window and properties say what argv[2] holds.
WRITE_SCRIPT = r'''
import json, sys
import openpyxl
from openpyxl.workbook.views import BookView
wb = openpyxl.Workbook()
wb.create_sheet("B")
wb.create_sheet("C")
wb.views = [BookView(**json.loads(sys.argv[2]))]
wb.save(sys.argv[1])
'''

TWIPS_PER_CM = 1440 / 2.54

# Settings the workbook part holds: the member, the value set, and what openpyxl reads of the file,
# beside what a new workbook holds.
FILE_HELD = [
    ("is_minimized", True, "view.minimized", True, False),
    ("is_hidden", True, "view.visibility", "hidden", "visible"),
    ("show_tabs", False, "view.showSheetTabs", False, True),
    ("is_h_scroll_bar_visible", False, "view.showHorizontalScroll", False, True),
    ("is_v_scroll_bar_visible", False, "view.showVerticalScroll", False, True),
    ("sheet_tab_bar_width", 350, "view.tabRatio", 350, 600),
    ("first_visible_tab", 2, "view.firstSheet", 2, 0),
    ("window_left", -120.0, "view.xWindow", -120, 240),
    ("window_top", 300.0, "view.yWindow", 300, 15),
    ("window_width", 20000.0, "view.windowWidth", 20000, 16095),
    ("window_height", 7200.0, "view.windowHeight", 7200, 9660),
    ("display_drawing_objects", 1, "pr.showObjects", "placeholders", None),
    ("update_links_type", 2, "pr.updateLinks", "always", None),
    ("remove_personal_information", True, "pr.filterPrivacy", True, None),
    ("hide_pivot_field_list", True, "pr.hidePivotFieldList", True, None),
    ("auto_compress_pictures", False, "pr.autoCompressPictures", False, None),
    ("check_compatibility", True, "pr.checkCompatibility", True, None),
    ("auto_recover", False, "recovery.autoRecover", False, None),
    ("crash_save", True, "recovery.crashSave", True, None),
    ("data_extract_load", True, "recovery.dataExtractLoad", True, None),
    ("repair_load", True, "recovery.repairLoad", True, None),
    ("build_version", "9303", "version.rupBuild", "9303", None),
    ("author", "Ada Lovelace", "creator", "Ada Lovelace", None),
]

# Settings of what the engine does one way only: the member, its CLR name, the way it reads, and a
# value that is refused.
ONE_WAY = [
    ("is_default_encrypted", "IsDefaultEncrypted", False, True),
    ("enable_macros", "EnableMacros", False, True),
    ("check_custom_number_format", "CheckCustomNumberFormat", False, True),
    ("check_excel_restriction", "CheckExcelRestriction", False, True),
    ("quote_prefix_to_style", "QuotePrefixToStyle", False, True),
    ("update_adjacent_duvov_border", "UpdateAdjacentDuvovBorder", False, True),
    ("parsing_formula_on_open", "ParsingFormulaOnOpen", True, False),
    ("compliance", "Compliance", 0, 1),
]


def read(path):
    return json.loads(run_openpyxl(READ_SCRIPT, path))


def three_sheets():
    book = t.Workbook()
    book.worksheets.add("B")
    book.worksheets.add("C")
    return book


class BookSettings(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def path(self, name):
        return os.path.join(self.tmp.name, name)

    def saved(self, book, name="book.xlsx"):
        book.save(self.path(name))
        return self.path(name)

    @needs_openpyxl
    def test_file_held_settings_round_trip(self):
        fresh = read(self.saved(three_sheets(), "fresh.xlsx"))
        book = three_sheets()
        for member, value, _, _, _ in FILE_HELD:
            setattr(book.settings, member, value)
        path = self.saved(book)
        seen = read(path)
        back = t.Workbook(path).settings
        for member, value, item, in_file, new in FILE_HELD:
            with self.subTest(member=member):
                self.assertEqual(seen[item], in_file)
                self.assertEqual(getattr(back, member), value)
                if new is not None:
                    self.assertEqual(fresh[item], new)
        for member, value, item, _, _ in FILE_HELD:
            with self.subTest(member=member, reopened="fresh"):
                self.assertNotEqual(getattr(t.Workbook(self.path("fresh.xlsx")).settings, member), value)

    def test_window_reads_in_twips_inches_and_centimetres(self):
        s = t.Workbook().settings
        for edge in ("left", "top", "width", "height"):
            with self.subTest(edge=edge):
                setattr(s, "window_%s_cm" % edge, 2.54)
                self.assertAlmostEqual(getattr(s, "window_" + edge), 1440)
                self.assertAlmostEqual(getattr(s, "window_%s_inch" % edge), 1)
                setattr(s, "window_%s_inch" % edge, 2)
                self.assertAlmostEqual(getattr(s, "window_%s_cm" % edge), 5.08)
        # A file holds whole twips: a size between two reads as the nearest.
        s.window_width_cm = 10
        self.assertEqual(s.window_width, round(10 * TWIPS_PER_CM))
        self.assertAlmostEqual(s.window_width_cm, round(10 * TWIPS_PER_CM) / TWIPS_PER_CM)

    def test_author_is_the_documents(self):
        book = t.Workbook()
        book.settings.author = "Grace"
        self.assertEqual(book.built_in_document_properties.author, "Grace")
        book.built_in_document_properties.author = "Hopper"
        self.assertEqual(book.settings.author, "Hopper")

    def test_refusals_change_nothing(self):
        book = three_sheets()
        s = book.settings
        cases = [
            ("first_visible_tab", -1, "ArgumentOutOfRangeException", "0 or more, not -1"),
            ("sheet_tab_bar_width", 1001, "ArgumentOutOfRangeException", "0 to 1000"),
            ("window_width", -1.0, "ArgumentOutOfRangeException", "The window's width must be 0 to"),
            ("window_left_inch", 1e10, "ArgumentOutOfRangeException", "The window's left position"),
            ("window_height_cm", float("nan"), "ArgumentOutOfRangeException", "The window's height"),
            ("display_drawing_objects", 3, "ArgumentException", "Orvane.Tabrix.DisplayDrawingObjects"),
            ("update_links_type", -1, "ArgumentException", "Orvane.Tabrix.UpdateLinksType"),
            ("memory_setting", 2, "ArgumentException", "Orvane.Tabrix.MemorySetting"),
            ("paper_size", -5, "ArgumentOutOfRangeException", "a paper size must be"),
            ("compliance", 7, "ArgumentException", "Orvane.Tabrix.OoxmlCompliance"),
            ("significant_digits", 0, "ArgumentOutOfRangeException", "1 to 17, not 0"),
            ("significant_digits", 18, "ArgumentOutOfRangeException", "1 to 17, not 18"),
        ] + [(member, other, "NotSupportedException", "WorkbookSettings.%s: " % clr)
             for member, clr, _, other in ONE_WAY]
        for member, value, kind, text in cases:
            with self.subTest(member=member, value=value):
                before = getattr(s, member)
                with self.assertRaises(RuntimeError) as e:
                    setattr(s, member, value)
                self.assertIn("System." + kind, str(e.exception))
                if text:
                    self.assertIn(text, str(e.exception))
                self.assertEqual(getattr(s, member), before)
        for member, _, value, _ in ONE_WAY:
            with self.subTest(member=member, value=value):
                self.assertEqual(getattr(s, member), value)
                setattr(s, member, value)
                self.assertEqual(getattr(s, member), value)

    def test_the_file_holds_the_first_visible_tab_at_most_the_last_sheet(self):
        book = three_sheets()
        book.settings.first_visible_tab = 2
        book.worksheets.remove_at("C")
        self.assertEqual(book.settings.first_visible_tab, 2)
        back = t.Workbook(self.saved(book)).settings
        self.assertEqual(back.first_visible_tab, 1)

    @needs_openpyxl
    def test_paper_and_orientation_go_to_every_sheet(self):
        book = three_sheets()
        s = book.settings
        s.paper_size = 8  # A4, the file's 9
        s.set_page_orientation_type(0)  # landscape
        self.assertEqual([book.worksheets[i].page_setup.paper_size for i in range(3)], [8, 8, 8])
        self.assertEqual([book.worksheets[i].page_setup.orientation for i in range(3)], [0, 0, 0])
        book.worksheets[1].page_setup.paper_size = 7  # A3
        self.assertEqual(s.paper_size, 8)  # the first sheet's
        path = self.saved(book)
        self.assertEqual(read(path)["sheets"], [[9, "landscape"], [8, "landscape"], [9, "landscape"]])
        self.assertEqual(t.Workbook(path).settings.paper_size, 8)
        with self.assertRaises(RuntimeError) as e:
            s.set_page_orientation_type(2)
        self.assertIn("Orvane.Tabrix.PageOrientationType", str(e.exception))
        s.set_page_orientation_type(1)
        self.assertEqual(book.worksheets[2].page_setup.orientation, 1)

    @needs_openpyxl
    def test_numbers_are_saved_with_the_significant_digits(self):
        book = t.Workbook()
        cells = book.worksheets[0].duvov
        values = [1 / 3, 0.1, 123456789.123456789, 2.5e-300, 42]
        for i, v in enumerate(values):
            cells.get(i, 0).put_value(v)
        self.assertEqual(book.settings.significant_digits, 17)
        cases = [(17, values), (15, [0.333333333333333, 0.1, 123456789.123457, 2.5e-300, 42]),
                 (3, [0.333, 0.1, 123000000, 2.5e-300, 42])]
        for digits, saved in cases:
            with self.subTest(digits=digits):
                book.settings.significant_digits = digits
                path = self.saved(book, "digits%d.xlsx" % digits)
                self.assertEqual(json.loads(run_openpyxl(COLUMN_SCRIPT, path)), saved)
                back = t.Workbook(path).worksheets[0].duvov
                self.assertEqual([back.get(i, 0).value for i in range(5)], saved)
        self.assertEqual(cells.get(0, 0).value, 1 / 3)  # the workbook keeps the full number

    def test_memory_setting_goes_to_every_sheet(self):
        book = three_sheets()
        book.settings.memory_setting = 1
        self.assertEqual([book.worksheets[i].duvov.memory_setting for i in range(3)], [1, 1, 1])
        book.worksheets[0].duvov.memory_setting = 0
        self.assertEqual(book.settings.memory_setting, 0)

    def test_theme_fonts(self):
        s = t.Workbook().settings
        self.assertEqual((s.get_theme_font(0), s.get_theme_font(1), s.get_theme_font(2)), (None, "Cambria", "Calibri"))
        self.assertEqual(t.Workbook().create_style().font.name, s.get_theme_font(2))
        with self.assertRaises(RuntimeError) as e:
            s.get_theme_font(3)
        self.assertIn("Orvane.Tabrix.FontSchemeType", str(e.exception))

    @needs_openpyxl
    def test_reads_the_window_another_program_wrote(self):
        view = {"visibility": "veryHidden", "minimized": True, "showSheetTabs": False, "xWindow": -300,
                "yWindow": 45, "windowWidth": 12345, "windowHeight": 6789, "tabRatio": 250, "firstSheet": 1,
                "activeTab": 2}
        path = self.path("theirs.xlsx")
        run_openpyxl(WRITE_SCRIPT, path, json.dumps(view))
        s = t.Workbook(path).settings
        self.assertEqual((s.is_hidden, s.is_minimized, s.show_tabs, s.is_h_scroll_bar_visible),
                         (True, True, False, True))
        self.assertEqual((s.window_left, s.window_top, s.window_width, s.window_height), (-300, 45, 12345, 6789))
        self.assertEqual((s.sheet_tab_bar_width, s.first_visible_tab), (250, 1))

    def test_out_of_range_values_of_a_file_are_clamped(self):
        path = self.saved(three_sheets())
        with zipfile.ZipFile(path) as z:
            parts = {n: z.read(n) for n in z.namelist()}
        xml = parts["xl/workbook.xml"].decode()
        start = xml.index("<workbookView")
        end = xml.index("/>", start)
        xml = (xml[:start] + '<workbookView xWindow="-99999999999" yWindow="1e400" windowWidth="-5" windowHeight="x"'
               ' tabRatio="5000" firstSheet="40" showSheetTabs="yes"' + xml[end:])
        xml = xml.replace('<workbookPr ', '<workbookPr showObjects="bogus" updateLinks="never" ')
        parts["xl/workbook.xml"] = xml.encode()
        with zipfile.ZipFile(path, "w") as z:
            for n, data in parts.items():
                z.writestr(n, data)
        book = t.Workbook(path)
        s = book.settings
        self.assertEqual((s.window_left, s.window_top, s.window_width, s.window_height),
                         (-2147483648, 2147483647, 0, 9660))
        # A flag that is no boolean is read as its default (the tabs shown), as any typed value.
        self.assertEqual((s.sheet_tab_bar_width, s.first_visible_tab, s.show_tabs), (1000, 40, True))
        self.assertEqual((s.display_drawing_objects, s.update_links_type), (0, 1))
        self.assertEqual(t.Workbook(self.saved(book, "again.xlsx")).settings.first_visible_tab, 2)


if __name__ == "__main__":
    unittest.main()
