"""The formula cases of tests/cpp/fixtures/engine_formulas.tsv (whose values Gnumeric computed),
calculated by this module and by LibreOffice, headless, from the same file: a second program we
did not write. Their values agree but for the cases listed in LIBREOFFICE_DEPARTS, where
LibreOffice departs from the convention the engine keeps (with Gnumeric). Skips without soffice or
without the system interpreter's openpyxl (python3-openpyxl), which reads LibreOffice's results.
"""

import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import orvane.tabrix as t

from tests.python.support import soffice_command
from tests.python.file_support import has_openpyxl, run_openpyxl, system_env

FIXTURES = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "cpp", "fixtures")
sys.path.insert(0, FIXTURES)
import regen_engine_formulas as fixture  # noqa: E402  (the cases and the file they are written to)

SOFFICE = shutil.which("soffice")

# Cases where LibreOffice gives another value, and why.
LIBREOFFICE_DEPARTS = {
    '="a"&TRUE': "logical values join text as 1 and 0",
    '=CONCATENATE("a",1,TRUE)': "logical values join text as 1 and 0",
    '="a"<TRUE': "logical values order among numbers",
    '=SUM(A1:A8)': "a logical value in a range counts as a number",
    '=COUNT(A1:A8)': "a logical value in a range counts as a number",
    '=SUMIF(A1:A8,"<>10")': "a logical value in a range counts as a number",
    '=SUM(A1:A2 B1:B2)': "an empty intersection is #REF!, not #NULL!",
    '=0^0': "0^0 is 1",
    '=POWER(0,0)': "0^0 is 1",
    '=(-8)^(1/3)': "the odd root of a negative number",
    '=SQRT(-1)': "#VALUE!, not #NUM!, outside the function's domain",
    '=LN(0)': "#VALUE!, not #NUM!, outside the function's domain",
    '=MEDIAN(B1:B3)': "#VALUE!, not #NUM!, without numbers",
    '=DATE(-1,1,1)': "#VALUE!, not #NUM!, for a negative year",
    '=VLOOKUP(5,D1:E5,3,FALSE)': "#VALUE!, not #REF!, for a column beyond the table",
    '=VLOOKUP(A6,A6,A6,3)': "#VALUE!, not #N/A, for an empty value sought with a column index of 0",
    '=INDEX(D1:E5,6,1)': "#VALUE!, not #REF!, for a row beyond the area",
    '=IFS(A1>50,"a",A1>5,"b")': "newer functions need their _xlfn. prefix in a file",
    '=IFNA(NA(),0)': "newer functions need their _xlfn. prefix in a file",
    '=MID("abc",5,2)': "an empty text result is saved as an empty cell",
    '=MINUTE(0.52083333333)': "times are cut, not rounded, to the second",
    '=WEEKDAY(1E+300)': "#VALUE!, not #NUM!, for a serial or a part of a date past the calendar",
    '=WEEKDAY(5,1E+300)': "#VALUE!, not #NUM!, for a serial or a part of a date past the calendar",
    '=WEEKDAY(5,-1E+300)': "#VALUE!, not #NUM!, for a serial or a part of a date past the calendar",
    '=YEAR(1E+300)': "#VALUE!, not #NUM!, for a serial or a part of a date past the calendar",
    '=DATE(1E+300,1,1)': "#VALUE!, not #NUM!, for a serial or a part of a date past the calendar",
    '=DATE(2020,1E+300,1)': "#VALUE!, not #NUM!, for a serial or a part of a date past the calendar",
    '=DATE(2020,-1E+300,1)': "#VALUE!, not #NUM!, for a serial or a part of a date past the calendar",
    '=TIME(0,0,-1E+300)': "#VALUE!, not #NUM!, for a serial or a part of a date past the calendar",
    '=EDATE(1,1E+300)': "#VALUE!, not #NUM!, for a serial or a part of a date past the calendar",
    '=EDATE(1E+300,1)': "#VALUE!, not #NUM!, for a serial or a part of a date past the calendar",
    '=WEEKDAY(2958466)': "a serial past 9999-12-31 still has a weekday",
    '=SECOND(1E+300)': "a serial past the calendar still has a time of day",
    '=INDEX(D1:D5,1E+95)': "#VALUE!, not #REF!, for a row beyond the area",
    '=INDEX(D1:D5,1,1E+95)': "#VALUE!, not #REF!, for a row beyond the area",
    '=INDEX(D1:E5,1E+95,1)': "#VALUE!, not #REF!, for a row beyond the area",
    '=INDEX(D1:D5,2^62)': "#VALUE!, not #REF!, for a row beyond the area",
    '=FIND("","abc",3)': "an empty text is found nowhere",
    '=FIND("","abc",3.9)': "an empty text is found nowhere",
    '=MID("abc",4,1)': "an empty text result is saved as an empty cell",
    '=MID("abc",1E+300,1)': "#VALUE!, not a value, for a count, position or digits past 32 bits",
    '=MID("abc",2^63,1)': "#VALUE!, not a value, for a count, position or digits past 32 bits",
    '=MID("abc",2,1E+300)': "#VALUE!, not a value, for a count, position or digits past 32 bits",
    '=LEFT("abc",1E+300)': "#VALUE!, not a value, for a count, position or digits past 32 bits",
    '=RIGHT("abc",1E+300)': "#VALUE!, not a value, for a count, position or digits past 32 bits",
    '=ROUND(1.5,1E+300)': "#VALUE!, not a value, for a count, position or digits past 32 bits",
    '=ROUND(1.5,-1E+300)': "#VALUE!, not a value, for a count, position or digits past 32 bits",
    '=ROUND(15,-2^31)': "#VALUE!, not a value, for a count, position or digits past 32 bits",
    '=ROUNDUP(1.25,1E+300)': "#VALUE!, not a value, for a count, position or digits past 32 bits",
    '=TRUNC(1.5,1E+300)': "#VALUE!, not a value, for a count, position or digits past 32 bits",
    '=SUBSTITUTE("aaa","a","b",1E+300)': "#VALUE!, not a value, for a count, position or digits past 32 bits",
    '=TEXT(1E+300,"yyyy")': "an error of its own for a number the format cannot show",
    '=TEXT(123456789012.75,"?/?????")': "an error of its own for a number the format cannot show",
    '=COUNT((A1:A5,D1:D5))': "a logical value in a range counts as a number",
}

# Prints the cached values of column J of Sheet1 as [kind, value] pairs, row by row.
READ_RESULTS = r'''
import json, sys
import openpyxl
ws = openpyxl.load_workbook(sys.argv[1], data_only=True)["Sheet1"]
out = []
for row in range(1, int(sys.argv[2]) + 1):
    v = ws.cell(row=row, column=10).value
    kind = "b" if isinstance(v, bool) else "n" if isinstance(v, (int, float)) else "s"
    out.append([kind, v])
print(json.dumps(out))
'''


def same(kind, expected, actual):
    if kind == "n":
        return (isinstance(actual, (int, float)) and not isinstance(actual, bool) and
                math.isclose(actual, expected, rel_tol=1e-9, abs_tol=1e-12))
    if kind == "b":
        return isinstance(actual, bool) and actual == expected
    return actual == expected


@unittest.skipUnless(SOFFICE, "soffice (LibreOffice) is not installed")
@unittest.skipUnless(has_openpyxl(), "/usr/bin/python3 has no openpyxl (python3-openpyxl)")
class FormulasAgainstLibreOffice(unittest.TestCase):
    def test_values_agree_with_libreoffice(self):
        with tempfile.TemporaryDirectory() as tmp:
            sheets = {n: dict(c) for n, c in fixture.DATA.items()}
            for i, f in enumerate(fixture.CASES):
                sheets["Sheet1"]["J%d" % (i + 1)] = f
            src = os.path.join(tmp, "cases.xlsx")
            fixture.write_xlsx(src, sheets)
            out = os.path.join(tmp, "out")
            subprocess.run(soffice_command(os.path.join(tmp, "profile"), "--convert-to", "xlsx", "--outdir", out, src),
                           env=system_env(), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=300)
            theirs = json.loads(run_openpyxl(READ_RESULTS, os.path.join(out, "cases.xlsx"), str(len(fixture.CASES))))
            cells = t.Workbook(src).worksheets.get(0).duvov
            mismatches = []
            for i, f in enumerate(fixture.CASES):
                kind, value = theirs[i]
                ours = cells.get("J%d" % (i + 1)).value
                if f in LIBREOFFICE_DEPARTS:
                    self.assertFalse(same(kind, value, ours), "%s now agrees with LibreOffice: %r" % (f, value))
                elif not same(kind, value, ours):
                    mismatches.append("%s: LibreOffice %r, tabrix %r" % (f, value, ours))
            self.assertEqual(mismatches, [], "\n".join(mismatches))


if __name__ == "__main__":
    unittest.main()
