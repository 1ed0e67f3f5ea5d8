"""Approximate lookups (MATCH of type 1 and -1, VLOOKUP, LOOKUP) over unsorted lines holding numbers,
texts and empty cells, calculated by this module and by Gnumeric and LibreOffice recalculating the
same file. The engine takes the steps of Excel's binary search over the places of a line: a probe
that meets an empty cell or another kind falls back to the value of the kind before it. Gnumeric
searches the values of the kind sought alone, which takes the same steps over a line of one kind
without empty cells (lines N to S), where it is checked; it stops at a value equal to the one sought
where the engine goes on to the last equal one after it, so the values sought here are in no line.
LibreOffice departs on unsorted lines but for the line of the case that a scan from the start gets
wrong, which is checked against it alone. Skips without the programs or without the system
interpreter's openpyxl (python3-openpyxl), which reads their results."""

import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import unittest

import orvane.tabrix as t

from tests.python.file_support import has_openpyxl, run_openpyxl, system_env
from tests.python.support import soffice_command

FIXTURES = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "cpp", "fixtures")
sys.path.insert(0, FIXTURES)
import regen_engine_formulas as fixture  # noqa: E402  (writes the package)

# Prints the cached values of column Z of the first sheet, from row 1 down.
READ_RESULTS = r'''
import json, sys
import openpyxl
ws = openpyxl.load_workbook(sys.argv[1], data_only=True).worksheets[0]
print(json.dumps([ws.cell(row=r, column=26).value for r in range(1, int(sys.argv[2]) + 1)]))
'''

# A line a scan that stops at the first value past the one sought gets wrong (it finds 1).
SCANNED_WRONG = [1, 100, 3, 4, 5, 6, 7, 8, 9, 10, 11]


def cases():
    """The cells and the formulas (column Z) of the file: column A is SCANNED_WRONG, columns B to M
    are random lines of whole numbers, texts of one letter from "a", "c", "e" and "g", and empty
    cells; the values sought are halves and the letters between."""
    rng = random.Random(11)
    cells = {"A%d" % (i + 1): v for i, v in enumerate(SCANNED_WRONG)}
    lines = [("A", len(SCANNED_WRONG))]
    for column in "BCDEFGHIJKLM":
        n = rng.randint(4, 30)
        for r in range(1, n + 1):
            pick = rng.random()
            if pick < 0.15:
                continue
            cells["%s%d" % (column, r)] = rng.choice("aceg") if pick < 0.3 else rng.randint(0, 40)
        lines.append((column, n))
    for column in "NOPQRS":  # one kind, no empty cell
        n = rng.randint(4, 30)
        for r in range(1, n + 1):
            cells["%s%d" % (column, r)] = rng.randint(0, 40) if column < "R" else rng.choice("aceg") + rng.choice("aceg")
        lines.append((column, n))
    sought = ["-0.5", "2.5", "7.5", "15.5", "20.5", "33.5", "99.5", '"b"', '"d"', '"f"', '"h"']
    formulas = []
    for column, n in lines:
        area = "%s1:%s%d" % (column, column, n)
        for v in sought:
            formulas += ["=MATCH(%s,%s,1)" % (v, area), "=MATCH(%s,%s,-1)" % (v, area),
                         "=VLOOKUP(%s,%s,1,TRUE)" % (v, area), "=LOOKUP(%s,%s)" % (v, area)]
    for i, f in enumerate(formulas):
        cells["Z%d" % (i + 1)] = f
    return cells, formulas


def same(theirs, ours):
    if isinstance(theirs, (int, float)) and isinstance(ours, (int, float)):
        return abs(theirs - ours) < 1e-9
    return theirs == ours


@unittest.skipUnless(has_openpyxl(), "/usr/bin/python3 has no openpyxl (python3-openpyxl)")
class ApproximateLookups(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cells, cls.formulas = cases()
        cls.source = os.path.join(cls.tmp.name, "lookups.xlsx")
        fixture.write_xlsx(cls.source, {"Sheet1": cells})
        ws = t.Workbook(cls.source).worksheets.get(0).duvov
        cls.ours = [ws.get("Z%d" % (i + 1)).value for i in range(len(cls.formulas))]

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def results(self, path):
        return json.loads(run_openpyxl(READ_RESULTS, path, str(len(self.formulas))))

    @unittest.skipUnless(shutil.which("ssconvert"), "Gnumeric's ssconvert is not installed")
    def test_searches_over_lines_of_one_kind_agree_with_gnumeric(self):
        out = os.path.join(self.tmp.name, "gnumeric.xlsx")
        subprocess.run(["ssconvert", "--recalc", self.source, out], env=system_env(), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        theirs = self.results(out)
        differ = ["%s: Gnumeric %r, tabrix %r" % (f, a, b)
                  for f, a, b in zip(self.formulas, theirs, self.ours)
                  if f.split(",")[1][0] in "ANOPQRS" and not same(a, b)]
        self.assertEqual(differ, [], "\n".join(differ))
        self.assertEqual(self.ours[self.formulas.index("=MATCH(33.5,A1:A11,1)")], 11)

    @unittest.skipUnless(shutil.which("soffice"), "soffice (LibreOffice) is not installed")
    def test_the_line_a_scan_gets_wrong_agrees_with_libreoffice(self):
        out = os.path.join(self.tmp.name, "libreoffice")
        subprocess.run(soffice_command(os.path.join(self.tmp.name, "profile"), "--convert-to", "xlsx", "--outdir",
                                       out, self.source),
                       env=system_env(), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        theirs = self.results(os.path.join(out, "lookups.xlsx"))
        first = [i for i, f in enumerate(self.formulas) if ",A1:A11" in f and "-1)" not in f]
        self.assertEqual([theirs[i] for i in first], [self.ours[i] for i in first])
        self.assertEqual(theirs[self.formulas.index("=MATCH(33.5,A1:A11,1)")], 11)


if __name__ == "__main__":
    unittest.main()
