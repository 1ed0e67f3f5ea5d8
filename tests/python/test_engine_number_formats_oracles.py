"""The number format cases of tests/cpp/fixtures/engine_number_formats.tsv in a package made as Excel
writes it, shown by this module and rendered by Gnumeric (ssconvert) and LibreOffice (headless) to
CSV as their cells show them. Where both programs show the same text, the engine shows it too, unless
the case names the convention the engine keeps instead; where they differ, the case names it. Skips
without ssconvert or soffice."""

import csv
import os
import shutil
import subprocess
import unittest
from xml.sax.saxutils import escape

import orvane.tabrix as t

from tests.python.file_support import TempFolder, excel_package, number_format_styles, system_env
from tests.python.support import soffice_command

CASES_FILE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "cpp", "fixtures",
                          "engine_number_formats.tsv")


def format_cases():
    """(value, code, shown, convention) of each case of the table."""
    cases = []
    with open(CASES_FILE, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = (line.split("\t") + ["", "", ""])[:5]
            cases.append((fields[0], fields[1], fields[2], fields[4]))
    return cases


def package(cases):
    """A sheet of one cell per case in column A, each in a cell format of its code."""
    strings = []
    cells = []
    for row, (value, _, _, _) in enumerate(cases, start=1):
        ref = 'r="A%d" s="%d"' % (row, row)
        if value in ("TRUE", "FALSE"):
            cells.append('<row r="%d"><c %s t="b"><v>%d</v></c></row>' % (row, ref, value == "TRUE"))
        elif value.startswith("'"):
            strings.append("<t>%s</t>" % escape(value[1:]))
            cells.append('<row r="%d"><c %s t="s"><v>%d</v></c></row>' % (row, ref, len(strings) - 1))
        else:
            cells.append('<row r="%d"><c %s><v>%s</v></c></row>' % (row, ref, value))
    styles = number_format_styles([code for _, code, _, _ in cases])
    return excel_package([("Sheet1", "<sheetData>%s</sheetData>" % "".join(cells))], strings=strings, styles=styles)


class NumberFormatsBesideOtherPrograms(TempFolder):

    def rendered(self, command, out):
        """Column A of the CSV that `command` writes to `out`, as the program shows each cell."""
        subprocess.run(command, env=system_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300,
                       check=True)
        with open(out, newline="", encoding="utf-8") as f:
            # Gnumeric writes a minus sign as U+2212.
            return [(row[0] if row else "").replace("\u2212", "-") for row in csv.reader(f)]

    def test_cases_show_as_both_programs_show_them_or_name_the_convention_kept(self):
        for program in ("ssconvert", "soffice"):
            if not shutil.which(program):
                self.skipTest("%s is not installed" % program)
        cases = format_cases()
        source = self.write("formats.xlsx", package(cases))
        gnumeric = self.rendered(["ssconvert", "-T", "Gnumeric_stf:stf_assistant", "-O",
                                  "format=preserve separator=, quoting-mode=auto", source, self.path("gnumeric.csv")],
                                 self.path("gnumeric.csv"))
        os.makedirs(self.path("lo"))
        # The ninth option of LibreOffice's CSV filter writes each cell as it is shown.
        libreoffice = self.rendered(soffice_command(self.path("profile"), "--convert-to",
                                                    "csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,true",
                                                    "--outdir", self.path("lo"), source), self.path("lo/formats.csv"))
        cells = t.Workbook(source).worksheets.get(0).duvov
        for row, (value, code, shown, convention) in enumerate(cases):
            g = gnumeric[row] if row < len(gnumeric) else ""
            lo = libreoffice[row] if row < len(libreoffice) else ""
            with self.subTest(value=value, code=code, gnumeric=g, libreoffice=lo):
                self.assertEqual(cells.get(row, 0).string_value, shown)
                if convention:
                    self.assertTrue(shown != g or shown != lo, "the case agrees with both programs: " + convention)
                else:
                    self.assertEqual(g, lo, "the programs differ: the case names the convention the engine keeps")
                    self.assertEqual(shown, g)


if __name__ == "__main__":
    unittest.main()
