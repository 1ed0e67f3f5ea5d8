"""Copies carry what their cells carry: rules and validations (extended on their sheet, new on
another), comments with their threads, hyperlinks and merges, as the paste type says; a refused
copy changes nothing. A hyperlink's text is its cell's value, and a cleared cell stays clear through
a save."""

import csv
import json
import os
import shutil
import tempfile
import unittest

import orvane.tabrix as t

from tests.python.file_support import has_openpyxl, run_checked, run_openpyxl
from tests.python.support import clr_error

P = t.PasteType


def area(text):
    first, _, last = text.partition(":")
    return t.CellArea.create_cell_area(first, last or first)


def names(cell_areas):
    return sorted("%d,%d:%d,%d" % (a.start_row, a.start_column, a.end_row, a.end_column) for a in cell_areas)


def options(paste_type=P.ALL, skip_blanks=False, transpose=False):
    o = t.PasteOptions()
    o.paste_type, o.skip_blanks, o.transpose = paste_type, skip_blanks, transpose
    return o


class Fixture(unittest.TestCase):
    """A1:A3 hold 1, 2, 3 under a cell-value rule and a whole-number validation; A1 has a comment with
    a thread of one reply, B1 a link and a bold style."""

    def setUp(self):
        self.wb = t.Workbook()
        self.ws = self.wb.worksheets.get(0)
        self.cells = self.ws.duvov
        for r in range(3):
            self.cells.get(r, 0).put_value(r + 1)
        formats = self.ws.conditional_formattings
        self.rule = formats[formats.add()]
        self.rule.add_area(area("A1:A3"))
        self.rule.add_condition(t.FormatConditionType.CELL_VALUE, t.OperatorType.GREATER_THAN, "1", None)
        self.validation = self.ws.validations[self.ws.validations.add(area("A1:A3"))]
        self.validation.type = t.ValidationType.WHOLE_NUMBER
        self.validation.operator = t.OperatorType.BETWEEN
        self.validation.formula1, self.validation.formula2 = "0", "9"
        self.ws.comments[self.ws.comments.add("A1")].note = "first"
        self.ws.hyperlinks.add("B1", 1, 1, "https://example.org/")
        style = self.cells.get("B1").get_style()
        style.font.is_bold = True
        self.cells.get("B1").set_style(style)

    def rule_areas(self, ws=None):
        ws = ws or self.ws
        return [names(f.get_cell_area(i) for i in range(f.range_count)) for f in ws.conditional_formattings]

    def validation_areas(self, ws=None):
        return [names(v.areas) for v in (ws or self.ws).validations]

    def snapshot(self):
        return ([[self.cells.get(r, c).value for c in range(8)] for r in range(10)], self.rule_areas(),
                self.validation_areas(), [(c.row, c.column, c.note) for c in self.ws.comments],
                [(h.area.start_row, h.area.start_column, h.address) for h in self.ws.hyperlinks],
                names(self.cells.merged_duvov))


class RangeCopies(Fixture):
    def test_rules_validations_and_comments_follow_the_copy(self):
        self.cells.create_range(5, 3, 3, 1).copy(self.cells.create_range("A1:A3"))
        self.assertEqual(self.rule_areas(), [["0,0:2,0", "5,3:7,3"]])
        self.assertEqual(self.validation_areas(), [["0,0:2,0", "5,3:7,3"]])
        self.assertEqual(sorted((c.row, c.column, c.note) for c in self.ws.comments), [(0, 0, "first"), (5, 3, "first")])
        self.assertEqual([self.cells.get(r, 3).value for r in range(5, 8)], [1, 2, 3])

    def test_a_copy_onto_a_rules_own_cells_keeps_the_rule(self):
        # A2:A4 onto A1:A3: the rule and the validation, the objects they were, cover the copies of
        # A2:A3 (A4 has neither).
        self.cells.get("A4").put_value(4)
        self.cells.create_range("A1").copy(self.cells.create_range("A2:A4"))
        self.assertEqual(names(self.rule.get_cell_area(i) for i in range(self.rule.range_count)), ["0,0:1,0"])
        self.assertEqual((names(self.validation.areas), self.validation.formula2), (["0,0:1,0"], "9"))
        self.assertEqual([self.cells.get(r, 0).value for r in range(4)], [2, 3, 4, 4])

    def test_a_copy_to_another_sheet_makes_rules_of_its_own(self):
        other = self.wb.worksheets.get(self.wb.worksheets.add())
        other.duvov.create_range("C2").copy(self.cells.create_range("A2:B3"))
        self.assertEqual(self.rule_areas(other), [["1,2:2,2"]])
        self.assertEqual(self.validation_areas(other), [["1,2:2,2"]])
        self.assertEqual(self.rule_areas(), [["0,0:2,0"]])
        self.assertEqual(other.validations[0].formula2, "9")

    def test_a_copy_over_a_rule_cuts_it_and_keeps_its_formula_for_its_cells(self):
        # A custom validation whose formula reads the cell beside: cut at its first cell, it reads
        # from its new first cell what it read there before.
        v = self.ws.validations[self.ws.validations.add(area("E1:E4"))]
        v.type = t.ValidationType.CUSTOM
        v.formula1 = "=F1>0"
        self.cells.create_range("E1").copy(self.cells.create_range("H9"))
        self.assertEqual(self.validation_areas()[1], ["1,4:3,4"])
        self.assertEqual(self.ws.validations[1].formula1, "F2>0")

    def test_a_rules_formula_is_written_for_the_first_cell_of_its_copies(self):
        # A custom validation over E2:E3 reading the cell beside: copied to another sheet's C5, the
        # new one reads beside C5; covered whole by a copy of E1:E4 one row down, it covers the
        # copies of its cells, E3:E4, and reads beside E3.
        v = self.ws.validations[self.ws.validations.add(area("E2:E3"))]
        v.type = t.ValidationType.CUSTOM
        v.formula1 = "=F2>0"
        other = self.wb.worksheets.get(self.wb.worksheets.add())
        other.duvov.create_range("C5").copy(self.cells.create_range("E2:E3"))
        self.assertEqual((self.validation_areas(other), other.validations[0].formula1), ([["4,2:5,2"]], "D5>0"))
        self.cells.create_range("E2").copy(self.cells.create_range("E1:E4"))
        self.assertEqual((self.validation_areas()[1], v.formula1), (["2,4:3,4"], "F3>0"))

    def test_each_paste_type_carries_its_part(self):
        c = self.cells
        c.get("A1").formula = "=B1+1"
        c.get("B1").put_value(5)
        style = c.get("A1").get_style()
        style.custom = "0.000"
        style.set_border(t.BorderType.TOP_BORDER, t.CellBorderType.THIN, None)
        c.get("A1").set_style(style)
        # (paste type, what D1 holds: value, formula, number format, top border, comment, validated)
        cases = [
            (P.ALL, 6, "=E1+1", "0.000", True, "first", True),
            (P.ALL_EXCEPT_BORDERS, 6, "=E1+1", "0.000", False, "first", True),
            (P.FORMULAS, 6, "=E1+1", "", False, None, False),
            (P.FORMULAS_AND_NUMBER_FORMATS, 6, "=E1+1", "0.000", False, None, False),
            (P.VALUES_AND_NUMBER_FORMATS, 6, "", "0.000", False, None, False),
            (P.VALUES, 6, "", "", False, None, False),
            (P.FORMATS, None, "", "0.000", True, None, False),
            (P.COMMENTS, None, "", "", False, "first", False),
            (P.VALIDATION, None, "", "", False, None, True),
            (P.COLUMN_WIDTHS, None, "", "", False, None, False),
        ]
        for paste_type, value, formula, number_format, border, note, validated in cases:
            with self.subTest(paste_type=paste_type):
                wb = t.Workbook()
                wb.copy(self.wb)
                cells = wb.worksheets.get(0).duvov
                cells.get("E1").put_value(5)
                cells.create_range("D1").copy(cells.create_range("A1:B1"), options(paste_type))
                d1 = cells.get("D1")
                comments = {(n.row, n.column): n.note for n in wb.worksheets.get(0).comments}
                got = (d1.value, d1.formula if d1.is_formula else "", d1.get_style().custom,
                       "Top" in json.loads(d1.get_style().to_json())["Borders"],
                       comments.get((0, 3)),
                       any(a.start_row == 0 and a.start_column == 3 for v in wb.worksheets.get(0).validations
                           for a in v.areas))
                self.assertEqual(got, (value, formula, number_format, border, note, validated))

    def test_widths_heights_transpose_and_skipping_blanks(self):
        c = self.cells
        c.set_column_width(0, 30)
        c.set_row_height(1, 40)
        c.create_range("D1").copy(c.create_range("A1:A2"), options(P.COLUMN_WIDTHS))
        self.assertEqual((c.get_column_width(3), c.get("D1").value), (30, None))
        c.create_range("F1").copy(c.create_range("A2"), options(P.ROW_HEIGHTS))
        self.assertEqual(c.get_row_height(0), 40)
        # Transposed: A1:A3 across D5:F5, a relative reference turning with the cells.
        c.get("B2").formula = "=A2*10"
        c.create_range("D5").copy(c.create_range("A1:B3"), options(transpose=True))
        self.assertEqual([c.get(4, col).value for col in range(3, 6)], [1, 2, 3])
        self.assertEqual(c.get("E6").formula, "=E5*10")
        self.assertEqual(self.rule_areas()[-1], ["4,3:4,5"])
        # Skipping blanks: B2 is blank in the source, so H2 keeps its value and its comment.
        c.get("H2").put_value("kept")
        self.ws.comments[self.ws.comments.add("H2")].note = "mine"
        c.get("B2").formula = None
        c.create_range("G1").copy(c.create_range("A1:B2"), options(skip_blanks=True))
        self.assertEqual([c.get("G1").value, c.get("G2").value, c.get("H2").value], [1, 2, "kept"])
        self.assertIn((1, 7, "mine"), [(n.row, n.column, n.note) for n in self.ws.comments])

    def test_refused_copies_change_nothing(self):
        c = self.cells
        c.create_range("E5:F5").merge()
        c.get("H1").set_array_formula("=A1:A2*2", 2, 1)
        before = self.snapshot()
        other = self.wb.worksheets.get(self.wb.worksheets.add())
        bad_type = options()
        bad_type.paste_type = 99
        add = options()
        add.operation_type = t.PasteOperationType.ADD
        for target, source, opts, error in [
            (c.create_range("D4"), c.create_range("A1:B2"), None, "System.InvalidOperationException"),  # cuts E5:F5
            (c.create_range("G2"), c.create_range("A1:B1"), None, "System.InvalidOperationException"),  # cuts H1:H2
            (c.create_range("A5"), c.create_range("H2"), None, "System.InvalidOperationException"),  # part of H1:H2
            (c.create_range("XFD1"), c.create_range("A1:B1"), None, "System.ArgumentOutOfRangeException"),
            (c.create_range("A9"), c.create_range("H1:H2"), options(transpose=True), "System.InvalidOperationException"),
            (c.create_range("A9"), c.create_range("A1"), bad_type, "System.ArgumentOutOfRangeException"),
            (c.create_range("A9"), c.create_range("A1"), add, "System.NotSupportedException"),
            (c.create_range("A9"), None, None, "System.ArgumentNullException"),
        ]:
            with self.subTest(error=error, target=target.address):
                self.assertIn(error, clr_error(self, target.copy, source, opts))
                self.assertEqual(self.snapshot(), before)
        # A union range's copies are checked together: the second cuts E5:F5, so the first is not made.
        union = self.wb.worksheets.create_union_range("J1,D4", 0)
        self.assertIn("System.InvalidOperationException",
                      clr_error(self, union.copy, self.wb.worksheets.create_union_range("A1:B2", 0), None))
        self.assertEqual((self.snapshot(), c.get("J1").value), (before, None))
        # A formula naming a sheet the other workbook lacks is refused before anything changes.
        c.get("C1").formula = "=%s!A1" % other.name
        far = t.Workbook().worksheets.get(0).duvov
        self.assertIn("System.ArgumentException", clr_error(self, far.create_range("A1").copy, c.create_range("B1:C1")))
        self.assertEqual(far.get("A1").value, None)

    def test_copies_of_rows_columns_and_cells_carry_the_same(self):
        c = self.cells
        c.copy_rows(c, 0, 10, 3)
        self.assertEqual(self.rule_areas(), [["0,0:2,0", "10,0:12,0"]])
        self.assertIn((10, 0, "first"), [(n.row, n.column, n.note) for n in self.ws.comments])
        self.assertEqual([(h.area.start_row, h.area.start_column) for h in self.ws.hyperlinks], [(0, 1), (10, 1)])
        c.copy_columns(c, 0, 5, 1)
        self.assertEqual(self.validation_areas(), [["0,0:2,0", "0,5:2,5", "10,0:12,0", "10,5:12,5"]])
        c.get("J20").copy(c.get("A1"))
        self.assertEqual(c.get("J20").value, 1)
        self.assertIn((19, 9, "first"), [(n.row, n.column, n.note) for n in self.ws.comments])

    def test_a_copy_of_the_sheet_carries_the_same(self):
        self.cells.create_range("E5:F5").merge()
        authors = self.wb.worksheets.threaded_comment_authors
        self.ws.comments.add_threaded_comment("C3", "the start", authors[authors.add("Ann", None, None)])
        copy = self.wb.worksheets.get(self.wb.worksheets.add_copy(0))
        cells = copy.duvov
        self.assertEqual((self.rule_areas(copy), self.validation_areas(copy)), (self.rule_areas(), self.validation_areas()))
        self.assertEqual(sorted((c.row, c.column, c.note) for c in copy.comments),
                         sorted((c.row, c.column, c.note) for c in self.ws.comments))
        self.assertEqual([n.notes for n in copy.comments.get_threaded_comments("C3")], ["the start"])
        self.assertEqual([(h.area.start_row, h.area.start_column, h.address) for h in copy.hyperlinks],
                         [(0, 1, "https://example.org/")])
        self.assertEqual((names(cells.merged_duvov), cells.get("B1").get_style().font.is_bold), (["4,4:4,5"], True))

    def test_a_copied_comment_keeps_its_thread(self):
        authors = self.wb.worksheets.threaded_comment_authors
        author = authors[authors.add("Ann", None, None)]
        self.ws.comments.add_threaded_comment("C3", "the start", author)
        self.cells.create_range("E7").copy(self.cells.create_range("C3"))
        self.assertEqual([n.notes for n in self.ws.comments.get_threaded_comments("E7")], ["the start"])


class HyperlinkTexts(unittest.TestCase):
    def saved(self, wb, name):
        path = os.path.join(self.tmp.name, name)
        wb.save(path)
        return path

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def test_the_text_is_the_cells_value_and_a_clear_clears_it_in_the_file(self):
        wb = t.Workbook()
        ws = wb.worksheets.get(0)
        cells = ws.duvov
        ws.hyperlinks.add("A1", 1, 1, "https://example.org/")
        ws.hyperlinks[0].text_to_display = "Example"
        ws.hyperlinks.add("A2", 1, 1, "https://example.org/b")
        self.assertEqual((cells.get("A1").value, cells.get("A2").value), ("Example", "https://example.org/b"))
        csv_path = self.saved(wb, "links.csv")
        with open(csv_path, newline="", encoding="utf-8-sig") as f:
            self.assertEqual([row[0] for row in csv.reader(f)], ["Example", "https://example.org/b"])
        cells.get("A1").put_value("Changed")
        self.assertEqual(ws.hyperlinks[0].text_to_display, "Changed")
        cells.clear_contents(0, 0, 0, 0)
        self.assertEqual((cells.get("A1").value, ws.hyperlinks[0].text_to_display), (None, ""))
        path = self.saved(wb, "links.xlsx")
        again = t.Workbook(path).worksheets.get(0)
        self.assertEqual((again.duvov.get("A1").value, again.duvov.get("A2").value), (None, "https://example.org/b"))
        self.assertEqual([h.address for h in again.hyperlinks], ["https://example.org/", "https://example.org/b"])
        # openpyxl reads no display text for the cleared link (it shows a link cell without a value
        # as the link's address).
        if has_openpyxl():
            read = run_openpyxl("import sys, openpyxl; ws = openpyxl.load_workbook(sys.argv[1]).active; "
                                "print([ws[n].hyperlink.display for n in ('A1', 'A2')])", path)
            self.assertEqual(read.strip(), "[None, 'https://example.org/b']")
        # Gnumeric reads the cell empty too (openpyxl would show an empty link cell's address).
        if shutil.which("ssconvert"):
            cells.get("B1").put_value("beside")
            out = os.path.join(self.tmp.name, "gnumeric.csv")
            run_checked(["ssconvert", self.saved(wb, "beside.xlsx"), out])
            with open(out, newline="", encoding="utf-8") as f:
                self.assertEqual(list(csv.reader(f))[:2], [["", "beside"], ["https://example.org/b", ""]])


if __name__ == "__main__":
    unittest.main()
