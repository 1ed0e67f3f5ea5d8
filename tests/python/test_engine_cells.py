"""Cells over the engine from Python: values of every kind through put_value and value, the typed
getters, type, string_value by number format, formulas in A1 and R1C1, shared and array formulas,
calculation of the workbook and of formula texts, errors, and bad cell names."""

import datetime
import decimal
import io
import unittest

import orvane.tabrix as t
from tests.python.support import clr_error

V = t.CellValueType


class Values(unittest.TestCase):
    def setUp(self):
        self.wb = t.Workbook()
        self.cells = self.wb.worksheets.get(0).duvov

    def test_unpaired_surrogates_are_refused_where_a_pair_is_kept(self):
        ws = self.wb.worksheets.get(0)
        for text in ("a\ud800b", "\udc00", "end\ud83d"):
            for call in (lambda: self.cells.get(0, 0).put_value(text), lambda: setattr(ws, "name", text),
                         lambda: self.wb.settings.__setattr__("password", text)):
                with self.subTest(text=text):
                    self.assertRegex(clr_error(self, call),
                                     r"System.ArgumentException\): (\w+\.\w+: )?The text holds the unpaired surrogate U\+")
        self.assertIsNone(self.cells.get(0, 0).value)
        self.cells.get(0, 0).put_value("pair \U0001F600")
        self.assertEqual(self.cells.get(0, 0).value, "pair \U0001F600")

    def test_texts_round_trip_whatever_their_length_and_characters(self):
        # ASCII of the lengths around the word and block steps of the text conversions, and other
        # characters first, inside and after a first block of ASCII, one, two and four bytes wide.
        ascii = [("abcdefghij" * 13)[:n] for n in (0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 31, 32, 33, 63, 64, 65, 130)]
        other = ["\xe9", "a\xe9", "caf\xe9", "\xe9bcdef", "abcdefg\xe9", "abcdefgh\xe9", "abcdefghijklm\xe9n",
                 "x" * 40 + "\xe9", "x" * 64 + "\u4e2d\u6587", "\U0001F600" + "y" * 9, "z" * 33 + "\U0001F600",
                 "\x7f\x80\xff"]
        style = self.wb.create_style()
        cell = self.cells.get(0, 0)
        for text in ascii + other:
            with self.subTest(text=text):
                cell.put_value(text)
                self.assertEqual(cell.value, text)
                style.name = text
                self.assertEqual(style.name, text or None)

    def test_put_value_round_trips_every_kind(self):
        when = datetime.datetime(2024, 3, 1, 12, 30, 15)
        cases = [
            (True, True, V.IS_BOOL),
            (False, False, V.IS_BOOL),
            (7, 7, V.IS_NUMERIC),
            # Both sides of the one-digit reading of a small int.
            (0, 0, V.IS_NUMERIC),
            (-1, -1, V.IS_NUMERIC),
            (2**30 - 1, 2**30 - 1, V.IS_NUMERIC),
            (-2**30 + 1, -2**30 + 1, V.IS_NUMERIC),
            (2**30, 2**30, V.IS_NUMERIC),
            (-2**30, -2**30, V.IS_NUMERIC),
            (-2**31, -2**31, V.IS_NUMERIC),
            (2**31 - 1, 2**31 - 1, V.IS_NUMERIC),
            # Beyond Int32 an int takes the Double overload instead of wrapping to its low 32 bits.
            (2**31, float(2**31), V.IS_NUMERIC),
            (2**32 - 1, float(2**32 - 1), V.IS_NUMERIC),
            (-2**31 - 1, float(-2**31 - 1), V.IS_NUMERIC),
            (1.5, 1.5, V.IS_NUMERIC),
            (-0.25, -0.25, V.IS_NUMERIC),
            (2**40, float(2**40), V.IS_NUMERIC),
            (2**63, float(2**63), V.IS_NUMERIC),
            (decimal.Decimal("10000000000"), 10000000000.0, V.IS_NUMERIC),
            ("text", "text", V.IS_STRING),
            ("", "", V.IS_STRING),
            ("ünï ☃", "ünï ☃", V.IS_STRING),
            (when, when, V.IS_DATE_TIME),
            (None, None, V.IS_NULL),
        ]
        cell = self.cells.get(3, 2)
        for given, expected, kind in cases:
            with self.subTest(given=given):
                cell.put_value(given)
                self.assertEqual(cell.value, expected)
                self.assertEqual(type(cell.value), type(expected))
                self.assertEqual(cell.type, kind)

    def test_texts_read_back_as_put(self):
        # ASCII texts are widened and narrowed without the decoders: the lengths about the buffer
        # they are widened in, and texts that leave ASCII anywhere, read back the same.
        texts = ["", "a", "\x7f", "\x80", "\ufeffa", "x" * 63 + "\u00e9", "é" + "x" * 64, "\U0001F600"]
        texts += ["y" * n for n in (63, 64, 65, 1000)]
        for i, text in enumerate(texts):
            with self.subTest(text=text[:8], length=len(text)):
                self.cells.get(i, 0).put_value(text)
                self.assertEqual(self.cells.get(i, 0).value, text)
                self.assertEqual(type(self.cells.get(i, 0).value), str)

    def test_value_setter_and_keyword_overloads(self):
        cell = self.cells.get("B2")
        cell.value = 3.25
        self.assertEqual(cell.value, 3.25)
        cell.put_value(double_value=2.0)
        self.assertEqual(cell.value, 2.0)
        cell.put_value(object_value="x")
        self.assertEqual(cell.value, "x")
        cell.value = None
        self.assertIsNone(cell.value)
        self.assertEqual(cell.type, V.IS_NULL)

    def test_unsupported_values_leave_the_cell_as_it_was(self):
        cell = self.cells.get("A1")
        cell.put_value(5)
        self.assertIn("System.ArgumentException", clr_error(self, cell.put_value, b"bytes"))
        with self.assertRaises(TypeError):
            cell.value = {"a": 1}
        self.assertEqual(cell.value, 5)

    def test_converted_text(self):
        cases = [
            ("123", 123, V.IS_NUMERIC),
            ("-1.5", -1.5, V.IS_NUMERIC),
            ("TRUE", True, V.IS_BOOL),
            ("false", False, V.IS_BOOL),
            ("3/1/2024", datetime.datetime(2024, 3, 1), V.IS_DATE_TIME),
            ("abc", "abc", V.IS_STRING),
        ]
        cell = self.cells.get("C3")
        for given, expected, kind in cases:
            with self.subTest(given=given):
                cell.put_value(given, True)
                self.assertEqual(cell.value, expected)
                self.assertEqual(cell.type, kind)
                cell.put_value(given, False)
                self.assertEqual(cell.value, given)

    def test_converted_text_can_set_the_number_format(self):
        cases = [("50%", 0.5, "50%"), ("3/1/2024", datetime.datetime(2024, 3, 1), "3/1/2024"), ("12.5", 12.5, "12.5")]
        for given, value, shown in cases:
            with self.subTest(given=given):
                cell = self.cells.get("F1")
                cell.put_value(given, True, True)
                self.assertEqual(cell.value, value)
                self.assertEqual(cell.string_value, shown)
                self.cells.clear_formats(0, 5, 0, 5)

    def test_typed_getters(self):
        cell = self.cells.get("A1")
        cell.put_value(41.75)
        self.assertEqual(cell.int_value, 41)
        self.assertEqual(cell.double_value, 41.75)
        self.assertAlmostEqual(cell.float_value, 41.75)
        self.assertTrue(cell.bool_value)
        self.assertTrue(cell.is_numeric_value)
        cell.put_value(datetime.datetime(2000, 1, 2))
        self.assertEqual(cell.date_time_value, datetime.datetime(2000, 1, 2))
        self.assertEqual(cell.double_value, 36527.0)
        cell.put_value("words")
        self.assertFalse(cell.is_numeric_value)
        for getter in ("int_value", "double_value", "date_time_value"):
            with self.subTest(getter=getter):
                with self.assertRaises(RuntimeError) as caught:
                    getattr(cell, getter)
                self.assertIn("InvalidOperationException", caught.exception.args[0])
        cell.put_value(3e10)
        with self.assertRaises(RuntimeError) as caught:
            cell.int_value
        self.assertIn("OverflowException", caught.exception.args[0])

    def test_dates_follow_the_date_system(self):
        cell = self.cells.get("A1")
        when = datetime.datetime(2024, 3, 1)
        cell.put_value(when)
        self.assertEqual(cell.double_value, 45352.0)
        self.wb.settings.date1904 = True
        cell.put_value(when)
        self.assertEqual(cell.value, when)
        self.assertEqual(cell.double_value, 45352.0 - 1462)

    def test_string_value_by_number_format(self):
        cell = self.cells.get("A1")
        cases = [
            (1234.5, "1234.5", "1234.5"),
            (0.125, "0.125", "0.125"),
            (True, "TRUE", "TRUE"),
            (datetime.datetime(2024, 3, 1), "3/1/2024", "45352"),
            ("text", "text", "text"),
        ]
        for value, shown, raw in cases:
            with self.subTest(value=value):
                cell.put_value(value)
                self.assertEqual(cell.string_value, shown)
                self.assertEqual(cell.string_value_without_format, raw)
                self.assertEqual(cell.get_string_value(t.CellValueFormatStrategy.NONE), raw)


class Formulas(unittest.TestCase):
    def setUp(self):
        self.wb = t.Workbook()
        self.sheets = self.wb.worksheets
        self.cells = self.sheets.get(0).duvov

    def put(self, name, value):
        self.cells.get(name).put_value(value)

    def test_formulas_calculate(self):
        for name, value in [("A1", 4), ("A2", 6), ("A3", 10), ("B1", "apple"), ("B2", "Banana"), ("B3", "cherry")]:
            self.put(name, value)
        cases = [
            ("=SUM(A1:A3)", 20.0),
            ("=AVERAGE(A1:A3)", 20 / 3),
            ("=IF(A1>5,\"big\",\"small\")", "small"),
            ("=SUMIF(A1:A3,\">5\")", 16.0),
            ("=COUNTIF(B1:B3,\"*an*\")", 1.0),
            ("=VLOOKUP(6,A1:B3,2,FALSE)", "Banana"),
            ("=INDEX(B1:B3,MATCH(10,A1:A3,0))", "cherry"),
            ("=UPPER(LEFT(B1,3))&LEN(B3)", "APP6"),
            ("=ROUND(A3/3,2)", 3.33),
            ("=TEXT(A3/4,\"0.00\")", "2.50"),
            ("=AND(A1<A2,NOT(A3<A2))", True),
        ]
        cell = self.cells.get("D1")
        for formula, expected in cases:
            with self.subTest(formula=formula):
                cell.formula = formula
                self.assertEqual(cell.formula, formula)
                self.assertTrue(cell.is_formula)
                if isinstance(expected, float):
                    self.assertAlmostEqual(cell.value, expected)
                else:
                    self.assertEqual(cell.value, expected)

    def test_results_follow_their_inputs(self):
        self.put("A1", 2)
        self.cells.get("B1").formula = "=A1*10"
        self.assertEqual(self.cells.get("B1").value, 20)
        self.put("A1", 3)
        self.assertEqual(self.cells.get("B1").value, 30)

    def test_errors_are_values(self):
        self.put("A1", 0)
        cases = [
            ("=1/A1", "#DIV/0!"),
            ("=NOSUCHFUNCTION(1)", "#NAME?"),
            ("=undefined_name+1", "#NAME?"),
            ("=\"a\"+1", "#VALUE!"),
            ("=VLOOKUP(99,A1:A1,1,FALSE)", "#N/A"),
            ("=SUM(1/A1,2)", "#DIV/0!"),
            ("=IFERROR(1/A1,-1)", -1),
        ]
        cell = self.cells.get("C1")
        for formula, expected in cases:
            with self.subTest(formula=formula):
                cell.formula = formula
                self.assertEqual(cell.value, expected)
                self.assertEqual(cell.is_error_value, isinstance(expected, str))
                if isinstance(expected, str):
                    self.assertEqual(cell.type, V.IS_ERROR)

    def test_malformed_formula_is_refused_and_changes_nothing(self):
        cell = self.cells.get("A1")
        cell.put_value(1)
        for formula in ["=SUM((", "=1+", "=A1:", "=\"open"]:
            with self.subTest(formula=formula):
                with self.assertRaises(RuntimeError) as caught:
                    cell.formula = formula
                self.assertIn("System.ArgumentException", caught.exception.args[0])
                self.assertEqual(cell.value, 1)
                self.assertFalse(cell.is_formula)

    def test_r1c1_formula(self):
        self.put("A1", 5)
        cell = self.cells.get("B2")
        cell.formula = "=A1*2"
        self.assertEqual(cell.r1c1_formula, "=R[-1]C[-1]*2")
        cell.r1c1_formula = "=R1C1+R[-1]C[-1]"
        self.assertEqual(cell.formula, "=$A$1+A1")
        self.assertEqual(cell.value, 10)
        self.assertEqual(cell.get_formula(True, False), "=R1C1+R[-1]C[-1]")
        cell.set_formula("=R[-1]C[-1]+1", True, False, None)
        self.assertEqual(cell.value, 6)

    def test_cross_sheet_references_and_names(self):
        other = self.sheets.add("Data")
        other.duvov.get("A1").put_value(100)
        names = self.sheets.names
        names.get(names.add("Rate")).refers_to = "=0.25"
        names.get(names.add("Base")).refers_to = "=Data!$A$1"
        cell = self.cells.get("A1")
        cell.formula = "=Data!A1*Rate"
        self.assertEqual(cell.value, 25)
        cell.formula = "=Base+1"
        self.assertEqual(cell.value, 101)
        cell.formula = "='Data'!A1:A2"
        self.assertEqual(cell.formula, "=Data!A1:A2")

    def test_shared_and_array_formulas(self):
        for row in range(3):
            self.cells.get(row, 0).put_value(row + 1)
        self.cells.get("B1").set_shared_formula("=A1*10", 3, 1)
        self.assertEqual([self.cells.get(r, 1).formula for r in range(3)], ["=A1*10", "=A2*10", "=A3*10"])
        self.assertEqual([self.cells.get(r, 1).value for r in range(3)], [10, 20, 30])
        self.assertTrue(self.cells.get("B2").is_shared_formula)

        self.cells.get("C1").set_array_formula("=A1:A3*2", 3, 1)
        self.assertEqual([self.cells.get(r, 2).value for r in range(3)], [2, 4, 6])
        self.assertTrue(self.cells.get("C1").is_array_header)
        self.assertTrue(self.cells.get("C3").is_in_array)
        area = self.cells.get("C2").get_array_range()
        self.assertEqual((area.start_row, area.start_column, area.end_row, area.end_column), (0, 2, 2, 2))
        with self.assertRaises(RuntimeError):
            self.cells.get("C2").put_value(1)
        self.cells.get("C1").remove_array_formula(False)
        self.assertFalse(self.cells.get("C2").is_array_formula)
        self.assertEqual(self.cells.get("C2").value, 4)
        self.assertIn("ArgumentOutOfRangeException", clr_error(self, self.cells.get("D1").set_array_formula, "=1", 0, 1))

    def test_calculate_formula(self):
        self.put("A1", 4)
        sheet = self.sheets.get(0)
        cases = [("=SUM(A1,1)", 5.0), ("=A1&\"x\"", "4x"), ("=1/0", "#DIV/0!"), ("=ISBLANK(B9)", True)]
        for formula, expected in cases:
            with self.subTest(formula=formula):
                self.assertEqual(sheet.calculate_formula(formula), expected)
        self.assertIn("System.ArgumentException", clr_error(self, sheet.calculate_formula, "=("))
        self.wb.calculate_formula()
        self.wb.calculate_formula(True)
        self.cells.get("B1").calculate(None)

    def test_circular_references_do_not_hang(self):
        self.cells.get("A1").formula = "=B1+1"
        self.cells.get("B1").formula = "=A1+1"
        self.wb.calculate_formula()
        self.assertEqual(self.cells.get("A1").value, 0)


class Addresses(unittest.TestCase):
    def setUp(self):
        self.cells = t.Workbook().worksheets.get(0).duvov

    def test_cell_position_and_name(self):
        cases = [((0, 0), "A1"), ((9, 27), "AB10"), ((1048575, 16383), "XFD1048576")]
        for (row, column), name in cases:
            with self.subTest(name=name):
                by_index = self.cells.get(row, column)
                by_name = self.cells.get(name.lower())
                self.assertEqual((by_name.row, by_name.column), (row, column))
                self.assertEqual(by_index.name, name)
                self.assertEqual(by_index, by_name)
                self.assertTrue(by_index.equals(by_name))

    def test_bad_cell_names_and_positions(self):
        cases = [
            (("1A",), "System.ArgumentException"),
            (("A0",), "System.ArgumentException"),
            (("",), "System.ArgumentException"),
            (("A1:B2",), "System.ArgumentException"),
            (("XFE1",), "System.ArgumentOutOfRangeException"),
            (("A1048577",), "System.ArgumentOutOfRangeException"),
            ((None,), "System.ArgumentNullException"),
            ((1048576, 0), "System.ArgumentOutOfRangeException"),
            ((0, 16384), "System.ArgumentOutOfRangeException"),
            ((-1, 0), "System.ArgumentOutOfRangeException"),
        ]
        for args, error in cases:
            with self.subTest(args=args):
                message = clr_error(self, self.cells.get, *args)
                self.assertIn(error, message)

    def test_indexer_walks_stored_cells(self):
        self.cells.get("B2").put_value(1)
        self.cells.get("A3").put_value(2)
        self.assertEqual([self.cells[0].name, self.cells[1].name], ["B2", "A3"])
        self.assertEqual(self.cells.count, 2)
        for index in (2, -1, 2**32):
            with self.subTest(index=index):
                with self.assertRaises(IndexError):
                    self.cells[index]
        self.assertEqual((self.cells.min_row, self.cells.max_row, self.cells.min_column, self.cells.max_column), (1, 2, 0, 1))
        self.assertIsNone(self.cells.check_cell(5, 5))
        self.assertEqual(self.cells.check_cell(2, 0).value, 2)

    def test_cells_reached_inside_another_delegate_keep_their_own_receivers(self):
        # The stream's write runs inside the save: the members called there (on the saving workbook's own
        # handle, on cells whose objects were not made and on a made one) each see their own receiver, and
        # the save carries on with its workbook once they are done.
        wb = t.Workbook()
        wb.worksheets.get(0).duvov.get("A1").put_value(7)
        other = t.Workbook().worksheets.get(0).duvov
        made = other.get("B2")
        self.assertFalse(made.is_in_table)  # a member of the plain model makes the cell's object
        seen = []

        class Sink(io.BytesIO):
            def write(self, data):
                if not seen:
                    fresh = other.get("C3")
                    fresh.put_value("inside")
                    made.put_value(len(seen) + 1)
                    seen.extend([wb.worksheets.get(0).name, wb.worksheets.get(0).duvov.get("A1").value,
                                 fresh.value, fresh.name, fresh.worksheet.name, made.is_in_table, made.value, made.name])
                return super().write(data)

        sink = Sink()
        wb.save(sink, t.SaveFormat.XLSX)
        self.assertEqual(seen, ["Sheet1", 7, "inside", "C3", "Sheet1", False, 1, "B2"])
        # The plain model's member runs without an entry of its own: it looks the handle up again.
        self.assertEqual((made.is_in_table, made.value, other.get("C3").value), (False, 1, "inside"))
        self.assertEqual(t.Workbook(io.BytesIO(sink.getvalue())).worksheets.get(0).duvov.get("A1").value, 7)

    def test_cells_of_a_removed_sheet_raise(self):
        wb = t.Workbook()
        sheets = wb.worksheets
        data = sheets.add("Data")
        cell = data.duvov.get("A1")
        sheets.remove_at("Data")
        self.assertIn("InvalidOperationException", clr_error(self, cell.put_value, 1))

    def test_held_cells_by_position_follow_their_workbook(self):
        wb = t.Workbook()
        data = wb.worksheets.add("Data")
        first, again = data.duvov.get(1, 2), data.duvov.get(1, 2)
        first.put_value(5)
        self.assertIsNot(first, again)
        self.assertEqual(first, data.duvov.get("C2"))
        self.assertEqual(hash(again), hash(data.duvov.get("C2")))
        self.assertNotEqual(first, data.duvov.get(2, 1))
        # A member of the plain model makes the cell's object; the value still reads through the engine.
        self.assertEqual((again.is_in_table, again.value, again.type), (False, 5, V.IS_NUMERIC))
        self.assertEqual((first.row, first.column, first.value), (1, 2, 5))
        unread = data.duvov.get(0, 0)
        wb.worksheets.remove_at("Data")
        for cell in (first, again, unread):
            for member in (lambda: cell.value, lambda: cell.put_value(1)):
                self.assertIn("InvalidOperationException", clr_error(self, member))
        held = wb.worksheets.get(0).duvov.get(0, 0)
        wb.__exit__(None, None, None)
        self.assertIn("ObjectDisposedException", clr_error(self, lambda: held.value))


if __name__ == "__main__":
    unittest.main()
