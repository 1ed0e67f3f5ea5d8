"""A worksheet's page setup and auto-filter range in XLSX files, both ways: what Python sets is what
openpyxl reads from the saved file, and a file openpyxl (or Gnumeric, where installed) made keeps, after
it is opened and saved here, everything openpyxl read from it. Defined names that join areas with
',' (print titles, a name of two areas) load and keep their text."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest
import zipfile

import orvane.tabrix as t

from tests.python.book_support import recorded
from tests.python.file_support import needs_openpyxl, run_openpyxl, system_env


# What openpyxl reads of the printing of the first sheet, with the format's defaults filled in for
# attributes a file leaves out, so that two files that mean the same compare equal; and the defined
# names and the formulas of the sheet.
READ_SCRIPT = r'''
import json, sys, warnings
import openpyxl
warnings.simplefilter("ignore")
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
ps, po, pm = ws.page_setup, ws.print_options, ws.page_margins
def flag(v):
    return bool(v) and v not in ("0", "false")
def number(v, default):
    return default if v is None else int(v)
def part(hf):
    return [hf.left.text, hf.center.text, hf.right.text]
pr = ws.sheet_properties.pageSetUpPr
def filter_column(fc):
    values = [fc.filters.filter, flag(fc.filters.blank)] if fc.filters is not None else None
    custom = None
    if fc.customFilters is not None:
        custom = [flag(fc.customFilters._and), [[c.operator or "equal", c.val] for c in fc.customFilters.customFilter]]
    return [fc.colId, values, custom]
out = {
    "filter_columns": [filter_column(fc) for fc in ws.auto_filter.filterColumn],
    "auto_filter": ws.auto_filter.ref,
    "orientation": ps.orientation if ps.orientation in ("landscape", "portrait") else "portrait",
    "paper_size": number(ps.paperSize, 1),
    "scale": number(ps.scale, 100),
    "fit_to_page": flag(pr.fitToPage) if pr is not None else False,
    "fit_width": number(ps.fitToWidth, 1),
    "fit_height": number(ps.fitToHeight, 1),
    "first_page_number": number(ps.firstPageNumber, 1) if flag(ps.useFirstPageNumber) else None,
    "page_order": ps.pageOrder or "downThenOver",
    # Files print margins to 16 or 17 digits.
    "margins": [round(m, 12) for m in (pm.left, pm.right, pm.top, pm.bottom, pm.header, pm.footer)],
    "gridlines": flag(po.gridLines),
    "headings": flag(po.headings),
    "centre": [flag(po.horizontalCentered), flag(po.verticalCentered)],
    "odd_header": part(ws.oddHeader),
    "odd_footer": part(ws.oddFooter),
    "even_header": part(ws.evenHeader),
    "first_footer": part(ws.firstFooter),
    "different": [flag(ws.HeaderFooter.differentOddEven), flag(ws.HeaderFooter.differentFirst)],
    "print_area": ws.print_area,
    "print_title_rows": ws.print_title_rows,
    "print_title_cols": ws.print_title_cols,
    "names": sorted((n.name, n.attr_text) for n in wb.defined_names.definedName),
    "formulas": {c.coordinate: c.value for row in ws.iter_rows() for c in row
                 if isinstance(c.value, str) and c.value.startswith("=")},
}
print(json.dumps(out, sort_keys=True))
'''

# A sheet named Data with every setting above, and a name and a formula of unions.
MAKE_SCRIPT = r'''
import sys
import openpyxl
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.worksheet.filters import CustomFilter, CustomFilters, FilterColumn, Filters
from openpyxl.worksheet.properties import PageSetupProperties
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
for r in range(1, 21):
    for c in range(1, 5):
        ws.cell(r, c, r * c)
ws["F1"] = "=SUM((A1:A2,C1:C2))"
ws["F2"] = "=SUM(Both)"
wb.defined_names.append(DefinedName("Both", attr_text="Data!$A$1:$A$2,Data!$C$1:$C$2"))
ws.auto_filter.ref = "A1:D20"
ws.auto_filter.filterColumn.append(FilterColumn(colId=0, filters=Filters(filter=["2", "4"], blank=True)))
ws.auto_filter.filterColumn.append(FilterColumn(colId=2, customFilters=CustomFilters(_and=True, customFilter=[
    CustomFilter(operator="greaterThan", val="3"), CustomFilter(operator="lessThanOrEqual", val="40")])))
ws.auto_filter.filterColumn.append(FilterColumn(colId=3, customFilters=CustomFilters(customFilter=[
    CustomFilter(operator="notEqual", val="*ab*")])))
ws.page_setup.orientation = "landscape"
ws.page_setup.paperSize = ws.PAPERSIZE_A4
ws.page_setup.fitToWidth = 1
ws.page_setup.fitToHeight = 0
ws.page_setup.firstPageNumber = 4
ws.page_setup.useFirstPageNumber = True
ws.page_setup.pageOrder = "overThenDown"
ws.sheet_properties.pageSetUpPr = PageSetupProperties(fitToPage=True)
ws.page_margins.left = 0.4
ws.page_margins.right = 0.45
ws.page_margins.top = 1.1
ws.page_margins.bottom = 1.2
ws.page_margins.header = 0.25
ws.page_margins.footer = 0.35
ws.print_options.gridLines = True
ws.print_options.headings = True
ws.print_options.verticalCentered = True
ws.oddHeader.left.text = "Orders"
ws.oddHeader.right.text = "Page &P of &N"
ws.oddFooter.center.text = "&F"
ws.evenHeader.center.text = "Even & odd"
ws.firstFooter.right.text = "First"
ws.HeaderFooter.differentOddEven = True
ws.HeaderFooter.differentFirst = True
ws.print_area = "A1:D20"
ws.print_title_rows = "1:1"
ws.print_title_cols = "A:A"
wb.save(sys.argv[1])
'''


def read(path):
    return json.loads(run_openpyxl(READ_SCRIPT, path))


class PageSetupFiles(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def path(self, name):
        return os.path.join(self.tmp.name, name)

    def sheet_part(self, path):
        with zipfile.ZipFile(path) as z:
            return z.read("xl/worksheets/sheet1.xml").decode("utf-8")

    def test_a_new_sheet_prints_portrait_on_the_default_paper_and_saves_no_page_setup(self):
        wb = t.Workbook()
        ws = wb.worksheets.get(0)
        ps = ws.page_setup
        self.assertEqual(ps.orientation, t.PageOrientationType.PORTRAIT)
        self.assertEqual(ps.paper_size, t.PaperSizeType.PAPER_LETTER)
        self.assertEqual(ps.order, t.PrintOrderType.DOWN_THEN_OVER)
        self.assertTrue(ps.is_percent_scale)
        self.assertEqual((ps.zoom, ps.fit_to_pages_wide, ps.fit_to_pages_tall), (100, 1, 1))
        self.assertTrue(ps.is_auto_first_page_number)
        self.assertAlmostEqual(ps.left_margin_inch, 0.7)
        self.assertAlmostEqual(ps.left_margin, 0.7 * 2.54)
        self.assertIsNone(ps.print_area)
        self.assertIsNone(ps.get_header(1))
        self.assertIsNone(ws.auto_filter.range)
        ws.duvov.get("A1").put_value(1)
        wb.save(self.path("new.xlsx"))
        # A new sheet writes the default margins, as every program does, and no other page setup.
        part = self.sheet_part(self.path("new.xlsx"))
        self.assertIn('<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>', part)
        for element in ("<pageSetup", "<printOptions", "<headerFooter", "<autoFilter"):
            self.assertNotIn(element, part)
        # A file without them gets none on a round trip.
        with zipfile.ZipFile(self.path("new.xlsx")) as z, \
                zipfile.ZipFile(self.path("plain.xlsx"), "w", zipfile.ZIP_DEFLATED) as out:
            for item in z.infolist():
                data = z.read(item.filename)
                if item.filename == "xl/worksheets/sheet1.xml":
                    data = part.replace(part[part.index("<pageMargins"):part.index("/>", part.index("<pageMargins")) + 2],
                                        "").encode("utf-8")
                out.writestr(item, data)
        back = t.Workbook(self.path("plain.xlsx"))
        ps = back.worksheets.get(0).page_setup
        self.assertEqual((ps.orientation, ps.paper_size), (t.PageOrientationType.PORTRAIT,
                                                           t.PaperSizeType.PAPER_LETTER))
        self.assertAlmostEqual(ps.left_margin_inch, 0.7)
        back.save(self.path("again.xlsx"))
        part = self.sheet_part(self.path("again.xlsx"))
        for element in ("<pageMargins", "<pageSetup", "<printOptions", "<headerFooter", "<autoFilter"):
            self.assertNotIn(element, part)
        self.assertIn('<v>1</v></c>', part)

    def test_bad_values_are_refused_and_change_nothing(self):
        ws = t.Workbook().worksheets.get(0)
        ps = ws.page_setup
        cases = [
            ("zoom", 5, "print scale"),
            ("paper_size", 120, "paper size"),
            ("left_margin_inch", -1.0, "margin"),
            ("orientation", 7, "PageOrientationType"),
            ("print_area", "A1:", "print area"),
            ("print_title_rows", "$A:$B", "rows"),
            ("print_title_columns", "$1:$2", "columns"),
        ]
        for name, value, text in cases:
            before = getattr(ps, name)
            with self.assertRaises(RuntimeError, msg=name) as caught:
                setattr(ps, name, value)
            self.assertIn(text, caught.exception.args[0])
            self.assertEqual(getattr(ps, name), before, name)
        with self.assertRaises(RuntimeError):
            ps.set_header(3, "x")
        with self.assertRaises(RuntimeError):
            ps.set_header(1, "x" * 256)
        with self.assertRaises(RuntimeError):
            ws.auto_filter.range = "A1:B2,D1:E2"
        self.assertIsNone(ws.auto_filter.range)

    @needs_openpyxl
    def test_set_from_python_is_what_openpyxl_reads(self):
        wb = t.Workbook()
        ws = wb.worksheets.get(0)
        ps = ws.page_setup
        # (what is set, what openpyxl reads of it)
        cases = [
            (lambda: setattr(ws.auto_filter, "range", "A1:F2001"), "auto_filter", "A1:F2001"),
            (lambda: (ws.auto_filter.add_filter(0, "x"), ws.auto_filter.add_filter(0, "y"),
                      ws.auto_filter.match_blanks(0), ws.auto_filter.custom(1, t.FilterOperatorType.GREATER_THAN, 3),
                      ws.auto_filter.custom(2, t.FilterOperatorType.BEGINS_WITH, "ab", False,
                                            t.FilterOperatorType.EQUAL, "z"),
                      ws.auto_filter.match_non_blanks(3)),
             "filter_columns", [[0, [["x", "y"], True], None], [1, None, [False, [["greaterThan", "3"]]]],
                                [2, None, [False, [["equal", "ab*"], ["equal", "z"]]]],
                                [3, None, [False, [["notEqual", " "]]]]]),
            (lambda: setattr(ps, "orientation", t.PageOrientationType.LANDSCAPE), "orientation", "landscape"),
            (lambda: setattr(ps, "paper_size", t.PaperSizeType.PAPER_A4), "paper_size", 9),
            (lambda: ps.set_fit_to_pages(1, 0), "fit_height", 0),
            (None, "fit_to_page", True),
            (lambda: setattr(ps, "first_page_number", 3), "first_page_number", 3),
            (lambda: setattr(ps, "order", t.PrintOrderType.OVER_THEN_DOWN), "page_order", "overThenDown"),
            (lambda: (setattr(ps, "left_margin_inch", 0.5), setattr(ps, "top_margin", 2.54),
                      setattr(ps, "header_margin_inch", 0.2)),
             "margins", [0.5, 0.7, 1.0, 0.75, 0.2, 0.3]),
            (lambda: setattr(ps, "print_gridlines", True), "gridlines", True),
            (lambda: setattr(ps, "print_headings", True), "headings", True),
            (lambda: setattr(ps, "center_horizontally", True), "centre", [True, False]),
            (lambda: (ps.set_header(0, "&P of &N"), ps.set_header(2, "R&&D")), "odd_header",
             ["&P of &N", None, "R&&D"]),
            (lambda: ps.set_footer(1, "Total"), "odd_footer", [None, "Total", None]),
            (lambda: (ps.set_even_header(1, "Even"), setattr(ps, "is_hf_diff_odd_even", True)),
             "even_header", [None, "Even", None]),
            (lambda: (ps.set_first_page_footer(2, "First"), setattr(ps, "is_hf_diff_first", True)),
             "first_footer", [None, None, "First"]),
            (None, "different", [True, True]),
            (lambda: setattr(ps, "print_area", "A1:F20"), "print_area", ["$A$1:$F$20"]),
            (lambda: setattr(ps, "print_title_rows", "$1:$2"), "print_title_rows", "$1:$2"),
            (lambda: setattr(ps, "print_title_columns", "$A:$B"), "print_title_cols", "$A:$B"),
        ]
        for setter, _, _ in cases:
            if setter:
                setter()
        wb.save(self.path("set.xlsx"))
        seen = read(self.path("set.xlsx"))
        for _, key, expected in cases:
            self.assertEqual(seen[key], expected, key)
        # The hidden name of the auto-filter is there, as files have it.
        with zipfile.ZipFile(self.path("set.xlsx")) as z:
            self.assertIn('<definedName name="_xlnm._FilterDatabase" localSheetId="0" hidden="1">'
                          'Sheet1!$A$1:$F$2001</definedName>', z.read("xl/workbook.xml").decode("utf-8"))
        # Reopened, the sheet holds what was set.
        back = t.Workbook(self.path("set.xlsx")).worksheets.get(0)
        bp = back.page_setup
        self.assertEqual(back.auto_filter.range, "A1:F2001")
        self.assertEqual((bp.orientation, bp.paper_size, bp.order),
                         (t.PageOrientationType.LANDSCAPE, t.PaperSizeType.PAPER_A4, t.PrintOrderType.OVER_THEN_DOWN))
        self.assertEqual((bp.is_percent_scale, bp.fit_to_pages_wide, bp.fit_to_pages_tall), (False, 1, 0))
        self.assertEqual((bp.first_page_number, bp.is_auto_first_page_number), (3, False))
        self.assertAlmostEqual(bp.top_margin_inch, 1.0)
        self.assertEqual((bp.get_header(0), bp.get_header(2), bp.get_even_header(1), bp.get_first_page_footer(2)),
                         ("&P of &N", "R&&D", "Even", "First"))
        self.assertEqual((bp.print_area, bp.print_title_rows, bp.print_title_columns), ("$A$1:$F$20", "$1:$2", "$A:$B"))

    def made_by_openpyxl(self):
        path = self.path("openpyxl.xlsx")
        run_openpyxl(MAKE_SCRIPT, path)
        return path

    def assert_kept(self, source, leave_out=()):
        """Opened and saved here, the file reads in openpyxl as the source did (but for the keys left
        out); no warning."""
        before = read(source)
        for key in leave_out:
            del before[key]
        options = t.LoadOptions()
        warnings = recorded(options)
        wb = t.Workbook(source, options)
        self.assertEqual(warnings(), [])
        saved = self.path("saved.xlsx")
        wb.save(saved)
        after = read(saved)
        for key in leave_out:
            del after[key]
        self.assertEqual(after, before)
        return wb

    @needs_openpyxl
    def test_a_file_openpyxl_made_is_kept(self):
        source = self.made_by_openpyxl()
        wb = self.assert_kept(source)
        ws = wb.worksheets.get(0)
        ps = ws.page_setup
        self.assertEqual(ws.auto_filter.range, "A1:D20")
        self.assertEqual(ps.paper_size, t.PaperSizeType.PAPER_A4)
        self.assertEqual((ps.print_title_rows, ps.print_title_columns, ps.print_area), ("1:1", "A:A", "$A$1:$D$20"))
        self.assertEqual(ps.get_header(2), "Page &P of &N")
        self.assertEqual(ps.get_even_header(1), "Even & odd")
        # The name of two areas and the union in a formula are calculated and keep their text.
        cells = ws.duvov
        self.assertEqual(cells.get("F1").value, 1 + 2 + 3 + 6)
        self.assertEqual(cells.get("F2").value, 1 + 2 + 3 + 6)
        self.assertEqual(cells.get("F1").formula, "=SUM((A1:A2,C1:C2))")
        self.assertEqual(cells.get("F1").r1c1_formula, "=SUM((RC[-5]:R[1]C[-5],RC[-3]:R[1]C[-3]))")

    @needs_openpyxl
    def test_printing_and_the_filter_follow_inserted_and_deleted_rows_and_columns(self):
        wb = t.Workbook(self.made_by_openpyxl())
        ws = wb.worksheets.get(0)
        cells = ws.duvov
        cells.insert_rows(0, 2)                 # all of it moves down
        cells.insert_rows(5, 1)                 # inside: the areas grow
        cells.delete_columns(0, 1, True)        # the title column and the filter of column A go
        saved = self.path("shifted.xlsx")
        wb.save(saved, t.SaveFormat.XLSX)
        got = read(saved)
        self.assertEqual((got["print_area"], got["print_title_rows"], got["print_title_cols"]),
                         (["$A$3:$C$23"], "$3:$3", None))
        self.assertEqual(got["auto_filter"], "A3:C23")
        self.assertEqual([fc[0] for fc in got["filter_columns"]], [1, 2])  # C and D are now B and C

    @needs_openpyxl
    @unittest.skipUnless(shutil.which("ssconvert"), "Gnumeric's ssconvert is not installed")
    def test_a_file_gnumeric_made_is_kept(self):
        gnumeric = self.path("gnumeric.xlsx")
        subprocess.run(["ssconvert", self.made_by_openpyxl(), gnumeric], env=system_env(for_tool=True),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=120)
        # Gnumeric writes the name of two areas as a call of its own error function.
        self.assert_kept(gnumeric, leave_out=("names",))


if __name__ == "__main__":
    unittest.main()
