"""ROUND, ROUNDUP, ROUNDDOWN and TRUNC give the double nearest the decimal they round to (ROUND
over the number's 15 significant digits): `=ROUND(30*6.3*1.07,2) == 202.23`, over a table of cases
and a price list of 50,000 rows of `=ROUND(C1*1.07,2)` against Python's decimal rounding, and
against LibreOffice and Gnumeric reading the same file (where installed, with the system
interpreter's openpyxl reading their results)."""

import json
import os
import random
import shutil
import subprocess
import tempfile
import unittest
from decimal import ROUND_HALF_UP, Decimal

import orvane.tabrix as t

from tests.python.file_support import CONVERTERS, excel_package, has_openpyxl, run_openpyxl, system_env

# (formula, the value it reads)
CASES = [
    ("=ROUND(30*6.3*1.07,2)", 202.23),
    ("=ROUND(-30*6.3*1.07,2)", -202.23),
    ("=ROUND(0.1+0.2,2)", 0.3),
    ("=ROUND(1/3,15)", 0.333333333333333),
    ("=ROUND(1.005,2)", 1.01),  # 15 digits first: 1.00499999999999989... is 1.005
    ("=ROUND(2.675,2)", 2.68),
    ("=ROUND(1234.5678,-2)", 1200),
    ("=ROUND(189*1.07,1)", 202.2),
    ("=ROUNDUP(30*6.3*1.07,2)", 202.23),
    ("=ROUNDUP(0.1+0.2,1)", 0.3),
    ("=ROUNDDOWN(30*6.3*1.07,2)", 202.23),
    ("=ROUNDDOWN(-30*6.3*1.07,2)", -202.23),
    ("=TRUNC(30*6.3*1.07,2)", 202.23),
]

ROWS = 50000


def prices(count):
    """A price list in cents and in tenths."""
    rng = random.Random(7)
    return [rng.randrange(1, 100000) / rng.choice((10, 100)) for _ in range(count)]


def with_tax(price):
    """ROUND(price*1.07,2) as a decimal: the product's 15 significant digits, rounded half away."""
    return float(Decimal("%.15g" % (price * 1.07)).quantize(Decimal("0.01"), ROUND_HALF_UP))


def shows_the_fault(price):
    """Whether the product's 15 digits are its rounded decimal while the product is another double."""
    return float("%.15g" % (price * 1.07)) == with_tax(price) != price * 1.07


def package(price_list):
    """Prices in C, `=ROUND(C1*1.07,2)` beside them in D (one shared formula) and the cases in F,
    without results, as a writer that calculates nothing saves them."""
    rows = []
    for r in range(1, max(len(price_list), len(CASES)) + 1):
        cells = ""
        if r <= len(price_list):
            shared = ('<f t="shared" ref="D1:D%d" si="0">ROUND(C1*1.07,2)</f>' % len(price_list) if r == 1
                      else '<f t="shared" si="0"/>')
            cells += '<c r="C%d"><v>%r</v></c><c r="D%d">%s</c>' % (r, price_list[r - 1], r, shared)
        if r <= len(CASES):
            cells += '<c r="F%d"><f>%s</f></c>' % (r, CASES[r - 1][0][1:])
        rows.append('<row r="%d">%s</row>' % (r, cells))
    return excel_package([("Sheet1", "<sheetData>%s</sheetData>" % "".join(rows))],
                         calc_pr='<calcPr calcId="124519" fullCalcOnLoad="1"/>', line_end="\n")


def mismatches(price_list, read):
    """What `read(column, row)` gives otherwise than expected, as lines of text."""
    out = ["%s: %r, expected %r" % (f, read("F", r), want)
           for r, (f, want) in enumerate(CASES, start=1) if read("F", r) != want]
    out += ["ROUND(%r*1.07,2): %r, expected %r" % (p, read("D", r), with_tax(p))
            for r, p in enumerate(price_list, start=1) if read("D", r) != with_tax(p)]
    return out


# Prints {"F1": value, "D1": value, ...} of the first sheet as openpyxl reads the cached values.
READ = r'''
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1], data_only=True).worksheets[0]
print(json.dumps({c.coordinate: c.value for col in "DF" for c in ws[col] if c.value is not None}))
'''


class Rounding(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def write(self, price_list):
        path = os.path.join(self.tmp.name, "prices.xlsx")
        with open(path, "wb") as f:
            f.write(package(price_list))
        return path

    def test_the_result_is_the_double_nearest_the_rounded_decimal(self):
        price_list = prices(ROWS)
        self.assertGreater(sum(map(shows_the_fault, price_list)), 500)
        cells = t.Workbook(self.write(price_list)).worksheets.get(0).duvov
        found = mismatches(price_list, lambda column, row: cells.get("%s%d" % (column, row)).value)
        self.assertEqual(found, [], "\n".join(found[:20]))

    @unittest.skipUnless(has_openpyxl(), "/usr/bin/python3 has no openpyxl (python3-openpyxl)")
    def test_libreoffice_and_gnumeric_read_the_same_values(self):
        # The rows that show the fault and every 50th other one.
        price_list = [p for i, p in enumerate(prices(ROWS)) if shows_the_fault(p) or i % 50 == 0]
        source = self.write(price_list)
        ran = 0
        for program, tool, command in CONVERTERS:
            if not shutil.which(tool):
                continue
            with self.subTest(program):
                out = os.path.join(self.tmp.name, program, "prices.xlsx")
                os.makedirs(os.path.dirname(out))
                subprocess.run(command(source, out, os.path.join(self.tmp.name, program + "-profile")), env=system_env(),
                               check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
                theirs = json.loads(run_openpyxl(READ, out))
                found = mismatches(price_list, lambda column, row: theirs.get("%s%d" % (column, row)))
                self.assertEqual(found, [], "\n".join(found[:20]))
                ran += 1
        if not ran:
            self.skipTest("neither ssconvert nor soffice is installed")


if __name__ == "__main__":
    unittest.main()
