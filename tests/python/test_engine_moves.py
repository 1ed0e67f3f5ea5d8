"""Cells moved (Duvov.move_range, Range.move_to) and cut cells inserted (Duvov.insert_cut_duvov) with
what names them, case by case as LibreOffice moves them (moveRange over python3-uno): formulas of every sheet and names that read only moved
cells follow them, those that read part of them or the cells replaced stay; validations and
conditional formats go with their cells, those of the new place lose it; an array formula or a
merged area cut by either place refuses the move. Each source is written by openpyxl, each result
read back by openpyxl and compared with the table, the engine's and LibreOffice's (where it is
installed) alike but where the table says LibreOffice departs."""

import json
import unittest

import orvane.tabrix as t

from tests.python.file_support import TempFolder, has_openpyxl, libreoffice_edits, run_openpyxl

MAKE_SCRIPT = r'''
import os, sys
import openpyxl
from openpyxl.formatting.rule import CellIsRule, FormulaRule
from openpyxl.styles import PatternFill
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.worksheet.datavalidation import DataValidation

fill = PatternFill("solid", fgColor="FF0000")

def rule(ws, area, formula):
    ws.conditional_formatting.add(area, FormulaRule(formula=[formula], fill=fill))

def validation(ws, area, formula):
    v = DataValidation(type="custom", formula1=formula)
    v.add(area)
    ws.add_data_validation(v)

def book():
    wb = openpyxl.Workbook()
    wb.active.title = "Sheet1"
    return wb, wb.active

# "refs": A1:B4 hold numbers, D1:D8 formulas reading all of A1:B2, part of it, or cells of F5:G6.
wb, ws = book()
for cell in ("A1", "B1", "A2", "B2", "A3", "B3", "A4", "B4"):
    ws[cell] = int(cell[1]) * 10 + " AB".index(cell[0])
for cell, f in (("C1", "=A1+B2"), ("D1", "=SUM(A1:A2)"), ("D2", "=SUM(A1:A3)"), ("D3", "=SUM(A1:B2)"),
                ("D4", "=G6+H5"), ("D5", "=SUM(A1:C3)"), ("D6", "=$A$1+A$2"), ("D7", "=SUM(G5:H6)")):
    ws[cell] = f
ws["G6"] = 99
other = wb.create_sheet("Sheet2")
other["A1"] = "=Sheet1!A1+Sheet1!G6"
rule(other, "A1", "Sheet1!B2>0")
wb.defined_names.append(DefinedName("whole", attr_text="Sheet1!$A$1:$B$2"))
wb.defined_names.append(DefinedName("part", attr_text="Sheet1!$A$1:$A$3"))
wb.defined_names.append(DefinedName("there", attr_text="Sheet1!$G$5"))
rule(ws, "A1:B2", "A1>B$1")
rule(ws, "A1:A4", "$B1>5")
rule(ws, "G5:G6", "G5>1")
rule(ws, "G5:I8", "G5>2")
rule(ws, "J1:J2", "A1>0")
validation(ws, "A1:A4", "A1>0")
validation(ws, "G5:G6", "G5>1")
validation(ws, "H5:I8", "H5>2")
wb.save(os.path.join(sys.argv[1], "refs.xlsx"))

# "parts": an array formula in A5:A6 read by B5, merged areas E5:F5 and H5:I6, rules over A1 and B1.
wb, ws = book()
ws["A1"], ws["B1"], ws["D1"] = 1, 2, "=A1+B1"
rule(ws, "B1", "A1>0")
rule(ws, "A1", "$A$1>0")
ws["A5"] = "={1;2}"
ws.formula_attributes["A5"] = {"t": "array", "ref": "A5:A6"}
ws["B5"] = "=A5*2"
ws["E5"] = 5
ws.merge_cells("E5:F5")
ws.merge_cells("H5:I6")
wb.create_sheet("Sheet2")
wb.save(os.path.join(sys.argv[1], "parts.xlsx"))
'''

# What each workbook holds, as the table states it.
READ_SCRIPT = r'''
import json, sys
import openpyxl
from openpyxl.utils import range_boundaries

def areas(sqref):
    return sorted(str(sqref).replace("$", "").split())

def value(v):
    return v if isinstance(v, (int, float, str)) or v is None else str(v)

out = {}
for path in sys.argv[1:]:
    wb = openpyxl.load_workbook(path)
    ws, other = wb.worksheets[0], wb.worksheets[1]
    arrays = {c: a["ref"] for c, a in ws.formula_attributes.items() if a.get("t") == "array"}
    bounds = [range_boundaries(a) for a in arrays.values()]
    def in_array(c):
        return any(c1 <= c.column <= c2 and r1 <= c.row <= r2 for c1, r1, c2, r2 in bounds)
    out[path] = {
        "cells": {c.coordinate: value(c.value) for row in ws.iter_rows() for c in row
                  if c.value is not None and not in_array(c)},
        "arrays": sorted(arrays.values()),
        "other": {c.coordinate: value(c.value) for row in other.iter_rows() for c in row if c.value is not None},
        "cf": sorted([areas(r.sqref), [x.formula[0] for x in r.rules]] for s in (ws, other) for r in s.conditional_formatting),
        "dv": sorted([areas(v.sqref), v.formula1] for v in ws.data_validations.dataValidation),
        "merges": sorted(str(m) for m in ws.merged_cells.ranges),
        "names": {d.name: d.attr_text.replace("$", "") for d in wb.defined_names.definedName},
    }
print(json.dumps(out))
'''

REFS = {"A3": 31, "B3": 32, "A4": 41, "B4": 42, "D2": "=SUM(A1:A3)", "D4": "=G6+H5", "D5": "=SUM(A1:C3)",
        "D7": "=SUM(G5:H6)"}
NAMES_TO_F5 = {"whole": "Sheet1!F5:G6", "part": "Sheet1!A1:A3", "there": "Sheet1!G5"}

# Where LibreOffice departs from the table, by aspect.
LO_PARTIAL_RULE = {"cf": "a rule that keeps cells outside the moved ones has its formula followed at its old first "
                         "cell and then read from a new one: over A2:A4, not A3:A4"}
LO_MOVED_VALIDATION = {"dv": "a moved validation keeps its formula's text, no longer that of its first cell, or "
                             "is not followed where a conditional format is"}
LO_OVERLAP_RULES = {"cf": "rules moved onto each other's cells end up over one cell together"}
LO_TAKES_MERGES = {aspect: "moves onto part of a merged area, unmerging it, or the whole of a merged area it cuts"
                   for aspect in ("cells", "merges", "cf")}

# (source, (first row, first column, last row, last column, row, column) zero-based, what differs
# from the source afterwards (None: refused, nothing changes), where LibreOffice departs).
CASES = [
    # Apart: references wholly to the moved cells follow (absolute or not, from any sheet, from
    # names and rules); those that read part of them, or the cells they replace, stay.
    ("refs", (0, 0, 1, 1, 4, 5), {
        "cells": dict(REFS, C1="=F5+G6", D1="=SUM(F5:F6)", D3="=SUM(F5:G6)", D6="=$F$5+F$6", F5=11, G5=12, F6=21, G6=22),
        "other": {"A1": "=Sheet1!F5+Sheet1!G6"},
        "names": NAMES_TO_F5,
        # A moved rule reads what its cells read where they were (as a copy of it does) ...
        "cf": [[["A1"], ["Sheet1!G6>0"]], [["A3:A4", "F5:F6"], ["$B3>5"]], [["F5:G6"], ["F5>G$1"]],
               [["G7:I8", "H5:I6"], ["H5>2"]], [["J1:J2"], ["F5>0"]]],
        # ... a rule of the new place loses its cells there, one wholly there goes.
        "dv": [[["A3:A4", "F5:F6"], "A3>0"], [["H5:I8"], "H5>2"]],
    }, dict(LO_PARTIAL_RULE, **LO_MOVED_VALIDATION)),
    # Onto themselves in part: what the moved cells held before is theirs, the rest is replaced.
    ("refs", (0, 0, 1, 1, 1, 1), {
        "cells": dict(REFS, A1=None, B1=None, A2=None, B2=11, C2=12, B3=21, C3=22, C1="=B2+C3", D1="=SUM(B2:B3)",
                      D3="=SUM(B2:C3)", D6="=$B$2+B$3", G6=99),
        "other": {"A1": "=Sheet1!B2+Sheet1!G6"},
        "names": {"whole": "Sheet1!B2:C3", "part": "Sheet1!A1:A3", "there": "Sheet1!G5"},
        "cf": [[["A1"], ["Sheet1!C3>0"]], [["A3:A4", "B2:B3"], ["$B3>5"]], [["B2:C3"], ["C3>C$1"]],
               [["G5:G6"], ["G5>1"]], [["G5:I8"], ["G5>2"]], [["J1:J2"], ["B2>0"]]],
        "dv": [[["A3:A4", "B2:B3"], "A3>0"], [["G5:G6"], "G5>1"], [["H5:I8"], "H5>2"]],
    }, dict(LO_PARTIAL_RULE, **LO_MOVED_VALIDATION)),
    # Formulas moved keep what they read.
    ("refs", (0, 2, 5, 3, 10, 2), {
        "cells": dict(REFS, A1=11, B1=12, A2=21, B2=22, G6=99, D7="=SUM(G5:H6)", D2=None, D4=None, D5=None,
                      C11="=A1+B2", D11="=SUM(A1:A2)", D12="=SUM(A1:A3)", D13="=SUM(A1:B2)", D14="=G6+H5",
                      D15="=SUM(A1:C3)", D16="=$A$1+A$2"),
    }, {}),
    # One cell to the right: each rule moves with its cell, and one reading a moved cell follows it.
    ("parts", (0, 0, 0, 1, 0, 1), {
        "cells": {"A1": None, "B1": 1, "C1": 2, "D1": "=B1+C1", "B5": "=A5*2", "E5": 5},
        "cf": [[["B1"], ["$B$1>0"]], [["C1"], ["C1>0"]]],
    }, LO_OVERLAP_RULES),
    # An array formula moves whole, and what reads it follows.
    ("parts", (4, 0, 5, 0, 9, 0), {"cells": {"A1": 1, "B1": 2, "D1": "=A1+B1", "B5": "=A10*2", "E5": 5},
                                   "arrays": ["A10:A11"]}, {}),
    # A merged area wholly replaced goes; one wholly moved goes along.
    ("parts", (0, 0, 1, 1, 4, 7), {"cells": {"D1": "=H5+I5", "B5": "=A5*2", "E5": 5, "H5": 1, "I5": 2},
                                   "cf": [[["H5"], ["$H$5>0"]], [["I5"], ["H5>0"]]], "merges": ["E5:F5"]}, {}),
    ("parts", (4, 4, 5, 8, 0, 10), {"cells": {"A1": 1, "B1": 2, "D1": "=A1+B1", "B5": "=A5*2", "K1": 5},
                                    "merges": ["K1:L1", "N1:O2"]}, {}),
    # An array formula replaced whole goes, and so does the formula reading it.
    ("parts", (0, 0, 1, 1, 4, 0), {"cells": {"D1": "=A5+B5", "A5": 1, "B5": 2, "E5": 5}, "arrays": [],
                                   "cf": [[["A5"], ["$A$5>0"]], [["B5"], ["A5>0"]]]}, {}),
    # Refused: part of an array formula or of a merged area in either place.
    ("parts", (4, 0, 4, 0, 9, 0), None, {}),  # LibreOffice refuses it without a word
    ("parts", (0, 0, 1, 0, 5, 0), None, {}),
    ("parts", (4, 4, 4, 4, 10, 10), None, LO_TAKES_MERGES),
    ("parts", (0, 0, 1, 1, 3, 7), None, LO_TAKES_MERGES),
    ("parts", (0, 0, 1, 0, 4, 5), None, LO_TAKES_MERGES),
]


# Cut cells inserted (Duvov.insert_cut_duvov): (source, (first row, first column, last row, last
# column, row, column, shifting down), changes, departures) as above; LibreOffice inserts the cells
# (insertCells) and then moves the cut ones, where the insert left them, into the room made.
INSERTS = [
    # The rules over the cut cells go with them, one reading them follows them.
    ("parts", (0, 0, 0, 1, 2, 0, True), {
        "cells": {"A3": 1, "B3": 2, "D1": "=A3+B3", "B6": "=A6*2", "E5": 5}, "arrays": ["A6:A7"],
        "cf": [[["A3"], ["$A$3>0"]], [["B3"], ["A3>0"]]],
    }, {}),
    ("parts", (0, 0, 0, 0, 0, 2, False), {
        "cells": {"B1": 2, "C1": 1, "E1": "=C1+B1", "B5": "=A5*2", "E5": 5},
        "cf": [[["B1"], ["C1>0"]], [["C1"], ["$C$1>0"]]],
    }, {}),
    # Cut cells that the shift moves are taken from where it leaves them.
    ("parts", (0, 3, 0, 3, 0, 0, False), {
        "cells": {"A1": "=B1+C1", "B1": 1, "C1": 2, "B5": "=A5*2", "E5": 5},
        "cf": [[["B1"], ["$B$1>0"]], [["C1"], ["B1>0"]]],
    }, {}),
]


@unittest.skipUnless(has_openpyxl(), "openpyxl is not installed for the system's python3")
class MovesAsLibreOfficeDoesThem(TempFolder):
    def setUp(self):
        super().setUp()
        run_openpyxl(MAKE_SCRIPT, self.tmp.name)
        self.sources = json.loads(run_openpyxl(READ_SCRIPT, self.path("refs.xlsx"), self.path("parts.xlsx")))

    def expected(self, source, changes):
        want = json.loads(json.dumps(self.sources[self.path(source + ".xlsx")]))
        for aspect, now in (changes or {}).items():
            if aspect == "cells":
                now = {k: v for k, v in now.items() if v is not None}
            want[aspect] = sorted(now) if aspect in ("cf", "dv") else now
        return want

    def check(self, outcomes, program):
        got = json.loads(run_openpyxl(READ_SCRIPT, *[path for _, path in outcomes]))
        for (source, move, changes, departs), path in outcomes:
            with self.subTest(source=source, move=move):
                want = self.expected(source, changes)
                for aspect in want:
                    if program == "engine" or aspect not in departs:
                        self.assertEqual(got[path][aspect], want[aspect], aspect)

    def test_the_engine_moves_as_the_table_says(self):
        outcomes = []
        for i, case in enumerate(CASES):
            source, (r1, c1, r2, c2, row, column), changes, _ = case
            wb = t.Workbook(self.path(source + ".xlsx"))
            cells = wb.worksheets.get(0).duvov
            try:
                if i % 2:
                    cells.move_range(t.CellArea.create_cell_area(r1, c1, r2, c2), row, column)
                else:
                    cells.create_range(r1, c1, r2 - r1 + 1, c2 - c1 + 1).move_to(row, column)
                self.assertIsNotNone(changes, "not refused")
            except RuntimeError as e:
                self.assertIsNone(changes, e.args[0])
                self.assertIn("System.InvalidOperationException", e.args[0])
            out = self.path("engine%d.xlsx" % i)
            wb.save(out)
            outcomes.append((case, out))
        self.check(outcomes, "engine")

    def test_libreoffice_moves_as_the_table_says(self):
        jobs, outcomes = [], []
        for i, case in enumerate(CASES):
            out = self.path("office%d.xlsx" % i)
            r1, c1, r2, c2, row, column = case[1]
            jobs.append([self.path(case[0] + ".xlsx"), out, [["move", r1, c1, r2, c2, row, column]]])
            outcomes.append((case, out))
        libreoffice_edits(self, jobs)
        self.check(outcomes, "LibreOffice")

    def test_the_engine_inserts_cut_cells_as_the_table_says(self):
        outcomes = []
        for i, case in enumerate(INSERTS):
            source, (r1, c1, r2, c2, row, column, down), changes, _ = case
            wb = t.Workbook(self.path(source + ".xlsx"))
            cells = wb.worksheets.get(0).duvov
            cut = cells.create_range(r1, c1, r2 - r1 + 1, c2 - c1 + 1)
            cells.insert_cut_duvov(cut, row, column, t.ShiftType.DOWN if down else t.ShiftType.RIGHT)
            out = self.path("engine_insert%d.xlsx" % i)
            wb.save(out)
            outcomes.append((case, out))
        self.check(outcomes, "engine")

    def test_libreoffice_inserts_cut_cells_as_the_table_says(self):
        jobs, outcomes = [], []
        for i, case in enumerate(INSERTS):
            out = self.path("office_insert%d.xlsx" % i)
            r1, c1, r2, c2, row, column, down = case[1]
            rows, columns = r2 - r1 + 1, c2 - c1 + 1
            room = [row, column, row + rows - 1, column + columns - 1]
            # Where the insert leaves the cut cells: pushed along when its band holds them.
            if down and c1 >= column and c2 < column + columns and r1 >= row:
                r1, r2 = r1 + rows, r2 + rows
            if not down and r1 >= row and r2 < row + rows and c1 >= column:
                c1, c2 = c1 + columns, c2 + columns
            jobs.append([self.path(case[0] + ".xlsx"), out,
                         [["down" if down else "right"] + room, ["move", r1, c1, r2, c2, row, column]]])
            outcomes.append((case, out))
        libreoffice_edits(self, jobs)
        self.check(outcomes, "LibreOffice")


if __name__ == "__main__":
    unittest.main()
