"""auto_fit_column(s) of Worksheet on the engine: each overload fits the columns and rows it names, to
the text the cells show; LibreOffice (where installed) then shows every value whole."""

import datetime
import os
import shutil
import subprocess
import tempfile
import unittest

import orvane.tabrix as t

from tests.python.test_engine_files import _env
from tests.python.support import soffice_command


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
                           env=_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=180, check=True)
            shown = subprocess.run(["pdftotext", "-layout", os.path.join(folder, "orders.pdf"), "-"], env=_env(),
                                   stdout=subprocess.PIPE, universal_newlines=True, check=True).stdout
        rows = [line.split() for line in shown.splitlines()]
        for row in (["Green", "tea", "2024-03-01"], ["Coffee", "beans", "2024-03-02"], ["Coffee", "beans"]):
            self.assertIn(row, rows)
        self.assertNotIn("#", shown)

if __name__ == "__main__":
    unittest.main()
