"""Every item of a sheet the engine models survives a save and an open: each is set from Python, the
workbook saved as XLSX and opened again, and each item read back as it was set; openpyxl (the system
interpreter's, in a subprocess) reads the same file, and the items the engine lost before are
checked in what it reads."""

import datetime
import json
import os
import tempfile
import unittest

import orvane.tabrix as t

from tests.python.file_support import needs_openpyxl, run_openpyxl


def area(name):
    first, _, last = name.partition(":")
    return t.CellArea.create_cell_area(first, last or first)


def areas(cell_areas):
    return [(a.start_row, a.start_column, a.end_row, a.end_column) for a in cell_areas]


def put(name, value):
    return lambda ws: ws.duvov.get(name).put_value(value)


def formula(name, text):
    return lambda ws: setattr(ws.duvov.get(name), "formula", text)


def cell(name):
    return lambda ws: (ws.duvov.get(name).value, ws.duvov.get(name).formula)


def attribute(obj, name, value):
    return lambda ws: setattr(obj(ws), name, value)


def attributes(obj, *names):
    return lambda ws: tuple(getattr(obj(ws), n) for n in names)


def page(ws):
    return ws.page_setup


def add_rule(ws, kind, settings):
    formats = ws.conditional_formattings
    rules = formats[formats.add()]
    rules.add_area(area("H1:H20"))
    rule = rules[rules.add_condition(kind)]
    for path, value in settings:
        target = rule
        *parents, last = path.split(".")
        for p in parents:
            target = getattr(target, p)
        setattr(target, last, value)


def add_validation(ws):
    v = ws.validations[ws.validations.add(area("J1:J5"))]
    v.add_area(area("L1"))
    v.type = t.ValidationType.LIST
    v.formula1 = '"a,b"'
    v.input_title, v.input_message, v.error_title, v.error_message = "In", "pick one", "Out", "not one of them"
    v.alert_style = t.ValidationAlertType.WARNING
    v.in_cell_drop_down = False


# (item, how Python sets it, how it is read back)
ITEMS = [
    ("17-digit number", put("A1", 0.1 + 0.2), cell("A1")),
    ("integer", put("A2", 42), cell("A2")),
    ("boolean", put("A3", True), cell("A3")),
    ("empty text", put("A4", ""), cell("A4")),
    ("padded text", put("A5", "  two  spaces "), cell("A5")),
    ("date", put("A6", datetime.datetime(2024, 3, 1, 12, 30)), lambda ws: ws.duvov.get("A6").type),
    ("formula", formula("B1", "=A1*2"), cell("B1")),
    ("text result", formula("B2", '=A5&"!"'), cell("B2")),
    ("logical result", formula("B3", "=A2>10"), cell("B3")),
    ("error result", formula("B4", "=1/0"), lambda ws: (ws.duvov.get("B4").formula, ws.duvov.get("B4").type)),
    ("shared formula", lambda ws: ws.duvov.get("C1").set_shared_formula("=A1+1", 3, 1),
     lambda ws: [cell(n)(ws) for n in ("C1", "C2", "C3")]),
    ("array formula", lambda ws: ws.duvov.get("D1").set_array_formula("=A1:A2*2", 2, 1),
     lambda ws: [cell(n)(ws) + (ws.duvov.get(n).is_array_formula,) for n in ("D1", "D2")]),
    ("row height", lambda ws: ws.duvov.set_row_height(2, 30), lambda ws: ws.duvov.get_row_height(2)),
    ("hidden row", lambda ws: ws.duvov.hide_row(5), lambda ws: ws.duvov.is_row_hidden(5)),
    ("grouped rows", lambda ws: ws.duvov.group_rows(7, 8), lambda ws: ws.duvov.get_grouped_row_outline_level(7)),
    ("column width", lambda ws: ws.duvov.set_column_width(1, 20), lambda ws: ws.duvov.get_column_width(1)),
    ("hidden column", lambda ws: ws.duvov.hide_column(6), lambda ws: ws.duvov.is_column_hidden(6)),
    ("grouped columns", lambda ws: ws.duvov.group_columns(3, 4),
     lambda ws: ws.duvov.get_grouped_column_outline_level(3)),
    ("standard width", attribute(lambda ws: ws.duvov, "standard_width", 12), lambda ws: ws.duvov.standard_width),
    ("standard height", attribute(lambda ws: ws.duvov, "standard_height", 18), lambda ws: ws.duvov.standard_height),
    ("merged area", lambda ws: ws.duvov.merge(9, 0, 2, 2), lambda ws: areas(ws.duvov.merged_duvov)),
    ("hyperlinks", lambda ws: (ws.hyperlinks.add("E1", 1, 1, "f.xlsx#Sheet1!A1"),
                               ws.hyperlinks.add("E2", "F3", "../x/y.xlsx", "rel", "a tip"),
                               ws.hyperlinks.add("E5", "E5", "Sheet1!B2", "inside", "")),
     lambda ws: [(l.address, l.text_to_display, l.screen_tip, areas([l.area])) for l in ws.hyperlinks]),
    ("view", lambda ws: [setattr(ws, n, v) for n, v in [
        ("zoom", 135), ("is_gridlines_visible", False), ("is_row_column_headers_visible", False),
        ("display_zeros", False), ("display_right_to_left", True), ("show_formulas", True),
        ("first_visible_row", 12), ("first_visible_column", 3), ("active_cell", "D9")]],
     attributes(lambda ws: ws, "zoom", "is_gridlines_visible", "is_row_column_headers_visible", "display_zeros",
                "display_right_to_left", "show_formulas", "first_visible_row", "first_visible_column", "active_cell")),
    ("page break preview", attribute(lambda ws: ws, "is_page_break_preview", True),
     lambda ws: ws.is_page_break_preview),
    ("frozen panes", lambda ws: ws.freeze_panes(3, 2, 3, 2),
     lambda ws: (lambda lists: [ws.get_freezed_panes(*lists)] + [l[0] for l in lists])([[], [], [], []])),
    ("protection", lambda ws: (ws.protect(t.ProtectionType.ALL, "pw", None),
                               setattr(ws.protection, "allow_sorting", True)),
     lambda ws: (ws.is_protected, ws.protection.allow_sorting, ws.protection.is_protected_with_password)),
    ("page setup", lambda ws: [setattr(page(ws), n, v) for n, v in [
        ("orientation", t.PageOrientationType.LANDSCAPE), ("paper_size", t.PaperSizeType.PAPER_A4),
        ("left_margin_inch", 0.5), ("zoom", 80), ("first_page_number", 3),
        ("order", t.PrintOrderType.OVER_THEN_DOWN), ("print_gridlines", True), ("print_headings", True),
        ("center_horizontally", True), ("center_vertically", True), ("print_area", "A1:F20"),
        ("print_title_rows", "$1:$2"), ("print_title_columns", "$A:$B"), ("is_hf_diff_odd_even", True),
        ("is_hf_diff_first", True), ("is_hf_scale_with_doc", False), ("is_hf_align_margins", False)]],
     attributes(page, "orientation", "paper_size", "left_margin_inch", "zoom", "first_page_number", "order",
                "print_gridlines", "print_headings", "center_horizontally", "center_vertically", "print_area",
                "print_title_rows", "print_title_columns", "is_hf_diff_odd_even", "is_hf_diff_first",
                "is_hf_scale_with_doc", "is_hf_align_margins")),
    ("headers and footers", lambda ws: [getattr(page(ws), f)(s, "%s %d" % (f, s)) for f in (
        "set_header", "set_footer", "set_even_header", "set_even_footer", "set_first_page_header",
        "set_first_page_footer") for s in range(3)],
     lambda ws: [getattr(page(ws), f)(s) for f in ("get_header", "get_footer", "get_even_header", "get_even_footer",
                                                   "get_first_page_header", "get_first_page_footer")
                 for s in range(3)]),
    ("auto-filter", lambda ws: (setattr(ws.auto_filter, "range", "A1:F30"), ws.auto_filter.match_blanks(1),
                                ws.auto_filter.add_filter(2, "x"), ws.auto_filter.custom(
                                    3, t.FilterOperatorType.CONTAINS, "ab")),
     lambda ws: ws.auto_filter.range),
    ("validation", add_validation,
     lambda ws: [(v.type, v.formula1, v.input_title, v.input_message, v.error_title, v.error_message, v.alert_style,
                  v.in_cell_drop_down, areas(v.areas)) for v in ws.validations]),
    ("above average rule", lambda ws: add_rule(ws, t.FormatConditionType.ABOVE_AVERAGE,
                                               [("above_average.is_above_average", False)]),
     lambda ws: [r.above_average.is_above_average for f in ws.conditional_formattings for r in f
                 if r.type == t.FormatConditionType.ABOVE_AVERAGE]),
]


class RoundTrip(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def saved(self):
        wb = t.Workbook()
        wb.worksheets.add()  # the first sheet is not the active one's only sheet
        ws = wb.worksheets.get(0)
        for name, set_, _ in ITEMS:
            with self.subTest(set=name):
                set_(ws)
        before = {name: get(ws) for name, _, get in ITEMS}
        path = os.path.join(self.tmp.name, "items.xlsx")
        wb.save(path)
        return path, before

    def test_every_item_reads_back_as_set(self):
        path, before = self.saved()
        back = t.Workbook(path).worksheets.get(0)
        for name, _, get in ITEMS:
            with self.subTest(item=name):
                self.assertEqual(get(back), before[name])
        # Saved again, the file reads the same.
        again = os.path.join(self.tmp.name, "again.xlsx")
        back.workbook.save(again)
        twice = t.Workbook(again).worksheets.get(0)
        for name, _, get in ITEMS:
            with self.subTest(item=name, saved="twice"):
                self.assertEqual(get(twice), before[name])

    @needs_openpyxl
    def test_openpyxl_reads_the_items_files_lost_before(self):
        path, _ = self.saved()
        script = r'''
import json, sys, warnings
import openpyxl
warnings.simplefilter("ignore")
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
cv = openpyxl.load_workbook(sys.argv[1], data_only=True).worksheets[0]
v = ws.sheet_view
print(json.dumps({
    "A1": cv["A1"].value, "B3": cv["B3"].value, "B4": cv["B4"].value, "A4": cv["A4"].value,
    "default_width": ws.sheet_format.defaultColWidth, "default_height": ws.sheet_format.defaultRowHeight,
    "filters": [[fc.colId, bool(fc.filters.blank) if fc.filters else None,
                 list(fc.filters.filter) if fc.filters else None,
                 [c.val for c in fc.customFilters.customFilter] if fc.customFilters else None]
                for fc in ws.auto_filter.filterColumn],
    "links": [[c.hyperlink.target, c.hyperlink.location] for c in ws["E"] if c.hyperlink],
    "view": [v.showRowColHeaders, v.showFormulas, v.topLeftCell, v.view],
}))
'''
        got = json.loads(run_openpyxl(script, path))
        self.assertEqual(got["A1"], 0.1 + 0.2)
        self.assertEqual((got["B3"], got["B4"], got["A4"]), (True, "#DIV/0!", ""))
        self.assertEqual(got["default_height"], 18)
        self.assertEqual(got["default_width"], 12.7109375)  # 12 characters and the cell's padding
        self.assertEqual(got["filters"], [[1, True, [], None], [2, False, ["x"], None], [3, None, None, ["*ab*"]]])
        # openpyxl gives a link over E2:F3 to each of its cells.
        self.assertEqual(got["links"], [["f.xlsx", "Sheet1!A1"], ["../x/y.xlsx", None], ["../x/y.xlsx", None],
                                        [None, "Sheet1!B2"]])
        self.assertEqual(got["view"], [False, True, "D13", "pageBreakPreview"])


# A file of another writer with items the engine takes from files only: a top-10 rule's rank, percent
# and bottom, a filter of blank cells only.
MAKE_SCRIPT = r'''
import sys, openpyxl
from openpyxl.formatting.rule import Rule
from openpyxl.worksheet.filters import FilterColumn, Filters
wb = openpyxl.Workbook()
ws = wb.active
for r in range(1, 10):
    ws.cell(r, 1, r)
ws.conditional_formatting.add("A1:A9", Rule(type="top10", rank=3, percent=True, bottom=True))
ws.auto_filter.ref = "A1:B9"
ws.auto_filter.filterColumn.append(FilterColumn(colId=1, filters=Filters(blank=True)))
wb.save(sys.argv[1])
'''

READ_ITEMS = r'''
import json, sys, warnings
import openpyxl
warnings.simplefilter("ignore")
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
rule = [r for rng in ws.conditional_formatting for r in rng.rules][0]
fc = ws.auto_filter.filterColumn[0]
print(json.dumps({"top10": [rule.type, rule.rank, bool(rule.percent), bool(rule.bottom)],
                  "filter": [fc.colId, bool(fc.filters.blank), list(fc.filters.filter)]}))
'''


@needs_openpyxl
class ItemsOfFiles(unittest.TestCase):
    def test_what_another_writer_wrote_reads_the_same_after_a_save(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        source, saved = os.path.join(tmp.name, "made.xlsx"), os.path.join(tmp.name, "saved.xlsx")
        run_openpyxl(MAKE_SCRIPT, source)
        t.Workbook(source).save(saved)
        expected = {"top10": ["top10", 3, True, True], "filter": [1, True, []]}
        self.assertEqual(json.loads(run_openpyxl(READ_ITEMS, source)), expected)
        self.assertEqual(json.loads(run_openpyxl(READ_ITEMS, saved)), expected)


if __name__ == "__main__":
    unittest.main()
