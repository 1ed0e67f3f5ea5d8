"""A refused insert or delete of rows, columns or cells changes nothing: each edit below refuses at
its last check (a moved formula outgrowing 8,192 units, cells pushed past the grid, an array formula
or a merged area in the way), and the workbook saved afterwards is the one saved before (but for the
time of the save)."""

import os
import tempfile
import unittest
import zipfile

import orvane.tabrix as t

from tests.python.support import clr_error

S = t.ShiftType


def area(name):
    first, _, last = name.partition(":")
    return t.CellArea.create_cell_area(first, last or first)


def build():
    """A sheet with a bit of everything that shifts, and B1's formula one unit short of the limit."""
    wb = t.Workbook()
    ws = wb.worksheets.get(0)
    cells = ws.duvov
    for r in range(10):
        cells.get(r, 0).put_value(10 - r)
    # 'A9&"xx..."': 8,192 units; a reference gaining a digit (A10) or becoming #REF! outgrows it.
    cells.get("B1").formula = '=A9&"' + "x" * 8187 + '"'
    cells.get("C5").put_value("keep me")
    cells.get("C6").formula = "=SUM(A1:A10)"
    cells.get("F20").set_array_formula("={1;2}", 2, 1)   # F20:F21
    cells.merge(29, 6, 1, 2)                              # G30:H30
    cells.merge(9, 10, 3, 1)                              # K10:K12
    cells.get("J1").put_value("cut me")
    cells.get("D1048575").put_value("near the end")
    cells.get("E1").formula = '=Z1&"' + "x" * 8187 + '"'   # Z1 cut to AB1 outgrows the limit
    ws.comments[ws.comments.add("A4")].note = "noted"
    ws.hyperlinks.add("A5", 1, 1, "https://example.org")
    v = ws.validations[ws.validations.add(area("A1:A3"))]
    v.type, v.operator, v.formula1, v.formula2 = (t.ValidationType.WHOLE_NUMBER, t.OperatorType.BETWEEN, "1", "10")
    rules = ws.conditional_formattings[ws.conditional_formattings.add()]
    rules.add_area(area("A1:A10"))
    rules.add_condition(t.FormatConditionType.CELL_VALUE, t.OperatorType.GREATER_THAN, "5", None)
    wb.worksheets.names.add("Mid")
    wb.worksheets.names.get("Mid").refers_to = "=Sheet1!$A$2:$A$8"
    ws.page_setup.print_area = "A1:C10"
    ws.auto_filter.range = "A1:C10"
    other = wb.worksheets.add("Other").duvov
    other.get("A1").formula = "=Sheet1!A9*2"
    return wb


def saved_parts(wb, folder, name):
    path = os.path.join(folder, name)
    wb.save(path)
    with zipfile.ZipFile(path) as z:
        return {n: z.read(n) for n in z.namelist() if n != "docProps/core.xml"}


class RefusedShiftsChangeNothing(unittest.TestCase):
    def test_each_refused_edit_leaves_the_saved_workbook_as_it_was(self):
        cases = [
            # The formula of B1 would outgrow the limit: whole rows, a band of cells, a delete.
            ("insert rows", lambda c: c.insert_rows(3, 1), "8,193 units"),
            ("insert cells down in A", lambda c: c.insert_range(area("A5"), S.DOWN), "8,193 units"),
            ("delete row 9", lambda c: c.delete_rows(8, 1), "8,195 units"),
            ("delete cells up in A", lambda c: c.delete_range(8, 0, 8, 0, S.UP), "8,195 units"),
            # Cells pushed past the grid.
            ("insert rows past the end", lambda c: c.insert_rows(0, 1048570), "pushed off the end"),
            ("insert cells past the end", lambda c: c.insert_range(area("C1"), 1048572, S.DOWN), "pushed off the end"),
            ("insert cells at the end", lambda c: c.insert_range(area("D1048574"), 5, S.DOWN), "pushed off the end"),
            ("insert columns past the end", lambda c: c.insert_columns(0, 16380), "pushed off the end"),
            # An array formula or a merged area in the way.
            ("insert into the array", lambda c: c.insert_range(area("F21"), S.DOWN), "array formula in F20:F21"),
            ("a band cutting the merge", lambda c: c.insert_range(area("G1"), S.DOWN), "merged area G30:H30"),
            ("a delete cutting the merge", lambda c: c.delete_range(0, 6, 0, 6, S.UP), "merged area G30:H30"),
            # Cut cells put into a merged area that the shift widens (K10:K13 after it).
            ("cut cells a formula reads", lambda c: c.insert_cut_duvov(c.create_range("Z1"), 0, 27, S.RIGHT),
             "8,193 units"),
            ("cut cells into a merged area", lambda c: c.insert_cut_duvov(c.create_range("J1"), 10, 10, S.DOWN),
             "merged area K10:K13"),
        ]
        with tempfile.TemporaryDirectory() as folder:
            for label, edit, message in cases:
                with self.subTest(label):
                    wb = build()
                    cells = wb.worksheets.get(0).duvov
                    before = saved_parts(wb, folder, "before.xlsx")
                    error = clr_error(self, edit, cells)
                    self.assertIn("System.InvalidOperationException", error)
                    if message:
                        self.assertIn(message, error)
                    self.assertEqual(saved_parts(wb, folder, "after.xlsx"), before)

    def test_deleting_blank_rows_refused_at_the_last_run_deletes_none(self):
        wb = t.Workbook()
        cells = wb.worksheets.get(0).duvov
        for name in ("A1", "A2", "A4", "A5", "A8"):
            cells.get(name).put_value(name)
        # Row 3 is blank, and the last run deleted (the runs go from the last): A3 becomes #REF!.
        cells.get("B1").formula = '=A3&"' + "x" * 8187 + '"'
        with tempfile.TemporaryDirectory() as folder:
            before = saved_parts(wb, folder, "before.xlsx")
            self.assertIn("8,195 units", clr_error(self, cells.delete_blank_rows))
            self.assertEqual(saved_parts(wb, folder, "after.xlsx"), before)
        cells.get("B1").formula = "=A3"
        cells.delete_blank_rows()
        self.assertEqual([cells.get(r, 0).value for r in range(6)], ["A1", "A2", "A4", "A5", "A8", None])

    def test_cut_cells_take_the_references_to_them_along(self):
        wb = build()
        cells = wb.worksheets.get(0).duvov
        cells.get("E1").formula = "=Z1"
        cells.get("J1").put_value(7)
        cells.get("J2").formula = "=J1*2"
        cells.get("L1").put_value("pushed")
        wb.worksheets.get("Other").duvov.get("B1").formula = "=SUM(Sheet1!J1:J2)"
        cells.insert_cut_duvov(cells.create_range("J1:J2"), 0, 11, S.RIGHT)   # into L1:L2, shifting right
        self.assertEqual([cells.get(n).value for n in ("J1", "J2", "L1", "M1")], [None, None, 7, "pushed"])
        self.assertEqual((cells.get("J2").formula, cells.get("L2").formula), (None, "=L1*2"))
        self.assertEqual(wb.worksheets.get("Other").duvov.get("B1").formula, "=SUM(Sheet1!L1:L2)")
        self.assertEqual(cells.get("E1").formula, "=AA1")

    def test_a_shift_within_the_limit_goes_through(self):
        wb = build()
        cells = wb.worksheets.get(0).duvov
        cells.get("B1").formula = '=A9&"' + "x" * 8186 + '"'
        cells.insert_range(area("A5"), S.DOWN)
        self.assertEqual(len(cells.get("B1").formula), 8193)   # with its '='
        self.assertTrue(cells.get("B1").formula.startswith('=A10&"'))
        self.assertEqual(wb.worksheets.get("Other").duvov.get("A1").formula, "=Sheet1!A10*2")


if __name__ == "__main__":
    unittest.main()
