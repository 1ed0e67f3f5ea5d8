"""Searching cells over the engine from Python: Duvov.find with and without FindOptions,
find_formula and find_formula_contains; the precedents (ReferredAreaCollection) and dependents of
formula cells; the merged areas of a sheet as an ArrayList of CellArea."""

import datetime
import unittest

import orvane.tabrix as t
from tests.python.support import clr_error

AT = t.LookAtType
IN = t.LookInType


def name_of(cell):
    return None if cell is None else cell.name


class Find(unittest.TestCase):
    def setUp(self):
        self.wb = t.Workbook()
        self.cells = self.wb.worksheets.get(0).duvov
        c = self.cells
        c.get("A1").put_value("Banana")
        c.get("B1").put_value("banana split")
        c.get("C1").put_value(42)
        c.get("A2").put_value("42")
        c.get("B2").put_value(42.0)
        c.get("C2").put_value(True)
        c.get("A3").formula = "=C1*2"
        c.get("B3").formula = '=LEFT("Banana",3)'
        c.get("C3").put_value(datetime.datetime(2024, 5, 1))
        c.get("C4").put_value("Split ends")

    def options(self, **values):
        o = t.FindOptions()
        for key, value in values.items():
            setattr(o, key, value)
        return o

    def find_all(self, what, options=None):
        """Every cell the search visits, following previous_cell until it gives None."""
        found, cell = [], None
        while True:
            cell = self.cells.find(what, cell) if options is None else self.cells.find(what, cell, options)
            if cell is None:
                return found
            found.append(cell.name)
            self.assertLess(len(found), 20, "the search does not end")

    def test_find_without_options_matches_whole_values(self):
        cases = [
            ("banana", ["A1"]),         # text ignoring case, whole content only
            ("BANANA SPLIT", ["B1"]),
            ("nan", []),
            # A number matches numbers of any kind, formula results, and text spelling it.
            (42, ["C1", "A2", "B2"]),
            (84, ["A3"]),
            (True, ["C2"]),
            ("Ban", ["B3"]),            # a formula's result
            (datetime.datetime(2024, 5, 1), ["C3"]),
            ("missing", []),
        ]
        for what, expected in cases:
            with self.subTest(what=what):
                self.assertEqual(self.find_all(what), expected)

    def test_find_options_look_at_and_case(self):
        cases = [
            (dict(look_at_type=AT.CONTAINS), "an", ["A1", "B1", "B3"]),   # B3: its formula text
            (dict(look_at_type=AT.START_WITH), "ban", ["A1", "B1"]),
            (dict(look_at_type=AT.END_WITH), "SPLIT", ["B1"]),
            (dict(look_at_type=AT.ENTIRE_CONTENT), "banana", ["A1"]),
            (dict(look_at_type=AT.CONTAINS, case_sensitive=True), "Split", ["C4"]),
            (dict(look_at_type=AT.CONTAINS, is_case_sensitive=True), "split", ["B1"]),
            (dict(look_at_type=AT.ENTIRE_CONTENT, regex_key=True), "b[a-z]+a", ["A1"]),
            (dict(look_at_type=AT.CONTAINS, regex_key=True), "^s", ["C4"]),
            (dict(look_at_type=AT.END_WITH, regex_key=True), "n.s", ["C4"]),
        ]
        for values, what, expected in cases:
            with self.subTest(values=values, what=what):
                self.assertEqual(self.find_all(what, self.options(**values)), expected)

    def test_find_options_look_in(self):
        contains = dict(look_at_type=AT.CONTAINS)
        cases = [
            (IN.FORMULAS, "C1", ["A3"]),               # formula text of formula cells
            (IN.VALUES, "Ban", ["A1", "B1", "B3"]),    # results of formula cells
            (IN.VALUES_EXCLUDE_FORMULA_CELL, "Ban", ["A1", "B1"]),
            (IN.ONLY_FORMULAS, "LEFT", ["B3"]),
            (IN.ONLY_FORMULAS, "Banana", ["B3"]),
            (IN.ORIGINAL_VALUES, "84", ["A3"]),
        ]
        for look_in, what, expected in cases:
            with self.subTest(look_in=look_in, what=what):
                options = self.options(look_in_type=look_in, **contains)
                self.assertEqual(self.find_all(what, options), expected)

    def test_find_in_comments(self):
        comments = self.wb.worksheets.get(0).comments
        comments[comments.add("D7")].note = "check the totals"
        comments[comments.add("A9")].note = "Totals done"
        options = self.options(look_in_type=IN.COMMENTS, look_at_type=AT.CONTAINS)
        self.assertEqual(self.find_all("totals", options), ["D7", "A9"])
        options.seach_order_by_rows = False
        self.assertEqual(self.find_all("totals", options), ["A9", "D7"])
        # Comments hold text: a number key is refused.
        self.assertIn("System.ArgumentException", clr_error(self, self.cells.find, 1, None, options))

    def test_find_order_direction_and_range(self):
        contains = dict(look_at_type=AT.CONTAINS, look_in_type=IN.VALUES)
        # Numbers and dates are matched by the text they show ("5/1/2024" for C3).
        self.assertEqual(self.find_all("4", self.options(**contains)), ["C1", "A2", "B2", "A3", "C3"])
        self.assertEqual(self.find_all("4", self.options(seach_order_by_rows=False, **contains)),
                         ["A2", "A3", "B2", "C1", "C3"])
        self.assertEqual(self.find_all("4", self.options(search_backward=True, **contains)),
                         ["C3", "A3", "B2", "A2", "C1"])
        ranged = self.options(**contains)
        self.assertFalse(ranged.is_range_set)
        ranged.set_range(t.CellArea.create_cell_area("B1", "C2"))
        self.assertTrue(ranged.is_range_set)
        got = ranged.get_range()
        self.assertEqual((got.start_row, got.start_column, got.end_row, got.end_column), (0, 1, 1, 2))
        self.assertEqual(self.find_all("4", ranged), ["C1", "B2"])
        # The previous cell starts the search after it, wherever it lies.
        self.assertEqual(name_of(self.cells.find("4", self.cells.get("B2"), self.options(**contains))), "A3")
        # None for the options is a search without them.
        self.assertEqual(name_of(self.cells.find("banana", None, None)), "A1")

    def test_find_refusals(self):
        other = self.wb.worksheets.add("Other").duvov
        bad_look_at = self.options(look_at_type=9)
        bad_regex = self.options(regex_key=True)
        bad_area = t.CellArea()
        bad_area.start_row, bad_area.end_row = 5, 2
        cases = [
            (lambda: self.cells.find(None, None), "System.ArgumentNullException"),
            (lambda: self.cells.find("x", other.get("A1")), "System.ArgumentException"),
            (lambda: self.cells.find("x", None, bad_look_at), "System.ArgumentException"),
            (lambda: self.cells.find("(", None, bad_regex), "System.ArgumentException"),
            (lambda: t.FindOptions().set_range(bad_area), "System.ArgumentException"),
            (lambda: self.cells.find_formula("", None), "System.ArgumentException"),
            (lambda: self.cells.find_formula(None, None), "System.ArgumentNullException"),
        ]
        for call, error in cases:
            with self.subTest(error=error):
                self.assertIn(error, clr_error(self, call))

    def test_find_formula(self):
        c = self.cells
        c.get("D1").formula = "=SUM(C1:C2)"
        c.get("D5").formula = "=sum(c1:c2)"
        self.assertEqual(name_of(c.find_formula("=SUM(C1:C2)", None)), "D1")
        self.assertEqual(name_of(c.find_formula("sum(c1:c2)", c.get("D1"))), "D5")
        self.assertIsNone(c.find_formula("=SUM(C1)", None))
        self.assertEqual(name_of(c.find_formula_contains("c1", None)), "D1")
        self.assertEqual(name_of(c.find_formula_contains("c1", c.get("D1"))), "A3")
        self.assertEqual(name_of(c.find_formula_contains("SUM", c.get("D1"))), "D5")
        self.assertIsNone(c.find_formula_contains("VLOOKUP", None))
        # Values are no formulas.
        self.assertIsNone(c.find_formula_contains("Banana split", None))


class Relations(unittest.TestCase):
    def setUp(self):
        self.wb = t.Workbook()
        self.sheets = self.wb.worksheets
        self.cells = self.sheets.get(0).duvov
        self.other = self.sheets.add("Data").duvov
        c = self.cells
        c.import_object_array([[1, 2], [3, 4]], 0, 0, False)
        self.other.get("B2").put_value(10)
        self.sheets.names.add("Rate")
        self.sheets.names.get("Rate").refers_to = "=Sheet1!$B$2"
        c.get("D1").formula = "=A1+SUM(A1:B2)+Data!B2"
        c.get("D2").formula = "=Rate*2"
        c.get("D3").formula = "=SUM(A:A)"
        self.other.get("C3").formula = "=Sheet1!B2+1"

    def areas(self, collection):
        return [(a.sheet_name, a.start_row, a.start_column, a.end_row, a.end_column, a.is_area)
                for a in collection]

    def test_precedents(self):
        cases = [
            ("D1", [("Sheet1", 0, 0, 0, 0, False), ("Sheet1", 0, 0, 1, 1, True), ("Data", 1, 1, 1, 1, False)]),
            ("D2", [("Sheet1", 1, 1, 1, 1, False)]),        # through the name
            ("D3", [("Sheet1", 0, 0, 1048575, 0, True)]),  # a whole column
        ]
        for cell, expected in cases:
            with self.subTest(cell=cell):
                precedents = self.cells.get(cell).get_precedents()
                self.assertIsInstance(precedents, t.ReferredAreaCollection)
                self.assertEqual(len(precedents), len(expected))
                self.assertEqual(self.areas(precedents), expected)
        # A cell without a formula has none.
        self.assertIsNone(self.cells.get("A1").get_precedents())

    def test_referred_area_values(self):
        p = self.cells.get("D1").get_precedents()
        self.assertIsInstance(p[0], t.ReferredArea)
        self.assertFalse(p[0].is_external_link)
        self.assertIsNone(p[0].external_file_name)
        self.assertEqual(p[0].get_values(), 1)
        self.assertEqual(p[1].get_values(), [[1, 2], [3, 4]])
        self.assertEqual(p[1].get_value(1, 0), 3)
        self.assertEqual(p[2].get_values(True), 10)
        self.cells.get("A1").put_value(7)
        self.assertEqual(p[1].get_values(calculate_formulas=False), [[7, 2], [3, 4]])
        for offsets in [(2, 0), (0, 2), (-1, 0)]:
            with self.subTest(offsets=offsets):
                self.assertIn("System.ArgumentOutOfRangeException", clr_error(self, p[1].get_value, *offsets))
        # The collection is a list of its own: indexing, slicing, removal.
        self.assertEqual(self.areas([p[-1]]), [("Data", 1, 1, 1, 1, False)])
        self.assertEqual(len(p[0:2]), 2)
        del p[0]
        self.assertEqual(len(p), 2)

    def test_dependents(self):
        cases = [
            # (cell, is_all, dependents)
            ("A1", False, ["D1", "D3"]),
            ("B2", False, ["D1", "D2"]),
            ("B2", True, ["D1", "D2", "C3"]),   # C3 of the sheet Data
            ("A2", True, ["D1", "D3"]),
            ("C1", True, []),
        ]
        for cell, is_all, expected in cases:
            with self.subTest(cell=cell, is_all=is_all):
                found = self.cells.get(cell).get_dependents(is_all)
                self.assertEqual([d.name for d in found], expected)
                at = self.cells.get(cell)
                self.assertEqual([d.name for d in self.cells.get_dependents(is_all, at.row, at.column)], expected)
        dependent = self.cells.get("B2").get_dependents(True)[2]
        self.assertEqual(dependent.worksheet.name, "Data")
        self.assertIn("System.ArgumentOutOfRangeException", clr_error(self, self.cells.get_dependents, True, -1, 0))

    def test_dependents_in_calculation(self):
        # A chain on top of the fixture: E1 reads D1, Data!E5 reads E1, F1 reads Data!E5.
        self.cells.get("E1").formula = "=D1*2"
        self.other.get("E5").formula = "=Sheet1!E1"
        self.cells.get("F1").formula = "=Data!E5+1"
        cases = [
            # (cell, recursive, (sheet, cell) of the dependents in order)
            ("A1", False, [("Sheet1", "D1"), ("Sheet1", "D3")]),
            ("A1", True, [("Sheet1", "D1"), ("Sheet1", "D3"), ("Sheet1", "E1"), ("Data", "E5"), ("Sheet1", "F1")]),
            ("B2", False, [("Sheet1", "D1"), ("Sheet1", "D2"), ("Data", "C3")]),   # every sheet, a name too
            ("E1", True, [("Data", "E5"), ("Sheet1", "F1")]),
            ("F1", True, []),
            ("C1", False, []),
        ]
        for cell, recursive, expected in cases:
            with self.subTest(cell=cell, recursive=recursive):
                found = list(self.cells.get(cell).get_dependents_in_calculation(recursive))
                self.assertTrue(all(isinstance(d, t.Cell) for d in found))
                self.assertEqual([(d.worksheet.name, d.name) for d in found], expected)
                at = self.cells.get(cell)
                same = self.cells.get_dependents_in_calculation(at.row, at.column, recursive)
                self.assertEqual([(d.worksheet.name, d.name) for d in same], expected)
        # A circle ends: each cell once, the cell asked about not among its own dependents.
        self.cells.get("H1").formula = "=H2"
        self.cells.get("H2").formula = "=H1"
        self.assertEqual([d.name for d in self.cells.get("H1").get_dependents_in_calculation(True)], ["H2"])
        self.assertIn("System.ArgumentOutOfRangeException",
                      clr_error(self, self.cells.get_dependents_in_calculation, 0, -1, False))


class MergedAreas(unittest.TestCase):
    def test_merged_duvov_lists_the_merged_areas(self):
        wb = t.Workbook()
        cells = wb.worksheets.get(0).duvov
        self.assertEqual(len(cells.merged_duvov), 0)
        cells.merge(0, 0, 2, 2)
        cells.merge(5, 1, 1, 3)
        merged = cells.merged_duvov
        self.assertEqual([(a.start_row, a.start_column, a.end_row, a.end_column) for a in merged],
                         [(0, 0, 1, 1), (5, 1, 5, 3)])
        self.assertIsInstance(merged[0], t.CellArea)
        # A new list on each read: changing it leaves the sheet's merges alone.
        merged.clear()
        self.assertEqual(len(cells.merged_duvov), 2)
        cells.un_merge(0, 0, 2, 2)
        self.assertEqual(len(cells.merged_duvov), 1)


if __name__ == "__main__":
    unittest.main()
