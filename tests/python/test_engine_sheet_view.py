"""A worksheet's view settings over the engine: their defaults and checks, copies of sheets, and
XLSX files in both directions, checked with openpyxl (the system interpreter's python3-openpyxl, in
a subprocess)."""

import json
import os
import tempfile
import unittest

import orvane.pictora as pictora
import orvane.tabrix as t

from tests.python.support import clr_error
from tests.python.file_support import needs_openpyxl, run_openpyxl


RED = pictora.Color.from_argb(0xFFCC2200)
NO_COLOR = pictora.Color.from_argb(0)

# (property, its value on a new sheet, another value)
SETTINGS = [
    ("tab_color", NO_COLOR, RED),
    ("zoom", 100, 135),
    ("is_gridlines_visible", True, False),
    ("is_row_column_headers_visible", True, False),
    ("display_zeros", True, False),
    ("display_right_to_left", False, True),
    ("show_formulas", False, True),
    ("first_visible_row", 0, 12),
    ("first_visible_column", 0, 3),
    ("active_cell", "A1", "D9"),
    ("view_type", t.ViewType.NORMAL_VIEW, t.ViewType.PAGE_LAYOUT_VIEW),
]


def view_of(ws):
    return {name: getattr(ws, name) for name, _, _ in SETTINGS}


def frozen(ws):
    lists = [[], [], [], []]
    return [ws.get_freezed_panes(*lists)] + [l[0] for l in lists]


def set_all(ws):
    for name, _, value in SETTINGS:
        setattr(ws, name, value)
    ws.freeze_panes(3, 2, 3, 2)


def expected_all():
    return {name: value for name, _, value in SETTINGS}


class ViewSettings(unittest.TestCase):
    def setUp(self):
        self.wb = t.Workbook()
        self.ws = self.wb.worksheets.get(0)

    def test_defaults_and_each_setting_reads_back_alone(self):
        defaults = {name: default for name, default, _ in SETTINGS}
        self.assertEqual(view_of(self.ws), defaults)
        for name, default, value in SETTINGS:
            with self.subTest(name=name):
                setattr(self.ws, name, value)
                self.assertEqual(view_of(self.ws), dict(defaults, **{name: value}))
                setattr(self.ws, name, default)

    def test_active_cell_takes_any_case_and_page_break_preview_is_a_view_type(self):
        self.ws.active_cell = "xfd1048576"
        self.assertEqual(self.ws.active_cell, "XFD1048576")
        self.ws.is_page_break_preview = True
        self.assertEqual(self.ws.view_type, t.ViewType.PAGE_BREAK_PREVIEW)
        self.ws.is_page_break_preview = False
        self.assertEqual(self.ws.view_type, t.ViewType.NORMAL_VIEW)
        self.ws.view_type = t.ViewType.PAGE_LAYOUT_VIEW
        self.assertIs(self.ws.is_page_break_preview, False)
        self.ws.is_page_break_preview = False  # leaves the page layout view
        self.assertEqual(self.ws.view_type, t.ViewType.PAGE_LAYOUT_VIEW)
        self.ws.zoom = 150.7  # the int converter truncates
        self.assertEqual(self.ws.zoom, 150)

    def test_bad_values_are_refused_and_change_nothing(self):
        set_all(self.ws)
        cases = [
            ("zoom", 9, "ArgumentOutOfRangeException", "10 to 400"),
            ("zoom", 401, "ArgumentOutOfRangeException", "10 to 400"),
            ("zoom", -100, "ArgumentOutOfRangeException", "10 to 400"),
            ("first_visible_row", -1, "ArgumentOutOfRangeException", ""),
            ("first_visible_row", 1048576, "ArgumentOutOfRangeException", ""),
            ("first_visible_column", 16384, "ArgumentOutOfRangeException", ""),
            ("active_cell", "1A", "System.ArgumentException", "1A"),
            ("active_cell", "", "System.ArgumentException", ""),
            ("active_cell", "A0", "System.ArgumentException", ""),
            ("active_cell", None, "ArgumentNullException", ""),
            ("view_type", 7, "System.ArgumentException", ""),
        ]
        for name, value, error, text in cases:
            with self.subTest(name=name, value=value):
                message = clr_error(self, setattr, self.ws, name, value)
                self.assertIn(error, message)
                self.assertIn(text, message)
                self.assertEqual(view_of(self.ws), expected_all())
        with self.assertRaises(TypeError):
            self.ws.zoom = True
        with self.assertRaises(TypeError):
            self.ws.show_formulas = 1

    def test_the_active_sheet_is_always_selected(self):
        other = self.wb.worksheets.add("Other")
        self.assertEqual((self.ws.is_selected, other.is_selected), (True, False))
        other.is_selected = True
        self.assertEqual((self.ws.is_selected, other.is_selected), (True, True))
        self.wb.worksheets.active_sheet_index = 1
        self.ws.is_selected = False
        self.assertEqual((self.ws.is_selected, other.is_selected), (False, True))

    def test_copies_keep_the_view(self):
        set_all(self.ws)
        sheets = self.wb.worksheets
        copy = sheets.get(sheets.add_copy(0))
        into = t.Workbook().worksheets.get(0)
        into.copy(self.ws)
        for target in (copy, into):
            with self.subTest(target=target.name):
                self.assertEqual(view_of(target), expected_all())
                self.assertEqual(frozen(target), [True, 3, 2, 3, 2])
        copy.zoom = 50
        self.assertEqual(self.ws.zoom, 135)  # a copy, not a share

    def test_a_removed_sheet_refuses_its_view(self):
        other = self.wb.worksheets.add("Other")
        self.wb.worksheets.remove_at("Other")
        self.assertIn("InvalidOperationException", clr_error(self, getattr, other, "zoom"))
        self.assertIn("InvalidOperationException", clr_error(self, setattr, other, "tab_color", RED))


# Prints what openpyxl reads of each sheet's view.
READ_VIEW = r'''
import json, sys
import openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = []
for ws in wb.worksheets:
    v = ws.sheet_view
    pane = v.pane
    active = [s.activeCell for s in v.selection if (s.pane or None) == (pane.activePane if pane else None)]
    color = ws.sheet_properties.tabColor
    out.append({"name": ws.title, "zoom": v.zoomScale, "gridlines": v.showGridLines, "zeros": v.showZeros,
                "rtl": v.rightToLeft, "selected": v.tabSelected, "view": v.view,
                "tab": color.rgb if color is not None else None, "active": active[0] if active else None,
                "pane": [pane.xSplit, pane.ySplit, pane.topLeftCell, pane.state] if pane else None})
print(json.dumps(out))
'''

# Writes two sheets with every view setting openpyxl has.
WRITE_VIEW = r'''
import sys
import openpyxl
wb = openpyxl.Workbook()
a = wb.active
a.title = "Plain"
b = wb.create_sheet("Viewed")
v = b.sheet_view
v.zoomScale = 80
v.showGridLines = False
v.showRowColHeaders = False
v.showZeros = False
v.rightToLeft = True
v.showFormulas = True
v.tabSelected = True
v.view = "pageBreakPreview"
v.topLeftCell = "D13"
b.sheet_properties.tabColor = "FF00AA55"
b.freeze_panes = "C4"
v.selection[-1].activeCell = "E6"
v.selection[-1].sqref = "E6"
wb.save(sys.argv[1])
'''


@needs_openpyxl
class ViewInFiles(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.path = os.path.join(self.tmp.name, "view.xlsx")

    def test_saved_views_read_in_openpyxl_and_back(self):
        wb = t.Workbook()
        sheets = wb.worksheets
        plain = sheets.get(0)
        viewed = sheets.add("Viewed")
        set_all(viewed)
        viewed.view_type = t.ViewType.NORMAL_VIEW  # the page layout view has no zoom in the file
        viewed.is_selected = True
        layout = sheets.add("Layout")
        layout.view_type = t.ViewType.PAGE_LAYOUT_VIEW
        layout.active_cell = "B2"
        wb.save(self.path)

        got = {s["name"]: s for s in json.loads(run_openpyxl(READ_VIEW, self.path))}
        # (sheet, openpyxl's field, expected); openpyxl gives None for an attribute not written.
        cases = [
            ("Sheet1", "selected", True), ("Sheet1", "zoom", None), ("Sheet1", "gridlines", None),
            ("Sheet1", "tab", None), ("Sheet1", "pane", None), ("Sheet1", "active", "A1"),
            ("Viewed", "zoom", 135), ("Viewed", "gridlines", False), ("Viewed", "zeros", False),
            ("Viewed", "rtl", True), ("Viewed", "selected", True), ("Viewed", "tab", "FFCC2200"),
            ("Viewed", "active", "D9"), ("Viewed", "pane", [2, 3, "C4", "frozen"]), ("Viewed", "view", None),
            ("Layout", "view", "pageLayout"), ("Layout", "active", "B2"), ("Layout", "selected", None),
        ]
        for sheet, field, expected in cases:
            with self.subTest(sheet=sheet, field=field):
                self.assertEqual(got[sheet][field], expected)

        back = t.Workbook(self.path).worksheets
        expected = dict(expected_all(), view_type=t.ViewType.NORMAL_VIEW)
        self.assertEqual(view_of(back.get(1)), expected)
        self.assertEqual(frozen(back.get(1)), [True, 3, 2, 3, 2])
        self.assertEqual([back.get(i).is_selected for i in range(3)], [True, True, False])
        self.assertEqual((back.get(2).view_type, back.get(2).active_cell), (t.ViewType.PAGE_LAYOUT_VIEW, "B2"))
        self.assertEqual(view_of(back.get(0)), view_of(plain))
        self.assertEqual(frozen(back.get(0)), [False, 0, 0, 0, 0])

    def test_views_written_by_openpyxl_open_in_the_engine(self):
        run_openpyxl(WRITE_VIEW, self.path)
        sheets = t.Workbook(self.path).worksheets
        plain, viewed = sheets.get(0), sheets.get(1)
        self.assertEqual(view_of(plain), {name: default for name, default, _ in SETTINGS})
        self.assertEqual(view_of(viewed), {
            "tab_color": pictora.Color.from_argb(0xFF00AA55), "zoom": 80, "is_gridlines_visible": False,
            "is_row_column_headers_visible": False, "display_zeros": False, "display_right_to_left": True,
            "show_formulas": True, "first_visible_row": 12, "first_visible_column": 3, "active_cell": "E6",
            "view_type": t.ViewType.PAGE_BREAK_PREVIEW,
        })
        self.assertIs(viewed.is_page_break_preview, True)
        self.assertIs(viewed.is_selected, True)
        self.assertEqual(frozen(viewed), [True, 3, 2, 3, 2])


if __name__ == "__main__":
    unittest.main()
