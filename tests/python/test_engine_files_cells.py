"""The cells of XLSX files other programs write, read from each sheet part as it inflates, read as
liborcus's import of them did: the engine's file tool prints what a workbook holds (cells with
their types, values and formulas, styles, row heights and hidden rows, merges, names, links,
comments, warnings) once each way, and the two must agree.

The files: one openpyxl writes with every kind of cell, and that file as Gnumeric and LibreOffice
save it (when installed), and the engine's own sample."""

import os
import shutil
import subprocess
import tempfile
import unittest

from tests.python.support import soffice_command
from tests.python.test_engine_files import TOOL, _env, _has_openpyxl, _openpyxl, _run

# A workbook of every kind of cell openpyxl writes: numbers, texts (repeated, empty, with markup
# characters), logical values, dates and times, errors, formulas (plain, array, with a prefix),
# styles, row heights and hidden rows, gaps, cells out of the usual order and the last row.
WRITE_SCRIPT = r'''
import datetime, sys
import openpyxl
from openpyxl.styles import Font, PatternFill
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Kinds"
rows = [
    [1, 2.5, -1e-300, 1.5e300, 0.1 + 0.2, 123456789012345678],
    ["text", "text", "", "a<b&c\"d'", " padded ", "\u20ac\u00e9"],
    [True, False, datetime.date(2024, 3, 1), datetime.datetime(2024, 3, 1, 12, 30, 15), datetime.time(6, 0), "#N/A"],
    ["=A1*2", "=SUM(A1:B1)", '="x"&B2', "=1/0", "=A1>0", "=_xlfn.IFS(A1>0,1)"],
]
for r, values in enumerate(rows, start=1):
    for c, v in enumerate(values, start=1):
        ws.cell(row=r, column=c, value=v)
ws["G1"] = "=A1:A2*3"
ws.formula_attributes["G1"] = {"t": "array", "ref": "G1:G2"}
bold = Font(bold=True, color="FFFF0000")
for ref in ("A1", "B2", "C3", "D4"):
    ws[ref].font = bold
ws["E1"].fill = PatternFill("solid", fgColor="FF00FF00")
ws["E1"].number_format = "0.000"
ws.row_dimensions[2].height = 30
ws.row_dimensions[3].hidden = True
ws.row_dimensions[5].outline_level = 1
ws["Z100"] = "far"
ws["XFD1048576"] = 9
ws.merge_cells("H5:I6")
second = wb.create_sheet("Second")
for r in range(1, 200):
    second.cell(row=r, column=1, value=r)
    second.cell(row=r, column=2, value="item %d" % (r % 17))
    second.cell(row=r, column=3, value="=A%d*2" % r)
wb.save(sys.argv[1])
'''

CONVERTERS = [
    ("Gnumeric", "ssconvert", lambda source, out, profile: ["ssconvert", source, out]),
    ("LibreOffice", "soffice", lambda source, out, profile: soffice_command(
        profile, "--convert-to", "xlsx", "--outdir", os.path.dirname(out), source)),
]


@unittest.skipUnless(TOOL and os.path.exists(TOOL), "TABRIX_ENGINE_TOOL does not name the engine's file tool")
@unittest.skipUnless(_has_openpyxl(), "/usr/bin/python3 has no openpyxl (Debian package python3-openpyxl)")
class CellsReadAsBefore(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def path(self, name):
        return os.path.join(self.tmp.name, name)

    def assert_same_both_ways(self, path):
        # Styles are left out: liborcus's reading gave a cell without a style of its own its
        # column's when it held a formula, an error or an inline string. They are compared with
        # openpyxl's reading in test_engine_read_differential.
        def without_styles(text):
            return [line for line in text.splitlines() if not line.startswith("style\t")]
        streamed = _run([TOOL, "read", path], for_tool=True)
        by_liborcus = _run([TOOL, "read-liborcus", path], for_tool=True)
        self.assertIn("cell\t", streamed)
        self.assertEqual(without_styles(streamed), without_styles(by_liborcus))

    def test_files_of_other_programs(self):
        source = self.path("kinds.xlsx")
        _openpyxl(WRITE_SCRIPT, source)
        with self.subTest(program="openpyxl"):
            self.assert_same_both_ways(source)
        for name, program, command in CONVERTERS:
            with self.subTest(program=name):
                if not shutil.which(program):
                    self.skipTest("%s (%s) is not installed" % (name, program))
                folder = self.path(program)
                os.makedirs(folder)
                out = os.path.join(folder, "kinds.xlsx")
                # The system's programs run without the sanitizer settings of our own binaries.
                subprocess.run(command(source, out, self.path(program + "-profile")), env=_env(),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=180, check=True)
                self.assert_same_both_ways(out)

    def test_the_engines_sample(self):
        path = self.path("sample.xlsx")
        _run([TOOL, "write", path], for_tool=True)
        self.assert_same_both_ways(path)


if __name__ == "__main__":
    unittest.main()
