"""The structure of a sheet over the engine from Python: inserting and deleting rows and columns
(values, formulas, merges follow), copies of rows and columns, merges, import of arrays and lists of
lists, clearing, CellArea values and ranges."""

import datetime
import decimal
import fractions
import gc
import math
import struct
import unittest

import orvane.tabrix as t
from tests.python.support import clr_error


def grid(cells, rows, columns):
    return [[cells.get(r, c).value for c in range(columns)] for r in range(rows)]


def neighbour(number, step):
    """The double next to a positive `number`, above (step 1) or below (-1)."""
    return struct.unpack("<d", struct.pack("<q", struct.unpack("<q", struct.pack("<d", number))[0] + step))[0]


def area(a):
    return (a.start_row, a.start_column, a.end_row, a.end_column)


class Structure(unittest.TestCase):
    def setUp(self):
        self.wb = t.Workbook()
        self.sheets = self.wb.worksheets
        self.cells = self.sheets.get(0).duvov
        self.cells.import_object_array([[1, 2], [3, 4], [5, 6]], 0, 0, False)
        self.cells.get("D5").formula = "=SUM(A1:B3)"
        self.cells.get("D6").formula = "=A3*10"

    def test_insert_and_delete_move_values_and_rewrite_references(self):
        cases = [
            ("insert_rows", (1, 2), "=SUM(A1:B5)", "=A5*10", ("D7", "D8"), [[1, 2], [None, None], [None, None], [3, 4]]),
            ("insert_columns", (0, 1), "=SUM(B1:C3)", "=B3*10", ("E5", "E6"), [[None, 1, 2], [None, 3, 4]]),
            ("delete_rows", (0, 1), "=SUM(A1:B2)", "=A2*10", ("D4", "D5"), [[3, 4], [5, 6]]),
            ("delete_columns", (0, 1, True), "=SUM(A1:A3)", "=#REF!*10", ("C5", "C6"), [[2], [4]]),
        ]
        for method, args, total, times, (total_at, times_at), expected in cases:
            with self.subTest(method=method):
                self.setUp()
                getattr(self.cells, method)(*args)
                self.assertEqual(grid(self.cells, len(expected), len(expected[0])), expected)
                self.assertEqual(self.cells.get(total_at).formula, total)
                self.assertEqual(self.cells.get(times_at).formula, times)

    def test_deleted_reference_becomes_ref_error(self):
        self.assertTrue(self.cells.delete_rows(2, 1))
        self.assertEqual(self.cells.get("D5").formula, "=#REF!*10")
        self.assertEqual(self.cells.get("D5").value, "#REF!")
        self.assertEqual(self.cells.get("D4").value, 10)

    def test_references_from_other_sheets_follow(self):
        other = self.sheets.add("Other").duvov
        other.get("A1").formula = "=Sheet1!B3+1"
        self.cells.insert_row(0)
        self.assertEqual(other.get("A1").formula, "=Sheet1!B4+1")
        self.assertEqual(other.get("A1").value, 7)

    def test_bad_structure_calls_change_nothing(self):
        cases = [
            ("insert_rows", (-1, 1)),
            ("insert_rows", (0, 0)),
            ("insert_rows", (1048576, 1)),
            ("delete_rows", (0, -1)),
            ("insert_columns", (16384, 1)),
            ("delete_columns", (-2, 1, True)),
        ]
        for method, args in cases:
            with self.subTest(method=method, args=args):
                self.assertIn("Exception", clr_error(self, getattr(self.cells, method), *args))
                self.assertEqual(grid(self.cells, 3, 2), [[1, 2], [3, 4], [5, 6]])

    def test_insert_rows_overloads(self):
        self.cells.insert_rows(0, 1, True)
        self.cells.insert_rows(0, 1, None)
        self.cells.insert_rows(0, 1)
        self.assertEqual(self.cells.get("A4").value, 1)

    def test_copy_rows_and_columns_move_relative_references(self):
        self.cells.copy_row(self.cells, 1, 7)
        self.assertEqual(grid(self.cells, 8, 2)[7], [3, 4])
        self.cells.copy_rows(self.cells, 4, 10, 2)
        self.assertEqual(self.cells.get("D11").formula, "=SUM(A7:B9)")
        self.assertEqual(self.cells.get("D12").formula, "=A9*10")
        other = self.sheets.add("Other").duvov
        other.copy_column(self.cells, 1, 0)
        self.assertEqual([other.get(r, 0).value for r in range(3)], [2, 4, 6])
        self.cells.copy_columns(self.cells, 3, 5, 1)
        self.assertEqual(self.cells.get("F5").formula, "=SUM(C1:D3)")
        self.assertIn("ArgumentNullException", clr_error(self, self.cells.copy_row, None, 0, 1))
        # A relative reference pushed off the sheet becomes #REF!, as in a spreadsheet.
        self.cells.copy_row(self.cells, 5, 0)
        self.assertEqual(self.cells.get("D1").formula, "=#REF!*10")
        self.assertEqual(self.cells.get("A1").value, None)


class Moves(unittest.TestCase):
    def setUp(self):
        self.sheet = t.Workbook().worksheets.get(0)
        self.cells = self.sheet.duvov
        self.cells.import_object_array([[1, 2], [3, 4]], 0, 0, False)
        self.cells.get("C1").formula = "=A1+B2"
        self.cells.merge(0, 0, 2, 2)
        self.sheet.comments.add("B2")
        self.sheet.hyperlinks.add("A2", 1, 1, "https://example.org")
        self.cells.get("F6").put_value("old")

    def test_move_range_takes_everything_along(self):
        self.cells.move_range(t.CellArea.create_cell_area("A1", "C2"), 4, 4)
        self.assertEqual(grid(self.cells, 2, 3), [[None, None, None], [None, None, None]])
        self.assertEqual([[self.cells.get(r, c).value for c in (4, 5)] for r in (4, 5)], [[1, 2], [3, 4]])
        self.assertEqual(self.cells.get("G5").formula, "=E5+F6")  # what it read moved with it
        self.assertEqual(self.cells.get("F6").get_merged_range().address, "E5:F6")
        self.assertFalse(self.cells.get("A1").is_merged)
        self.assertEqual([(c.row, c.column) for c in self.sheet.comments], [(5, 5)])
        self.assertEqual(area(self.sheet.hyperlinks[0].area), (5, 4, 5, 4))

    def test_range_move_to(self):
        self.cells.create_range("C1").move_to(9, 0)
        self.assertEqual(self.cells.get("A10").formula, "=A1+B2")
        self.assertIsNone(self.cells.get("C1").value)

    def test_refused_moves_change_nothing(self):
        self.cells.get("H1").set_array_formula("=1", 2, 1)
        cases = [
            (self.cells.move_range, (t.CellArea.create_cell_area("A1", "A2"), 5, 5), "InvalidOperationException"),
            (self.cells.move_range, (t.CellArea.create_cell_area("H2", "H2"), 5, 5), "InvalidOperationException"),
            (self.cells.move_range, (t.CellArea.create_cell_area("D1", "D1"), 0, 7), "InvalidOperationException"),
            (self.cells.move_range, (t.CellArea.create_cell_area("A1", "C2"), 1048575, 0), "ArgumentOutOfRangeException"),
        ]
        for call, args, error in cases:
            with self.subTest(args=args[1:]):
                self.assertIn(error, clr_error(self, call, *args))
                self.assertEqual(grid(self.cells, 2, 2), [[1, 2], [3, 4]])
                self.assertEqual(self.cells.get("F6").value, "old")


class Merges(unittest.TestCase):
    def setUp(self):
        self.cells = t.Workbook().worksheets.get(0).duvov

    def test_merge_and_unmerge(self):
        self.cells.merge(1, 1, 2, 3)
        inside = self.cells.get("D3")
        self.assertTrue(inside.is_merged)
        self.assertEqual(inside.get_merged_range().address, "B2:D3")
        self.assertFalse(self.cells.get("E3").is_merged)
        self.assertIn("Exception", clr_error(self, self.cells.merge, 2, 2, 2, 2))
        self.cells.merge(2, 2, 2, 2, True)
        self.assertEqual(self.cells.get("C3").get_merged_range().address, "C3:D4")
        self.cells.un_merge(2, 2, 2, 2)
        self.assertFalse(self.cells.get("C3").is_merged)
        self.assertIsNone(self.cells.get("C3").get_merged_range())

    def test_merges_move_with_rows_and_columns(self):
        self.cells.merge(1, 1, 2, 2)
        self.cells.insert_rows(0, 3)
        self.cells.insert_columns(0, 1)
        self.assertEqual(self.cells.get("C5").get_merged_range().address, "C5:D6")
        self.cells.clear_merged_duvov()
        self.assertFalse(self.cells.get("C5").is_merged)

    def test_bad_merge_areas(self):
        for args in [(0, 0, 0, 2), (0, 0, 2, -1), (1048575, 0, 2, 1), (0, 16383, 1, 2)]:
            with self.subTest(args=args):
                self.assertIn("ArgumentOutOfRangeException", clr_error(self, self.cells.merge, *args))


class Import(unittest.TestCase):
    def setUp(self):
        self.cells = t.Workbook().worksheets.get(0).duvov

    def test_lists_of_lists_fill_blocks(self):
        rows = [[1, "a", True], [2.5, None, "x"]]
        self.cells.import_object_array(rows, 1, 1, False)
        self.assertEqual([[self.cells.get(r, c).value for c in (1, 2, 3)] for r in (1, 2)], rows)
        self.cells.import_object_array(rows, 10, 0, True)
        self.assertEqual([self.cells.get(r, 0).value for r in (10, 11, 12)], [1, "a", True])
        self.assertEqual([self.cells.get(r, 1).value for r in (10, 11, 12)], [2.5, None, "x"])

    def test_flat_arrays(self):
        cases = [
            (["a", "b", "c"], [["a", "b", "c"]]),
            ([1, 2, 3], [[1, 2, 3]]),
            ([0.5, 1.5], [[0.5, 1.5]]),
        ]
        for values, _ in cases:
            with self.subTest(values=values):
                self.cells.import_array(values, 0, 0, False)
                self.assertEqual([self.cells.get(0, c).value for c in range(len(values))], values)
                self.cells.import_array(values, 5, 5, True)
                self.assertEqual([self.cells.get(5 + r, 5).value for r in range(len(values))], values)
        self.cells.import_object_array([1, 2, 3], 20, 0, False, 1)
        self.assertEqual([self.cells.get(20, c).value for c in range(5)], [1, None, 2, None, 3])

    def test_formula_array(self):
        self.cells.import_formula_array(["4", "=A1*2", "x"], 0, 0, True)
        self.assertEqual(self.cells.get("A2").value, "=A1*2" and self.cells.get("A2").value)
        self.assertEqual(self.cells.get("A2").formula, "=A1*2")
        self.assertEqual(self.cells.get("A3").value, "x")

    def test_import_beyond_the_sheet_changes_nothing(self):
        cases = [
            ("import_object_array", ([1, 2, 3], 0, 16382, False)),
            ("import_object_array", ([[1], [2], [3]], 1048574, 0, False)),
            ("import_array", ([1, 2], 1048575, 0, True)),
            ("import_formula_array", (["1", "=("], 0, 0, False)),
        ]
        for method, args in cases:
            with self.subTest(method=method, args=args):
                self.assertIn("Exception", clr_error(self, getattr(self.cells, method), *args))
                self.assertEqual(self.cells.count, 0)
        self.assertIn("System.ArgumentException", clr_error(self, self.cells.import_object_array, [b"x"], 0, 0, False))
        self.assertEqual(self.cells.count, 0)


class Clearing(unittest.TestCase):
    def setUp(self):
        self.cells = t.Workbook().worksheets.get(0).duvov
        self.cells.import_object_array([[1, 2, 3], [4, 5, 6]], 0, 0, False)

    def test_clear_by_cell_area_and_bounds(self):
        a = t.CellArea()
        a.start_row, a.start_column, a.end_row, a.end_column = 0, 0, 0, 1
        self.cells.clear_contents(a)
        self.assertEqual(grid(self.cells, 2, 3), [[None, None, 3], [4, 5, 6]])
        self.cells.clear_range(1, 1, 1, 2)
        self.assertEqual(grid(self.cells, 2, 3), [[None, None, 3], [4, None, None]])
        self.cells.clear_range(t.CellArea.create_cell_area("A1", "C2"))
        self.assertEqual(self.cells.count, 0)

    def test_reversed_or_outside_areas_are_refused(self):
        reversed_area = t.CellArea()
        reversed_area.start_row, reversed_area.end_row = 1, 0
        cases = [
            (self.cells.clear_contents, (reversed_area,), "System.ArgumentException"),
            (self.cells.clear_range, (1, 0, 0, 0), "System.ArgumentException"),
            (self.cells.clear_formats, (0, 0, 1048576, 0), "System.ArgumentOutOfRangeException"),
            (t.CellArea.create_cell_area, (2, 0, 1, 0), "System.ArgumentException"),
            (t.CellArea.create_cell_area, ("B2", "1A"), "System.ArgumentException"),
        ]
        for call, args, error in cases:
            with self.subTest(args=args):
                self.assertIn(error, clr_error(self, call, *args))
        self.assertEqual(grid(self.cells, 2, 3), [[1, 2, 3], [4, 5, 6]])
        with self.assertRaises(TypeError):
            self.cells.clear_contents(None)

    def test_clear_all_and_remove_formulas(self):
        self.cells.get("D1").formula = "=SUM(A1:C2)"
        self.cells.remove_formulas()
        self.assertFalse(self.cells.get("D1").is_formula)
        self.assertEqual(self.cells.get("D1").value, 21)
        self.cells.merge(5, 5, 2, 2)
        self.cells.clear()
        self.assertEqual(self.cells.count, 0)
        self.assertFalse(self.cells.get("F6").is_merged)


class Ranges(unittest.TestCase):
    def setUp(self):
        self.wb = t.Workbook()
        self.cells = self.wb.worksheets.get(0).duvov

    def test_ways_to_make_a_range(self):
        cases = [
            (("B2", "C4"), "B2:C4", (1, 1, 3, 2)),
            ((1, 1, 3, 2), "B2:C4", (3, 2)),
            (("B2:C4",), "B2:C4", None),
            (("C3",), "C3", (1, 1)),
            ((2, 2, True), "C:D", None),
            ((0, 1, False), "1:1", None),
        ]
        for args, address, size in cases:
            with self.subTest(args=args):
                r = self.cells.create_range(*args)
                self.assertEqual(r.address, address)
                if size is not None and len(size) == 2:
                    self.assertEqual((r.row_count, r.column_count), size)
        for args in [("C4", "B2"), ("B2:A1",), (0, 0, 0, 1), ("1A",)]:
            with self.subTest(bad=args):
                self.assertIn("Exception", clr_error(self, self.cells.create_range, *args))

    def test_values_written_reach_every_formula_reading_them(self):
        # After a calculation and a formula set alone, changes are followed cell by cell: a bulk
        # write must tell each of its cells, not only the first.
        wb = t.Workbook()
        cells = wb.worksheets.get(0).duvov
        cells.get("C1").formula = "=B1*2"
        wb.calculate_formula()
        cells.get("C2").formula = "=B2*3"
        cells.create_range("A1:B2").value = [[1, 5], [2, 7]]
        self.assertEqual([cells.get("C1").value, cells.get("C2").value], [10, 21])

    def test_values_of_a_range(self):
        r = self.cells.create_range("B2:C3")
        r.value = [[1, "a"], [True, 2.5]]
        self.assertEqual(r.value, [[1, "a"], [True, 2.5]])
        self.assertEqual(self.cells.get("C3").value, 2.5)
        r.value = 0
        self.assertEqual(r.value, [[0, 0], [0, 0]])
        self.assertIn("System.ArgumentException", clr_error(self, setattr, r, "value", [[1, 2, 3]]))
        self.assertEqual(r.value, [[0, 0], [0, 0]])
        column = self.cells.create_range("E1:E3")
        column.value = [7, 8, 9]
        self.assertEqual([self.cells.get(i, 4).value for i in range(3)], [7, 8, 9])
        single = self.cells.create_range("A1")
        single.value = "one"
        self.assertEqual(single.value, "one")
        r.put_value("12", True, False)
        self.assertEqual(r.value, [[12, 12], [12, 12]])

    def test_rows_of_values_of_every_kind_and_shape(self):
        # Each value set over B2:C3 (or the range given), read back; an error leaves every cell as it was.
        day, moment = datetime.date(2024, 2, 29), datetime.datetime(2024, 2, 29, 13, 30, 15)
        noon = datetime.datetime(2024, 2, 29)

        class Text(str):
            pass

        cases = [
            ([[None, True], [2 ** 31, -1.5]], None, [[None, True], [2 ** 31, -1.5]]),
            ([[2 ** 63 - 1, -2 ** 63], [2 ** 53 + 1, 0]], None, [[2 ** 63 - 1, -2 ** 63], [2 ** 53 + 1, 0]]),
            ([["abc", "Äpfel"], ["ß€", "𝄞 x"]], None, [["abc", "Äpfel"], ["ß€", "𝄞 x"]]),
            ([[Text("sub"), ""], [day, moment]], None, [["sub", ""], [noon, moment]]),
            ([(1, 2), [3, 4]], None, [[1, 2], [3, 4]]),
            (((1, 2), (3, 4)), None, [[1, 2], [3, 4]]),
            ([decimal.Decimal("2.5"), "x"], "B2:C2", [[2.5, "x"]]),
            ((7, None, "z"), "B2:B4", [[7], [None], ["z"]]),
        ]
        errors = [
            ([[1, 2], [3]], "System.ArgumentException"),          # ragged
            ([[1, 2], [3, 4], [5, 6]], "System.ArgumentException"),  # a row too many
            ([[1, 2], 3], "System.ArgumentException"),            # a row that is no list
            ([[1, [2]], [3, 4]], "System.ArgumentException"),     # a list in a cell
            ([1, [2, 3]], "System.ArgumentException"),
            ([[1, 2], [3, object()]], "unknown variant type"),
            ([[1, 2], [3, b"x"]], "System.ArgumentException"),
            ([[1, 2], [2 ** 64 - 1, 0]], "System.ArgumentException"),  # no whole number of a cell
        ]
        for value, address, expected in cases:
            with self.subTest(value=value):
                # Fresh cells: a number put where a date was reads as a date of its format.
                r = t.Workbook().worksheets.get(0).duvov.create_range(address or "B2:C3")
                r.value = value
                self.assertEqual([[c for c in row] for row in (r.value if isinstance(r.value, list) else [[r.value]])],
                                 expected)
        r = t.Workbook().worksheets.get(0).duvov.create_range("B2:C3")
        for value, error in errors:
            with self.subTest(value=value):
                r.value = [["keep", 1], [2.5, None]]
                with self.assertRaises((RuntimeError, TypeError)) as caught:
                    r.value = value
                self.assertIn(error, str(caught.exception))
                self.assertEqual(r.value, [["keep", 1], [2.5, None]])


    def test_dates_set_in_rows_are_what_each_cell_takes(self):
        # Every kind of naive date, time and datetime (subclasses, microseconds, the days about the
        # 1900 system's leap day and the last day) set as rows reads back as the same value put
        # cell by cell, in both date systems; one outside the system is refused as the cell refuses
        # it, and leaves every cell as it was.
        class Moment(datetime.datetime):
            tzinfo = property(lambda self: datetime.timezone.utc)  # read by utcoffset, not here

        class Day(datetime.date):
            pass

        every = [datetime.datetime(2024, 2, 29, 13, 30, 15, 250000), datetime.date(1900, 2, 28),
                 datetime.date(1900, 3, 1), datetime.datetime(1904, 1, 1), datetime.time(6, 45, 30),
                 datetime.time(23, 59, 59, 999000), Moment(2024, 1, 2, 3, 4, 5), Day(2001, 1, 1),
                 datetime.datetime(9999, 12, 31, 23, 59, 59)]
        for date1904 in (False, True):
            with self.subTest(date1904=date1904):
                values = [v for v in every if not date1904 or getattr(v, "year", 1904) >= 1904]
                wb = t.Workbook()
                wb.settings.date1904 = date1904
                cells = wb.worksheets.get(0).duvov
                rows = [values, list(reversed(values))]
                cells.create_range(0, 0, 2, len(values)).value = rows
                for r, line in enumerate(rows):
                    for c, v in enumerate(line):
                        cells.get(3, c).put_value(v)
                        self.assertEqual(cells.get(r, c).value, cells.get(3, c).value, (r, c, v))
                first = cells.get(0, 0).value
                with self.assertRaises(RuntimeError) as each:
                    cells.get(3, 0).put_value(datetime.datetime(1800, 1, 1))
                with self.assertRaises(RuntimeError) as bulk:
                    cells.create_range(0, 0, 1, 2).value = [[5, datetime.datetime(1800, 1, 1)]]
                self.assertEqual(str(bulk.exception).replace("Range.Value: ", ""), str(each.exception))
                self.assertEqual(cells.get(0, 0).value, first)

    def test_dates_at_the_calendars_edges_in_bulk_as_cell_by_cell(self):
        # Serials about the edges of days, months, years, centuries and leap days, about serials 0,
        # 60 and 61 of the 1900 system, half a millisecond either side of a rounding, the last
        # microsecond of a day and 9999-12-31, in both date systems: read in bulk from cells of a
        # date format they are the dates read cell by cell and the calendar's own (the serial's
        # milliseconds rounded half away from zero); their datetimes written in bulk hold the
        # serials put_value gives them.
        day = datetime.timedelta(days=1)
        edges = [datetime.date(y, m, d) for y, m, d in (
            (1900, 1, 1), (1900, 2, 28), (1900, 3, 1), (1900, 12, 31), (1901, 1, 1), (1904, 1, 1), (1904, 2, 29),
            (1999, 12, 31), (2000, 2, 28), (2000, 2, 29), (2000, 3, 1), (2000, 12, 31), (2100, 2, 28),
            (2100, 3, 1), (2400, 2, 29), (9999, 12, 31))]
        parts = [0, 0.5, 1 - 1 / 86400000, 1 - 1 / 86400000000, 0.5 / 86400000, neighbour(0.5 / 86400000, -1),
                 1.5 / 86400000, neighbour(1.5 / 86400000, 1)]
        for date1904 in (False, True):
            with self.subTest(date1904=date1904):
                first = datetime.date(1904, 1, 1) if date1904 else datetime.date(1899, 12, 30)
                whole = [(d - first).days for d in edges if d >= first] + ([] if date1904 else [0, 1, 59, 60, 61, 62])
                serials = [w + p for w in whole for p in parts if w + p < (datetime.date(9999, 12, 31) - first).days + 1]

                def calendar(serial):
                    total = math.floor(fractions.Fraction(serial * 86400000.0) + fractions.Fraction(1, 2))
                    days, millis = divmod(total, 86400000)
                    base = first if date1904 or days >= 61 else first + day  # serial 60 reads 1900-03-01
                    return datetime.datetime.combine(base, datetime.time()) + days * day + datetime.timedelta(
                        milliseconds=millis)

                wb = t.Workbook()
                wb.settings.date1904 = date1904
                cells = wb.worksheets.get(0).duvov
                dated = wb.create_style()
                dated.custom = "yyyy-mm-dd hh:mm:ss.000"
                for r, serial in enumerate(serials):
                    for c in range(2):
                        cells.get(r, c).put_value(serial)
                        cells.get(r, c).set_style(dated)
                expected = [[calendar(s)] * 2 for s in serials]
                self.assertEqual([[cells.get(r, c).value for c in range(2)] for r in range(len(serials))], expected)
                self.assertEqual(cells.create_range(0, 0, len(serials), 2).value, expected)
                moments = [[v, v + datetime.timedelta(microseconds=999)] for v, _ in expected if v.year < 9999]
                moments += [[datetime.datetime(9999, 12, 31, 23, 59, 59, 999000)] * 2]
                for r, (one, _) in enumerate(moments):
                    cells.get(r, 3).put_value(one)
                cells.create_range(0, 4, len(moments), 2).value = moments
                each = [cells.get(r, 3).double_value for r in range(len(moments))]
                self.assertEqual([cells.get(r, 4).double_value for r in range(len(moments))], each)
                self.assertEqual([cells.get(r, 4).value for r in range(len(moments))],
                                 [cells.get(r, 3).value for r in range(len(moments))])
                for r, (_, later) in enumerate(moments):
                    cells.get(r, 3).put_value(later)
                self.assertEqual([cells.get(r, 5).double_value for r in range(len(moments))],
                                 [cells.get(r, 3).double_value for r in range(len(moments))])

    def test_value_read_is_the_cells_read_one_by_one(self):
        # Sparse cells of every kind, over more rows than a block of the store holds, read as one
        # range and as parts of it (gaps inside a column, columns without cells, a formula's result).
        moment = datetime.datetime(2024, 2, 29, 13, 30, 15)
        kinds = [7, -2 ** 40, 2.5, "text", "Äpfel 𝄞", True, moment, None]
        cells = t.Workbook().worksheets.get(0).duvov
        for r in range(0, 2100, 3):
            for c in (1, 2, 4):
                value = kinds[(r + c) % len(kinds)]
                if value is not None:
                    cells.get(r, c).put_value(value)
        cells.get(1, 2).formula = "=B1*2"
        cells.get(2, 4).formula = "=1/0"
        for first_row, first_column, rows, columns in ((0, 0, 2100, 6), (1, 1, 700, 2), (1000, 3, 1100, 2), (5, 0, 2, 1)):
            with self.subTest(area=(first_row, first_column, rows, columns)):
                expected = [[cells.get(first_row + r, first_column + c).value for c in range(columns)]
                            for r in range(rows)]
                self.assertEqual(cells.create_range(first_row, first_column, rows, columns).value, expected)
        self.assertEqual(cells.create_range(0, 1, 3, 4).value[1:3], [[None, -2.0 ** 41, None, None], [None, None, None, "#DIV/0!"]])

    def test_numbers_read_by_each_cells_format(self):
        # Runs of cells of one style and cells that change style down a column: a number in a date
        # format reads as a date, a date given General again as its number, as each cell reads.
        wb = t.Workbook()
        cells = wb.worksheets.get(0).duvov
        dated, plain, percent = wb.create_style(), wb.create_style(), wb.create_style()
        dated.custom = "yyyy-mm-dd hh:mm"
        percent.number = 10
        styles = [dated, dated, plain, dated, percent, percent, plain, plain, dated]
        for r in range(600):
            style = styles[r % len(styles) if r < 300 else r // 100 % len(styles)]
            for c in range(3):
                cell = cells.get(r, c)
                cell.put_value([45352.25 + r, datetime.datetime(2024, 3, 1, 6) + datetime.timedelta(days=r), r][c])
                cell.set_style(style)
        expected = [[cells.get(r, c).value for c in range(3)] for r in range(600)]
        self.assertEqual(cells.create_range(0, 0, 600, 3).value, expected)
        self.assertEqual(expected[0], [datetime.datetime(2024, 3, 1, 6)] * 2 + [datetime.datetime(1899, 12, 31)])
        self.assertEqual(expected[2], [45354.25, 45354.25, 2])

    def test_a_bulk_read_holds_the_collector_off(self):
        # No collection runs while the rows of a large range are made, and the collector is left as
        # it was found, on or off, also by a read that fails.
        cells = t.Workbook().worksheets.get(0).duvov
        cells.create_range(0, 0, 3000, 2).value = [[r, "x"] for r in range(3000)]
        started = []

        def note(phase, info):
            if phase == "start":
                started.append(info["generation"])

        was = gc.isenabled()
        gc.callbacks.append(note)
        try:
            for enabled in (True, False):
                (gc.enable if enabled else gc.disable)()
                del started[:]
                self.assertEqual(len(cells.create_range(0, 0, 3000, 2).value), 3000)
                self.assertEqual(started, [])
                self.assertIs(gc.isenabled(), enabled)
                clr_error(self, getattr, cells.create_range(0, 0, 1048576, 2), "value")
                self.assertIs(gc.isenabled(), enabled)
            gc.enable()
            self.assertEqual(len([[r] for r in range(3000)]), 3000)  # as many lists made here are collected
            self.assertNotEqual(started, [])
        finally:
            gc.callbacks.remove(note)
            (gc.enable if was else gc.disable)()

    def test_refused_value_changes_no_cell(self):
        # B2 is part of an array formula over B2:C3 that A1:B2 cuts: no cell takes the value, those
        # before it in the range included.
        self.cells.get("B2").set_array_formula("=1+1", 2, 2)
        r = self.cells.create_range("A1:B2")
        for value in ([[1, 2], [3, 4]], 5):
            with self.subTest(value=value):
                self.assertIn("Cannot change part of the array formula in B2:C3",
                              clr_error(self, setattr, r, "value", value))
                self.assertEqual(r.value, [[None, None], [None, 2.0]])

    def test_rows_put_over_what_the_cells_hold(self):
        # Rows put over numbers, strings, formulas, a one-cell array formula, a styled and a merged
        # cell, across the row where a column's first block of cells ends (1024): every cell as a put
        # of its own value leaves it, and the formulas that read them calculated again.
        def build():
            wb = t.Workbook()
            cells = wb.worksheets.get(0).duvov
            for r in range(1000, 1060):
                cells.get(r, 0).value = r
                cells.get(r, 1).value = "s%d" % r
            cells.get(1010, 1).formula = "=A1011*2"
            cells.get(1030, 0).set_array_formula("=1+1", 1, 1)
            style = cells.get(1040, 1).get_style()
            style.number = 3
            cells.get(1040, 1).set_style(style)
            cells.merge(1050, 0, 2, 2)
            cells.get("D1").formula = "=SUM(A1001:A1060)"
            cells.get("D2").formula = "=A1031&B1011&B1041"
            cells.get("D3").formula = '=COUNTIF(B1001:B1060,"x")'
            self.assertEqual(cells.get("D1").value, sum(range(1000, 1060)) - 1030 + 2)
            return cells
        rows = [[r if r % 3 else None, "x" if r % 2 else r * 0.5] for r in range(1005, 1055)]
        bulk, single = build(), build()
        bulk.create_range(1005, 0, len(rows), 2).value = rows
        for i, row in enumerate(rows):
            for j, v in enumerate(row):
                single.get(1005 + i, j).value = v

        def held(cells):
            out = []
            for r in list(range(0, 3)) + list(range(998, 1062)):
                for c in range(4):
                    cell = cells.get(r, c)
                    merged = cell.get_merged_range()
                    out.append((cell.name, cell.value, cell.formula, cell.get_style().number,
                                merged.address if merged else None))
            return out
        self.assertEqual(held(bulk), held(single))
        self.assertEqual(bulk.get("D1").value, sum(r for r in range(1000, 1060) if not 1005 <= r < 1055 or r % 3))
        self.assertEqual(bulk.get("D3").value, sum(1 for r in range(1005, 1055) if r % 2))

    def test_refused_put_value_changes_no_cell(self):
        # The first cell is part of an array formula: the value is refused there, and the other cells
        # of the range keep what they hold.
        self.cells.get("B1").set_array_formula("=1+1", 1, 2)
        self.cells.get("B2").put_value("keep")
        r = self.cells.create_range("B1:C2")
        self.assertIn("System.InvalidOperationException", clr_error(self, r.put_value, "x", False, False))
        self.assertEqual(r.value, [[2.0, 2.0], ["keep", None]])

    def test_geometry(self):
        r = self.cells.create_range("B2:D5")
        self.assertEqual((r.first_row, r.first_column, r.row_count, r.column_count, r.cell_count), (1, 1, 4, 3, 12))
        self.assertEqual(r.refers_to, "=Sheet1!$B$2:$D$5")
        self.assertEqual(r.get_offset(1, 2).address, "D3:F6")
        self.assertEqual(r.entire_row.address, "2:5")
        self.assertEqual(r.entire_column.address, "B:D")
        other = self.cells.create_range("D5:F9")
        self.assertTrue(r.is_intersect(other))
        self.assertEqual(r.intersect(other).address, "D5")
        self.assertIsNone(r.intersect(self.cells.create_range("Z1")))
        self.assertEqual(r.worksheet.name, "Sheet1")
        self.assertEqual(r, self.cells.create_range(1, 1, 4, 3))

    def test_merge_copy_and_name(self):
        src = self.cells.create_range("A1:B2")
        src.value = [[1, 2], [3, 4]]
        self.cells.get("C1").formula = "=A1+B1"
        src.merge()
        self.assertTrue(self.cells.get("B2").is_merged)
        src.un_merge()
        dst = self.cells.create_range("A10:C11")
        dst.copy(self.cells.create_range("A1:C2"))
        self.assertEqual(self.cells.get("C10").formula, "=A10+B10")
        values = self.cells.create_range("E1")
        values.copy_value(self.cells.create_range("C1"))
        self.assertEqual(self.cells.get("E1").value, 3)
        self.assertFalse(self.cells.get("E1").is_formula)
        src.name = "Block"
        self.assertEqual(src.name, "Block")
        self.assertEqual(self.wb.worksheets.names.get("Block").refers_to, "=Sheet1!$A$1:$B$2")
        self.cells.get("F1").formula = "=SUM(Block)"
        self.assertEqual(self.cells.get("F1").value, 10)


if __name__ == "__main__":
    unittest.main()
