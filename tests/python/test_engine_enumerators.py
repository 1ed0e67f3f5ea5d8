"""Enumerating the engine's collections from Python: `for` over Duvov (the cells that exist), a Row,
a RowCollection and an ExternalLinkCollection, the cells of Range.get_enumerator and
UnionRange.get_enumerator, and what a change of a collection during its enumeration does."""

import unittest

import orvane.tabrix as t
from tests.python.support import clr_error

MODIFIED = "Proxy error(System.InvalidOperationException): Collection was modified; enumeration operation may not execute."
DISPOSED = "Proxy error(System.ObjectDisposedException): "


def names(cells):
    return [c.name for c in cells]


class CellsEnumeration(unittest.TestCase):
    def setUp(self):
        self.wb = t.Workbook()
        self.sheets = self.wb.worksheets
        self.cells = self.sheets.get(0).duvov
        c = self.cells
        c.get("C3").put_value("c3")
        c.get("B1").put_value(2)
        c.get("A1").put_value(1)
        c.get("A2").formula = "=A1+B1"
        bold = self.wb.create_style()
        bold.font.is_bold = True
        c.get("E1").set_style(bold)   # a cell with a style of its own and no value
        self.sheets.add("Other").duvov.get("A1").put_value("elsewhere")

    def test_the_cells_that_exist_row_by_row(self):
        self.cells.get("Z99").value    # reading a cell makes none
        found = list(self.cells)
        self.assertEqual(names(found), ["A1", "B1", "E1", "A2", "C3"])
        self.assertTrue(all(isinstance(c, t.Cell) for c in found))
        self.assertEqual({c.worksheet.name for c in found}, {"Sheet1"})
        self.assertEqual([c.value for c in found], [1, 2, None, 3, "c3"])
        self.assertEqual(found[0], self.cells.get("A1"))
        self.assertEqual(names(self.sheets.get(1).duvov), ["A1"])
        self.assertEqual(list(t.Workbook().worksheets.get(0).duvov), [])

    def test_a_change_of_the_cells_stops_the_enumeration(self):
        c = self.cells
        cases = [
            # (what changes after the first cell, whether the enumeration fails)
            ("a new cell", lambda: c.get("Z9").put_value(1), True),
            ("a cell ahead removed", lambda: c.get("C3").put_value(None), True),
            ("a cell behind removed", lambda: c.get("A1").put_value(None), True),
            ("rows deleted", lambda: c.delete_rows(1, 1), True),
            ("a value changed", lambda: c.get("C3").put_value("new"), False),
            ("a formula replaced", lambda: setattr(c.get("A2"), "formula", "=1+1"), False),
        ]
        for what, change, fails in cases:
            with self.subTest(change=what):
                self.setUp()
                c = self.cells
                seen = []
                it = iter(c)
                seen.append(next(it).name)
                change()
                if fails:
                    self.assertEqual(clr_error(self, next, it), MODIFIED)
                else:
                    seen.extend(cell.name for cell in it)
                    self.assertEqual(seen, ["A1", "B1", "E1", "A2", "C3"])
                # A new enumeration sees the cells as they are now.
                self.assertEqual(len(list(c)), len({cell.name for cell in c}))

    def test_a_removed_sheet_or_a_disposed_workbook(self):
        it = iter(self.sheets.get(1).duvov)
        self.sheets.remove_at("Other")
        self.assertIn("System.InvalidOperationException", clr_error(self, next, it))
        with t.Workbook() as wb:
            cells = wb.worksheets.get(0).duvov
            cells.get("A1").put_value(1)
            cells.get("A2").put_value(2)
            it = iter(cells)
            self.assertEqual(next(it).name, "A1")
        self.assertTrue(clr_error(self, next, it).startswith(DISPOSED))
        self.assertTrue(clr_error(self, iter, cells).startswith(DISPOSED))


class RowsEnumeration(unittest.TestCase):
    def setUp(self):
        self.wb = t.Workbook()
        self.cells = self.wb.worksheets.get(0).duvov
        for name in ("D3", "A3", "B1", "Q3"):
            self.cells.get(name).put_value(name)
        self.cells.set_row_height(6, 30)   # a row with a setting and no cells

    def test_rows_and_the_cells_of_a_row(self):
        rows = list(self.cells.rows)
        self.assertTrue(all(isinstance(r, t.Row) for r in rows))
        self.assertEqual([r.index for r in rows], [0, 2, 6])
        self.assertEqual(names(self.cells.rows[2]), ["A3", "D3", "Q3"])
        self.assertEqual([c.value for c in self.cells.rows[0]], ["B1"])
        self.assertEqual(list(self.cells.rows[6]), [])

    def test_changes_during_the_enumeration(self):
        c = self.cells
        cases = [
            # (what is enumerated, the change after its first element, whether it fails)
            ("rows", lambda: c.get("A10").put_value(1), True),      # a new row
            ("rows", lambda: c.get("Z1").put_value(1), False),      # a cell in a row it has
            ("rows", lambda: c.set_row_height(0, 40), False),       # a setting of a row it has
            ("row 3", lambda: c.get("B3").put_value(1), True),
            ("row 3", lambda: c.get("B1").put_value(None), False),  # another row's cell
        ]
        for what, change, fails in cases:
            with self.subTest(what=what):
                self.setUp()
                c = self.cells
                it = iter(c.rows if what == "rows" else c.rows[2])
                next(it)
                change()
                if fails:
                    self.assertEqual(clr_error(self, next, it), MODIFIED)
                else:
                    self.assertEqual(len(list(it)), 2)


class LinksEnumeration(unittest.TestCase):
    def test_links_in_order_and_changes(self):
        wb = t.Workbook()
        links = wb.worksheets.external_links
        self.assertEqual(list(links), [])
        links.add("a.xlsx", ["S"])
        links.add("b.xlsx", ["T"])
        found = list(links)
        self.assertTrue(all(isinstance(link, t.ExternalLink) for link in found))
        self.assertEqual([link.data_source for link in found], ["a.xlsx", "b.xlsx"])
        self.assertEqual(found[1], links[1])
        cases = [
            ("add", lambda: links.add("c.xlsx", [])),
            ("remove_at", lambda: links.remove_at(0)),
            ("clear", lambda: links.clear()),
            ("remove_external_links", lambda: wb.remove_external_links()),
        ]
        for what, change in cases:
            with self.subTest(change=what):
                links.clear()
                links.add("a.xlsx", ["S"])
                links.add("b.xlsx", ["T"])
                it = iter(links)
                next(it)
                change()
                self.assertEqual(clr_error(self, next, it), MODIFIED)
        # Changing a link is no change of the collection.
        links.add("a.xlsx", ["S"])
        links.add("b.xlsx", ["T"])
        it = iter(links)
        next(it).data_source = "renamed.xlsx"
        self.assertEqual([link.data_source for link in it], ["b.xlsx"])
        self.assertEqual(links[0].data_source, "renamed.xlsx")


class AreaEnumerators(unittest.TestCase):
    def setUp(self):
        self.wb = t.Workbook()
        self.sheets = self.wb.worksheets
        self.cells = self.sheets.get(0).duvov
        self.cells.import_object_array([[1, 2], [3, 4]], 0, 0, False)

    def test_every_cell_of_a_range(self):
        found = list(self.cells.create_range("A1:C2").get_enumerator())
        self.assertEqual(names(found), ["A1", "B1", "C1", "A2", "B2", "C2"])
        self.assertEqual([c.value for c in found], [1, 2, None, 3, 4, None])
        self.assertTrue(all(isinstance(c, t.Cell) for c in found))

    def test_the_cells_of_a_union(self):
        cases = [
            ("A1:B2,D4", ["A1", "B1", "A2", "B2", "D4"]),
            ("D4,A1:B1", ["D4", "A1", "B1"]),                          # the areas in their order
            ("A1:B2,B2:C3", ["A1", "B1", "A2", "B2", "C2", "B3", "C3"]),  # the shared cell once
            ("A1:C1,A1:C3", ["A1", "B1", "C1", "A2", "B2", "C2", "A3", "B3", "C3"]),
        ]
        for address, expected in cases:
            with self.subTest(address=address):
                u = self.sheets.create_union_range(address, 0)
                found = list(u.get_enumerator())
                self.assertEqual(names(found), expected)
                self.assertEqual(len(found), u.cell_count)
        self.assertEqual([c.value for c in self.sheets.create_union_range("B2,A1", 0).get_enumerator()], [4, 1])
        u = self.sheets.create_union_range("A1:B2", 0)
        with self.assertRaises(TypeError):
            iter(u)

    def test_a_large_area_is_enumerated_lazily(self):
        it = iter(self.sheets.create_union_range("A:XFD", 0).get_enumerator())
        self.assertEqual([next(it).name for _ in range(3)], ["A1", "B1", "C1"])

    def test_enumerators_of_a_removed_sheet(self):
        other = self.sheets.add("Other").duvov
        it = iter(other.create_range("A1:A3").get_enumerator())
        union = iter(self.sheets.create_union_range("A1:A3", 1).get_enumerator())
        next(it)
        next(union)
        self.sheets.remove_at("Other")
        for enumerator in (it, union):
            self.assertIn("System.InvalidOperationException", clr_error(self, next, enumerator))


if __name__ == "__main__":
    unittest.main()
