"""Styles over the engine: every property of a style, its font and borders kept through a cell,
styles read as copies, flags applying only their parts, number formats as a cell shows them,
named and built-in styles, the pool, colours, and styles set in bulk on ranges, rows and columns."""

import datetime as dt
import json
import unittest

import orvane.pictora as pictora
import orvane.tabrix as t

from tests.python import leak_check
from tests.python.support import clr_error

ARGUMENT = "Proxy error(System.ArgumentException): "
OUT_OF_RANGE = "Proxy error(System.ArgumentOutOfRangeException): "
M = t.StyleModifyFlag


def sheet_cells():
    wb = t.Workbook()
    return wb, wb.worksheets.get(0).duvov


def color(argb):
    return pictora.Color.from_argb(argb)


def borders_of(style):
    return json.loads(style.to_json())["Borders"]


# Every writable property of a style: (property, a value other than the default, its read-back).
STYLE_PROPERTIES = [
    ("name", "Mine", "Mine"),
    ("pattern", t.BackgroundType.GRAY25, int(t.BackgroundType.GRAY25)),
    ("background_color", color(0x80123456), color(0x80123456)),
    ("background_argb_color", -16711936, -16711936),  # ARGB 0xFF00FF00 as the Int32 it is
    ("foreground_color", color(0xFFABCDEF), color(0xFFABCDEF)),
    ("foreground_argb_color", 0x01020304, 0x01020304),
    ("indent_level", 3, 3),
    ("rotation_angle", -45, -45),
    ("horizontal_alignment", t.TextAlignmentType.CENTER, int(t.TextAlignmentType.CENTER)),
    ("vertical_alignment", t.TextAlignmentType.TOP, int(t.TextAlignmentType.TOP)),
    ("is_text_wrapped", True, True),
    ("number", 10, 10),
    ("is_locked", False, False),
    ("custom", "0.000", "0.000"),
    ("culture_custom", "#,##0.0", "#,##0.0"),
    ("is_formula_hidden", True, True),
    ("shrink_to_fit", True, True),
    ("text_direction", t.TextDirectionType.RIGHT_TO_LEFT, int(t.TextDirectionType.RIGHT_TO_LEFT)),
    ("is_justify_distributed", True, True),
    ("quote_prefix", True, True),
]

FONT_PROPERTIES = [
    ("charset", 204, 204),
    ("is_italic", True, True),
    ("is_bold", True, True),
    ("strike_type", t.TextStrikeType.SINGLE, int(t.TextStrikeType.SINGLE)),
    ("is_superscript", True, True),
    ("underline", t.FontUnderlineType.DOUBLE_ACCOUNTING, int(t.FontUnderlineType.DOUBLE_ACCOUNTING)),
    ("name", "Arial", "Arial"),
    ("double_size", 10.5, 10.5),
    ("size", 14.9, 14),  # the int converter truncates
    ("color", color(0x7F102030), color(0x7F102030)),
    ("argb_color", -65536, -65536),  # ARGB 0xFFFF0000
    ("scheme_type", t.FontSchemeType.MAJOR, int(t.FontSchemeType.MAJOR)),
]


class RoundTrips(unittest.TestCase):
    def test_every_style_property_survives_a_cell(self):
        wb, cells = sheet_cells()
        for index, (name, value, expected) in enumerate(STYLE_PROPERTIES):
            with self.subTest(property=name):
                style = wb.create_style()
                setattr(style, name, value)
                self.assertEqual(getattr(style, name), expected)
                cell = cells.get(index, 0)
                cell.set_style(style)
                if name != "name":  # a cell's own style has no name
                    self.assertEqual(getattr(cell.get_style(), name), expected)
                self.assertEqual(getattr(cells.get(index, 1).get_style(), name),
                                 getattr(wb.create_style(), name))  # the neighbour keeps the default

    def test_every_font_property_survives_a_cell(self):
        wb, cells = sheet_cells()
        for index, (name, value, expected) in enumerate(FONT_PROPERTIES):
            with self.subTest(property=name):
                style = wb.create_style()
                setattr(style.font, name, value)  # the font is a view of its style
                self.assertEqual(getattr(style.font, name), expected)
                cells.get(index, 0).set_style(style)
                self.assertEqual(getattr(cells.get(index, 0).get_style().font, name), expected)

    def test_dependent_font_properties(self):
        font = t.Workbook().create_style().font
        self.assertEqual((font.name, font.size, font.double_size, font.is_bold), ("Calibri", 11, 11.0, False))
        font.is_strikeout = True
        self.assertEqual(font.strike_type, int(t.TextStrikeType.SINGLE))
        font.is_subscript = True
        self.assertEqual((font.is_superscript, font.is_subscript), (False, True))
        self.assertLess(font.script_offset, 0)
        font.script_offset = 30
        self.assertTrue(font.is_superscript)
        font.script_offset = 0
        self.assertEqual((font.is_superscript, font.is_subscript), (False, False))
        font.double_size = 12.5
        self.assertEqual(font.size, 12)

    def test_colours_keep_argb_and_theme_colours_keep_type_and_tint(self):
        wb, cells = sheet_cells()
        style = wb.create_style()
        for argb, signed in [(0x00000001, 1), (0x7FFFFFFF, 0x7FFFFFFF), (0x80000000, -2**31), (0xFFFFFFFF, -1)]:
            with self.subTest(argb=hex(argb)):
                style.foreground_color = color(argb)  # an unsigned ARGB goes through the Color member
                self.assertEqual(style.foreground_argb_color, signed)
                if argb > 0x7FFFFFFF:
                    with self.assertRaises(OverflowError):
                        style.foreground_argb_color = argb  # an Int32 takes no value past 2**31 - 1
                style.foreground_argb_color = signed
                self.assertEqual(style.foreground_color.to_argb(), argb)
                style.font.argb_color = signed  # the signed form is the same colour
                self.assertEqual(style.font.color.to_argb(), argb)
        style.foreground_theme_color = t.ThemeColor(t.ThemeColorType.ACCENT2, -0.25)
        style.font.theme_color = t.ThemeColor(t.ThemeColorType.HYPERLINK, 0.4)
        cells.get("A1").set_style(style)
        shown = cells.get("A1").get_style()
        self.assertEqual((shown.foreground_theme_color.color_type, shown.foreground_theme_color.tint),
                         (int(t.ThemeColorType.ACCENT2), -0.25))
        self.assertEqual((shown.font.theme_color.color_type, shown.font.theme_color.tint),
                         (int(t.ThemeColorType.HYPERLINK), 0.4))
        self.assertIsNone(shown.background_theme_color)  # not a theme colour
        self.assertEqual(shown.foreground_color.to_argb(), 0xFF953735)  # accent 2 (C0504D) darker by a quarter
        shown.foreground_theme_color = None
        self.assertIsNone(shown.foreground_theme_color)
        self.assertEqual(shown.foreground_argb_color, 0)  # automatic: the empty colour

    def test_gradient_settings(self):
        style = t.Style()
        self.assertIsNone(style.get_two_color_gradient_setting())
        style.set_two_color_gradient(color(0xFF0000FF), color(0xFFFFFF00), 2, 3)
        self.assertTrue(style.is_gradient)
        setting = style.get_two_color_gradient_setting()
        self.assertEqual((setting.color1.to_argb(), setting.color2.to_argb(), setting.gradient_style_type,
                          setting.variant), (0xFF0000FF, 0xFFFFFF00, 2, 3))
        outputs = [[], [None], [0], []]
        style.get_two_color_gradient(*outputs)
        self.assertEqual([o[0].to_argb() if i < 2 else o[0] for i, o in enumerate(outputs)],
                         [0xFF0000FF, 0xFFFFFF00, 2, 3])
        self.assertIn("between 1 and 4", clr_error(self, style.set_two_color_gradient, color(1), color(2), 0, 9))
        style.is_gradient = False
        self.assertIsNone(style.get_two_color_gradient_setting())
        made = t.TwoColorGradient(color(0xFF010203), color(0xFF040506), 1, 2)
        self.assertEqual((made.color1.to_argb(), made.gradient_style_type, made.variant), (0xFF010203, 1, 2))

    def test_number_format_identity(self):
        style = t.Style()
        style.set_custom("0.00%", True)  # the built-in code becomes its number
        self.assertEqual((style.number, style.custom, style.is_percent), (10, "", True))
        style.set_custom("0.00%", False)
        self.assertEqual((style.number, style.custom, style.invariant_custom), (0, "0.00%", "0.00%"))
        style.custom = "yyyy-mm-dd"
        self.assertEqual((style.is_date_time, style.is_percent), (True, False))
        style.custom = None  # back to General
        self.assertEqual((style.custom, style.number, style.invariant_custom), ("", 0, "General"))
        style.number = 14
        self.assertEqual((style.is_date_time, style.invariant_custom), (True, "m/d/yyyy"))


class Copies(unittest.TestCase):
    def test_get_style_returns_a_copy(self):
        _, cells = sheet_cells()
        cell = cells.get("B2")
        style = cell.get_style()
        style.font.is_bold = True
        style.number = 3
        for read in (cell.get_style, cell.get_display_style, lambda: cells.get_cell_style(1, 1)):
            self.assertFalse(read().font.is_bold)
        self.assertFalse(cell.has_custom_style)
        cell.set_style(style)
        self.assertTrue(cell.has_custom_style)
        self.assertTrue(cells.get_cell_style(1, 1).font.is_bold)
        style.font.is_bold = False  # the style set was copied too
        self.assertTrue(cell.get_style().font.is_bold)

    def test_a_copy_outlives_its_sheet(self):
        wb = t.Workbook()
        sheets = wb.worksheets
        sheets.add("Second")
        cells = sheets.get("Second").duvov
        bold = wb.create_style()
        bold.font.is_bold = True
        cells.get("A1").set_style(bold)
        style, row_style = cells.get("A1").get_style(), cells.get_row(0).get_style()
        sheets.remove_at("Second")
        self.assertTrue(style.font.is_bold)
        self.assertFalse(row_style.is_modified(M.ALL))
        sheets.get(0).duvov.get("B2").set_style(style)
        self.assertTrue(sheets.get(0).duvov.get("B2").get_style().font.is_bold)

    def test_style_copy_takes_every_part(self):
        source = t.Style()
        source.font.is_italic, source.number, source.pattern = True, 9, t.BackgroundType.SOLID
        source.set_border(t.BorderType.TOP_BORDER, t.CellBorderType.DOUBLE, color(0xFF112233))
        target = t.Style()
        target.copy(source)
        self.assertEqual((target.font.is_italic, target.number, target.pattern, target.has_borders),
                         (True, 9, int(t.BackgroundType.SOLID), True))
        self.assertIn("ArgumentNullException", clr_error(self, target.copy, None))
        with self.assertRaisesRegex(TypeError, r"^can't build Style value from 'int'$"):
            target.copy(5)


class Flags(unittest.TestCase):
    # flag switch -> the parts of the target that change (by StyleModifyFlag)
    CASES = [
        ("font_bold", {M.FONT_WEIGHT, M.FONT}),
        ("font_size", {M.FONT_SIZE, M.FONT}),
        ("font_name", {M.FONT_NAME, M.FONT}),
        ("font_color", {M.FONT_COLOR, M.FONT}),
        ("font", {M.FONT_WEIGHT, M.FONT_ITALIC, M.FONT_SIZE, M.FONT_NAME, M.FONT_COLOR, M.FONT}),
        ("number_format", {M.NUMBER_FORMAT}),
        ("horizontal_alignment", {M.HORIZONTAL_ALIGNMENT, M.ALIGNMENT_SETTINGS}),
        ("indent", {M.INDENT, M.ALIGNMENT_SETTINGS}),
        ("wrap_text", {M.WRAP_TEXT, M.ALIGNMENT_SETTINGS}),
        ("alignments", {M.HORIZONTAL_ALIGNMENT, M.INDENT, M.WRAP_TEXT, M.ALIGNMENT_SETTINGS}),
        ("cell_shading", {M.PATTERN, M.FOREGROUND_COLOR, M.CELL_SHADING}),
        ("top_border", {M.TOP_BORDER, M.BORDERS}),
        ("borders", {M.TOP_BORDER, M.LEFT_BORDER, M.BORDERS}),
        ("locked", {M.LOCKED, M.PROTECTION_SETTINGS}),
        ("hide_formula", {M.HIDE_FORMULA, M.PROTECTION_SETTINGS}),
        ("quote_prefix", set()),  # no StyleModifyFlag names it
    ]
    ALL_PARTS = {M.FONT_WEIGHT, M.FONT_ITALIC, M.FONT_SIZE, M.FONT_NAME, M.FONT_COLOR, M.FONT, M.NUMBER_FORMAT,
                 M.HORIZONTAL_ALIGNMENT, M.INDENT, M.WRAP_TEXT, M.ALIGNMENT_SETTINGS, M.PATTERN,
                 M.FOREGROUND_COLOR, M.CELL_SHADING, M.TOP_BORDER, M.LEFT_BORDER, M.BORDERS, M.LOCKED,
                 M.HIDE_FORMULA, M.PROTECTION_SETTINGS}

    def source(self, wb):
        s = wb.create_style()
        f = s.font
        f.is_bold, f.is_italic, f.size, f.name, f.color = True, True, 20, "Arial", color(0xFF0000FF)
        s.number, s.horizontal_alignment, s.indent_level, s.is_text_wrapped = 10, t.TextAlignmentType.LEFT, 2, True
        s.pattern, s.foreground_color = t.BackgroundType.SOLID, color(0xFFFF0000)
        s.set_border(t.BorderType.TOP_BORDER, t.CellBorderType.THICK, color(0xFF000000))
        s.set_border(t.BorderType.LEFT_BORDER, t.CellBorderType.THIN, color(0xFF000000))
        s.is_locked, s.is_formula_hidden, s.quote_prefix = False, True, True
        return s

    def test_each_switch_applies_only_its_parts(self):
        wb, cells = sheet_cells()
        source = self.source(wb)
        for row, (switch, parts) in enumerate(self.CASES):
            with self.subTest(switch=switch):
                flag = t.StyleFlag()
                setattr(flag, switch, True)
                cells.get(row, 0).set_style(wb.create_style())
                cells.get(row, 0).set_style(source, flag)  # the overload with a StyleFlag
                shown = cells.get(row, 0).get_style()
                modified = {m for m in self.ALL_PARTS if shown.is_modified(m)}
                self.assertEqual(modified, parts)
        self.assertTrue(cells.get(len(self.CASES) - 1, 0).get_style().quote_prefix)

    def test_all_and_none(self):
        wb, cells = sheet_cells()
        source = self.source(wb)
        everything = t.StyleFlag()
        everything.all = True
        cells.create_range("A1:B2").apply_style(source, everything)
        self.assertEqual({m for m in self.ALL_PARTS if cells.get("B2").get_style().is_modified(m)}, self.ALL_PARTS)
        cells.create_range("C1:C2").apply_style(source, t.StyleFlag())  # no switch: nothing changes
        self.assertFalse(cells.get("C1").get_style().is_modified(M.ALL))
        self.assertFalse(cells.get("C1").has_custom_style)

    def test_switches_are_plain_bools(self):
        flag = t.StyleFlag()
        self.assertIs(flag.font_bold, False)
        flag.font_bold = True
        self.assertIs(flag.font_bold, True)
        self.assertIs(flag.font_italic, False)
        with self.assertRaisesRegex(TypeError, r"^can't build bool from 'int'$"):
            flag.font_bold = 1

    def test_a_flag_is_required(self):
        wb, cells = sheet_cells()
        self.assertIn("ArgumentNullException", clr_error(self, cells.create_range("A1:A2").apply_style,
                                                         wb.create_style(), None))


class IsModified(unittest.TestCase):
    def test_parts_against_the_default_style(self):
        wb = t.Workbook()
        style = wb.create_style()
        self.assertFalse(any(style.is_modified(m) for m in M))
        style.font.is_italic = True
        style.set_border(t.BorderType.DIAGONAL_UP, t.CellBorderType.DASHED, color(0xFF000000))
        modified = {m for m in M if style.is_modified(m)}
        self.assertEqual(modified, {M.FONT_ITALIC, M.FONT, M.DIAGONAL_UP_BORDER, M.DIAGONAL, M.BORDERS, M.ALL})
        wb.default_style = style  # measured against the workbook's default
        self.assertFalse(wb.create_style().is_modified(M.ALL))
        self.assertIn(ARGUMENT, clr_error(self, style.is_modified, 99))


class NumberFormats(unittest.TestCase):
    BUILTIN = [
        (0, 1234.5, "1234.5"),
        (1, 1234.5, "1235"),
        (2, 3.14159, "3.14"),
        (3, 1234567.891, "1,234,568"),
        (4, -1234.5, "-1,234.50"),
        (5, -1234, "($1,234)"),
        (9, 0.125, "13%"),
        (10, 0.12345, "12.35%"),
        (11, 12345.678, "1.23E+04"),
        (12, 1.25, "1 1/4"),
        (14, dt.datetime(2024, 3, 5, 14, 30), "3/5/2024"),
        (15, dt.datetime(2024, 3, 5), "5-Mar-24"),
        (18, dt.datetime(2024, 3, 5, 14, 30), "2:30 PM"),
        (21, dt.datetime(2024, 3, 5, 9, 5, 7), "9:05:07"),
        (22, dt.datetime(2024, 3, 5, 14, 30), "3/5/2024 14:30"),
        (37, -1234, "(1,234)"),
        (46, 1.5, "36:00:00"),
        (49, 12.5, "12.5"),
    ]
    CUSTOM = [
        ("#,##0.00", 1234567.891, "1,234,567.89"),
        ("0.000", 2, "2.000"),
        ("000000", 42, "000042"),
        ("0.##", 3.1, "3.1"),
        ("#,##0,\"K\"", 1234567, "1,235K"),
        ("0.0%", 0.4567, "45.7%"),
        ("0.00E+00", 0.000123, "1.23E-04"),
        ("$#,##0.00;[Red]-$#,##0.00", -1234.5, "-$1,234.50"),
        ("0;-0;\"zero\"", 0, "zero"),
        ("\"Total: \"0", 42, "Total: 42"),
        ("yyyy-mm-dd", dt.datetime(2024, 3, 5), "2024-03-05"),
        ("dd/mm/yyyy hh:mm:ss", dt.datetime(2024, 3, 5, 14, 30, 15), "05/03/2024 14:30:15"),
        ("mmm d, yyyy", dt.date(2024, 12, 25), "Dec 25, 2024"),
        ("dddd", dt.date(2024, 3, 5), "Tuesday"),
        ("h:mm AM/PM", dt.datetime(2024, 1, 1, 15, 5), "3:05 PM"),
        ("[h]:mm", 1.5, "36:00"),
        ("@", "text", "text"),
    ]

    def check(self, cases, apply):
        wb, cells = sheet_cells()
        for row, (fmt, value, shown) in enumerate(cases):
            with self.subTest(format=fmt, value=value):
                cell = cells.get(row, 0)
                cell.put_value(value)
                style = wb.create_style()
                apply(style, fmt)
                cell.set_style(style)
                self.assertEqual(cell.string_value, shown)

    def test_builtin_numbers(self):
        self.check(self.BUILTIN, lambda style, n: setattr(style, "number", n))

    def test_custom_codes(self):
        self.check(self.CUSTOM, lambda style, code: setattr(style, "custom", code))

    def test_format_applied_by_flag_keeps_the_font(self):
        wb, cells = sheet_cells()
        cell = cells.get("A1")
        cell.put_value(0.5)
        bold = wb.create_style()
        bold.font.is_bold = True
        cell.set_style(bold)
        percent = wb.create_style()
        percent.number = 9
        flag = t.StyleFlag()
        flag.number_format = True
        cell.set_style(percent, flag)
        self.assertEqual((cell.string_value, cell.get_style().font.is_bold), ("50%", True))

    def test_unknown_builtin_number_is_refused(self):
        style = t.Style()
        self.assertIn(OUT_OF_RANGE, clr_error(self, setattr, style, "number", 30))
        self.assertEqual(style.number, 0)


class NamedStyles(unittest.TestCase):
    def test_builtin_styles_by_name_and_type(self):
        wb = t.Workbook()
        good = wb.get_named_style("Good")
        self.assertEqual((good.name, good.foreground_argb_color, good.font.argb_color),
                         ("Good", -3739698, -16752384))  # C6EFCE fill, 006100 text
        self.assertEqual(wb.get_named_style("heading 1").font.double_size, 15)
        title = wb.create_builtin_style(t.BuiltinStyleType.TITLE)
        self.assertEqual((title.name, title.font.size, title.font.is_bold), ("Title", 18, True))
        self.assertEqual(wb.create_builtin_style(t.BuiltinStyleType.PERCENT).number, 9)
        self.assertIsNone(wb.get_named_style("No such style"))
        self.assertIn(ARGUMENT, clr_error(self, wb.create_builtin_style, 51))

    def test_a_named_style_is_made_and_updated(self):
        wb, cells = sheet_cells()
        mine = wb.create_style()
        mine.name = "Mine"
        mine.font.is_italic = True
        self.assertIsNone(wb.get_named_style("Mine"))
        mine.update()  # a named style of the workbook from now on
        named = wb.get_named_style("MINE")
        self.assertEqual((named.name, named.font.is_italic), ("Mine", True))
        cells.get("A1").set_style(named)
        cells.get("A2").set_style(named)
        changed = cells.get("A2").get_style()
        changed.number = 4
        cells.get("A2").set_style(changed)  # no longer the named style as it was
        self.assertEqual(cells.get("A1").get_style().parent_style.name, "Mine")
        named.font.is_bold = True
        self.assertFalse(cells.get("A1").get_style().font.is_bold)  # not until update
        named.update()
        self.assertTrue(cells.get("A1").get_style().font.is_bold)
        self.assertFalse(cells.get("A2").get_style().font.is_bold)
        self.assertTrue(wb.get_named_style("Mine").font.is_bold)

    def test_default_style(self):
        wb, cells = sheet_cells()
        cells.get("A1").put_value(1)
        default = wb.default_style
        self.assertEqual((default.font.name, default.font.size), ("Calibri", 11))
        default.font.name = "Verdana"
        self.assertEqual(wb.default_style.font.name, "Calibri")  # a copy
        wb.default_style = default
        self.assertEqual(cells.get("A1").get_style().font.name, "Verdana")
        self.assertEqual(cells.get("Z99").get_style().font.name, "Verdana")
        self.assertEqual(wb.get_named_style("Normal").font.name, "Verdana")
        wb.default_style = None  # the built-in default again
        self.assertEqual(cells.get("Z99").get_style().font.name, "Calibri")


class Pool(unittest.TestCase):
    def test_equal_styles_share_one_entry(self):
        wb, cells = sheet_cells()
        self.assertEqual(wb.count_of_styles_in_pool, 1)  # the default
        first, second = wb.create_style(), t.Style()
        for s in (first, second):
            s.font.is_bold = True
            s.number = 3
        cells.get("A1").set_style(first)
        cells.get("C7").set_style(second)
        self.assertEqual(wb.count_of_styles_in_pool, 2)
        self.assertEqual(cells.get("A1").shared_style_index, cells.get("C7").shared_style_index)
        second.number = 4
        cells.get("C7").set_style(second)
        self.assertEqual(wb.count_of_styles_in_pool, 3)
        self.assertNotEqual(cells.get("A1").shared_style_index, cells.get("C7").shared_style_index)
        pooled = wb.get_style_in_pool(cells.get("C7").shared_style_index)
        self.assertEqual((pooled.number, pooled.font.is_bold), (4, True))
        self.assertIn(OUT_OF_RANGE, clr_error(self, wb.get_style_in_pool, 3))

    def test_fonts_of_the_pool(self):
        wb, cells = sheet_cells()
        for row, (bold, number) in enumerate([(True, 0), (True, 4), (False, 4)]):
            s = wb.create_style()
            s.font.is_bold, s.number = bold, number
            cells.get(row, 0).set_style(s)
        fonts = wb.get_fonts()  # three styles beside the default, two distinct fonts
        self.assertEqual([(f.name, f.is_bold) for f in fonts], [("Calibri", False), ("Calibri", True)])
        fonts[1].is_bold = False  # a copy
        self.assertTrue(cells.get("A1").get_style().font.is_bold)
        self.assertTrue(fonts[0].equals(wb.default_style.font))


class Bulk(unittest.TestCase):
    def test_fonts_of_a_range(self):
        wb, cells = sheet_cells()
        big = wb.create_style()
        big.font.size, big.font.name, big.font.is_bold = 16, "Georgia", True
        flag = t.StyleFlag()
        flag.font_size = flag.font_name = True
        cells.create_range("B2:D40").apply_style(big, flag)
        inside = [cells.get(r, c).get_style().font for r in (1, 20, 39) for c in (1, 2, 3)]
        self.assertEqual({(f.size, f.name, f.is_bold) for f in inside}, {(16, "Georgia", False)})
        for r, c in [(0, 1), (40, 1), (1, 0), (1, 4)]:
            self.assertEqual(cells.get(r, c).get_style().font.name, "Calibri")
        whole = wb.create_style()
        whole.font.is_italic = True
        cells.create_range("F1:G3").set_style(whole)
        self.assertTrue(all(cells.get(r, c).get_style().font.is_italic for r in range(3) for c in (5, 6)))

    def test_borders_of_a_range(self):
        wb, cells = sheet_cells()
        red, thick, thin = 0xFFFF0000, int(t.CellBorderType.THICK), int(t.CellBorderType.THIN)
        area = cells.create_range("B2:D4")
        area.set_outline_borders(t.CellBorderType.THICK, color(red))
        area.set_inside_borders(t.BorderType.VERTICAL, t.CellBorderType.THIN, wb.create_tabrix_color())
        outline = {"LineStyle": thick, "Color": "#FFFF0000"}
        inside = {"LineStyle": thin, "Color": None}  # the automatic colour
        expected = {
            "B2": {"Top": outline, "Left": outline, "Right": inside},
            "C2": {"Top": outline, "Left": inside, "Right": inside},
            "D3": {"Right": outline, "Left": inside},
            "D4": {"Bottom": outline, "Right": outline, "Left": inside},
            "C3": {"Left": inside, "Right": inside},
            "E3": {},
            "A1": {},
        }
        for name, sides in expected.items():
            with self.subTest(cell=name):
                self.assertEqual(borders_of(cells.get(name).get_style()), sides)
        edge = cells.create_range("F6:G6")
        tint = wb.create_tabrix_color()
        tint.color = color(0xFF00FF00)
        edge.set_outline_border(t.BorderType.BOTTOM_BORDER, t.CellBorderType.DOUBLE, tint)
        self.assertEqual(borders_of(cells.get("G6").get_style()),
                         {"Bottom": {"LineStyle": int(t.CellBorderType.DOUBLE), "Color": "#FF00FF00"}})
        self.assertIn(ARGUMENT, clr_error(self, edge.set_outline_border, t.BorderType.HORIZONTAL, thin, tint))
        self.assertIn(ARGUMENT, clr_error(self, edge.set_inside_borders, t.BorderType.TOP_BORDER, thin, tint))

    def test_borders_of_a_style(self):
        style = t.Style()
        self.assertTrue(style.set_border(t.BorderType.LEFT_BORDER, t.CellBorderType.HAIR, color(0xFF123456)))
        automatic = t.Workbook().create_tabrix_color()
        self.assertTrue(style.set_border(t.BorderType.RIGHT_BORDER, t.CellBorderType.DOTTED, automatic))
        self.assertFalse(style.set_border(t.BorderType.HORIZONTAL, t.CellBorderType.THIN, color(1)))  # no inside lines
        with self.assertRaises(TypeError) as caught:
            style.set_border(1, 2, "red")
        self.assertEqual(len(caught.exception.args[0]), 2)
        borders = style.borders
        borders.diagonal_style = t.CellBorderType.MEDIUM
        borders.diagonal_color = color(0xFF0000FF)
        self.assertEqual((borders.diagonal_style, borders.diagonal_color.to_argb()),
                         (int(t.CellBorderType.MEDIUM), 0xFF0000FF))
        borders.set_style(t.CellBorderType.THIN)
        borders.set_color(color(0xFF444444))
        sides = borders_of(style)
        self.assertEqual({k: v["LineStyle"] for k, v in sides.items()},
                         dict(Left=13, Right=13, Top=13, Bottom=13, DiagonalDown=10, DiagonalUp=10))
        self.assertEqual({v["Color"] for v in sides.values()}, {"#FF444444"})
        self.assertTrue(style.has_borders)

    def test_rows_and_columns(self):
        wb, cells = sheet_cells()
        cells.get(3, 5).put_value(1)
        row = cells.get_row(3)
        shaded = wb.create_style()
        shaded.pattern, shaded.foreground_color = t.BackgroundType.SOLID, color(0xFF00FF00)
        shaded.font.is_italic = True
        self.assertFalse(row.has_custom_style)
        row.set_style(shaded)
        self.assertTrue(row.has_custom_style)
        self.assertTrue(row.style.font.is_italic)
        for column in (5, 9):  # a cell it held and one made later
            self.assertEqual(cells.get(3, column).get_style().foreground_argb_color, -16711936)
        flag = t.StyleFlag()
        flag.font_italic = True
        column = cells.columns.get_column_by_index(2)
        column.apply_style(shaded, flag)
        self.assertEqual((column.get_style().font.is_italic, column.get_style().pattern),
                         (True, int(t.BackgroundType.NONE)))
        self.assertTrue(cells.get(50, 2).get_style().font.is_italic)
        cells.apply_row_style(8, shaded, flag)
        self.assertTrue(cells.get_row(8).get_style().font.is_italic)

    def test_copy_style_of_a_range(self):
        wb, cells = sheet_cells()
        s = wb.create_style()
        s.number = 10
        cells.get("A1").set_style(s)
        cells.create_range("C1:D2").copy_style(cells.create_range("A1:B2"))
        self.assertEqual((cells.get("C1").get_style().number, cells.get("D2").get_style().number), (10, 0))


class Refusals(unittest.TestCase):
    def test_out_of_range_values_change_nothing(self):
        style = t.Style()
        cases = [
            ("indent_level", 251, OUT_OF_RANGE),
            ("rotation_angle", 91, OUT_OF_RANGE),
            ("pattern", 19, ARGUMENT),
            ("horizontal_alignment", -1, ARGUMENT),
            ("text_direction", 3, ARGUMENT),
        ]
        for name, value, error in cases:
            with self.subTest(property=name):
                before = getattr(style, name)
                self.assertIn(error, clr_error(self, setattr, style, name, value))
                self.assertEqual(getattr(style, name), before)
        font_cases = [("name", "", ARGUMENT), ("name", None, "ArgumentNullException"), ("double_size", 0, OUT_OF_RANGE),
                      ("size", 410, OUT_OF_RANGE), ("underline", 20, ARGUMENT), ("charset", 256, OUT_OF_RANGE)]
        for name, value, error in font_cases:
            with self.subTest(font=name, value=value):
                before = getattr(style.font, name)
                self.assertIn(error, clr_error(self, setattr, style.font, name, value))
                self.assertEqual(getattr(style.font, name), before)

    def test_constructors_and_colours(self):
        with self.assertRaises(TypeError):
            t.Style(1)
        with self.assertRaises(TypeError):
            t.StyleFlag(all=True)
        self.assertIn(OUT_OF_RANGE, clr_error(self, t.ThemeColor, t.ThemeColorType.ACCENT1, 1.5))
        self.assertIn(ARGUMENT, clr_error(self, t.ThemeColor, 13, 0))
        theme = t.ThemeColor(type=t.ThemeColorType.TEXT2, tint=-0.5)
        theme.tint = 0.25
        self.assertEqual((theme.color_type, theme.tint), (int(t.ThemeColorType.TEXT2), 0.25))
        tc = t.Workbook().create_tabrix_color()
        self.assertEqual((tc.type, tc.argb, tc.color_index), (int(t.ColorType.AUTOMATIC), 0, -1))
        tc.color_index = 10
        self.assertEqual((tc.type, tc.color_index, tc.argb), (int(t.ColorType.INDEXED_COLOR), 10, -65536))
        tc.theme_color = t.ThemeColor(t.ThemeColorType.ACCENT1, 0)
        self.assertEqual((tc.type, tc.theme_color.color_type), (int(t.ColorType.THEME), int(t.ThemeColorType.ACCENT1)))
        self.assertIn(OUT_OF_RANGE, clr_error(self, setattr, tc, "transparency", 2.0))

    def test_a_style_of_a_disposed_workbook(self):
        with t.Workbook() as wb:
            style = wb.create_style()
        self.assertIn("ObjectDisposedException", clr_error(self, getattr, style, "font"))

    def test_factory(self):
        factory = t.TabrixFactory()
        first, second = factory.create_style(), factory.create_style()
        first.font.is_bold = True
        self.assertFalse(second.font.is_bold)
        self.assertEqual(first.font.name, "Calibri")


class Leaks(leak_check.LeakCheckMixin, unittest.TestCase):
    def test_style_operations_release_what_they_make(self):
        wb, cells = sheet_cells()
        cell, style, flag = cells.get("B2"), wb.create_style(), t.StyleFlag()
        flag.font_bold = True
        theme = t.ThemeColor(t.ThemeColorType.ACCENT3, 0.5)
        outputs = [[], [], [], []]

        def read_parts():
            shown = cell.get_style()
            shown.font.name, shown.borders.diagonal_color, shown.foreground_theme_color, shown.parent_style

        def write_back():
            style.font.is_bold = not style.font.is_bold
            cell.set_style(style, flag)
            style.foreground_theme_color = theme

        def refused():
            try:
                style.indent_level = 999
            except RuntimeError:
                pass

        def row(name, operation, *reused):
            return (name, operation, [(type(obj).__name__, obj) for obj in reused])

        self.check_table([
            row("parts of a read style", read_parts, cell),
            row("style applied with a flag", write_back, cell, style, flag, theme),
            row("out-lists of a gradient", lambda: style.get_two_color_gradient(*outputs), style),
            row("refused value", refused, style),
            row("named style", lambda: wb.get_named_style("Good").font, wb),
        ])


if __name__ == "__main__":
    unittest.main()
