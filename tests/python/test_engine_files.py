"""The engine's XLSX files checked by a real reader: openpyxl reads what the engine writes, and
the engine reads what openpyxl writes.

The engine is reached through its test helper (engine_xlsx_tool, whose path CMake passes in
TABRIX_ENGINE_TOOL); openpyxl is the system interpreter's (Debian's python3-openpyxl), run in a
subprocess. The tests skip when either is missing.
"""
import datetime
import json
import os
import re
import tempfile
import unittest

from tests.python.file_support import READ_SCRIPT, TOOL, WRITE_SCRIPT, has_openpyxl, run_checked, run_openpyxl


def _records(text):
    """The tool's output as lists of fields, the escapes undone."""
    def unescape(s):
        out, i = [], 0
        while i < len(s):
            if s[i] == "\\" and i + 1 < len(s):
                out.append({"t": "\t", "n": "\n", "r": "\r", "\\": "\\"}.get(s[i + 1], s[i + 1]))
                i += 2
            else:
                out.append(s[i])
                i += 1
        return "".join(out)
    return [[unescape(f) for f in line.split("\t")] for line in text.splitlines() if line]


@unittest.skipUnless(TOOL and os.path.exists(TOOL), "TABRIX_ENGINE_TOOL does not name the engine's file tool")
@unittest.skipUnless(has_openpyxl(), "/usr/bin/python3 has no openpyxl (Debian package python3-openpyxl)")
class EngineFilesReadByOpenpyxl(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def test_engine_xlsx_reads_in_openpyxl_with_the_same_content(self):
        path = os.path.join(self.tmp.name, "sample.xlsx")
        run_checked([TOOL, "write", path], for_tool=True)
        got = json.loads(run_openpyxl(READ_SCRIPT, path))

        self.assertEqual([s["title"] for s in got["sheets"]], ["Data", "Second", "Hidden"])
        self.assertEqual([s["state"] for s in got["sheets"]], ["visible", "visible", "hidden"])
        data, second = got["sheets"][0], got["sheets"][1]
        cells, cached = data["cells"], data["cached"]
        for cell, value in {"A1": "Item", "A2": "Tea, green", "B2": 42, "C2": 0.125, "A3": "Caf\u00e9 \u20ac",
                            "B3": -7.5, "C3": True, "A10": "Merged title"}.items():
            self.assertEqual(cells[cell], value, cell)
        self.assertEqual(cells["D2"], {"datetime": "2024-03-01T12:00:00"})
        formulas = {"B4": "=SUM(B2:B3)", "C4": "=B2*C2", "D4": '=A2&"!"', "E4": "=B2>10", "F4": "=1/0"}
        for cell, text in formulas.items():
            self.assertEqual(cells[cell], text, cell)
        self.assertEqual(cached["B4"], 34.5)
        self.assertEqual(cached["C4"], 5.25)
        self.assertEqual(cached["D4"], "Tea, green!")
        self.assertEqual(cached["E2"], "#N/A")
        self.assertEqual(second["cells"]["B3"], "=Data!B2+B2")
        self.assertEqual(second["cached"]["B3"], 45.25)

        styles = data["styles"]
        self.assertEqual(styles["A1"]["font"], ["Arial", 14, True, True, "FFC00000"])
        self.assertEqual(styles["B1"]["fill"], ["solid", "FFFFFF00"])
        self.assertEqual(styles["B1"]["left"], ["thin", "FF0000FF"])
        self.assertEqual(styles["B1"]["bottom"], "double")
        self.assertEqual(styles["C1"]["align"], ["center", "top", True])
        self.assertEqual(styles["C2"]["format"], "0.00%")
        self.assertEqual(styles["D2"]["format"], "yyyy-mm-dd hh:mm")
        self.assertEqual(styles["B3"]["format"], "#,##0.00")

        self.assertEqual(data["merges"], ["A10:C11"])
        # A file's width holds the cell padding: 20 characters are 145 pixels, 20.71 in the file.
        self.assertEqual(round(data["widths"]["B"] * 7), 145)
        self.assertEqual(data["heights"]["3"], 30)
        self.assertIn(6, data["hidden_rows"])
        self.assertIn("G", data["hidden_columns"])
        self.assertEqual(data["comments"]["A1"], ["Ann", "Checked by Ann"])
        self.assertEqual(data["links"]["A12"][0], "https://example.com/")
        self.assertEqual(data["links"]["A12"][2], "a tip")
        self.assertEqual(data["links"]["A13"][1], "Second!B2")
        names = {n[0]: n for n in got["names"]}
        self.assertEqual(names["Rate"][1], "Data!$C$2")
        self.assertEqual(names["Local"][1], "Second!$B$2")
        self.assertEqual(names["Local"][2], 1)

    def test_openpyxl_xlsx_opens_in_the_engine_with_the_same_content(self):
        path = os.path.join(self.tmp.name, "openpyxl.xlsx")
        run_openpyxl(WRITE_SCRIPT, path)
        records = _records(run_checked([TOOL, "read", path], for_tool=True))
        self.assertEqual([r for r in records if r[0] == "warning"], [])
        sheets = [r for r in records if r[0] == "sheet"]
        self.assertEqual([(r[2], r[3]) for r in sheets], [("Numbers", "visible"), ("Second", "visible"), ("Hidden", "hidden")])
        cells = {(r[1], r[2]): (r[3], r[4], r[5]) for r in records if r[0] == "cell"}
        expected = {
            ("Numbers", "A1"): ("string", "label", ""),
            ("Numbers", "B1"): ("int", "42", ""),
            ("Numbers", "C1"): ("double", "2.5", ""),
            ("Numbers", "D1"): ("bool", "TRUE", ""),
            ("Numbers", "G1"): ("error", "#N/A", ""),
            ("Numbers", "H1"): ("string", "caf\u00e9 \u20ac", ""),
            ("Numbers", "C2"): ("double", "0.5", ""),
            # openpyxl keeps no results: the engine calculates them.
            ("Numbers", "F1"): ("double", "84", "=B1*2"),
            ("Numbers", "A2"): ("double", "44.5", "=SUM(B1:C1)"),
            ("Numbers", "B2"): ("string", "caf\u00e9 \u20ac!", '=H1&"!"'),
            ("Second", "A1"): ("string", "x", ""),
            ("Second", "B1"): ("double", "43", "=Numbers!B1+1"),
        }
        for key, value in expected.items():
            self.assertEqual(cells.get(key), value, key)
        kind, serial, _ = cells[("Numbers", "E1")]
        self.assertEqual(kind, "datetime")
        base = datetime.datetime(1899, 12, 30)
        self.assertEqual(base + datetime.timedelta(seconds=round(float(serial) * 86400)), datetime.datetime(2024, 3, 1, 12, 30))

        # "font=Arial size=14 ... format=yyyy-mm-dd h:mm": values run up to the next " key=".
        styles = {(r[1], r[2]): dict(re.findall(r"(\w+)=(.*?)(?= \w+=|$)", r[3])) for r in records if r[0] == "style"}
        a1 = styles[("Numbers", "A1")]
        self.assertEqual((a1["font"], a1["size"], a1["bold"], a1["color"]), ("Arial", "14", "1", "FF112233"))
        self.assertEqual(styles[("Numbers", "B1")]["fill"], "10:FFAABBCC")  # solid
        c1 = styles[("Numbers", "C1")]
        self.assertEqual((c1["left"], c1["bottom"], c1["halign"], c1["wrap"]), ("13", "4", "2", "1"))  # thin, double, center
        self.assertEqual(styles[("Numbers", "D1")]["color"], "FF95B3D7")  # accent 1 lightened by 40 %
        theme, tint = styles[("Numbers", "D1")]["theme"].split(":")  # kept as a theme colour
        self.assertEqual((theme, float(tint)), ("4", 0.3999755851924192))
        self.assertEqual(styles[("Numbers", "C2")]["format"], "0%")

        def of(kind):
            return [r[1:] for r in records if r[0] == kind]
        self.assertIn(["Numbers", "A6:C7"], of("merge"))
        width = [r for r in of("width") if r[:2] == ["Numbers", "B"]]
        self.assertAlmostEqual(float(width[0][2]), 19.29, places=2)  # a file width of 20 shows 19.29 characters
        self.assertIn(["Numbers", "3", "30"], of("height"))
        self.assertIn(["Numbers", "row", "5"], of("hidden"))
        self.assertIn(["Numbers", "A3", "Ann", "a note"], of("comment"))
        self.assertIn(["Numbers", "A4", "https://example.com/"], of("link"))
        self.assertIn(["Rate", "=Numbers!$C$2"], of("name"))


if __name__ == "__main__":
    unittest.main()
