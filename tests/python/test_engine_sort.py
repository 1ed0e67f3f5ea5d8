"""Sorting through DataSorter (the workbook's data_sorter and an auto-filter's sorter): each case sets
a sorter, sorts, and the sorted cells and the sort state are read back after a save by the engine,
by openpyxl and from the sheet part."""

import json
import re
import unittest
import zipfile

import orvane.tabrix as t

from tests.python.support import clr_error
from tests.python.book_support import Files
from tests.python.file_support import has_openpyxl, run_openpyxl

needs_openpyxl = unittest.skipUnless(has_openpyxl(), "/usr/bin/python3 has no openpyxl (python3-openpyxl)")

ASC, DESC = t.SortOrder.ASCENDING, t.SortOrder.DESCENDING

# Column A: a header, then texts; column B: numbers; column C: a formula of its row.
ROWS = [("name", "n"), ("pear", 3), ("Apple", 2), ("apple", 2), ("fig", 1), ("banana", None)]


def fill(cells):
    for r, (name, n) in enumerate(ROWS):
        cells.get(r, 0).put_value(name)
        if n is not None:
            cells.get(r, 1).put_value(n)
        if r:
            cells.get(r, 2).formula = "=B%d*10" % (r + 1)


def key1(col, order=ASC):
    def setup(s):
        s.key1, s.order1 = col, order
    return setup


def added(*keys):
    def setup(s):
        for k in keys:
            s.add_key(*k)
    return setup


def flags(setup, **values):
    def both(s):
        setup(s)
        for name, value in values.items():
            setattr(s, name, value)
    return both


# (case, sorter setup, area sorted, the names of A2:A6 after, the original rows the sort returns)
CASES = [
    ("by names, ascending", flags(key1(0), has_headers=True), "A1:C6",
     ["Apple", "apple", "banana", "fig", "pear"], [2, 3, 5, 4, 1]),
    ("case-sensitive: lower case first", flags(key1(0), has_headers=True, case_sensitive=True), "A1:C6",
     ["apple", "Apple", "banana", "fig", "pear"], [3, 2, 5, 4, 1]),
    ("by numbers, descending, blanks last", flags(key1(1, DESC), has_headers=True), "A1:C6",
     ["pear", "Apple", "apple", "fig", "banana"], [1, 2, 3, 4, 5]),
    ("two added keys", flags(added((1, ASC), (0, DESC)), has_headers=True), "A1:C6",
     ["fig", "Apple", "apple", "pear", "banana"], [4, 2, 3, 1, 5]),
    ("a custom list", flags(added((0, ASC, ["fig", "pear"])), has_headers=True), "A1:C6",
     ["fig", "pear", "Apple", "apple", "banana"], [4, 1, 2, 3, 5]),
    ("without a header the header sorts too", key1(1), "A2:C6",
     ["fig", "Apple", "apple", "pear", "banana"], [4, 2, 3, 1, 5]),
]

# openpyxl's reading of the sheet: column A's texts, column C's formulas, and the auto-filter's sort state.
READ = r'''
import json, sys
import openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
state = ws.auto_filter.sortState
print(json.dumps({
    "names": [ws.cell(r, 1).value for r in range(2, 7)],
    "formulas": [ws.cell(r, 3).value for r in range(2, 7)],
    "filter_state": None if state is None else
        [state.ref, [(c.ref, bool(c.descending)) for c in state.sortCondition]],
}))
'''


def sheet_xml(path):
    with zipfile.ZipFile(path) as z:
        return z.read("xl/worksheets/sheet1.xml").decode("utf-8")


class Sorting(Files):
    def sorted_book(self, setup, area, through_filter=False):
        wb = t.Workbook()
        ws = wb.worksheets[0]
        fill(ws.duvov)
        if through_filter:
            ws.auto_filter.range = area
            sorter = ws.auto_filter.sorter
        else:
            sorter = wb.data_sorter
        setup(sorter)
        if through_filter:
            result = sorter.sort()
        else:
            first, last = area.split(":")
            a, b = ws.duvov.get(first), ws.duvov.get(last)
            result = sorter.sort(ws.duvov, a.row, a.column, b.row, b.column)
        return wb, ws, list(result)

    def test_cases_sort_the_cells_and_keep_the_state(self):
        for case, setup, area, names, rows in CASES:
            with self.subTest(case):
                wb, ws, result = self.sorted_book(setup, area)
                self.assertEqual(result, rows)
                cells = ws.duvov
                self.assertEqual([cells.get(r, 0).value for r in range(1, 6)], names)
                # Each row's formula moved with it and reads its own row.
                for r in range(1, 6):
                    n = cells.get(r, 1).value
                    self.assertEqual(cells.get(r, 2).formula, "=B%d*10" % (r + 1))
                    self.assertEqual(cells.get(r, 2).value, (n or 0) * 10)
                path = self.path("sorted.xlsx")
                wb.save(path)
                back = t.Workbook(path).worksheets[0].duvov
                self.assertEqual([back.get(r, 0).value for r in range(1, 6)], names)
                state = re.search(r"<sortState ref=\"([A-Z0-9:]+)\"", sheet_xml(path))
                self.assertEqual(state.group(1), "A2:C6")

    @needs_openpyxl
    def test_openpyxl_reads_the_sorted_cells_and_the_filters_state(self):
        for through_filter in (False, True):
            with self.subTest(through_filter=through_filter):
                wb, ws, result = self.sorted_book(flags(key1(1, DESC), has_headers=True), "A1:C6", through_filter)
                self.assertEqual(result, [1, 2, 3, 4, 5])
                path = self.path("sorted.xlsx")
                wb.save(path)
                got = json.loads(run_openpyxl(READ, path))
                self.assertEqual(got["names"], ["pear", "Apple", "apple", "fig", "banana"])
                self.assertEqual(got["formulas"], ["=B%d*10" % r for r in range(2, 7)])
                self.assertEqual(got["filter_state"], ["A2:C6", [["B2:B6", True]]] if through_filter else None)
                # The sheet's own sort state is the filter's only when the sort was of the filter.
                self.assertEqual("</autoFilter><sortState" in sheet_xml(path), False)

    def test_comments_styles_and_left_to_right(self):
        wb = t.Workbook()
        cells = wb.worksheets[0].duvov
        for c, v in enumerate([30, 10, 20]):
            cells.get(0, c).put_value(v)
            cells.get(1, c).put_value("col%d" % c)
        wb.worksheets[0].comments.add("A2")
        style = cells.get(1, 0).get_style()
        style.font.is_bold = True
        cells.get(1, 0).set_style(style)
        s = wb.data_sorter
        s.key1, s.sort_left_to_right = 0, True
        self.assertEqual(list(s.sort(cells, t.CellArea.create_cell_area(0, 0, 1, 2))), [1, 2, 0])
        self.assertEqual([cells.get(1, c).value for c in range(3)], ["col1", "col2", "col0"])
        self.assertTrue(cells.get(1, 2).get_style().font.is_bold)
        comment = wb.worksheets[0].comments[0]
        self.assertEqual((comment.row, comment.column), (1, 2))
        wb.save(self.path("x.xlsx"))
        self.assertIn('<sortState ref="A1:C2" columnSort="1"><sortCondition ref="A1:C1"/>', sheet_xml(self.path("x.xlsx")))

    def test_keys_and_refusals(self):
        wb = t.Workbook()
        fill(wb.worksheets[0].duvov)
        s = wb.data_sorter
        self.assertEqual((s.key1, s.order1, len(s.keys)), (-1, ASC, 0))
        s.add_key(0, DESC)
        s.add_key(1, ASC, "a,b")
        self.assertEqual([(k.index, k.order, k.type) for k in s.keys], [(0, DESC, 0), (1, ASC, 0)])
        self.assertEqual(len(wb.data_sorter.keys), 2)  # the workbook keeps one sorter
        cells = wb.worksheets[0].duvov
        cases = [
            ("a key outside the area", lambda: s.sort(cells, 0, 0, 5, 0), "System.ArgumentOutOfRangeException"),
            ("an order that is none", lambda: s.add_key(0, 7), "System.ArgumentException"),
            ("a colour key", lambda: s.add_key(0, t.SortOnType.CELL_COLOR, ASC, None), "System.NotSupportedException"),
            ("no area of its own", lambda: s.sort(), "System.InvalidOperationException"),
        ]
        for case, call, error in cases:
            with self.subTest(case):
                self.assertTrue(clr_error(self, call).startswith("Proxy error(%s)" % error))
        self.assertEqual(cells.get(1, 0).value, "pear")
        s.clear()
        self.assertEqual((s.key1, len(s.keys)), (-1, 0))
        self.assertIn("No sort key", clr_error(self, s.sort, cells, 0, 0, 5, 2))

    def test_a_refused_sort_changes_nothing_and_empty_cells_keep_their_columns_style(self):
        # A1:A10 10..1; B1 reads A9 and is as long as a formula may be, so that at B10, where A1's
        # line goes, it would read A18 and be too long; C5 outside the key.
        wb = t.Workbook()
        cells = wb.worksheets[0].duvov
        for r in range(10):
            cells.get(r, 0).put_value(10 - r)
        cells.get(0, 1).formula = '=A9&"%s"' % ("x" * (8192 - 5))
        cells.get(4, 2).put_value("keep me")
        before, after = self.path("before.xlsx"), self.path("after.xlsx")
        wb.save(before)
        s = wb.data_sorter
        s.key1 = 0
        self.assertIn("B10", clr_error(self, s.sort, cells, 0, 0, 9, 2))
        wb.save(after)
        with zipfile.ZipFile(before) as a, zipfile.ZipFile(after) as b:
            self.assertEqual(a.namelist(), b.namelist())
            # The core properties carry the time of each save.
            for name in a.namelist():
                if name != "docProps/core.xml":
                    self.assertEqual(a.read(name), b.read(name), name)
        self.assertEqual([cells.get(r, 0).value for r in range(10)], list(range(10, 0, -1)))

        # Column B bold through its column style: its empty cells stay bold.
        wb = t.Workbook()
        cells = wb.worksheets[0].duvov
        bold = wb.create_style()
        bold.font.is_bold = True
        cells.columns.get_column_by_index(1).set_style(bold)
        for r, v in enumerate([3, 2, 1]):
            cells.get(r, 0).put_value(v)
        wb.data_sorter.key1 = 0
        wb.data_sorter.sort(cells, 0, 0, 2, 1)
        self.assertEqual([cells.get(r, 0).value for r in range(3)], [1, 2, 3])
        self.assertEqual([cells.get(r, 1).get_style().font.is_bold for r in range(3)], [True] * 3)
        wb.save(self.path("bold.xlsx"))
        back = t.Workbook(self.path("bold.xlsx")).worksheets[0].duvov
        self.assertEqual([back.get(r, 1).get_style().font.is_bold for r in range(3)], [True] * 3)


if __name__ == "__main__":
    unittest.main()
