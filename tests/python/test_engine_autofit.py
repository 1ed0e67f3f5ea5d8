"""auto_fit_column(s) and auto_fit_row(s) of Worksheet on the engine: each overload fits the columns
and rows it names, to the text the cells show; LibreOffice (where installed) then shows every value
whole."""

import datetime
import os
import shutil
import subprocess
import tempfile
import unittest

import orvane.tabrix as t

from tests.python.support import soffice_command
from tests.python.file_support import system_env


def orders():
    """A: item names (a merged title over A:B above them), B: dates shown as yyyy-mm-dd, C: text in row 9 only."""
    wb = t.Workbook()
    sheet = wb.worksheets.get(0)
    cells = sheet.duvov
    cells.get("A1").put_value("Orders of the week, every one")
    cells.merge(0, 0, 1, 2)
    dates = wb.create_style()
    dates.custom = "yyyy-mm-dd"
    for row, (item, day) in enumerate([("Green tea", 1), ("Coffee beans", 2)], start=1):
        cells.get(row, 0).put_value(item)
        cells.get(row, 1).put_value(datetime.datetime(2024, 3, day))
        cells.get(row, 1).set_style(dates)
    cells.get("C10").put_value("Coffee beans")
    return wb, sheet, cells


class AutoFit(unittest.TestCase):
    def test_overloads_fit_the_columns_and_rows_they_name(self):
        cases = [
            ("auto_fit_column", (0,), "A"),
            ("auto_fit_column", (2, 0, 5), ""),
            ("auto_fit_column", (2, 9, 9), "C"),
            ("auto_fit_columns", (), "ABC"),
            ("auto_fit_columns", (None,), "ABC"),
            ("auto_fit_columns", (1, 2), "BC"),
            ("auto_fit_columns", (1, 2, t.AutoFitterOptions()), "BC"),
            ("auto_fit_columns", (0, 0, 5, 2), "AB"),
            ("auto_fit_columns", (0, 0, 5, 2, None), "AB"),
        ]
        for method, args, fitted in cases:
            with self.subTest(method=method, args=args):
                _, sheet, cells = orders()
                getattr(sheet, method)(*args)
                changed = "".join(name for c, name in enumerate("ABC")
                                  if cells.get_column_width(c) != cells.standard_width)
                self.assertEqual(changed, fitted)
        # A and C both hold "Coffee beans" at their widest: the wider merged title is left out.
        _, sheet, cells = orders()
        sheet.auto_fit_columns()
        self.assertEqual(cells.get_column_width(0), cells.get_column_width(2))
        self.assertGreater(cells.get_column_width(0), cells.standard_width)

    def test_bad_columns_and_rows_raise(self):
        _, sheet, _ = orders()
        for method, args, error in [("auto_fit_column", (-1,), "System.ArgumentOutOfRangeException"),
                                    ("auto_fit_column", (0, 5, 2), "System.ArgumentException"),
                                    ("auto_fit_columns", (2, 1), "System.ArgumentException"),
                                    ("auto_fit_columns", (0, 16384), "System.ArgumentOutOfRangeException")]:
            with self.subTest(method=method, args=args):
                with self.assertRaises(RuntimeError) as caught:
                    getattr(sheet, method)(*args)
                self.assertIn(error, caught.exception.args[0])

    @unittest.skipUnless(shutil.which("soffice") and shutil.which("pdftotext"),
                         "needs LibreOffice (soffice) and pdftotext (poppler-utils)")
    def test_libreoffice_shows_every_value_whole(self):
        wb, sheet, _ = orders()
        sheet.auto_fit_columns()
        with tempfile.TemporaryDirectory() as folder:
            xlsx = os.path.join(folder, "orders.xlsx")
            wb.save(xlsx)
            subprocess.run(soffice_command(os.path.join(folder, "profile"), "--convert-to", "pdf", "--outdir",
                                           folder, xlsx),
                           env=system_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=180, check=True)
            shown = subprocess.run(["pdftotext", "-layout", os.path.join(folder, "orders.pdf"), "-"], env=system_env(),
                                   stdout=subprocess.PIPE, universal_newlines=True, check=True).stdout
        rows = [line.split() for line in shown.splitlines()]
        for row in (["Green", "tea", "2024-03-01"], ["Coffee", "beans", "2024-03-02"], ["Coffee", "beans"]):
            self.assertIn(row, rows)
        self.assertNotIn("#", shown)


def lines():
    """Rows 0-5 of column A: one line, three lines, one line in a font twice as large, a text that
    wraps, a merged area of three lines and, in row 5, a row with a height of its own; B1 holds
    three lines."""
    wb = t.Workbook()
    sheet = wb.worksheets.get(0)
    cells = sheet.duvov
    for row, text in enumerate(["one", "a\nb\nc", "big", "words " * 12, "m\nn\no", "set"]):
        cells.get(row, 0).put_value(text)
    big = cells.get(2, 0).get_style()
    big.font.size = 22
    cells.get(2, 0).set_style(big)
    wrapped = cells.get(3, 0).get_style()
    wrapped.is_text_wrapped = True
    cells.get(3, 0).set_style(wrapped)
    cells.merge(4, 0, 1, 2)
    cells.set_row_height(5, 40)
    cells.get(0, 1).put_value("x\ny\nz")
    return sheet, cells


class AutoFitRows(unittest.TestCase):
    def heights(self, cells):
        return [cells.get_row_height(r) for r in range(7)]

    def test_rows_fit_their_lines_their_fonts_and_their_wrapping(self):
        sheet, cells = lines()
        sheet.auto_fit_rows()
        three_in_b, three, big, wrapped, merged, own, empty = self.heights(cells)
        self.assertEqual(three_in_b, three)  # three lines in B1 as in A2
        sheet.auto_fit_row(0, 0, 0)  # "one" alone
        one = cells.get_row_height(0)
        self.assertGreater(three, 2.5 * one)
        self.assertGreater(big, 1.7 * one)
        self.assertGreater(wrapped, 3 * one)
        self.assertEqual(merged, cells.standard_height)  # the merged cell is left out
        self.assertLess(own, 40)
        self.assertEqual(empty, cells.standard_height)
        # Without wrapping the long text is one line.
        style = cells.get(3, 0).get_style()
        style.is_text_wrapped = False
        cells.get(3, 0).set_style(style)
        sheet.auto_fit_row(3)
        self.assertEqual(cells.get_row_height(3), one)

    def test_overloads_fit_the_rows_and_columns_they_name(self):
        cases = [
            ("auto_fit_row", (1,), [1]),
            ("auto_fit_row", (0, 1, 1), [0]),      # B1 only: three lines
            ("auto_fit_row", (0, 1, 1, None), [0]),
            ("auto_fit_row", (1, 3, 0, 0), [1, 2, 3]),
            ("auto_fit_rows", (), [0, 1, 2, 3, 5]),
            ("auto_fit_rows", (True,), [0, 1, 2, 3]),  # only the rows without a height of their own
            ("auto_fit_rows", (None,), [0, 1, 2, 3, 5]),
            ("auto_fit_rows", (2, 5), [2, 3, 5]),
            ("auto_fit_rows", (2, 5, t.AutoFitterOptions()), [2, 3, 5]),
        ]
        before = self.heights(lines()[1])
        for method, args, fitted in cases:
            with self.subTest(method=method, args=args):
                sheet, cells = lines()
                getattr(sheet, method)(*args)
                after = self.heights(cells)
                self.assertEqual([r for r in range(7) if after[r] != before[r]], fitted)
        sheet, cells = lines()
        sheet.auto_fit_row(0, 1, 1)
        sheet.auto_fit_row(1)
        self.assertEqual(cells.get_row_height(0), cells.get_row_height(1))

    def test_hidden_rows_keep_their_height_and_bad_rows_raise(self):
        sheet, cells = lines()
        cells.hide_row(1)
        sheet.auto_fit_rows()
        self.assertTrue(cells.is_row_hidden(1))
        self.assertEqual(cells.get_row_height(1), cells.standard_height)
        for args, error in [((-1,), "System.ArgumentOutOfRangeException"),
                            ((3, 1, 0, 0), "System.ArgumentException"),
                            ((0, 2, 1), "System.ArgumentException"),
                            ((1048576,), "System.ArgumentOutOfRangeException")]:
            with self.subTest(args=args):
                with self.assertRaises(RuntimeError) as caught:
                    sheet.auto_fit_row(*args)
                self.assertIn(error, caught.exception.args[0])


if __name__ == "__main__":
    unittest.main()
