"""More styles over the engine: styles equal by value, the differential styles of a workbook, the
default style settings of load options (and of the workbooks they open), and outline borders given
as arrays."""

import io
import json
import os
import tempfile
import unittest

import orvane.pictora as pictora
import orvane.tabrix as t

from tests.python import leak_check
from tests.python.support import clr_error

ARGUMENT = "Proxy error(System.ArgumentException): "
ARGUMENT_NULL = "Proxy error(System.ArgumentNullException): "
OUT_OF_RANGE = "Proxy error(System.ArgumentOutOfRangeException): "
INVALID = "Proxy error(System.InvalidOperationException): "
B = t.CellBorderType


def sheet_cells():
    wb = t.Workbook()
    return wb, wb.worksheets.get(0).duvov


def color(argb):
    return pictora.Color.from_argb(argb)


def borders_of(style):
    return json.loads(style.to_json())["Borders"]


class Equality(unittest.TestCase):
    def test_two_reads_of_one_style_are_equal_and_hash_alike(self):
        wb, cells = sheet_cells()
        cells.get("B2").put_value(1)
        bold = wb.create_style()
        bold.font.is_bold = True
        cells.get("C3").set_style(bold)
        reads = [
            ("cell style", lambda: cells.get("B2").get_style()),
            ("styled cell", lambda: cells.get("C3").get_style()),
            ("get_cell_style", lambda: cells.get_cell_style(2, 2)),
            ("default style", lambda: wb.default_style),
            ("named style", lambda: wb.get_named_style("Good")),
        ]
        for name, read in reads:
            with self.subTest(read=name):
                first, second = read(), read()
                self.assertIsNot(first, second)
                self.assertEqual(first, second)
                self.assertEqual(hash(first), hash(second))
                self.assertEqual(len({first, second}), 1)
        self.assertEqual(cells.get("C3").get_style(), bold)
        self.assertEqual(cells.get_cell_style(2, 2), cells.get("C3").get_style())

    def test_styles_differ_by_each_part(self):
        wb, _ = sheet_cells()
        changes = [
            ("font", lambda s: setattr(s.font, "is_bold", True)),
            ("font size", lambda s: setattr(s.font, "size", 20)),
            ("number format", lambda s: setattr(s, "number", 10)),
            ("custom format", lambda s: setattr(s, "custom", "0.000")),
            ("fill", lambda s: setattr(s, "pattern", t.BackgroundType.GRAY25)),
            ("border", lambda s: s.set_border(t.BorderType.TOP_BORDER, B.THIN, color(0xFF000000))),
            ("alignment", lambda s: setattr(s, "horizontal_alignment", t.TextAlignmentType.CENTER)),
            ("protection", lambda s: setattr(s, "is_locked", False)),
            ("name", lambda s: setattr(s, "name", "Mine")),
        ]
        for name, change in changes:
            with self.subTest(part=name):
                plain, changed = wb.create_style(), wb.create_style()
                self.assertEqual(plain, changed)
                change(changed)
                self.assertNotEqual(plain, changed)
                self.assertNotEqual(hash(plain), hash(changed))
                if name != "name":  # copy keeps the receiver's own name
                    changed.copy(plain)
                    self.assertEqual(plain, changed)

    def test_value_not_origin_decides(self):
        wb, cells = sheet_cells()
        other = t.Workbook()
        # The same format read from two workbooks, or made outside any, compares equal.
        self.assertEqual(wb.create_style(), other.create_style())
        self.assertEqual(wb.create_style(), t.Style())
        self.assertEqual(t.TabrixFactory().create_style(), t.Style())
        # A copy taken before a change stops being equal to a read after it.
        before = cells.get("A1").get_style()
        style = wb.create_style()
        style.font.is_italic = True
        cells.get("A1").set_style(style)
        self.assertNotEqual(before, cells.get("A1").get_style())
        self.assertNotEqual(wb.create_style(), None)
        self.assertNotEqual(wb.create_style(), wb.create_style().font)


class Dxfs(unittest.TestCase):
    def setUp(self):
        self.wb = t.Workbook()
        self.dxfs = self.wb.worksheets.dxfs
        self.styles = []
        for size in (10, 12, 10, 14):
            s = self.wb.create_style()
            s.font.size = size
            self.styles.append(s)
            self.dxfs.append(s)

    def sized(self, size):
        s = t.Style()
        s.font.size = size
        return s

    def test_one_list_per_workbook(self):
        self.assertEqual(len(self.wb.worksheets.dxfs), 4)
        self.assertEqual(self.wb.worksheets.dxfs.length, 4)
        self.assertEqual(len(t.Workbook().worksheets.dxfs), 0)
        self.assertEqual([s.font.size for s in self.dxfs], [10, 12, 10, 14])
        self.assertIsInstance(self.dxfs[-1], t.Style)
        del self.wb.worksheets.dxfs[0]
        self.assertEqual([s.font.size for s in self.wb.worksheets.dxfs], [12, 10, 14])

    def test_searches_find_equal_styles(self):
        d = self.dxfs
        cases = [
            # (call, args, result)
            (d.index_of, (self.sized(10), 0), 0),
            (d.index_of, (self.sized(10), 1), 2),
            (d.index_of, (self.sized(10), 1.7), 2),
            (d.index_of, (self.sized(10), 1, 1), -1),
            (d.index_of, (self.sized(14), 0, 4), 3),
            (d.index_of, (self.sized(30), 0), -1),
            (d.index_of, (None, 0), -1),
            (d.index_of, (self.sized(10), 4), -1),
            (d.last_index_of, (self.sized(10),), 2),
            (d.last_index_of, (self.sized(10), 1), 0),
            (d.last_index_of, (self.sized(10), 3, 1), -1),
            (d.last_index_of, (self.sized(12), 3, 3), 1),
            (d.last_index_of, (self.sized(30),), -1),
            (d.binary_search, (None,), -1),
        ]
        for call, args, expected in cases:
            with self.subTest(call=call.__name__, args=args[1:]):
                self.assertEqual(call(*args), expected)
        self.assertEqual(d.last_index_of(item=self.sized(10), index=3, count=2), 2)
        self.assertEqual(d.index(self.sized(12)), 1)
        self.assertIn(self.sized(14), d)
        self.assertNotIn(self.sized(30), d)
        self.assertEqual(d.count(self.sized(10)), 2)
        d.remove(self.sized(10))
        self.assertEqual([s.font.size for s in d], [12, 10, 14])

    def test_bad_positions_and_orders_are_refused(self):
        d, s = self.dxfs, self.sized(10)
        cases = [
            (d.index_of, (s, 5), OUT_OF_RANGE),
            (d.index_of, (s, -1), OUT_OF_RANGE),
            (d.index_of, (s, 2, 3), OUT_OF_RANGE),
            (d.index_of, (s, 0, -1), OUT_OF_RANGE),
            (d.last_index_of, (s, 4), OUT_OF_RANGE),
            (d.last_index_of, (s, 1, 3), OUT_OF_RANGE),
            (d.binary_search, (s,), INVALID),
        ]
        for call, args, error in cases:
            with self.subTest(call=call.__name__, args=args[1:]):
                self.assertIn(error, clr_error(self, call, *args))
        with self.assertRaises(TypeError) as caught:
            d.index_of(s)
        self.assertEqual(len(caught.exception.args[0]), 2)
        # An empty list answers without comparing.
        empty = t.Workbook().worksheets.dxfs
        self.assertEqual((empty.last_index_of(s), empty.binary_search(s)), (-1, -1))

    def test_capacity(self):
        d = self.dxfs
        self.assertEqual(d.capacity, 4)
        d.capacity = 7.9
        self.assertEqual(d.capacity, 7)
        self.assertIn(OUT_OF_RANGE, clr_error(self, setattr, d, "capacity", 3))
        self.assertEqual(d.capacity, 7)
        with self.assertRaises(TypeError):
            d.capacity = True
        for _ in range(5):
            d.append(t.Style())
        self.assertEqual(d.capacity, 9)

    def test_copy_to_a_list(self):
        out = []
        self.dxfs.copy_to(out)
        self.assertEqual([s.font.size for s in out], [10, 12, 10, 14])
        self.assertEqual(out, self.styles)


class DefaultStyleSettings(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def write(self, name, text):
        path = os.path.join(self.tmp.name, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def test_defaults_and_round_trips(self):
        for options in (t.LoadOptions(), t.LoadOptions(t.LoadFormat.CSV), t.TxtLoadOptions()):
            with self.subTest(options=type(options).__name__):
                s = options.default_style_settings
                self.assertIsInstance(s, t.DefaultStyleSettings)
                self.assertEqual((s.font_name, s.font_size, s.horizontal_alignment, s.vertical_alignment),
                                 ("Calibri", 11.0, int(t.TextAlignmentType.GENERAL), int(t.TextAlignmentType.BOTTOM)))
                s.font_name, s.font_size = "Arial", 9.5
                s.horizontal_alignment = t.TextAlignmentType.CENTER
                s.vertical_alignment = t.TextAlignmentType.TOP
                again = options.default_style_settings
                self.assertEqual(again, s)
                self.assertEqual((again.font_name, again.font_size, again.horizontal_alignment, again.vertical_alignment),
                                 ("Arial", 9.5, int(t.TextAlignmentType.CENTER), int(t.TextAlignmentType.TOP)))
                s.font_name = None
                self.assertIsNone(s.font_name)
        with self.assertRaises(TypeError):
            t.DefaultStyleSettings()

    def test_bad_values_change_nothing(self):
        s = t.LoadOptions().default_style_settings
        cases = [
            ("font_size", 0, OUT_OF_RANGE),
            ("font_size", -3, OUT_OF_RANGE),
            ("font_size", 410, OUT_OF_RANGE),
            ("font_size", float("nan"), OUT_OF_RANGE),
            ("font_name", "", "Proxy error("),
            ("horizontal_alignment", 99, ARGUMENT),
            ("vertical_alignment", -1, ARGUMENT),
        ]
        for name, value, error in cases:
            with self.subTest(property=name, value=value):
                before = getattr(s, name)
                self.assertIn(error, clr_error(self, setattr, s, name, value))
                self.assertEqual(getattr(s, name), before)
        with self.assertRaises(TypeError):
            s.font_name = 5
        with self.assertRaises(TypeError):
            s.horizontal_alignment = True

    def test_a_text_workbook_takes_the_settings(self):
        path = self.write("data.csv", "name,1\nother,2.5\n")
        options = t.LoadOptions(t.LoadFormat.CSV)
        s = options.default_style_settings
        s.font_name, s.font_size = "Georgia", 14
        s.horizontal_alignment = t.TextAlignmentType.CENTER
        with t.Workbook(path, options) as wb:
            cells = wb.worksheets.get(0).duvov
            for name in ("A1", "B2", "F9"):
                with self.subTest(cell=name):
                    style = cells.get(name).get_style()
                    self.assertEqual((style.font.name, style.font.size), ("Georgia", 14))
                    self.assertEqual(style.horizontal_alignment, int(t.TextAlignmentType.CENTER))
                    self.assertEqual(style.vertical_alignment, int(t.TextAlignmentType.BOTTOM))
            self.assertEqual(wb.default_style.font.name, "Georgia")
            self.assertEqual(cells.get("B2").value, 2.5)
        with open(path, "rb") as f, t.Workbook(io.BytesIO(f.read()), options) as wb:
            self.assertEqual((wb.default_style.font.name, wb.default_style.font.size), ("Georgia", 14))
        # A name of None keeps the workbook's own font name; the size still applies.
        s.font_name = None
        with t.Workbook(path, options) as wb:
            self.assertEqual((wb.default_style.font.name, wb.default_style.font.size), ("Calibri", 14))
        # Options whose settings were never read open the workbook as it is.
        with t.Workbook(path, t.LoadOptions(t.LoadFormat.CSV)) as wb:
            self.assertEqual((wb.default_style.font.name, wb.default_style.font.size), ("Calibri", 11))

    def test_a_workbook_with_styles_of_its_own_keeps_them(self):
        path = os.path.join(self.tmp.name, "book.xlsx")
        with t.Workbook() as wb:
            normal = wb.default_style
            normal.font.name = "Verdana"
            wb.default_style = normal
            wb.worksheets.get(0).duvov.get("A1").put_value("x")
            wb.save(path)
        options = t.LoadOptions()
        options.default_style_settings.font_name = "Georgia"
        options.default_style_settings.font_size = 20
        with t.Workbook(path, options) as wb:
            style = wb.worksheets.get(0).duvov.get("A1").get_style()
            self.assertEqual((style.font.name, style.font.size), ("Verdana", 11))
            # The file's default font is its own, as the Normal style of the file.
            self.assertEqual((wb.default_style.font.name, wb.default_style.font.size), ("Verdana", 11))


class OutlineBordersByArrays(unittest.TestCase):
    def test_each_edge_takes_its_element(self):
        wb, cells = sheet_cells()
        red, blue = 0xFFFF0000, 0xFF0000FF
        area = cells.create_range("B2:D4")
        area.set_outline_borders([B.THIN, B.THICK, B.DOUBLE, B.DASHED],
                                 [color(red), color(blue), color(0), color(0x80112233)])

        def line(style, argb):
            return {"LineStyle": int(style), "Color": argb}

        top, bottom = line(B.THIN, "#FFFF0000"), line(B.THICK, "#FF0000FF")
        left, right = line(B.DOUBLE, None), line(B.DASHED, "#80112233")
        expected = {
            "B2": {"Top": top, "Left": left},
            "C2": {"Top": top},
            "D2": {"Top": top, "Right": right},
            "B3": {"Left": left},
            "C3": {},
            "D4": {"Bottom": bottom, "Right": right},
            "C4": {"Bottom": bottom},
            "E3": {},
            "A1": {},
        }
        for name, sides in expected.items():
            with self.subTest(cell=name):
                self.assertEqual(borders_of(cells.get(name).get_style()), sides)
        # Tuples and keyword arguments are accepted as well.
        one = cells.create_range("F6")
        one.set_outline_borders(border_styles=(B.HAIR,) * 4, border_colors=(color(red),) * 4)
        self.assertEqual(set(borders_of(cells.get("F6").get_style())), {"Top", "Bottom", "Left", "Right"})

    def test_bad_arrays_change_nothing(self):
        wb, cells = sheet_cells()
        area = cells.create_range("B2:C3")
        four = [color(0xFF000000)] * 4
        cases = [
            ([B.THIN] * 3, four, ARGUMENT),
            ([B.THIN] * 4, four[:2], ARGUMENT),
            ([B.THIN] * 5, four, ARGUMENT),
            ([B.THIN, B.THIN, 99, B.THIN], four, ARGUMENT),
            (None, four, ARGUMENT_NULL),
            ([B.THIN] * 4, None, ARGUMENT_NULL),
        ]
        for styles, colors, error in cases:
            with self.subTest(styles=styles, colors=None if colors is None else len(colors)):
                self.assertIn(error, clr_error(self, area.set_outline_borders, styles, colors))
                self.assertEqual(borders_of(cells.get("B2").get_style()), {})
        with self.assertRaises(TypeError):
            area.set_outline_borders(5, four)


def own_list_of_styles():
    wb = t.Workbook()
    wb.worksheets.dxfs.append(wb.create_style())
    return len(wb.worksheets.dxfs)


class Leaks(leak_check.LeakCheckMixin, unittest.TestCase):
    def test_new_members_release_what_they_make(self):
        wb, cells = sheet_cells()
        dxfs = wb.worksheets.dxfs
        probe = wb.create_style()
        dxfs.append(wb.create_style())
        options = t.LoadOptions()
        area = cells.create_range("B2:C3")
        styles, colors = [B.THIN] * 4, [color(0xFFFF0000)] * 4

        def compare():
            return cells.get("A1").get_style() == cells.get("A1").get_style()

        def settings():
            s = options.default_style_settings
            s.font_name = "Arial"
            return s.font_name

        def row(name, operation, *reused):
            return (name, operation, [(type(obj).__name__, obj) for obj in reused])

        self.check_table([
            row("equality and hash", lambda: (compare(), hash(probe)), cells, probe),
            row("searches", lambda: (dxfs.index_of(probe, 0), dxfs.last_index_of(probe), dxfs.capacity), dxfs, probe),
            row("style settings", settings, options),
            row("outline arrays", lambda: area.set_outline_borders(styles, colors), area, styles, colors),
            # A workbook whose own list holds its styles is still freed with its last reference.
            row("a workbook's styles in its own list", own_list_of_styles),
        ])


if __name__ == "__main__":
    unittest.main()
