"""A workbook opened from a file as Excel wrote it keeps the file's results: opening calculates only
the formulas the file left without one, and a formula calling a function the engine does not have
keeps the file's result through a calculation and a save until something it reads changes
(openpyxl and Python's csv module read the saved files)."""

import csv
import io
import json
import os
import re
import tempfile
import unittest
import zipfile

import orvane.tabrix as t

from tests.python.file_support import excel_package, has_openpyxl, repacked, run_openpyxl

# The calculation settings Excel writes (its calculation engine's id), and those of a writer that
# calculates nothing and asks the opener to.
CALC_PR = '<calcPr calcId="191029"/>'
CALC_ON_OPEN_PR = '<calcPr calcId="124519" fullCalcOnLoad="1"/>'


# As Excel leaves them: B1's result differs from what a calculation gives, C1 has an empty <v/>,
# D1 reads C1, E1 calls a later function the engine does not have (over A2), F1 a function nobody
# has without a result.
SHEET = ('<sheetData><row r="1"><c r="A1"><v>2</v></c>'
         '<c r="B1"><f>A1*10</f><v>999</v></c>'
         '<c r="C1"><f>B1+1</f><v/></c>'
         '<c r="D1"><f>C1*2</f><v>7</v></c>'
         '<c r="E1" t="str"><f>_xlfn.CONCAT("a",A2)</f><v>from Excel</v></c>'
         '<c r="F1"><f>NOSUCHFN(1)</f></c></row></sheetData>')

# Formulas whose cached results are not theirs, each beside what it calculates to: a chain of names
# within the depth names evaluate to and one past it (#NUM!), a shared formula, a logical result
# cached as 2, a number cached as text; F1's function the engine does not have keeps its result.
STEPS = 10001
STALE_NAMES = "<definedNames>%s</definedNames>" % "".join(
    '<definedName name="step_%d">%s</definedName>' % (i, "step_%d+1" % (i - 1) if i else "1") for i in range(STEPS))
STALE = ('<sheetData><row r="1"><c r="A1"><f>1+1</f><v>0</v></c>'
         '<c r="B1"><f>SUM(%s)</f><v>0</v></c>'
         '<c r="C1"><f>step_%d</f><v>0</v></c>'
         '<c r="D1" t="b"><f>1=1</f><v>2</v></c>'
         '<c r="E1" t="str"><f>1+1</f><v>2</v></c>'
         '<c r="F1" t="str"><f>_xlfn.CONCAT("a",A2)</f><v>kept</v></c>'
         '<c r="G1"><f>step_200</f><v>0</v></c></row>'
         '<row r="2"><c r="A2"><v>3</v></c><c r="B2"><f t="shared" ref="B2:B4" si="0">A2*2</f><v>0</v></c></row>'
         '<row r="3"><c r="A3"><v>4</v></c><c r="B3"><f t="shared" si="0"/><v>0</v></c></row>'
         '<row r="4"><c r="A4"><v>5</v></c><c r="B4"><f t="shared" si="0"/><v>0</v></c></row>'
         '</sheetData>') % (",".join(["2"] * 255), STEPS - 1)
STALE_CACHED = {"A1": 0, "B1": 0, "C1": 0, "E1": "2", "F1": "kept", "G1": 0, "B2": 0, "B3": 0, "B4": 0}
STALE_CALCULATED = {"A1": 2, "B1": 510, "C1": "#NUM!", "D1": True, "E1": 2, "F1": "kept", "G1": 201,
                    "B2": 6, "B3": 8, "B4": 10}

# (case, calcPr, whether the file says its results are current)
CALC_FORMS = [
    ("current", CALC_PR, True),
    ("no calcPr", "", False),
    ("no calcId", "<calcPr/>", False),
    ("manual mode", '<calcPr calcId="191029" calcMode="manual"/>', False),
    ("calculated on open", '<calcPr calcId="191029" fullCalcOnLoad="1"/>', False),
    ("calculated in full", '<calcPr calcId="191029" forceFullCalc="1"/>', False),
]

# What is done after the open before the values are read.
FIRST_CALCULATIONS = [
    ("calculate_formula()", lambda wb, cells: wb.calculate_formula()),
    ("a cell's calculate", lambda wb, cells: cells.get("A1").calculate(None)),
    ("a read", lambda wb, cells: None),
    ("a change, then a read", lambda wb, cells: cells.get("Z9").put_value(1)),
]

# Prints {cell: value} of the first sheet's cached values as openpyxl reads them.
CACHED_SCRIPT = r'''
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1], data_only=True).worksheets[0]
print(json.dumps({c.coordinate: c.value for row in ws.iter_rows() for c in row if c.value is not None}))
'''


class FileResults(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.source = os.path.join(self.tmp.name, "excel.xlsx")
        with open(self.source, "wb") as f:
            f.write(excel_package([("Sheet1", SHEET)], calc_pr=CALC_PR, line_end="\n"))

    def values(self, wb):
        cells = wb.worksheets.get(0).duvov
        return {name: cells.get(name).value for name in ("B1", "C1", "D1", "E1", "F1")}

    def test_opening_keeps_the_results_and_calculates_what_has_none(self):
        wb = t.Workbook(self.source)
        self.assertEqual(self.values(wb), {"B1": 999, "C1": 1000, "D1": 7, "E1": "from Excel", "F1": "#NAME?"})
        wb.worksheets.get(0).duvov.get("A1").put_value(3)
        self.assertEqual(self.values(wb), {"B1": 30, "C1": 31, "D1": 62, "E1": "from Excel", "F1": "#NAME?"})

    def test_a_change_of_what_it_reads_gives_what_calculating_gives_and_asks_the_opener(self):
        def full_calc_on_load(wb):
            out = os.path.join(self.tmp.name, "saved.xlsx")
            wb.save(out)
            with zipfile.ZipFile(out) as z:
                calc = re.search(r"<calcPr[^>]*>", z.read("xl/workbook.xml").decode("utf-8")).group(0)
            return 'fullCalcOnLoad="1"' in calc

        wb = t.Workbook(self.source)
        cells = wb.worksheets.get(0).duvov
        cells.get("A1").put_value(3)
        self.assertFalse(full_calc_on_load(wb))
        cells.get("A2").put_value("b")
        self.assertEqual(cells.get("E1").value, "#NAME?")
        self.assertTrue(full_calc_on_load(wb))

    def test_a_calculation_trusts_the_results_unless_the_file_asks_for_one_on_open(self):
        # Without the ask, calculate_formula() evaluates what changed (and what had no result);
        # with it, the first one evaluates every formula, later ones what changed since.
        for calc_pr, calculated in ((CALC_PR, {"B1": 999, "C1": 1000, "D1": 7}),
                                    (CALC_ON_OPEN_PR, {"B1": 20, "C1": 21, "D1": 42})):
            with self.subTest(calc_pr=calc_pr):
                with open(self.source, "wb") as f:
                    f.write(excel_package([("Sheet1", SHEET)], calc_pr=calc_pr, line_end="\n"))
                wb = t.Workbook(self.source)
                cells = wb.worksheets.get(0).duvov
                wb.calculate_formula()
                self.assertEqual({k: v for k, v in self.values(wb).items() if k in calculated}, calculated)
                cells.get("A1").put_value(3)
                wb.calculate_formula()
                self.assertEqual(self.values(wb), {"B1": 30, "C1": 31, "D1": 62, "E1": "from Excel", "F1": "#NAME?"})

    def test_the_first_calculation_evaluates_every_formula_unless_the_file_says_its_results_are_current(self):
        for case, calc_pr, current in CALC_FORMS:
            with open(self.source, "wb") as f:
                f.write(excel_package([("Sheet1", STALE)], calc_pr=STALE_NAMES + calc_pr, line_end="\n"))
            for how, first in FIRST_CALCULATIONS:
                with self.subTest(case, first=how):
                    wb = t.Workbook(self.source)
                    cells = wb.worksheets.get(0).duvov
                    first(wb, cells)
                    expected = STALE_CACHED if current else STALE_CALCULATED
                    self.assertEqual({name: cells.get(name).value for name in expected}, expected)

    def test_a_manual_mode_file_is_calculated_and_force_full_calculation_calculates_everything(self):
        # Saved by the engine, then A1 changed in the package as a program in manual mode saves an
        # input without calculating.
        def saved(mode):
            wb = t.Workbook()
            cells = wb.worksheets.get(0).duvov
            cells.get("A1").put_value(1)
            cells.get("B1").formula = "=A1*2"
            wb.calculate_formula()
            wb.settings.calc_mode = mode
            wb.settings.formula_settings.calculate_on_open = False
            wb.save(self.source)
            with open(self.source, "rb") as f:
                data = f.read()
            with open(self.source, "wb") as f:
                f.write(repacked(data, "xl/worksheets/sheet1.xml", lambda body: body.replace(
                    b'<c r="A1"><v>1</v></c>', b'<c r="A1"><v>5</v></c>')))
            wb = t.Workbook(self.source)
            self.assertEqual(wb.worksheets.get(0).duvov.get("A1").value, 5)
            return wb, wb.worksheets.get(0).duvov.get("B1")

        wb, b1 = saved(t.CalcModeType.MANUAL)
        wb.calculate_formula()
        self.assertEqual(b1.value, 10)

        # In automatic mode the file's results are trusted, until every calculation is a full one:
        # a change of another cell then calculates B1 too; the file keeps the setting.
        wb, b1 = saved(t.CalcModeType.AUTOMATIC)
        wb.calculate_formula()
        self.assertEqual(b1.value, 2)
        wb.settings.formula_settings.force_full_calculation = True
        wb.worksheets.get(0).duvov.get("C1").put_value(1)
        self.assertEqual(b1.value, 10)
        out = os.path.join(self.tmp.name, "saved.xlsx")
        wb.save(out)
        with zipfile.ZipFile(out) as z:
            self.assertIn('forceFullCalc="1"', re.search(r"<calcPr[^>]*>", z.read("xl/workbook.xml").decode()).group(0))
        self.assertTrue(t.Workbook(out).settings.formula_settings.force_full_calculation)

    def test_a_full_calculation_and_the_saves_keep_what_the_engine_cannot_calculate(self):
        with open(self.source, "wb") as f:
            f.write(excel_package([("Sheet1", SHEET)], calc_pr=CALC_ON_OPEN_PR, line_end="\n"))
        wb = t.Workbook(self.source)
        wb.calculate_formula()
        self.assertEqual(self.values(wb), {"B1": 20, "C1": 21, "D1": 42, "E1": "from Excel", "F1": "#NAME?"})
        out = os.path.join(self.tmp.name, "saved.csv")
        wb.save(out, t.SaveFormat.CSV)
        with open(out, newline="") as f:
            self.assertEqual(next(csv.reader(f)), ["2", "20", "21", "42", "from Excel", "#NAME?"])
        if not has_openpyxl():
            self.skipTest("/usr/bin/python3 has no openpyxl (python3-openpyxl)")
        out = os.path.join(self.tmp.name, "saved.xlsx")
        wb.save(out)
        self.assertEqual(json.loads(run_openpyxl(CACHED_SCRIPT, out)),
                         {"A1": 2, "B1": 20, "C1": 21, "D1": 42, "E1": "from Excel", "F1": "#NAME?"})

    def test_every_cell_of_an_array_formula_keeps_its_result(self):
        # As Excel writes them: B1:D1's results where a calculation gives 2, 2 and 2, and an error
        # where it gives 0.2.
        with open(self.source, "wb") as f:
            f.write(excel_package([("Sheet1",
                '<sheetData><row r="1"><c r="A1"><v>2</v></c><c r="B1"><f t="array" ref="B1:D1">A1*{1,1,1}</f>'
                '<v>1</v></c><c r="C1"><v>2</v></c><c r="D1"><v>6</v></c></row>'
                '<row r="2"><c r="A2"><v>5</v></c><c r="B2" t="e"><f t="array" ref="B2">1/A2</f><v>#DIV/0!</v></c>'
                '</row></sheetData>')], calc_pr=CALC_PR, line_end="\n"))
        wb = t.Workbook(self.source)
        cells = wb.worksheets.get(0).duvov
        self.assertEqual([cells.get(n).value for n in ("B1", "C1", "D1", "B2")], [1, 2, 6, "#DIV/0!"])
        if not has_openpyxl():
            self.skipTest("/usr/bin/python3 has no openpyxl (python3-openpyxl)")
        out = os.path.join(self.tmp.name, "saved.xlsx")
        wb.save(out)
        self.assertEqual(json.loads(run_openpyxl(CACHED_SCRIPT, out)),
                         {"A1": 2, "B1": 1, "C1": 2, "D1": 6, "A2": 5, "B2": "#DIV/0!"})


if __name__ == "__main__":
    unittest.main()
