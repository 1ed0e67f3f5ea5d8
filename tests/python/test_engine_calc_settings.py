"""The calculation honours the workbook's settings: iteration of circular references (its count and
maximum change), the precision as displayed, and the number separators in shown text. Each is set
from Python, calculated, saved, and read back by the engine and by openpyxl (the cached values and
calcPr); XLSX has no place for the separators, so they are not kept by the file."""

import json
import os
import tempfile
import unittest

import orvane.tabrix as t

from tests.python.file_support import has_openpyxl, run_openpyxl
from tests.python.support import clr_error

READ = r'''
import json, sys, zipfile, re
import openpyxl
out = []
for path in sys.argv[1:]:
    ws = openpyxl.load_workbook(path, data_only=True).worksheets[0]
    calc = re.search(r"<calcPr[^>]*>", zipfile.ZipFile(path).read("xl/workbook.xml").decode()).group(0)
    attrs = dict(re.findall(r'(\w+)="([^"]*)"', calc))
    out.append({"A1": ws["A1"].value, "B1": ws["B1"].value,
                "calcPr": {k: attrs.get(k) for k in ("iterate", "iterateCount", "iterateDelta", "fullPrecision")}})
print(json.dumps(out))
'''


def circular(wb):
    wb.worksheets.get(0).duvov.get("A1").formula = "=(A1+2)/2"
    wb.worksheets.get(0).duvov.get("B1").formula = "=A1*10"


def shown_as_one_decimal(wb):
    cells = wb.worksheets.get(0).duvov
    cells.get("A1").put_value(1.26)
    style = cells.get("A1").get_style()
    style.custom = "0.0"
    cells.get("A1").set_style(style)
    cells.get("B1").formula = "=A1*10"


def settings(**values):
    def set_(wb):
        for name, value in values.items():
            setattr(wb.settings, name, value)
    return set_


# (case, the settings, the cells, A1 and B1 calculated, calcPr as the file holds it)
CASES = [
    ("no iteration", settings(), circular, 0, 0,
     {"iterate": None, "iterateCount": None, "iterateDelta": "0.001", "fullPrecision": None}),
    ("iteration", settings(iteration=True, max_iteration=100), circular, 1.9990234375, 19.990234375,
     {"iterate": "1", "iterateCount": None, "iterateDelta": "0.001", "fullPrecision": None}),
    ("three iterations", settings(iteration=True, max_iteration=3), circular, 1.75, 17.5,
     {"iterate": "1", "iterateCount": "3", "iterateDelta": "0.001", "fullPrecision": None}),
    ("maximum change", settings(iteration=True, max_change=0.5), circular, 1.5, 15,
     {"iterate": "1", "iterateCount": None, "iterateDelta": "0.5", "fullPrecision": None}),
    ("full precision", settings(), shown_as_one_decimal, 1.26, 12.6,
     {"iterate": None, "iterateCount": None, "iterateDelta": "0.001", "fullPrecision": None}),
    ("as displayed", settings(precision_as_displayed=True), shown_as_one_decimal, 1.26, 13,
     {"iterate": None, "iterateCount": None, "iterateDelta": "0.001", "fullPrecision": "0"}),
]


def values(wb):
    cells = wb.worksheets.get(0).duvov
    return cells.get("A1").value, cells.get("B1").value


class CalculationSettings(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def test_each_setting_is_calculated_saved_and_read_back(self):
        paths = []
        for number, (name, set_settings, set_cells, a1, b1, _) in enumerate(CASES):
            with self.subTest(name):
                wb = t.Workbook()
                set_settings(wb)
                set_cells(wb)
                wb.calculate_formula()
                self.assertEqual(values(wb), (a1, b1))
                # Saved as current, so the open reads the results the file holds (an iteration
                # calculated again goes on from them).
                wb.settings.re_calculate_on_open = False
                paths.append(os.path.join(self.tmp.name, "calc%d.xlsx" % number))
                wb.save(paths[-1])
                back = t.Workbook(paths[-1])
                for setting in ("iteration", "max_iteration", "max_change", "precision_as_displayed"):
                    self.assertEqual(getattr(back.settings, setting), getattr(wb.settings, setting), setting)
                self.assertEqual(values(back), (a1, b1))  # the results the file holds
        if not has_openpyxl():
            return
        read = json.loads(run_openpyxl(READ, *paths))
        for (name, _, _, a1, b1, calc_pr), seen in zip(CASES, read):
            with self.subTest(name, reader="openpyxl"):
                self.assertEqual((seen["A1"], seen["B1"]), (a1, b1))
                self.assertEqual(seen["calcPr"], calc_pr)

    def test_a_change_of_the_settings_calculates_again(self):
        wb = t.Workbook()
        circular(wb)
        wb.calculate_formula()
        self.assertEqual(values(wb), (0, 0))
        wb.settings.iteration = True
        wb.calculate_formula()
        self.assertEqual(values(wb)[0], 1.9990234375)

    def test_a_maximum_change_out_of_range_is_refused_by_its_rule(self):
        settings = t.Workbook().settings
        for value, given in ((1e301, "1E+301"), (-0.5, "-0.5"), (float("nan"), "NaN"), (float("-inf"), "-Infinity")):
            with self.subTest(given):
                self.assertIn("The maximum change must be a number from 0 to 1E+300, not %s." % given,
                              clr_error(self, setattr, settings, "max_change", value))
        settings.max_change = 1e300
        self.assertEqual(settings.max_change, 1e300)

    def test_shown_text_takes_the_separators_which_xlsx_does_not_keep(self):
        wb = t.Workbook()
        cells = wb.worksheets.get(0).duvov
        cells.get("A1").put_value(1234.5)
        style = cells.get("A1").get_style()
        style.custom = "#,##0.00"
        cells.get("A1").set_style(style)
        wb.settings.number_decimal_separator = ","
        wb.settings.number_group_separator = "."
        self.assertEqual(cells.get("A1").display_string_value, "1.234,50")
        path = os.path.join(self.tmp.name, "separators.xlsx")
        wb.save(path)
        back = t.Workbook(path)
        self.assertEqual((back.settings.number_decimal_separator, back.settings.number_group_separator), (".", ","))
        self.assertEqual(back.worksheets.get(0).duvov.get("A1").display_string_value, "1,234.50")


if __name__ == "__main__":
    unittest.main()
