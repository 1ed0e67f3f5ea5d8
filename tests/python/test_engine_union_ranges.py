"""Union ranges over the engine from Python (WorksheetCollection.create_union_range, their areas,
values, merges, names, union and intersection), the typed arrays of ranges and names
(Range.hyperlinks, UnionRange.hyperlinks, Name.get_ranges, Name.get_referred_areas), the range
lists (Duvov.ranges, Range.union), and the shifts of Duvov.insert_range, delete_range and
insert_cut_duvov with the references that follow them."""

import json
import unittest

import orvane.pictora as pictora
import orvane.tabrix as t
from tests.python.support import clr_error

S = t.ShiftType


def addresses(union):
    return [r.address for r in union.ranges]


def borders_of(cell):
    return json.loads(cell.get_style().to_json())["Borders"]


def grid(cells, rows, columns):
    return [[cells.get(r, c).value for c in range(columns)] for r in range(rows)]


class UnionRanges(unittest.TestCase):
    def setUp(self):
        self.wb = t.Workbook()
        self.sheets = self.wb.worksheets
        self.sheet = self.sheets.get(0)
        self.cells = self.sheet.duvov
        self.other = self.sheets.add("Other")

    def test_shape_of_a_union(self):
        cases = [
            # address, (first_row, first_column, row_count, column_count, cell_count, range_count), areas
            ("A1:B2,D4", (0, 0, 4, 4, 5, 2), ["A1:B2", "D4"]),
            ("Sheet1!$C$3:$D$4", (2, 2, 2, 2, 4, 1), ["C3:D4"]),
            ("B2:C3,C3:D4", (1, 1, 3, 3, 7, 2), ["B2:C3", "C3:D4"]),   # the shared cell once
            ("A1,A1", (0, 0, 1, 1, 1, 1), ["A1"]),                     # the same area once
            ("'Sheet1'!E:E, 2:2", (0, 0, 1048576, 16384, 1048576 + 16383, 2), ["E:E", "2:2"]),
        ]
        for address, shape, areas in cases:
            with self.subTest(address=address):
                u = self.sheets.create_union_range(address, 0)
                self.assertIsInstance(u, t.UnionRange)
                self.assertEqual((u.first_row, u.first_column, u.row_count, u.column_count, u.cell_count,
                                  u.range_count), shape)
                self.assertTrue(u.has_range)
                self.assertEqual(addresses(u), areas)
                self.assertTrue(all(isinstance(r, t.Range) for r in u.ranges))
        u = self.sheets.create_union_range("A1:B2,D4", 0)
        self.assertEqual(u.refers_to, "=Sheet1!$A$1:$B$2,Sheet1!$D$4")
        self.assertEqual(self.sheets.create_union_range("A1", 1).ranges[0].worksheet.name, "Other")

    def test_bad_addresses_change_nothing(self):
        cases = [
            ("A1,Nowhere!B2", 0, "System.ArgumentException"),
            ("A1,Other!B2", 0, "System.ArgumentException"),   # one sheet per union
            ("A1:1B", 0, "System.ArgumentException"),
            ("B2:A1", 0, "System.ArgumentException"),
            ("", 0, "System.ArgumentException"),
            ("A1,,B2", 0, "System.ArgumentException"),
            ("XFE1", 0, "System.ArgumentOutOfRangeException"),
            ("A1", 2, "System.ArgumentOutOfRangeException"),
            ("A1", -1, "System.ArgumentOutOfRangeException"),
            (None, 0, "System.ArgumentNullException"),
        ]
        for address, sheet, error in cases:
            with self.subTest(address=address, sheet=sheet):
                self.assertIn(error, clr_error(self, self.sheets.create_union_range, address, sheet))

    def test_union_and_intersection(self):
        u = self.sheets.create_union_range("A1:B2,D4", 0)
        r = self.cells.create_range
        cases = [
            (u.union, "C1:C2", ["A1:B2", "D4", "C1:C2"]),
            (u.union, self.sheets.create_union_range("D4,F6", 0), ["A1:B2", "D4", "F6"]),
            (u.union, [r("E5"), r("A1:B2")], ["A1:B2", "D4", "E5"]),
            (u.union, (r("H8"),), ["A1:B2", "D4", "H8"]),
            (u.intersect, "B2:D4", ["B2", "D4"]),
            (u.intersect, self.sheets.create_union_range("A1,A2:C2", 0), ["A1", "A2:B2"]),
            (u.intersect, [r("B1:B9")], ["B1:B2"]),
        ]
        for method, other, expected in cases:
            with self.subTest(method=method.__name__, other=other):
                self.assertEqual(addresses(method(other)), expected)
        # Nothing in common gives None; the union itself is unchanged by all this.
        self.assertIsNone(u.intersect("F1:F9"))
        self.assertEqual(addresses(u), ["A1:B2", "D4"])
        # One Range is none of the three overloads: the list of their messages.
        with self.assertRaises(TypeError) as caught:
            u.union(r("A1"))
        self.assertEqual(len(caught.exception.args[0]), 3)
        other_sheet = self.other.duvov.create_range("A1")
        refusals = [
            (u.union, [other_sheet], "System.ArgumentException"),
            (u.intersect, self.sheets.create_union_range("A1", 1), "System.ArgumentException"),
            (u.union, [None], "System.ArgumentException"),
            (u.union, None, "System.ArgumentNullException"),
            (u.intersect, "A1,Other!B1", "System.ArgumentException"),
        ]
        for method, other, error in refusals:
            with self.subTest(method=method.__name__, refused=other):
                self.assertIn(error, clr_error(self, method, other))

    def test_values(self):
        u = self.sheets.create_union_range("A1:B2,D4", 0)
        u.value = 5
        self.assertEqual(grid(self.cells, 4, 4),
                         [[5, 5, None, None], [5, 5, None, None], [None, None, None, None], [None, None, None, 5]])
        self.cells.get("B2").put_value("x")
        self.assertEqual(u.value, [[[5, 5], [5, "x"]], 5])
        self.assertEqual(self.sheets.create_union_range("B1:B2", 0).value, [[5], ["x"]])
        self.assertEqual(self.sheets.create_union_range("B2", 0).value, "x")
        u.put_value("12", True, False)
        self.assertEqual([self.cells.get(n).value for n in ("A1", "B2", "D4")], [12, 12, 12])
        u.put_value("12", False, False)
        self.assertEqual(self.cells.get("D4").value, "12")
        self.assertIn("System.ArgumentException", clr_error(self, setattr, u, "value", [1, 2]))
        # A write cutting an array formula is refused before any cell changes.
        self.cells.get("F1").set_array_formula("={1,2}", 1, 2)
        cut = self.sheets.create_union_range("A1,G1", 0)
        for call in (lambda: setattr(cut, "value", 9), lambda: cut.put_value("9", True, False)):
            self.assertIn("System.InvalidOperationException", clr_error(self, call))
            self.assertEqual(self.cells.get("A1").value, "12")

    def test_merge_and_unmerge(self):
        def merged():
            return sorted((a.start_row, a.start_column, a.end_row, a.end_column) for a in self.cells.merged_duvov)

        u = self.sheets.create_union_range("A1:B2,D4:E4,G7", 0)
        u.merge()
        self.assertEqual(merged(), [(0, 0, 1, 1), (3, 3, 3, 4)])
        u.merge()   # merging the same areas again is no conflict
        self.assertEqual(merged(), [(0, 0, 1, 1), (3, 3, 3, 4)])
        u.un_merge()
        self.assertEqual(merged(), [])
        refusals = ["A1:B2,B2:C3", "A1:B2,D4"]
        self.cells.merge(3, 2, 1, 2)  # C4:D4
        for address in refusals:
            with self.subTest(address=address):
                self.assertIn("System.InvalidOperationException",
                              clr_error(self, self.sheets.create_union_range(address, 0).merge))
                self.assertEqual(merged(), [(3, 2, 3, 3)])

    def test_names(self):
        one = self.sheets.create_union_range("C3:D5", 0)
        self.assertIsNone(one.name)
        one.name = "Block"
        self.assertEqual(one.name, "Block")
        self.assertEqual(self.sheets.names.get("Block").refers_to, "=Sheet1!$C$3:$D$5")
        # The formula grammar has no union operator: a name holds one area.
        two = self.sheets.create_union_range("A1,B2", 0)
        self.assertIn("System.NotSupportedException", clr_error(self, setattr, two, "name", "Two"))
        self.assertEqual(len(self.sheets.names), 1)

    def test_hyperlinks_of_ranges_and_unions(self):
        links = self.sheet.hyperlinks
        links.add("B2", 1, 1, "https://example.org/b2")
        links.add("D4", 2, 2, "https://example.org/d4")   # D4:E5
        cases = [
            (self.cells.create_range("A1:B2"), ["https://example.org/b2"]),
            (self.cells.create_range("E5:F9"), ["https://example.org/d4"]),
            (self.cells.create_range("A1:Z99"), ["https://example.org/b2", "https://example.org/d4"]),
            (self.cells.create_range("C3"), []),
            (self.sheets.create_union_range("B2,E5", 0), ["https://example.org/b2", "https://example.org/d4"]),
            (self.sheets.create_union_range("A9,C3", 0), []),
        ]
        for owner, expected in cases:
            with self.subTest(owner=getattr(owner, "address", None) or owner.refers_to):
                found = owner.hyperlinks
                self.assertEqual([h.address for h in found], expected)
                self.assertTrue(all(isinstance(h, t.Hyperlink) for h in found))
        # The hyperlinks are the sheet's own: a change through one shows in the sheet's list.
        self.cells.create_range("B2").hyperlinks[0].address = "https://example.org/new"
        self.assertEqual(links[0].address, "https://example.org/new")

    def test_ranges_and_areas_of_names(self):
        names = self.sheets.names
        for text, refers_to in [("Block", "=Sheet1!$B$2:$C$3"), ("Cell", "=Other!$A$1"), ("Rate", "=0.07")]:
            names.add(text)
            names.get(text).refers_to = refers_to
        self.cells.get("B2").put_value(4)
        cases = [
            ("Block", [("Sheet1", "B2:C3")], [("Sheet1", 1, 1, 2, 2, True)]),
            ("Cell", [("Other", "A1")], [("Other", 0, 0, 0, 0, False)]),
            ("Rate", None, None),   # no references
        ]
        for text, ranges, areas in cases:
            with self.subTest(name=text):
                name = names.get(text)
                got = name.get_ranges()
                self.assertEqual(got if got is None else [(r.worksheet.name, r.address) for r in got], ranges)
                got = name.get_referred_areas(True)
                self.assertEqual(got if got is None else
                                 [(a.sheet_name, a.start_row, a.start_column, a.end_row, a.end_column, a.is_area)
                                  for a in got], areas)
        self.assertEqual(names.get("Block").get_referred_areas(False)[0].get_values(), [[4, None], [None, None]])


class UnionStylesAndCopies(unittest.TestCase):
    def setUp(self):
        self.wb = t.Workbook()
        self.sheets = self.wb.worksheets
        self.cells = self.sheets.get(0).duvov
        self.union = self.sheets.create_union_range("A1:B2,D4", 0)

    def bold_red(self):
        style = self.wb.create_style()
        style.font.is_bold = True
        style.font.color = pictora.Color.from_argb(0xFFFF0000)
        return style

    def test_set_and_apply_style(self):
        inside, outside = ["A1", "B2", "D4"], ["C3", "E4", "D5"]
        self.union.set_style(self.bold_red())
        for name in inside:
            font = self.cells.get(name).get_style().font
            self.assertEqual((font.is_bold, font.color.to_argb()), (True, 0xFFFF0000))
        for name in outside:
            self.assertFalse(self.cells.get(name).get_style().font.is_bold)
        # apply_style takes only the parts the flag names.
        other = self.sheets.create_union_range("F1,G2:G3", 0)
        flag = t.StyleFlag()
        flag.font_bold = True
        other.apply_style(self.bold_red(), flag)
        font = self.cells.get("G3").get_style().font
        self.assertEqual((font.is_bold, font.color.to_argb() == 0xFFFF0000), (True, False))
        for call, error in [
            (lambda: self.union.set_style(None), "System.ArgumentNullException"),
            (lambda: other.apply_style(None, flag), "System.ArgumentNullException"),
            (lambda: other.apply_style(self.bold_red(), None), "System.ArgumentNullException"),
        ]:
            with self.subTest(error=error):
                self.assertIn(error, clr_error(self, call))
        with self.assertRaises(TypeError):
            self.union.set_style(self.bold_red(), True)

    def test_outline_borders_of_each_area(self):
        B = t.CellBorderType
        red = pictora.Color.from_argb(0xFFFF0000)
        self.union.set_outline_borders(B.THICK, red)
        thick = {"LineStyle": int(B.THICK), "Color": "#FFFF0000"}
        expected = {
            "A1": {"Top": thick, "Left": thick},
            "B2": {"Bottom": thick, "Right": thick},
            "D4": {"Top": thick, "Bottom": thick, "Left": thick, "Right": thick},
            "C3": {},
        }
        for name, sides in expected.items():
            with self.subTest(cell=name):
                self.assertEqual(borders_of(self.cells.get(name)), sides)
        other = self.sheets.create_union_range("F1,H1", 0)
        other.set_outline_borders([B.THIN, B.DOUBLE, B.HAIR, B.DASHED], [red] * 4)
        self.assertEqual({side: line["LineStyle"] for side, line in borders_of(self.cells.get("H1")).items()},
                         {"Top": int(B.THIN), "Bottom": int(B.DOUBLE), "Left": int(B.HAIR), "Right": int(B.DASHED)})
        # A refused array changes no area.
        fresh = self.sheets.create_union_range("J1,L1", 0)
        for styles, colors, error in [([B.THIN] * 3, [red] * 4, "System.ArgumentException"),
                                      (None, None, "System.ArgumentNullException")]:
            with self.subTest(error=error):
                self.assertIn(error, clr_error(self, fresh.set_outline_borders, styles, colors))
                self.assertEqual((borders_of(self.cells.get("J1")), borders_of(self.cells.get("L1"))), ({}, {}))

    def test_copy_area_by_area(self):
        c = self.cells
        c.import_object_array([[1, 2], [3, 4]], 0, 0, False)
        c.get("D4").put_value("d")
        c.get("B1").set_style(self.bold_red())
        target = self.sheets.create_union_range("F1:G2,H5", 0)
        target.copy(self.union, t.PasteOptions())
        self.assertEqual(grid(c, 5, 8)[0][5:7] + grid(c, 5, 8)[1][5:7], [1, 2, 3, 4])
        self.assertEqual(c.get("H5").value, "d")
        self.assertTrue(c.get("G1").get_style().font.is_bold)
        # One area goes into each area of the target; options may be None.
        single = self.sheets.create_union_range("A1", 0)
        many = self.sheets.create_union_range("J1,K3", 0)
        many.copy(single, None)
        self.assertEqual((c.get("J1").value, c.get("K3").value), (1, 1))
        # From another sheet.
        other = self.sheets.add("Other")
        other.duvov.get("A1").put_value("far")
        self.sheets.create_union_range("M1", 0).copy(self.sheets.create_union_range("A1", 1), None)
        self.assertEqual(c.get("M1").value, "far")

    def test_refused_copies_change_nothing(self):
        c = self.cells
        c.import_object_array([[1, 2], [3, 4]], 0, 0, False)
        three = self.sheets.create_union_range("F1,G1,H1", 0)
        edge = self.sheets.create_union_range("XFD1,F5", 0)
        for target, source, error in [
            (three, self.union, "System.ArgumentException"),            # two areas into three
            (edge, self.union, "System.ArgumentOutOfRangeException"),   # A1:B2 would leave the sheet
            (three, None, "System.ArgumentNullException"),
        ]:
            with self.subTest(error=error):
                self.assertIn(error, clr_error(self, target.copy, source, None))
                self.assertEqual([c.get(n).value for n in ("F1", "G1", "H1", "XFD1", "F5")], [None] * 5)
        with self.assertRaises(TypeError):
            three.copy(self.union)


class Shifts(unittest.TestCase):
    def setUp(self):
        self.wb = t.Workbook()
        self.sheets = self.wb.worksheets
        self.cells = self.sheets.get(0).duvov
        self.cells.import_object_array([[1, 2, 3], [4, 5, 6], [7, 8, 9]], 0, 0, False)
        self.cells.get("F1").formula = "=A2+B2+C2"
        self.cells.get("G1").formula = "=SUM(B1:B3)"
        self.other = self.sheets.add("Other").duvov
        self.other.get("A1").formula = "=Sheet1!B2"
        self.sheets.names.add("Mid")
        self.sheets.names.get("Mid").refers_to = "=Sheet1!$B$2"

    def state(self):
        return (grid(self.cells, 4, 3), self.cells.get("F1").formula, self.cells.get("G1").formula,
                self.other.get("A1").formula, self.sheets.names.get("Mid").refers_to)

    def test_shifts_move_cells_and_references(self):
        area = t.CellArea.create_cell_area
        cases = [
            ("insert B2 down", lambda c: c.insert_range(area("B2", "B2"), S.DOWN),
             ([[1, 2, 3], [4, None, 6], [7, 5, 9], [None, 8, None]],
              "=A2+B3+C2", "=SUM(B1:B4)", "=Sheet1!B3", "=Sheet1!$B$3")),
            ("insert B2:C2 right by 2", lambda c: c.insert_range(area("B2", "C2"), 2, S.RIGHT),
             ([[1, 2, 3], [4, None, None], [7, 8, 9], [None, None, None]],
              "=A2+D2+E2", "=SUM(B1:B3)", "=Sheet1!D2", "=Sheet1!$D$2")),
            ("insert B1 down, other sheets left alone", lambda c: c.insert_range(area("B1", "B1"), 1, S.DOWN, False),
             ([[1, None, 3], [4, 2, 6], [7, 5, 9], [None, 8, None]],
              "=A2+B3+C2", "=SUM(B2:B4)", "=Sheet1!B2", "=Sheet1!$B$3")),
            ("delete B2 up", lambda c: c.delete_range(1, 1, 1, 1, S.UP),
             ([[1, 2, 3], [4, 8, 6], [7, None, 9], [None, None, None]],
              "=A2+#REF!+C2", "=SUM(B1:B2)", "=Sheet1!#REF!", "=Sheet1!#REF!")),
            ("delete A2:B2 left", lambda c: c.delete_range(1, 0, 1, 1, S.LEFT),
             ([[1, 2, 3], [6, None, None], [7, 8, 9], [None, None, None]],
              "=#REF!+#REF!+A2", "=SUM(B1:B3)", "=Sheet1!#REF!", "=Sheet1!#REF!")),
            ("insert whole rows", lambda c: c.insert_range(area("A2", "XFD2"), S.DOWN),
             ([[1, 2, 3], [None, None, None], [4, 5, 6], [7, 8, 9]],
              "=A3+B3+C3", "=SUM(B1:B4)", "=Sheet1!B3", "=Sheet1!$B$3")),
        ]
        for label, shift, expected in cases:
            with self.subTest(label):
                self.setUp()
                shift(self.cells)
                self.assertEqual(self.state(), expected)

    def test_refused_shifts_change_nothing(self):
        area = t.CellArea.create_cell_area
        self.cells.merge(0, 2, 2, 2)   # C1:D2, across the band of column C alone
        self.cells.get("A5").set_array_formula("={1;2}", 2, 1)
        last = self.cells.get(1048575, 1)
        last.put_value("bottom")
        cases = [
            (lambda: self.cells.insert_range(area("B2", "B2"), S.UP), "System.ArgumentException"),
            (lambda: self.cells.delete_range(1, 1, 1, 1, S.DOWN), "System.ArgumentException"),
            (lambda: self.cells.insert_range(area("B2", "B2"), 7, S.DOWN), "System.InvalidOperationException"),
            (lambda: self.cells.insert_range(area("B2", "B2"), 0, S.DOWN), "System.ArgumentOutOfRangeException"),
            (lambda: self.cells.insert_range(area("C1", "C1"), S.DOWN), "System.InvalidOperationException"),
            (lambda: self.cells.delete_range(0, 2, 0, 2, S.UP), "System.InvalidOperationException"),
            # Inside the array formula A5:A6 (one the band holds whole moves with it, as LibreOffice moves it).
            (lambda: self.cells.insert_range(area("A6", "A6"), S.DOWN), "System.InvalidOperationException"),
            (lambda: self.cells.insert_range(area("B3", "B3"), S.DOWN), "System.InvalidOperationException"),
            (lambda: self.cells.delete_range(2, 1, 1, 1, S.UP), "System.ArgumentException"),
        ]
        before = self.state()
        for call, error in cases:
            with self.subTest(error=error):
                self.assertIn(error, clr_error(self, call))
                self.assertEqual(self.state(), before)
        self.assertEqual(last.value, "bottom")

    def test_insert_cut_cells(self):
        # (cut, row, column, shift, cells A1:C4, formula F1, formula G1); F1 refers to C3 and G1 to A1.
        cases = [
            ("C3", 0, 0, S.DOWN, [[9, 2, 3], [1, 5, 6], [4, 8, None], [7, None, None]], "=A1*10", "=A2"),
            ("A3:C3", 0, 0, S.DOWN, [[7, 8, 9], [1, 2, 3], [4, 5, 6], [None, None, None]], "=C1*10", "=A2"),
            ("B3", 1, 0, S.RIGHT, [[1, 2, 3], [8, 4, 5], [7, None, 9], [None, None, None]], "=C3*10", "=A1"),
        ]
        for cut, row, column, shift, values, f1, g1 in cases:
            with self.subTest(cut=cut, row=row, column=column):
                self.setUp()
                self.cells.get("F1").formula = "=C3*10"
                self.cells.get("G1").formula = "=A1"
                self.cells.insert_cut_duvov(self.cells.create_range(cut), row, column, shift)
                self.assertEqual((grid(self.cells, 4, 3), self.cells.get("F1").formula, self.cells.get("G1").formula),
                                 (values, f1, g1))
        self.setUp()
        r = self.cells.create_range
        refusals = [
            ((r("A1:B1"), 0, 1, S.DOWN), "System.InvalidOperationException"),   # over itself
            ((r("A2:B2"), 0, 1, S.DOWN), "System.InvalidOperationException"),   # the shift splits it
            ((r("A1"), 5, 5, S.UP), "System.ArgumentException"),
            ((self.other.create_range("A1"), 5, 5, S.DOWN), "System.ArgumentException"),
            ((None, 5, 5, S.DOWN), "System.ArgumentNullException"),
        ]
        before = self.state()
        for args, error in refusals:
            with self.subTest(error=error, args=args[1:]):
                self.assertIn(error, clr_error(self, self.cells.insert_cut_duvov, *args))
                self.assertEqual(self.state(), before)

    def test_shifts_carry_comments_hyperlinks_and_merges(self):
        sheet = self.sheets.get(0)
        sheet.comments[sheet.comments.add("B3")].note = "moves"
        sheet.hyperlinks.add("B3", 1, 1, "https://example.org")
        self.cells.merge(4, 1, 2, 1)   # B5:B6
        self.cells.insert_range(t.CellArea.create_cell_area("B1", "B2"), S.DOWN)
        self.assertEqual(self.cells.get("B5").comment.note, "moves")
        self.assertIsNone(self.cells.get("B3").comment)
        self.assertEqual([h.area.start_row for h in sheet.hyperlinks], [4])
        self.assertEqual([(a.start_row, a.end_row) for a in self.cells.merged_duvov], [(6, 7)])
        # Deleting the cells that hold them removes them.
        self.cells.delete_range(4, 1, 7, 1, S.UP)
        self.assertEqual((len(sheet.comments), len(sheet.hyperlinks), len(self.cells.merged_duvov)), (0, 0, 0))


class RangeLists(unittest.TestCase):
    def setUp(self):
        self.wb = t.Workbook()
        self.cells = self.wb.worksheets.get(0).duvov
        self.r = self.cells.create_range

    def test_ranges_of_the_cells(self):
        ranges = self.cells.ranges
        self.assertIsInstance(ranges, t.RangeCollection)
        self.assertEqual(len(ranges), 0)
        self.cells.add_range(self.r("A1:B2"))
        self.assertEqual(ranges.add(self.r("C3")), 1)
        self.assertIsNone(ranges.append(self.r("A1:B2")))
        # One collection per sheet: every read shows the same ranges.
        self.assertEqual([x.address for x in self.cells.ranges], ["A1:B2", "C3", "A1:B2"])
        cases = [
            (lambda: ranges.index_of(self.r("A1:B2"), 1), 2),
            (lambda: ranges.index_of(self.r("A1:B2"), 0, 2), 0),
            (lambda: ranges.index_of(self.r("C3"), 2, 1), -1),
            (lambda: ranges.last_index_of(self.r("A1:B2")), 2),
            (lambda: ranges.last_index_of(self.r("A1:B2"), 1), 0),
            (lambda: ranges.last_index_of(self.r("C3"), 2, 1), -1),
            (lambda: ranges.index(self.r("C3")), 1),
            (lambda: ranges.count(self.r("A1:B2")), 2),
            (lambda: ranges.index_of(None, 0), -1),
        ]
        for call, expected in cases:
            with self.subTest(expected=expected):
                self.assertEqual(call(), expected)
        del ranges[0]
        self.assertEqual(len(self.cells.ranges), 2)
        refusals = [
            (lambda: ranges.index_of(self.r("C3"), 3), "System.ArgumentOutOfRangeException"),
            (lambda: ranges.last_index_of(self.r("C3"), 2), "System.ArgumentOutOfRangeException"),
            (lambda: ranges.add(self.wb.worksheets.add("Other").duvov.create_range("A1")), "System.ArgumentException"),
            (lambda: self.cells.add_range(None), "System.ArgumentNullException"),
            (lambda: ranges.copy_to(None), "System.ArgumentNullException"),
        ]
        for call, error in refusals:
            with self.subTest(error=error):
                self.assertIn(error, clr_error(self, call))
        self.assertEqual(len(ranges), 2)

    def test_capacity_as_a_list_keeps_it(self):
        ranges = self.cells.ranges
        self.assertEqual(ranges.capacity, 0)
        seen = []
        for i in range(9):
            ranges.add(self.r(i, 0, 1, 1))
            seen.append(ranges.capacity)
        self.assertEqual(seen, [4, 4, 4, 4, 8, 8, 8, 8, 16])   # grows by doubling, never below the count
        ranges.capacity = 40
        self.assertEqual(self.cells.ranges.capacity, 40)        # the one list of the sheet
        del ranges[0:5]
        ranges.clear()
        self.assertEqual(ranges.capacity, 40)                    # removing keeps it
        for i in range(3):
            ranges.append(self.r(i, 0, 1, 1))
        ranges.capacity = 3
        self.assertEqual(ranges.capacity, 3)
        ranges.append(self.r("Z9"))
        self.assertEqual(ranges.capacity, 6)
        for value in (3, -1):
            with self.subTest(value=value):
                self.assertIn("System.ArgumentOutOfRangeException", clr_error(self, setattr, ranges, "capacity", value))
                self.assertEqual(ranges.capacity, 6)

    def test_binary_search_in_sorted_lists(self):
        ranges = self.cells.ranges
        cases = [("A1", 0), ("A1:B2", 1), ("C3", 3), ("D1", 2), ("B1", ~2), ("Z99", ~4)]
        # Sorted by first row, first column, then the last cell.
        for address in ["A1", "A1:B2", "D1", "C3"]:
            ranges.add(self.r(address))
        for address, expected in cases:
            with self.subTest(address=address):
                self.assertEqual(ranges.binary_search(self.r(address)), expected)
        self.cells.get("E1").formula = "=A1+B2+C3"
        areas = self.cells.get("E1").get_precedents()
        self.assertEqual(areas.binary_search(areas[1]), 1)
        self.assertEqual(areas.index_of(areas[2], 0), 2)
        self.assertEqual(areas.last_index_of(areas[0]), 0)

    def test_range_union(self):
        cases = [
            ("A1:A2", "A3:A5", ["A1:A5"]),      # one column, adjoining rows
            ("A1:B1", "C1:D1", ["A1:D1"]),      # one row, adjoining columns
            ("A1:C3", "B2", ["A1:C3"]),         # one holds the other
            ("B2", "A1:C3", ["A1:C3"]),
            ("A1:A3", "A2:A6", ["A1:A6"]),      # overlapping
            ("A1", "C3", ["A1", "C3"]),
            ("A1:A2", "B3:B4", ["A1:A2", "B3:B4"]),
        ]
        for first, second, expected in cases:
            with self.subTest(first=first, second=second):
                self.assertEqual([x.address for x in self.r(first).union(self.r(second))], expected)
        other = self.wb.worksheets.add("Other").duvov.create_range("A1")
        self.assertIn("System.ArgumentException", clr_error(self, self.r("A1").union, other))
        self.assertIn("System.ArgumentNullException", clr_error(self, self.r("A1").union, None))


if __name__ == "__main__":
    unittest.main()
