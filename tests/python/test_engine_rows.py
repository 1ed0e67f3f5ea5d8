"""Rows and columns over the engine from Python: heights and widths in points, characters, pixels
and inches, standard sizes, hiding, outline grouping and group detail, Row and Column objects and
their collections."""

import unittest

import orvane.tabrix as t
from tests.python.support import clr_error


class Sizes(unittest.TestCase):
    def setUp(self):
        self.cells = t.Workbook().worksheets.get(0).duvov

    def test_row_heights(self):
        c = self.cells
        self.assertEqual(c.get_row_height(3), c.standard_height)
        c.set_row_height(3, 30)
        self.assertEqual((c.get_row_height(3), c.get_row_height_pixel(3), c.get_row_height_inch(3)), (30, 40, 30 / 72))
        c.set_row_height_pixel(4, 20)
        self.assertEqual(c.get_row_height(4), 15)
        c.set_row_height_inch(5, 0.5)
        self.assertEqual(c.get_row_height(5), 36)
        self.assertEqual(c.rows[3].height, 30)
        c.rows[6].height = 12.5
        self.assertEqual(c.get_row_height(6), 12.5)

    def test_column_widths(self):
        c = self.cells
        c.set_column_width(2, 20)
        self.assertEqual(c.get_column_width(2), 20)
        self.assertEqual(c.get_column_width_pixel(2), 145)
        c.set_column_width_pixel(3, 145)
        self.assertAlmostEqual(c.get_column_width(3), 20, places=2)
        self.assertEqual(c.columns.get_column_by_index(2).width, 20)
        c.columns.get_column_by_index(4).width = 9
        self.assertEqual(c.get_column_width(4), 9)

    def test_standard_sizes(self):
        c = self.cells
        c.standard_height = 20
        c.standard_width = 12
        self.assertEqual((c.standard_height, c.standard_width), (20, 12))
        self.assertEqual(c.get_row_height(100), 20)
        self.assertEqual(c.get_column_width(100), 12)
        self.assertEqual(c.standard_height_pixels, 27)

    def test_bad_sizes_are_refused(self):
        c = self.cells
        cases = [
            (c.set_row_height, (0, -1)),
            (c.set_row_height, (0, 410)),
            (c.set_row_height, (1048576, 10)),
            (c.set_column_width, (0, 256)),
            (c.set_column_width, (16384, 5)),
            (c.set_row_height_pixel, (0, -3)),
            (c.get_row_height, (-1,)),
        ]
        for call, args in cases:
            with self.subTest(call=call.__name__, args=args):
                self.assertIn("ArgumentOutOfRangeException", clr_error(self, call, *args))
        self.assertEqual(c.get_row_height(0), c.standard_height)
        self.assertEqual(c.get_column_width(0), c.standard_width)


class Visibility(unittest.TestCase):
    def setUp(self):
        self.cells = t.Workbook().worksheets.get(0).duvov

    def test_hide_and_unhide(self):
        c = self.cells
        c.set_row_height(2, 25)
        c.hide_rows(1, 3)
        self.assertEqual([c.is_row_hidden(r) for r in range(5)], [False, True, True, True, False])
        self.assertEqual((c.get_row_height(2), c.get_view_row_height(2)), (25, 0))
        c.unhide_row(2, 0)
        self.assertEqual(c.get_view_row_height(2), 25)
        c.unhide_rows(1, 3, 18)
        self.assertEqual([c.get_row_height(r) for r in (1, 2, 3)], [18, 18, 18])
        c.hide_column(4)
        self.assertTrue(c.is_column_hidden(4))
        self.assertTrue(c.columns.get_column_by_index(4).is_hidden)
        self.assertEqual(c.get_view_column_width_pixel(4), 0)
        c.unhide_column(4, 10)
        self.assertEqual((c.is_column_hidden(4), c.get_column_width(4)), (False, 10))
        c.rows[9].is_hidden = True
        self.assertTrue(c.is_row_hidden(9))


class Grouping(unittest.TestCase):
    def setUp(self):
        self.cells = t.Workbook().worksheets.get(0).duvov

    def test_row_groups_nest_and_collapse(self):
        c = self.cells
        c.group_rows(1, 6)
        c.group_rows(2, 3, True)
        self.assertEqual([c.get_grouped_row_outline_level(r) for r in range(8)], [0, 1, 2, 2, 1, 1, 1, 0])
        self.assertEqual(c.get_max_grouped_row_outline_level(), 2)
        self.assertEqual([c.is_row_hidden(r) for r in (2, 3, 4)], [True, True, False])
        self.assertEqual(c.rows[2].group_level, 2)
        c.show_group_detail(True, 2)
        self.assertFalse(c.is_row_hidden(2))
        c.hide_group_detail(True, 1)
        self.assertTrue(all(c.is_row_hidden(r) for r in range(1, 7)))
        c.ungroup_rows(1, 6, True)
        self.assertEqual(c.get_max_grouped_row_outline_level(), 0)

    def test_column_groups(self):
        c = self.cells
        c.group_columns(2, 4)
        c.group_columns(3, 3, True)
        self.assertEqual([c.get_grouped_column_outline_level(i) for i in range(6)], [0, 0, 1, 2, 1, 0])
        self.assertTrue(c.is_column_hidden(3))
        self.assertEqual(c.columns.get_column_by_index(3).group_level, 2)
        c.ungroup_columns(3, 3)
        self.assertEqual(c.get_max_grouped_column_outline_level(), 1)

    def test_groups_follow_inserted_rows(self):
        c = self.cells
        c.group_rows(3, 4)
        c.insert_rows(0, 2)
        self.assertEqual([c.get_grouped_row_outline_level(r) for r in range(4, 8)], [0, 1, 1, 0])

    def test_bad_groups(self):
        c = self.cells
        for args in [(5, 2), (-1, 3), (0, 1048576)]:
            with self.subTest(args=args):
                self.assertIn("Exception", clr_error(self, c.group_rows, *args))
        for _ in range(7):
            c.group_rows(0, 0)
        self.assertIn("Exception", clr_error(self, c.group_rows, 0, 0))
        self.assertEqual(c.get_grouped_row_outline_level(0), 7)
        self.assertIn("InvalidOperationException", clr_error(self, setattr, c.rows[20], "is_collapsed", True))


class RowObjects(unittest.TestCase):
    def setUp(self):
        self.cells = t.Workbook().worksheets.get(0).duvov
        self.cells.import_object_array([[None, "b", None, "d"]], 2, 0, False)
        self.cells.get("A5").put_value(1)

    def test_row_reaches_its_cells(self):
        row = self.cells.rows[2]
        self.assertEqual(row.index, 2)
        self.assertEqual(row, self.cells.get_row(2))
        self.assertEqual([row[0].name, row[1].name], ["B3", "D3"])
        with self.assertRaises(IndexError):
            row[2]
        self.assertEqual((row.first_cell.name, row.last_cell.name), ("B3", "D3"))
        self.assertEqual(row.get_cell_or_null(3).value, "d")
        self.assertIsNone(row.get_cell_or_null(2))
        self.assertFalse(row.is_blank)
        self.assertTrue(self.cells.rows[3].is_blank)
        self.assertIsNone(self.cells.rows[3].first_cell)

    def test_rows_collection(self):
        rows = self.cells.rows
        self.assertEqual(rows.count, 2)
        self.assertEqual([rows.get_row_by_index(i).index for i in range(2)], [2, 4])
        self.assertIsNone(self.cells.check_row(3))
        self.assertEqual(self.cells.check_row(4).index, 4)
        with self.assertRaises(IndexError):
            rows[1048576]
        rows.remove_at(2)
        self.assertEqual(self.cells.get("A4").value, 1)
        self.cells.rows[0].copy_settings(self.cells.rows[3], False)

    def test_columns_collection(self):
        self.cells.set_column_width(5, 3)
        self.cells.hide_column(1)
        columns = self.cells.columns
        self.assertEqual(len(columns), 2)
        self.assertEqual([col.index for col in columns], [1, 5])
        self.assertEqual(columns.get_by_index(1).width, 3)
        self.assertIsNone(self.cells.check_column(2))
        self.assertEqual(self.cells.check_column(5).index, 5)


if __name__ == "__main__":
    unittest.main()
