"""More cell members over the engine from Python: delimited text into cells (import_csv from files
and streams, text_to_columns, convert_string_to_numeric_value), import_array_list, auto_fill of ranges, blank rows and
columns, end cells, the row enumerator, whether a range can be deleted, duplicate rows, the
current region, position and size of ranges, clearing a sheet's comments and replacing its text;
and that bad input changes nothing."""

import datetime
import io
import os
import tempfile
import unittest

import orvane.tabrix as t
from tests.python.support import clr_error

F = t.AutoFillType


def grid(cells, rows, columns, first_row=0, first_column=0):
    return [[cells.get(first_row + r, first_column + c).value for c in range(columns)] for r in range(rows)]


def put_rows(cells, rows, first_row=0, first_column=0):
    for r, line in enumerate(rows):
        for c, value in enumerate(line):
            if value is not None:
                cells.get(first_row + r, first_column + c).put_value(value)


def formulas(cells, rows, columns):
    return [[cells.get(r, c).formula for c in range(columns)] for r in range(rows)]


class ImportCsv(unittest.TestCase):
    def setUp(self):
        self.wb = t.Workbook()
        self.cells = self.wb.worksheets.get(0).duvov
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def write(self, data, name="data.csv"):
        path = os.path.join(self.tmp.name, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_every_overload_reads_the_text_into_place(self):
        data = b'name,n,when\r\n"Smith, J",42,2024-03-01\n  ,1.5,TRUE\n'
        expected = [["name", "n", "when"],
                    ["Smith, J", 42, datetime.datetime(2024, 3, 1)],
                    ["  ", 1.5, True]]
        options = t.TxtLoadOptions()
        calls = [
            ("file, splitter", lambda c: c.import_csv(self.write(data), ",", True, 2, 1)),
            ("stream, splitter", lambda c: c.import_csv(io.BytesIO(data), ",", True, 2, 1)),
            ("file, options", lambda c: c.import_csv(self.write(data), options, 2, 1)),
            ("stream, options", lambda c: c.import_csv(io.BytesIO(data), options, 2, 1)),
            ("stream, no options", lambda c: c.import_csv(io.BytesIO(data), None, 2, 1)),
        ]
        for name, call in calls:
            with self.subTest(name):
                cells = t.Workbook().worksheets.get(0).duvov
                cells.get(0, 0).put_value("kept")
                cells.get(3, 4).put_value("kept too")  # right of the text: untouched
                call(cells)
                self.assertEqual(grid(cells, 3, 3, 2, 1), expected)
                self.assertEqual(cells.get(0, 0).value, "kept")
                self.assertEqual(cells.get(3, 4).value, "kept too")
                self.assertIsNone(cells.get(2, 0).value)
                self.assertEqual((cells.min_data_row, cells.max_data_row, cells.max_data_column), (0, 4, 4))

    def test_separators_conversion_and_formulas(self):
        def options(**settings):
            o = t.TxtLoadOptions()
            for key, value in settings.items():
                setattr(o, key, value)
            return o

        cases = [
            ("multi-character splitter", b"1::2::x", "::", True, [[1, 2, "x"]]),
            ("no conversion", b"1,2.5,TRUE,=A1", ",", False, [["1", "2.5", "TRUE", "=A1"]]),
            ("semicolon", b"1;2,5", ";", True, [[1, "2,5"]]),
            ("options: separator", b"1|2", options(separator_string="|"), None, [[1, 2]]),
            ("options: tab text", b"a\tb,c", t.TxtLoadOptions(t.LoadFormat.TSV), None, [["a", "b,c"]]),
            ("options: no conversion", b"007,1e3", options(convert_numeric_data=False), None, [["007", "1e3"]]),
            ("options: quote", b"'a,b',c", options(text_qualifier="'"), None, [["a,b", "c"]]),
        ]
        for name, data, how, convert, expected in cases:
            with self.subTest(name):
                self.cells.clear()
                if convert is None:
                    self.cells.import_csv(io.BytesIO(data), how, 0, 0)
                else:
                    self.cells.import_csv(io.BytesIO(data), how, convert, 0, 0)
                self.assertEqual(grid(self.cells, 1, len(expected[0])), expected)

        # Formulas are read when the options ask for them, as written, at the place they land.
        self.cells.clear()
        self.cells.import_csv(io.BytesIO(b"2,=A6*10,=SUM(A6:B6)\n"), options(has_formula=True), 5, 0)
        self.assertEqual([self.cells.get(5, c).formula for c in range(3)], [None, "=A6*10", "=SUM(A6:B6)"])
        self.assertEqual(grid(self.cells, 1, 3, 5, 0), [[2, 20, 22]])

    def test_dates_follow_the_workbook_date_system(self):
        self.wb.settings.date1904 = True
        self.cells.import_csv(io.BytesIO(b"2024-03-01,12:30:00\n"), ",", True, 0, 0)
        self.assertEqual(self.cells.get(0, 0).value, datetime.datetime(2024, 3, 1))
        self.assertEqual(self.cells.get(0, 0).double_value, 43890.0)  # the 1904 serial
        self.assertEqual(self.cells.get(0, 1).string_value, "12:30:00")

    def test_bad_input_changes_nothing(self):
        put_rows(self.cells, [["a", "b"], ["c", "d"]])
        self.cells.get("D1").set_array_formula("=A1:A2", 2, 1)
        before = grid(self.cells, 3, 5)
        missing = os.path.join(self.tmp.name, "missing.csv")
        cases = [
            ("null splitter", lambda: self.cells.import_csv(io.BytesIO(b"1"), None, True, 0, 0),
             "System.ArgumentNullException"),
            ("empty splitter", lambda: self.cells.import_csv(io.BytesIO(b"1"), "", True, 0, 0),
             "System.ArgumentException"),
            ("null file name", lambda: self.cells.import_csv(None, ",", True, 0, 0), "System.ArgumentNullException"),
            ("missing file", lambda: self.cells.import_csv(missing, ",", True, 0, 0), "System.IO.FileNotFoundException"),
            ("unclosed quote", lambda: self.cells.import_csv(io.BytesIO(b'x,y\n"open'), ",", True, 0, 0),
             "never closed"),
            ("past the last column", lambda: self.cells.import_csv(io.BytesIO(b"x,y,z"), ",", True, 0, 16382),
             "System.ArgumentOutOfRangeException"),
            ("first cell outside the sheet", lambda: self.cells.import_csv(io.BytesIO(b"x"), ",", True, -1, 0),
             "System.ArgumentOutOfRangeException"),
            ("over an array formula", lambda: self.cells.import_csv(io.BytesIO(b"x,y,z,w"), ",", True, 0, 0),
             "array formula"),
            ("null file name, options", lambda: self.cells.import_csv(None, t.TxtLoadOptions(), 0, 0),
             "System.ArgumentNullException"),
        ]
        for name, call, text in cases:
            with self.subTest(name):
                self.assertIn(text, clr_error(self, call))
                self.assertEqual(grid(self.cells, 3, 5), before)
        self.assertEqual(self.cells.get(0, 16382).value, None)


class ImportArrayList(unittest.TestCase):
    def test_lists_and_sequences_along_a_row_or_down_a_column(self):
        when = datetime.datetime(2024, 1, 2, 3, 4, 5)
        values = [1, "a", None, 2.5, True, when]
        cases = [("list, along a row", values, False), ("tuple, down a column", tuple(values), True)]
        for name, given, vertical in cases:
            with self.subTest(name):
                cells = t.Workbook().worksheets.get(0).duvov
                cells.get(2, 1).put_value("gone")
                cells.import_array_list(given, 1, 1, vertical)
                got = [cells.get(1 + i, 1).value if vertical else cells.get(1, 1 + i).value for i in range(6)]
                self.assertEqual(got, values)
                self.assertEqual(cells.get(2, 1).value, "a" if vertical else "gone")
                self.assertEqual(cells.count, 5 if vertical else 6)  # None leaves no cell

    def test_bad_input_changes_nothing(self):
        cells = t.Workbook().worksheets.get(0).duvov
        cells.get(0, 16383).put_value("kept")
        cells.get("A5").set_array_formula("=1", 2, 1)
        cases = [
            ((None, 0, 0, True), "System.ArgumentNullException"),
            (([[1, 2]], 0, 0, True), "System.ArgumentException"),
            (([1, 2], 0, 16383, False), "System.ArgumentOutOfRangeException"),
            (([1, 2], 1048575, 0, True), "System.ArgumentOutOfRangeException"),
            (([1, 2, 3, 4, 5], 0, 0, True), "array formula"),
            (([1, object()], 0, 0, True), "unknown variant type"),
        ]
        for args, text in cases:
            with self.subTest(args=args):
                self.assertIn(text, clr_error(self, cells.import_array_list, *args))
                self.assertEqual(cells.get(0, 16383).value, "kept")
                self.assertEqual([cells.get(r, 0).value for r in range(4)], [None] * 4)
        with self.assertRaises(TypeError):
            cells.import_array_list(5, 0, 0, True)


class TextToColumns(unittest.TestCase):
    def setUp(self):
        self.cells = t.Workbook().worksheets.get(0).duvov

    def test_splits_the_text_cells_of_a_column(self):
        put_rows(self.cells, [["a,1,2024-01-02", "old"], [7], ['"q,r",,x'], [None], ["tail,1"]], 0, 1)
        self.cells.get(3, 1).formula = '="f,g"'
        self.cells.text_to_columns(0, 1, 4, None)
        self.assertEqual(grid(self.cells, 5, 4, 0, 1), [
            ["a", 1, datetime.datetime(2024, 1, 2), None],  # "old" is overwritten by the second field
            [7, None, None, None],                          # a number stays
            ["q,r", None, "x", None],                       # an empty field leaves its cell alone
            ["f,g", None, None, None],                      # a formula stays
            ["tail,1", None, None, None],                   # outside the rows given
        ])
        self.assertEqual(self.cells.get(3, 1).formula, '="f,g"')

        options = t.TxtLoadOptions()
        options.separator_string = " "
        options.convert_numeric_data = False
        self.cells.get(10, 0).put_value("x 1")
        self.cells.text_to_columns(10, 0, 1, options)
        self.assertEqual(grid(self.cells, 1, 2, 10, 0), [["x", "1"]])

    def test_bad_input_changes_nothing(self):
        self.cells.get(0, 16383).put_value("a,b")
        self.cells.get(1, 0).put_value('"open,b')
        for args, text in [((0, 16383, 1, None), "System.ArgumentOutOfRangeException"),
                           ((0, 0, 2, None), "never closed"),
                           ((0, 0, 0, None), "System.ArgumentOutOfRangeException")]:
            with self.subTest(args=args):
                self.assertIn(text, clr_error(self, self.cells.text_to_columns, *args))
                self.assertEqual(self.cells.get(0, 16383).value, "a,b")
                self.assertEqual(self.cells.get(1, 0).value, '"open,b')


class ConvertStrings(unittest.TestCase):
    def test_numeric_texts_become_numbers(self):
        cells = t.Workbook().worksheets.get(0).duvov
        cases = [
            ("12", 12), ("-3", -3), ("1.5", 1.5), ("1e3", 1000.0), ("50%", 0.5),
            ("2024-03-01", datetime.datetime(2024, 3, 1)),
            ("abc", "abc"), ("", ""), ("12 apples", "12 apples"),
            ("1234567890123456", "1234567890123456"),  # more digits than a number keeps
        ]
        for row, (text, _) in enumerate(cases):
            cells.get(row, 0).put_value(text)
        cells.get(len(cases), 0).formula = '="5"'
        cells.convert_string_to_numeric_value()
        for row, (text, expected) in enumerate(cases):
            with self.subTest(text=text):
                self.assertEqual(cells.get(row, 0).value, expected)
                self.assertEqual(type(cells.get(row, 0).value), type(expected))
        self.assertEqual(cells.get(len(cases), 0).formula, '="5"')


class AutoFill(unittest.TestCase):
    def setUp(self):
        self.wb = t.Workbook()
        self.cells = self.wb.worksheets.get(0).duvov

    def fill_down(self, values, total, *kind):
        self.cells.clear()
        for r, value in enumerate(values):
            if value is not None:
                self.cells.get(r, 0).put_value(value)
        self.cells.create_range(0, 0, len(values), 1).auto_fill(self.cells.create_range(0, 0, total, 1), *kind)
        return [self.cells.get(r, 0).value for r in range(total)]

    def test_series_and_copies_by_kind(self):
        d = datetime.datetime
        cases = [
            ([1, 3], (), [1, 3, 5, 7, 9]),
            ([1, 3], (F.DEFAULT,), [1, 3, 5, 7, 9]),
            ([1, 3], (F.SERIES,), [1, 3, 5, 7, 9]),
            ([1, 3], (F.VALUES,), [1, 3, 5, 7, 9]),
            ([1, 3], (F.COPY,), [1, 3, 1, 3, 1]),
            ([5], (), [5, 5, 5, 5, 5]),
            ([5], (F.SERIES,), [5, 6, 7, 8, 9]),
            ([1, 2, 4], (), [1, 2, 4, 16 / 3, 41 / 6]),  # the fitted line
            ([0.5, 0.75], (), [0.5, 0.75, 1.0, 1.25, 1.5]),
            ([d(2024, 1, 30)], (), [d(2024, 1, 30), d(2024, 1, 31), d(2024, 2, 1), d(2024, 2, 2), d(2024, 2, 3)]),
            ([d(2024, 1, 1), d(2024, 1, 8)], (), [d(2024, 1, 1), d(2024, 1, 8), d(2024, 1, 15), d(2024, 1, 22),
                                                 d(2024, 1, 29)]),
            (["a", 1], (), ["a", 1, "a", 1, "a"]),      # mixed: repeated
            (["x", None], (), ["x", None, "x", None, "x"]),
            ([1, "b", 3], (F.SERIES,), [1, "b", 3, 1, "b"]),
        ]
        for values, kind, expected in cases:
            with self.subTest(values=values, kind=kind):
                got = self.fill_down(values, 5, *kind)
                for value, wanted in zip(got, expected):
                    if isinstance(wanted, float):
                        self.assertAlmostEqual(value, wanted, places=12)
                    else:
                        self.assertEqual(value, wanted)
                self.assertEqual([type(v) for v in got], [type(v) for v in expected])

    def test_every_direction_and_formulas_move(self):
        c = self.cells
        # Right: two rows filled along their rows.
        put_rows(c, [[2, 4], ["=A1+1", "=B1+1"]], 0, 0)
        c.get(1, 0).formula = "=A1+1"
        c.get(1, 1).formula = "=B1*$A$1"
        c.create_range("A1:B2").auto_fill(c.create_range("A1:D2"))
        self.assertEqual(grid(c, 1, 4), [[2, 4, 6, 8]])
        self.assertEqual([c.get(1, k).formula for k in range(4)], ["=A1+1", "=B1*$A$1", "=C1+1", "=D1*$A$1"])
        # Up and left count backwards.
        c.clear()
        put_rows(c, [[10], [20]], 5, 5)
        c.create_range("F6:F7").auto_fill(c.create_range("F3:F7"))
        self.assertEqual([c.get(r, 5).value for r in range(2, 7)], [-20, -10, 0, 10, 20])
        c.clear()
        put_rows(c, [[3, 2]], 0, 5)
        c.create_range("F1:G1").auto_fill(c.create_range("C1:G1"))
        self.assertEqual(grid(c, 1, 5, 0, 2), [[6, 5, 4, 3, 2]])
        # A formula pushed off the sheet becomes #REF!, as a copy makes it.
        c.clear()
        c.get(1, 0).formula = "=A1"
        c.create_range("A2").auto_fill(c.create_range("A1:A2"))
        self.assertEqual(c.get(0, 0).formula, "=#REF!")

    def test_formats_and_values(self):
        c = self.cells
        c.get(0, 0).put_value(1)
        style = c.get(0, 0).get_style()
        style.number = 10
        c.get(0, 0).set_style(style)
        c.get(1, 0).put_value(2)
        c.get(2, 0).put_value("keep")
        c.create_range("A1").auto_fill(c.create_range("A1:A3"), F.FORMATS)
        self.assertEqual([c.get(r, 0).value for r in range(3)], [1, 2, "keep"])
        self.assertEqual([c.get(r, 0).get_style().number for r in range(3)], [10, 10, 10])
        c.get(0, 1).put_value(1)
        c.get(0, 1).set_style(style)
        c.create_range("B1").auto_fill(c.create_range("B1:B3"), F.VALUES)
        self.assertEqual([c.get(r, 1).value for r in range(3)], [1, 1, 1])
        self.assertEqual([c.get(r, 1).get_style().number for r in range(3)], [10, 0, 0])

    def test_bad_targets_change_nothing(self):
        c = self.cells
        c.get(0, 0).put_value(1)
        c.get(1, 0).put_value(2)
        other = self.wb.worksheets.get(self.wb.worksheets.add()).duvov
        c.get("A5").set_array_formula("=1", 2, 1)
        source = c.create_range("A1:A2")
        cases = [
            (c.create_range("A2:A5"), "System.ArgumentException"),   # does not hold the source
            (c.create_range("A1:B4"), "System.ArgumentException"),   # both ways
            (c.create_range("B1:B4"), "System.ArgumentException"),
            (other.create_range("A1:A4"), "System.ArgumentException"),
            (c.create_range("A1:A6"), "array formula"),
            (None, "System.ArgumentNullException"),
        ]
        for target, text in cases:
            with self.subTest(target=target and target.address):
                self.assertIn(text, clr_error(self, source.auto_fill, target))
                self.assertEqual([c.get(r, 0).value for r in range(4)], [1, 2, None, None])
        self.assertIn("System.ArgumentException", clr_error(self, source.auto_fill, c.create_range("A1:A4"), 9))
        self.assertIsNone(c.get(2, 0).value)
        source.auto_fill(source)  # the range itself: nothing to fill
        self.assertEqual([c.get(r, 0).value for r in range(3)], [1, 2, None])


class BlankLines(unittest.TestCase):
    def setUp(self):
        self.cells = t.Workbook().worksheets.get(0).duvov
        put_rows(self.cells, [[1, None, "a"], [None], [2, None, "b"], [None], [None], [3]])
        style = self.cells.get(3, 1).get_style()
        style.number = 10
        self.cells.get(3, 1).set_style(style)  # a styled cell holds no data

    def test_delete_blank_rows_and_columns(self):
        c = self.cells
        c.get(5, 0).formula = "=A3*10"
        for call in (c.delete_blank_rows, lambda: c.delete_blank_rows(None), lambda: c.delete_blank_rows(t.DeleteOptions())):
            with self.subTest(call=call):
                call()
                self.assertEqual(grid(c, 4, 3), [[1, None, "a"], [2, None, "b"], [20.0, None, None], [None] * 3])
                self.assertEqual(c.get(2, 0).formula, "=A2*10")  # references follow the rows
        self.assertTrue(c.is_blank_column(1))
        self.assertFalse(c.is_blank_column(2))
        c.delete_blank_columns()
        self.assertEqual(grid(c, 3, 3), [[1, "a", None], [2, "b", None], [20.0, None, None]])
        self.assertTrue(t.Workbook().worksheets.get(0).duvov.is_blank_column(0))
        self.assertIn("System.ArgumentOutOfRangeException", clr_error(self, c.is_blank_column, 16384))

    def test_end_cells(self):
        c = self.cells
        c.get(7, 9).set_style(c.get(3, 1).get_style())
        cases = [
            (lambda: c.end_cell_in_row(0), "C1"),
            (lambda: c.end_cell_in_row(5), "A6"),
            (lambda: c.end_cell_in_row(3), None),
            (lambda: c.end_cell_in_row(7), None),          # a styled cell only
            (lambda: c.end_cell_in_column(0), "A6"),
            (lambda: c.end_cell_in_column(2), "C3"),
            (lambda: c.end_cell_in_column(1), None),
            (lambda: c.end_cell_in_row(0, 5, 0, 1), "A6"),
            (lambda: c.end_cell_in_row(0, 5, 0, 2), "C3"),
            (lambda: c.end_cell_in_column(0, 3, 0, 2), "C3"),
            (lambda: c.end_cell_in_column(1, 1, 0, 2), None),
        ]
        for call, name in cases:
            with self.subTest(name=name):
                cell = call()
                self.assertEqual(cell and cell.name, name)
        for call in (lambda: c.end_cell_in_row(-1), lambda: c.end_cell_in_row(4, 2, 0, 1),
                     lambda: c.end_cell_in_column(0, 1, 2, 1)):
            self.assertIn("System.Argument", clr_error(self, call))


class RowsAndDeletion(unittest.TestCase):
    def setUp(self):
        self.cells = t.Workbook().worksheets.get(0).duvov

    def test_row_enumerator_walks_present_rows_and_sees_changes(self):
        c = self.cells
        self.assertEqual(list(c.get_row_enumerator()), [])
        c.get(2, 0).put_value(1)
        c.get(5, 3).put_value(2)
        c.set_row_height(7, 30)  # a row with settings only
        self.assertEqual([row.index for row in c.get_row_enumerator()], [2, 5, 7])
        walk = iter(c.get_row_enumerator())
        self.assertEqual(next(walk).index, 2)
        c.get(2, 1).put_value("same row")  # no change of the rows
        self.assertEqual(next(walk).index, 5)
        c.get(9, 0).put_value("new row")
        with self.assertRaises(RuntimeError) as caught:
            next(walk)
        self.assertIn("Collection was modified", caught.exception.args[0])

    def test_is_deleting_range_enabled(self):
        c = self.cells
        c.merge(0, 3, 2, 2)                           # D1:E2
        c.get("H1").set_array_formula("=1", 2, 1)     # H1:H2
        cases = [
            ((0, 3, 2, 2), True),      # the merged area whole
            ((0, 3, 1, 2), False),     # half of it
            ((1, 4, 3, 1), False),
            ((0, 0, 3, 3), True),      # beside it
            ((0, 7, 1, 1), False),     # part of the array formula
            ((0, 7, 2, 1), True),
            ((0, 0, 5, 16384), True),  # whole rows holding both
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                self.assertIs(c.is_deleting_range_enabled(*args), expected)
        self.assertIn("System.ArgumentOutOfRangeException", clr_error(self, c.is_deleting_range_enabled, 0, 0, 0, 1))


class Duplicates(unittest.TestCase):
    def setUp(self):
        self.cells = t.Workbook().worksheets.get(0).duvov
        put_rows(self.cells, [
            ["name", "n", "tag"],
            ["a", 1, "x"],
            ["A", 1, "y"],
            ["b", 2, "x"],
            ["a", 1.0, "z"],
            ["c", 3, "x"],
        ])
        self.cells.get(6, 3).put_value("outside")

    def test_overloads(self):
        header = ["name", "n", "tag"]
        cases = [
            ("headers, every column", lambda c: c.remove_duplicates(0, 0, 5, 2, True, None),
             [header, ["a", 1, "x"], ["A", 1, "y"], ["b", 2, "x"], ["a", 1.0, "z"], ["c", 3, "x"]]),
            ("headers, first two columns", lambda c: c.remove_duplicates(0, 0, 5, 2, True, [0, 1]),
             [header, ["a", 1, "x"], ["b", 2, "x"], ["c", 3, "x"], [None] * 3, [None] * 3]),
            ("headers, the tag", lambda c: c.remove_duplicates(0, 0, 5, 2, True, [2]),
             [header, ["a", 1, "x"], ["A", 1, "y"], ["a", 1.0, "z"], [None] * 3, [None] * 3]),
            ("four ints: no header", lambda c: c.remove_duplicates(1, 0, 5, 1),
             [header, ["a", 1, "x"], ["b", 2, "y"], ["c", 3, "x"], [None, None, "z"], [None, None, "x"]]),
            ("the data area", lambda c: c.remove_duplicates(),
             [header, ["a", 1, "x"], ["A", 1, "y"], ["b", 2, "x"], ["a", 1.0, "z"], ["c", 3, "x"]]),
        ]
        for name, call, expected in cases:
            with self.subTest(name):
                self.setUp()
                call(self.cells)
                self.assertEqual(grid(self.cells, 6, 3), expected)
                self.assertEqual(self.cells.get(6, 3).value, "outside")

    def test_formulas_move_with_their_rows_and_bad_offsets_change_nothing(self):
        c = self.cells
        c.get(5, 2).formula = "=B6*2"
        c.remove_duplicates(0, 0, 5, 2, True, [0, 1])
        self.assertEqual(c.get(3, 2).formula, "=B4*2")
        self.assertEqual(c.get(3, 2).value, 6)
        before = grid(c, 7, 4)
        for offsets in ([3], [-1]):
            with self.subTest(offsets=offsets):
                self.assertIn("System.ArgumentOutOfRangeException",
                              clr_error(self, c.remove_duplicates, 0, 0, 5, 2, True, offsets))
                self.assertEqual(grid(c, 7, 4), before)
        self.assertIn("System.ArgumentException", clr_error(self, c.remove_duplicates, 5, 0, 0, 2))


class RangeGeometry(unittest.TestCase):
    def setUp(self):
        self.wb = t.Workbook()
        self.cells = self.wb.worksheets.get(0).duvov

    def test_position_and_size_in_points(self):
        c = self.cells
        r = c.create_range("C3:D4")
        standard_width = c.get_column_width_pixel(0) * 0.75
        self.assertEqual((r.left, r.top, r.width, r.height),
                         (2 * standard_width, 2 * c.standard_height, 2 * standard_width, 2 * c.standard_height))
        c.set_column_width_pixel(0, 100)
        c.hide_column(1)
        c.set_row_height(0, 30)
        c.hide_row(1)
        c.set_column_width_pixel(3, 40)
        c.set_row_height(3, 20)
        self.assertEqual((r.left, r.top, r.width, r.height),
                         (75.0, 30.0, standard_width + 30.0, c.standard_height + 20.0))
        whole = c.create_range("A:A")
        self.assertEqual(whole.height, 1048576 * c.standard_height + (30 - c.standard_height)
                         - c.standard_height + (20 - c.standard_height))

    def test_row_heights_and_column_widths(self):
        c = self.cells
        r = c.create_range("B2:C3")
        self.assertEqual((r.column_width, r.row_height), (c.standard_width, c.standard_height))
        r.column_width = 20.5
        r.row_height = 33
        self.assertEqual([c.get_column_width(k) for k in range(4)], [c.standard_width, 20.5, 20.5, c.standard_width])
        self.assertEqual([c.get_row_height(k) for k in range(4)], [c.standard_height, 33, 33, c.standard_height])
        self.assertEqual((r.column_width, r.row_height), (20.5, 33))
        # Every row of the sheet: the standard height changes too.
        c.create_range("A:B").row_height = 12
        self.assertEqual((c.standard_height, c.get_row_height(1), c.get_row_height(500000)), (12, 12, 12))
        for name, value in (("column_width", 256), ("column_width", -1), ("row_height", 410), ("row_height", -0.5)):
            with self.subTest(name=name, value=value):
                with self.assertRaises(RuntimeError) as caught:
                    setattr(r, name, value)
                self.assertIn("System.ArgumentOutOfRangeException", caught.exception.args[0])
                self.assertEqual((c.get_column_width(1), c.get_row_height(1)), (20.5, 12))


class SheetMembers(unittest.TestCase):
    def setUp(self):
        self.wb = t.Workbook()

    def test_clear_comments(self):
        sheet = self.wb.worksheets.get(0)
        other = self.wb.worksheets.get(self.wb.worksheets.add())
        for name in ("A1", "B2", "C3"):
            sheet.comments.add(name)
        other.comments.add("A1")
        sheet.clear_comments()
        self.assertEqual((len(sheet.comments), len(other.comments)), (0, 1))
        sheet.clear_comments()
        sheet.comments.add("D4")
        self.assertEqual(len(sheet.comments), 1)

    def test_replace_counts_the_text_cells_changed(self):
        sheet = self.wb.worksheets.get(0)
        c = sheet.duvov
        put_rows(c, [["a cat", "cat cat", "dog"], ["Cat", 5, None]])
        c.get(2, 0).formula = '="cat"'
        self.assertEqual(sheet.replace("cat", "lion"), 2)
        self.assertEqual(grid(c, 2, 3), [["a lion", "lion lion", "dog"], ["Cat", 5, None]])
        self.assertEqual((c.get(2, 0).formula, c.get(2, 0).value), ('="cat"', "cat"))
        self.assertEqual(sheet.replace("lion", ""), 2)
        self.assertEqual(grid(c, 1, 2), [["a ", " "]])
        self.assertEqual(sheet.replace("absent", "x"), 0)
        for args, text in ((("", "x"), "System.ArgumentException"), ((None, "x"), "System.ArgumentNullException"),
                           (("a", None), "System.ArgumentNullException")):
            with self.subTest(args=args):
                self.assertIn(text, clr_error(self, sheet.replace, *args))
                self.assertEqual(grid(c, 1, 2), [["a ", " "]])


class CurrentRegion(unittest.TestCase):
    def test_the_block_around_a_range(self):
        c = t.Workbook().worksheets.get(0).duvov
        put_rows(c, [[1, 2], [None, None, 3], [None], [None, None, None, 4]], 1, 1)
        c.get(10, 10).put_value("alone")
        cases = [("B2", "B2:D3"), ("D3", "B2:D3"), ("A1", "A1:D3"), ("E5", "E5"), ("F6", "E5:F6"),
                 ("K11", "K11"), ("H8", "H8"), ("B2:B3", "B2:D3")]
        for address, region in cases:
            with self.subTest(address=address):
                self.assertEqual(c.create_range(address).current_region.address, region)


if __name__ == "__main__":
    unittest.main()
