"""Duvov.subtotal: the groups of a list with a total row each, a grand total and their outline, as
the bindings make them and a file keeps them."""

import io
import json
import unittest

import orvane.tabrix as t

from tests.python.file_support import Oracles, has_openpyxl, run_openpyxl
from tests.python.support import clr_error

# Prints the first sheet's formulas (or values), its rows' outline levels and where summaries go.
OUTLINE_SCRIPT = r'''
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps({"A": [ws.cell(r, 1).value for r in range(1, 11)], "C": [ws.cell(r, 3).value for r in range(1, 11)],
                  "levels": [ws.row_dimensions[r].outline_level for r in range(1, 11)],
                  "below": ws.sheet_properties.outlinePr.summaryBelow}))
'''

ROWS = [("Region", "Item", "Sales"), ("East", "a", 10), ("east", "b", 20), ("West", "c", 5), ("West", "d", 7),
        ("North", "e", 1)]


def list_book():
    wb = t.Workbook()
    cells = wb.worksheets.get(0).duvov
    for r, row in enumerate(ROWS):
        for c, value in enumerate(row):
            cells.get(r, c).put_value(value)
    return wb, cells


class Subtotals(Oracles):
    def test_groups_get_their_totals_a_grand_total_and_an_outline(self):
        wb, cells = list_book()
        cells.subtotal(t.CellArea.create_cell_area("A1", "C6"), 0, t.ConsolidationFunction.SUM, [2])
        wb.calculate_formula()
        shown = [(cells.get(r, 0).string_value, cells.get(r, 2).formula or cells.get(r, 2).value,
                  cells.get_grouped_row_outline_level(r)) for r in range(10)]
        self.assertEqual(shown, [
            ("Region", "Sales", 0), ("East", 10, 2), ("east", 20, 2), ("East Total", "=SUBTOTAL(9,C2:C3)", 1),
            ("West", 5, 2), ("West", 7, 2), ("West Total", "=SUBTOTAL(9,C5:C6)", 1), ("North", 1, 2),
            ("North Total", "=SUBTOTAL(9,C8:C8)", 1), ("Grand Total", "=SUBTOTAL(9,C2:C9)", 0)])
        self.assertEqual([cells.get(r, 2).value for r in (3, 6, 8, 9)], [30, 12, 1, 43])
        # Hidden detail leaves the grand total of the visible rows to the 100s, once hidden.
        cells.get("D1").formula = "=SUBTOTAL(109,C2:C10)"
        cells.get("D2").formula = "=SUBTOTAL(9,C2:C10)"
        self.assertEqual((cells.get("D1").value, cells.get("D2").value), (43, 43))
        cells.hide_rows(1, 2)
        self.assertEqual((cells.get("D1").value, cells.get("D2").value), (13, 43))
        if has_openpyxl():
            path = self.path("subtotals.xlsx")
            wb.save(path)
            read = json.loads(run_openpyxl(OUTLINE_SCRIPT, path))
            self.assertEqual(read["A"][3::3], ["East Total", "West Total", "Grand Total"])
            self.assertEqual(read["C"][9], "=SUBTOTAL(9,C2:C9)")
            self.assertEqual(read["levels"], [0, 2, 2, 1, 2, 2, 1, 2, 1, 0])
            self.assertIn(read["below"], (None, True))
            typed = self.typed(path)
            self.assertEqual([typed[c] for c in ("C4", "C7", "C10")], [["n", 30], ["n", 12], ["n", 43]])

    def test_a_second_call_replaces_the_totals_and_puts_them_above(self):
        wb, cells = list_book()
        area = t.CellArea.create_cell_area("A1", "C6")
        cells.subtotal(area, 0, t.ConsolidationFunction.SUM, [2])
        cells.subtotal(t.CellArea.create_cell_area("A1", "C10"), 0, t.ConsolidationFunction.AVERAGE, [1, 2], True, True,
                       False)
        wb.calculate_formula()
        self.assertEqual([cells.get(r, 0).string_value for r in range(4)], ["Region", "Grand Average", "East Average", "East"])
        self.assertEqual((cells.get("C2").formula, cells.get("C3").value, cells.get("B3").formula),
                         ("=SUBTOTAL(1,C3:C10)", 15, "=SUBTOTAL(1,B4:B5)"))
        self.assertEqual(cells.get("A11").value, None)
        back = t.Workbook(io.BytesIO(self.saved(wb))).worksheets.get(0)
        self.assertEqual([back.duvov.get_grouped_row_outline_level(r) for r in range(10)], [0, 0, 1, 2, 2, 1, 2, 2, 1, 2])
        self.assertFalse(back.outline.summary_row_below)
        self.assertEqual([b.row for b in back.horizontal_page_breaks], [5, 8])

    def test_refusals_name_what_is_wrong(self):
        wb, cells = list_book()
        area = t.CellArea.create_cell_area("A1", "C6")
        F = t.ConsolidationFunction
        cases = [
            (lambda: cells.subtotal(area, 5, F.SUM, [2]), "ArgumentOutOfRangeException", "The group column 5"),
            (lambda: cells.subtotal(area, 0, F.SUM, []), "ArgumentException", "at least one column to total"),
            (lambda: cells.subtotal(area, 0, F.SUM, None), "ArgumentNullException", "totalList"),
            (lambda: cells.subtotal(area, 0, F.DISTINCT_COUNT, [2]), "ArgumentException", "no distinct count"),
            (lambda: cells.subtotal(area, 0, 40, [2]), "ArgumentException", "ConsolidationFunction"),
        ]
        for call, kind, words in cases:
            with self.subTest(words=words):
                message = clr_error(self, call)
                self.assertIn(kind, message)
                self.assertIn(words, message)
        self.assertEqual([cells.get(r, 0).value for r in range(7)], [row[0] for row in ROWS] + [None])
        message = clr_error(self, cells.retrieve_subtotal_setting, area)
        self.assertIn("keeps no settings of the subtotals it makes", message)

    def saved(self, wb):
        out = io.BytesIO()
        wb.save(out, t.SaveFormat.XLSX)
        return out.getvalue()


if __name__ == "__main__":
    unittest.main()
