"""What the engine keeps of a worksheet beside its cells and its basic view: code name, tab id,
unique id, transition settings, the ruler and outline symbols, the default row state, the background
picture, the selected areas and a split window with its active pane. Each is set, read through another member, saved and
reopened, and checked with openpyxl (the system interpreter's python3-openpyxl) both ways."""

import io
import json
import re
import unittest
import zipfile

import orvane.tabrix as t

from tests.python.support import clr_error
from tests.python.book_support import Files, recorded
from tests.python.file_support import needs_openpyxl, run_openpyxl


ALIGN = t.drawing.RectangleAlignmentType  # the active pane's values
GUID = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}"

# (owner of the property: the sheet or its cells, property, value on a new sheet, another value)
SETTINGS = [
    ("sheet", "code_name", "", "Main"),
    ("sheet", "unique_id", "", GUID),
    ("sheet", "transition_evaluation", False, True),
    ("sheet", "transition_entry", False, True),
    ("sheet", "is_ruler_visible", True, False),
    ("sheet", "is_outline_shown", True, False),
    ("cells", "is_default_row_height_matched", True, False),
    ("cells", "is_default_row_hidden", False, True),
]


def owner(ws, which):
    return ws if which == "sheet" else ws.duvov


def settings_of(ws):
    return {name: getattr(owner(ws, which), name) for which, name, _, _ in SETTINGS}


def set_all(ws):
    for which, name, _, value in SETTINGS:
        setattr(owner(ws, which), name, value)


EXPECTED = {name: value for _, name, _, value in SETTINGS}
DEFAULTS = {name: value for _, name, value, _ in SETTINGS}


def selected(ws):
    return [r.address for r in ws.get_selected_ranges()]


class SheetSettings(Files):
    def test_each_setting_alone_through_another_wrapper_and_a_reopen(self):
        wb = t.Workbook()
        self.assertEqual(settings_of(wb.worksheets.get(0)), DEFAULTS)
        for which, name, default, value in SETTINGS:
            with self.subTest(name=name):
                setattr(owner(wb.worksheets.get(0), which), name, value)
                # Another wrapper of the same sheet sees it, as does the reopened file.
                self.assertEqual(settings_of(wb.worksheets[0]), dict(DEFAULTS, **{name: value}))
                back = self.reopened(wb).worksheets.get(0)
                self.assertEqual(settings_of(back), dict(DEFAULTS, **{name: value}))
                setattr(owner(wb.worksheets.get(0), which), name, default)

    def test_copies_take_the_settings_but_not_the_identity(self):
        wb = t.Workbook()
        ws = wb.worksheets.get(0)
        set_all(ws)
        copy = wb.worksheets.get(wb.worksheets.add_copy(0))
        into = t.Workbook().worksheets.get(0)
        into.copy(ws)
        for target in (copy, into):
            with self.subTest(target=target.name):
                self.assertEqual(settings_of(target), dict(EXPECTED, code_name="", unique_id=""))

    def test_sheets_are_found_by_their_code_names(self):
        wb = t.Workbook()
        sheets = wb.worksheets
        sheets.add("Second").code_name = "Ledger"
        self.assertEqual(sheets.get_sheet_by_code_name("ledger").name, "Second")
        self.assertIsNone(sheets.get_sheet_by_code_name("Main"))
        self.assertIsNone(sheets.get_sheet_by_code_name(""))  # a sheet without one is not found by ""
        back = self.reopened(wb).worksheets
        self.assertEqual(back.get_sheet_by_code_name("LEDGER").index, 1)

    def test_the_standard_height_sets_whether_it_is_matched(self):
        cells = t.Workbook().worksheets.get(0).duvov
        cells.standard_height = 20
        self.assertIs(cells.is_default_row_height_matched, False)
        cells.is_default_row_height_matched = True
        self.assertEqual(cells.standard_height, 20)
        cells.standard_height = 15
        self.assertIs(cells.is_default_row_height_matched, True)

    def test_unique_ids_are_guids_and_none_clears_them(self):
        ws = t.Workbook().worksheets.get(0)
        ws.unique_id = GUID[1:-1].lower()
        self.assertEqual(ws.unique_id, GUID)
        for bad in ["xyz", GUID[:-2] + "}", GUID.replace("-", "+", 1), "{" + GUID]:
            with self.subTest(bad=bad):
                self.assertIn("System.ArgumentException", clr_error(self, setattr, ws, "unique_id", bad))
                self.assertEqual(ws.unique_id, GUID)
        ws.unique_id = None
        self.assertEqual(ws.unique_id, "")
        ws.code_name = "X"
        ws.code_name = None
        self.assertEqual(ws.code_name, "")

    def test_tab_ids_are_unique_and_kept_in_the_workbook_part(self):
        wb = t.Workbook()
        sheets = wb.worksheets
        first, second = sheets.get(0), sheets.add("Second")
        self.assertEqual((first.tab_id, second.tab_id), (1, 2))
        second.tab_id = 30
        self.assertEqual(sheets.add("Third").tab_id, 31)
        for bad, error in [(30, "System.ArgumentException"), (0, "ArgumentOutOfRangeException"),
                           (-4, "ArgumentOutOfRangeException")]:
            with self.subTest(bad=bad):
                message = clr_error(self, setattr, first, "tab_id", bad)
                self.assertIn(error, message)
                self.assertEqual(first.tab_id, 1)
        self.assertIn("'Second'", clr_error(self, setattr, first, "tab_id", 30))
        wb.save(self.path("ids.xlsx"))
        with zipfile.ZipFile(self.path("ids.xlsx")) as z:
            book = z.read("xl/workbook.xml").decode("utf-8")
        self.assertEqual(re.findall(r'<sheet name="([^"]+)" sheetId="(\d+)"', book),
                         [("Sheet1", "1"), ("Second", "30"), ("Third", "31")])
        back = t.Workbook(self.path("ids.xlsx")).worksheets
        self.assertEqual([back.get(i).tab_id for i in range(3)], [1, 30, 31])

    def test_a_removed_sheet_refuses_them(self):
        wb = t.Workbook()
        other = wb.worksheets.add("Other")
        wb.worksheets.remove_at("Other")
        for name in ["code_name", "tab_id", "is_ruler_visible"]:
            with self.subTest(name=name):
                self.assertIn("InvalidOperationException", clr_error(self, getattr, other, name))


class Selection(Files):
    def test_select_range_adds_or_replaces_and_moves_the_active_cell(self):
        wb = t.Workbook()
        ws = wb.worksheets.get(0)
        self.assertEqual(selected(ws), ["A1"])
        ws.select_range(2, 1, 3, 2, True)
        self.assertEqual((selected(ws), ws.active_cell), (["B3:C5"], "B3"))
        ws.select_range(10, 4, 1, 1, False)
        self.assertEqual((selected(ws), ws.active_cell), (["B3:C5", "E11"], "E11"))
        ws.select_range(10, 4, 1, 1, False)  # already selected
        self.assertEqual(selected(ws), ["B3:C5", "E11"])
        # The save names the area the active cell is in.
        again = self.reopened(wb).worksheets.get(0)
        self.assertEqual((selected(again), again.active_cell), (["B3:C5", "E11"], "E11"))
        with zipfile.ZipFile(self.path("saved.xlsx")) as z:
            self.assertIn('<selection activeCell="E11" activeCellId="1" sqref="B3:C5 E11"/>',
                          z.read("xl/worksheets/sheet1.xml").decode())
        ranges = ws.get_selected_ranges()
        self.assertEqual([(r.first_row, r.first_column, r.row_count, r.column_count) for r in ranges],
                         [(2, 1, 3, 2), (10, 4, 1, 1)])
        # A selection without remove_others keeps the active cell it had.
        fresh = wb.worksheets.add("Fresh")
        fresh.active_cell = "C3"
        fresh.select_range(0, 0, 2, 2, False)
        self.assertEqual((selected(fresh), fresh.active_cell), (["C3", "A1:B2"], "A1"))
        # An active cell inside the selection keeps it; one outside is selected alone.
        ws.active_cell = "C4"
        self.assertEqual(selected(ws), ["B3:C5", "E11"])
        ws.active_cell = "Z9"
        self.assertEqual(selected(ws), ["Z9"])

    def test_bad_selections_are_refused_and_change_nothing(self):
        ws = t.Workbook().worksheets.get(0)
        ws.select_range(2, 1, 3, 2, True)
        for args in [(0, 0, 0, 1), (0, 0, 1, 0), (-1, 0, 1, 1), (1048575, 0, 2, 1), (0, 16383, 1, 2)]:
            with self.subTest(args=args):
                self.assertIn("ArgumentOutOfRangeException", clr_error(self, ws.select_range, *args, True))
                self.assertEqual((selected(ws), ws.active_cell), (["B3:C5"], "B3"))

    def test_the_selection_is_saved_and_reopened(self):
        wb = t.Workbook()
        ws = wb.worksheets.get(0)
        ws.select_range(2, 1, 3, 2, True)
        ws.select_range(10, 4, 1, 1, False)
        back = self.reopened(wb).worksheets.get(0)
        self.assertEqual((selected(back), back.active_cell), (["B3:C5", "E11"], "E11"))


class SplitWindows(Files):
    def test_split_at_the_active_cell_and_its_panes(self):
        ws = t.Workbook().worksheets.get(0)
        self.assertIsNone(ws.get_panes())
        self.assertIn("InvalidOperationException", clr_error(self, ws.split))  # at A1: no place
        ws.active_cell = "C5"
        ws.split()
        self.assertEqual(ws.pane_state, t.PaneStateType.SPLIT)
        panes = ws.get_panes()
        self.assertEqual((panes.first_visible_row_of_bottom_pane, panes.first_visible_column_of_right_pane), (4, 2))
        self.assertEqual(panes.acitve_pane_type, ALIGN.BOTTOM_RIGHT)
        panes.acitve_pane_type = ALIGN.TOP_LEFT
        self.assertEqual(ws.get_panes().acitve_pane_type, ALIGN.TOP_LEFT)
        self.assertIn("System.ArgumentException", clr_error(self, setattr, panes, "acitve_pane_type",
                                                            ALIGN.CENTER))
        self.assertEqual(panes.acitve_pane_type, ALIGN.TOP_LEFT)
        lists = [[], [], [], []]
        self.assertIs(ws.get_freezed_panes(*lists), False)
        # Freezing ends the split; frozen panes are not split.
        ws.freeze_panes(3, 2, 3, 2)
        self.assertEqual(ws.pane_state, t.PaneStateType.FROZEN)
        self.assertIn("InvalidOperationException", clr_error(self, ws.split))
        ws.un_freeze_panes()
        self.assertIsNone(ws.get_panes())
        ws.split()
        ws.remove_split()
        self.assertEqual(ws.pane_state, t.PaneStateType.NORMAL)
        self.assertIsNone(ws.get_panes())

    def test_a_window_with_rows_only_has_no_right_pane(self):
        ws = t.Workbook().worksheets.get(0)
        ws.active_cell = "A4"
        ws.split()
        panes = ws.get_panes()
        self.assertEqual(panes.acitve_pane_type, ALIGN.BOTTOM_LEFT)
        panes.acitve_pane_type = ALIGN.TOP_RIGHT
        self.assertEqual(panes.acitve_pane_type, ALIGN.TOP_LEFT)
        ws.freeze_panes(3, 0, 3, 0)
        self.assertEqual(ws.get_panes().acitve_pane_type, ALIGN.TOP_LEFT)

    def test_split_and_active_pane_are_saved_and_reopened(self):
        wb = t.Workbook()
        split = wb.worksheets.get(0)
        split.active_cell = "D7"
        split.split()
        split.get_panes().acitve_pane_type = ALIGN.TOP_RIGHT
        frozen = wb.worksheets.add("Frozen")
        frozen.freeze_panes(3, 2, 3, 2)
        frozen.get_panes().acitve_pane_type = ALIGN.BOTTOM_LEFT
        back = self.reopened(wb).worksheets
        self.assertEqual(back.get(0).pane_state, t.PaneStateType.SPLIT)
        self.assertEqual(back.get(0).get_panes().acitve_pane_type, ALIGN.TOP_RIGHT)
        self.assertEqual(back.get(0).get_panes().first_visible_row_of_bottom_pane, 6)
        self.assertEqual(back.get(1).pane_state, t.PaneStateType.FROZEN)
        self.assertEqual(back.get(1).get_panes().acitve_pane_type, ALIGN.BOTTOM_LEFT)


class SheetStyle(Files):
    def test_the_style_of_the_sheet_is_every_columns_and_cells(self):
        wb = t.Workbook()
        cells = wb.worksheets.get(0).duvov
        cells.get("B2").put_value(1)
        self.assertEqual((cells.style.font.name, cells.style.font.is_bold), ("Calibri", False))
        style = cells.style
        style.font.is_bold = True
        self.assertIs(cells.style.font.is_bold, False)  # a copy until it is set
        cells.style = style
        for cell in ("B2", "XFD1048576"):
            with self.subTest(cell=cell):
                self.assertIs(cells.get(cell).get_style().font.is_bold, True)
        self.assertIs(cells.style.font.is_bold, True)
        self.assertIs(self.reopened(wb).worksheets.get(0).duvov.style.font.is_bold, True)
        # One column of another style: the sheet has no style of its own but the default.
        other = wb.create_style()
        other.font.is_italic = True
        cells.columns[3].set_style(other)
        self.assertEqual((cells.style.font.is_bold, cells.style.font.is_italic), (False, False))
        self.assertIn("ArgumentNullException", clr_error(self, setattr, cells, "style", None))


# The first bytes of each kind of picture a background may be, and the part a save writes it to.
PICTURES = [
    (b"\x89PNG\r\n\x1a\n\0\0\0\rIHDR" + bytes(range(40)), "png"),
    (b"\xff\xd8\xff\xe0\0\x10JFIF\0" + bytes(40), "jpeg"),
    (b"GIF89a" + bytes(30), "gif"),
    (b"BM" + bytes(60), "bmp"),
]


class Background(Files):
    def test_each_kind_of_picture_through_a_save_and_a_reopen(self):
        wb = t.Workbook()
        sheets = wb.worksheets
        self.assertIsNone(sheets.get(0).background_image)
        for i, (picture, _) in enumerate(PICTURES):
            ws = sheets.get(0) if i == 0 else sheets.add("S%d" % i)
            if i % 2:
                ws.set_background(bytearray(picture))
            else:
                ws.background_image = picture
            self.assertEqual(bytes(sheets.get(i).background_image), picture)
        plain = sheets.add("Plain")
        options = t.LoadOptions()
        warnings = recorded(options)
        wb.save(self.path("pictures.xlsx"))
        back = t.Workbook(self.path("pictures.xlsx"), options).worksheets
        self.assertEqual(warnings(), [])
        self.assertEqual([bytes(back.get(i).background_image) for i in range(len(PICTURES))],
                         [p for p, _ in PICTURES])
        self.assertIsNone(back.get(plain.index).background_image)
        with zipfile.ZipFile(self.path("pictures.xlsx")) as z:
            types = z.read("[Content_Types].xml").decode()
            for i, (picture, ext) in enumerate(PICTURES):
                with self.subTest(ext=ext):
                    self.assertEqual(z.read("xl/media/image%d.%s" % (i + 1, ext)), picture)
                    self.assertIn('PartName="/xl/media/image%d.%s" ContentType="image/%s"' % (i + 1, ext, ext), types)
                    self.assertIn("<picture r:id=", z.read("xl/worksheets/sheet%d.xml" % (i + 1)).decode())

    def test_other_bytes_are_refused_and_none_removes_it(self):
        wb = t.Workbook()
        ws = wb.worksheets.get(0)
        ws.background_image = PICTURES[0][0]
        for bad in [b"hello", b"\x89PNG", b"BM"]:
            with self.subTest(bad=bad):
                self.assertIn("no PNG, JPEG, GIF or BMP", clr_error(self, ws.set_background, bad))
                self.assertEqual(bytes(ws.background_image), PICTURES[0][0])
        copy = wb.worksheets.get(wb.worksheets.add_copy(0))
        self.assertEqual(bytes(copy.background_image), PICTURES[0][0])
        ws.background_image = None
        self.assertIsNone(ws.background_image)
        copy.set_background(b"")
        self.assertIsNone(copy.background_image)
        with zipfile.ZipFile(io.BytesIO(self.saved(wb))) as z:
            self.assertFalse([n for n in z.namelist() if n.startswith("xl/media/")])

    def saved(self, wb):
        out = io.BytesIO()
        wb.save(out, t.SaveFormat.XLSX)
        return out.getvalue()


class FeaturesNotKept(unittest.TestCase):
    def test_each_refuses_naming_the_member(self):
        wb = t.Workbook()
        ws = wb.worksheets.get(0)
        cells = ws.duvov
        cases = [
            (lambda: ws.get_printing_page_breaks(None), "get_printing_page_breaks"),
            (lambda: ws.xml_map_query("/a", None), "xml_map_query"),
            (lambda: cells.link_to_xml_map("map", 0, 0, "/a"), "link_to_xml_map"),
            (lambda: cells.import_custom_objects([1], 0, 0, None), "import_custom_objects"),
            (lambda: cells.import_custom_objects([1], ["a"], True, 0, 0, 1, False, None, False), "import_custom_objects"),
            (lambda: cells.import_data(None, 0, 0, None), "import_data"),
            (lambda: cells.retrieve_subtotal_setting(t.CellArea.create_cell_area("A1", "C9")),
             "retrieve_subtotal_setting"),
        ]
        for call, member in cases:
            with self.subTest(member=member):
                message = clr_error(self, call)
                self.assertIn("NotSupportedException", message)
                self.assertIn("." + member + ": the engine", message)


# Prints what openpyxl reads of the first sheet's settings.
READ_SETTINGS = r'''
import json, sys
import openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
pr, v, f = ws.sheet_properties, ws.sheet_view, ws.sheet_format
pane = v.pane
print(json.dumps({"code_name": pr.codeName, "evaluation": pr.transitionEvaluation, "entry": pr.transitionEntry,
                  "ruler": v.showRuler, "outline": v.showOutlineSymbols, "custom": f.customHeight,
                  "zero": f.zeroHeight, "sqref": [str(s.sqref) for s in v.selection],
                  "active": [s.activeCell for s in v.selection],
                  "pane": [pane.xSplit, pane.ySplit, pane.topLeftCell, pane.activePane, pane.state] if pane else None}))
'''

# Writes a sheet with each of the settings above as openpyxl sets them.
WRITE_SETTINGS = r'''
import sys
import openpyxl
from openpyxl.worksheet.views import Pane, Selection
wb = openpyxl.Workbook()
ws = wb.active
pr, v, f = ws.sheet_properties, ws.sheet_view, ws.sheet_format
pr.codeName = "Ledger"
pr.transitionEvaluation = True
pr.transitionEntry = True
v.showRuler = False
v.showOutlineSymbols = False
f.customHeight = True
f.zeroHeight = True
v.pane = Pane(xSplit=2400, ySplit=900, topLeftCell="E8", activePane="bottomLeft", state="split")
v.selection = [Selection(pane="bottomLeft", activeCell="B9", sqref="B9:C12 F2")]
wb.save(sys.argv[1])
'''


@needs_openpyxl
class SettingsInOpenpyxl(Files):
    def test_saved_settings_read_in_openpyxl(self):
        wb = t.Workbook()
        ws = wb.worksheets.get(0)
        set_all(ws)
        ws.active_cell = "C5"
        ws.split()
        ws.select_range(4, 2, 2, 3, True)
        ws.select_range(0, 6, 1, 1, False)
        wb.save(self.path("settings.xlsx"))
        got = json.loads(run_openpyxl(READ_SETTINGS, self.path("settings.xlsx")))
        self.assertEqual(got, {"code_name": "Main", "evaluation": True, "entry": True, "ruler": False,
                               "outline": False, "custom": True, "zero": True, "sqref": ["C5:E6 G1"],
                               "active": ["G1"], "pane": [1920.0, 1200.0, "C5", "bottomRight", "split"]})

    def test_settings_written_by_openpyxl_are_read(self):
        run_openpyxl(WRITE_SETTINGS, self.path("theirs.xlsx"))
        ws = t.Workbook(self.path("theirs.xlsx")).worksheets.get(0)
        self.assertEqual(settings_of(ws), dict(EXPECTED, code_name="Ledger", unique_id=""))
        self.assertEqual(ws.pane_state, t.PaneStateType.SPLIT)
        panes = ws.get_panes()
        self.assertEqual(panes.acitve_pane_type, ALIGN.BOTTOM_LEFT)
        self.assertEqual((panes.first_visible_row_of_bottom_pane, panes.first_visible_column_of_right_pane), (7, 4))
        self.assertEqual((selected(ws), ws.active_cell), (["B9:C12", "F2"], "B9"))


if __name__ == "__main__":
    unittest.main()
