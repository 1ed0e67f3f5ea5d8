"""Formula texts as written, set from Python or read from a package as Excel writes it: references
over spans of sheets and the texts' spaces are saved as written (openpyxl reads the texts back) and
calculated as Gnumeric, recalculating the saved file, calculates them. Skips without the system
interpreter's openpyxl (python3-openpyxl) or without Gnumeric's ssconvert."""

import json
import shutil
import subprocess
import unittest

import orvane.tabrix as t

from tests.python.book_support import recorded
from tests.python.file_support import Oracles, excel_package, has_openpyxl, run_openpyxl, system_env

# Prints the formula texts of the first sheet's column B, as openpyxl reads them.
READ_TEXTS = r'''
import json, sys
import openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps([ws.cell(row=r, column=2).value for r in range(1, int(sys.argv[2]) + 1)]))
'''

# The formulas of column B, each with the typed value Excel gives it (as openpyxl reads it).
CASES = [
    ("=SUM(Sheet1:Sheet3!A1)", ["n", 7]),
    ("=SUM(Sheet1:'My 4'!A1:A2)", ["n", 25]),
    ("=COUNT(Sheet2:Sheet3!A1:A2)", ["n", 2]),
    ('=TEXT(A1, "0.0")', ["s", "1.0"]),
    ("= A1 + A2 ", ["n", 11]),
    ("=SUM( Sheet2:Sheet3!A1, A2 )", ["n", 16]),  # Gnumeric reads no space before a comma
]


@unittest.skipUnless(has_openpyxl(), "/usr/bin/python3 has no openpyxl (python3-openpyxl)")
class FormulaTexts(Oracles):
    def saved(self):
        wb = t.Workbook()
        sheets = [wb.worksheets.get(0)] + [wb.worksheets.add(n) for n in ("Sheet2", "Sheet3", "My 4")]
        for i, ws in enumerate(sheets):
            ws.duvov.get("A1").put_value(2 ** i)
        cells = sheets[0].duvov
        cells.get("A2").put_value(10)
        for row, (text, _) in enumerate(CASES):
            cells.get(row, 1).formula = text
        for row, (text, _) in enumerate(CASES):
            self.assertEqual(cells.get(row, 1).formula, text)
        path = self.path("texts.xlsx")
        wb.save(path)
        return path

    def test_texts_are_saved_as_written(self):
        path = self.saved()
        self.assertEqual(json.loads(run_openpyxl(READ_TEXTS, path, str(len(CASES)))), [text for text, _ in CASES])
        cells = t.Workbook(path).worksheets.get(0).duvov
        self.assertEqual([cells.get(row, 1).formula for row in range(len(CASES))], [text for text, _ in CASES])

    @unittest.skipUnless(shutil.which("ssconvert"), "Gnumeric's ssconvert is not installed")
    def test_values_agree_with_gnumeric(self):
        path = self.saved()
        typed = self.typed(path)
        out = self.path("gnumeric.xlsx")
        subprocess.run(["ssconvert", "--recalc", path, out], env=system_env(), check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=180)
        theirs = self.typed(out)
        for row, (text, value) in enumerate(CASES):
            cell = "B%d" % (row + 1)
            self.assertEqual(typed[cell], value, text)
            self.assertEqual(theirs[cell], value, text)


    def test_a_package_keeps_its_texts_and_results(self):
        cell = '<c r="B%d"%s><f>%s</f><v>%s</v></c>'
        rows = "".join('<row r="%d"><c r="A%d"><v>%d</v></c>%s</row>' % (
            r, r, r, cell % (r, ' t="str"' if r == 2 else "", text, value))
            for r, (text, value) in enumerate([("SUM(Sheet1:Sheet3!A1)", 7), ('TEXT(A1, "0.0")', "1.0"),
                                               ("SUM( 'Sheet2:My 4'!A1 , A1 )", 17)], start=1))
        sheets = [("Sheet1", "<sheetData>%s</sheetData>" % rows)] + [
            (name, '<sheetData><row r="1"><c r="A1"><v>%d</v></c></row></sheetData>' % v)
            for name, v in (("Sheet2", 2), ("Sheet3", 4), ("My 4", 8))]
        path = self.write("excel.xlsx", excel_package(sheets, calc_pr='<calcPr calcId="191029"/>'))
        options = t.LoadOptions()
        warnings = recorded(options)
        wb = t.Workbook(path, options)
        self.assertEqual(warnings(), [])
        cells = wb.worksheets.get(0).duvov
        self.assertEqual([cells.get("B%d" % r).formula for r in (1, 2, 3)],
                         ["=SUM(Sheet1:Sheet3!A1)", '=TEXT(A1, "0.0")', "=SUM( 'Sheet2:My 4'!A1 , A1 )"])
        self.assertEqual([cells.get("B%d" % r).value for r in (1, 2, 3)], [7, "1.0", 17])
        wb.worksheets.get(1).duvov.get("A1").put_value(20)  # calculated, not only kept
        self.assertEqual([cells.get("B1").value, cells.get("B3").value], [25, 33])
        wb.save(self.path("saved.xlsx"))
        self.assertEqual(json.loads(run_openpyxl(READ_TEXTS, self.path("saved.xlsx"), "3")),
                         ["=SUM(Sheet1:Sheet3!A1)", '=TEXT(A1, "0.0")', "=SUM( 'Sheet2:My 4'!A1 , A1 )"])


if __name__ == "__main__":
    unittest.main()
