"""Cells inserted and deleted in part of a sheet (Duvov.insert_range, delete_range) with what names
them, case by case as LibreOffice does the same edit: what the band holds moves as it moves with
whole rows or columns (formulas' references, names, conditional formats, the auto-filter, the print
area, merged areas), validations, hyperlinks and comments go with their cells (a validation the band
cuts splits; cells deleted from a conditional format leave it), a merged area or array formula the
band cuts refuses the edit. Each source is written
by openpyxl; the engine's result is read back by openpyxl and compared with the table, and so is
LibreOffice's (over python3-uno) where it is installed."""

import json
import re
import unittest

import orvane.tabrix as t

from tests.python.file_support import TempFolder, has_openpyxl, libreoffice_edits, run_openpyxl

S = t.ShiftType

# Writes each source of the table: argv[1] a JSON object of name -> the parts of the sheet.
MAKE_SCRIPT = r'''
import json, os, sys
import openpyxl
from openpyxl.comments import Comment
from openpyxl.formatting.rule import CellIsRule
from openpyxl.styles import PatternFill
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.worksheet.datavalidation import DataValidation
from openpyxl.worksheet.pagebreak import Break

folder, cases = sys.argv[1], json.loads(sys.argv[2])
for name, parts in cases.items():
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Sheet1"
    for r in range(1, 9):
        for c in range(1, 7):
            ws.cell(r, c, r * 10 + c)
    for area in parts.get("dv", []):
        v = DataValidation(type="whole", operator="between", formula1="0", formula2="100")
        v.add(area)
        ws.add_data_validation(v)
    for area in parts.get("cf", []):
        ws.conditional_formatting.add(area, CellIsRule(operator="greaterThan", formula=["5"],
                                                       fill=PatternFill("solid", fgColor="FF0000")))
    for area in parts.get("merges", []):
        ws.merge_cells(area)
    for n, ref in parts.get("names", []):
        wb.defined_names.append(DefinedName(n, attr_text=ref))
    if "af" in parts:
        ws.auto_filter.ref = parts["af"]
    if "pa" in parts:
        ws.print_area = parts["pa"]
    for row in parts.get("breaks", []):
        ws.row_breaks.append(Break(id=row))
    if "titles" in parts:
        ws.print_title_rows = parts["titles"]
    for cell, f in parts.get("formulas", []):
        ws[cell] = f
    for cell, area in parts.get("arrays", []):
        ws.formula_attributes[cell] = {"t": "array", "ref": area}
    for cell in parts.get("links", []):
        ws[cell].hyperlink = "https://example.org/" + cell
    for cell in parts.get("comments", []):
        ws[cell].comment = Comment("note " + cell, "me")
    wb.save(os.path.join(folder, name + ".xlsx"))
'''

# Prints what the first sheet of each workbook holds, as the table states it.
READ_SCRIPT = r'''
import json, sys
import openpyxl

def areas(text):
    return sorted(text.replace("$", "").split())

def place(text):
    return text.split("!")[-1].replace("$", "").replace("'", "")

out = {}
for path in sys.argv[1:]:
    wb = openpyxl.load_workbook(path)
    ws = wb.worksheets[0]
    arrays = {c: a["ref"] for c, a in ws.formula_attributes.items() if a.get("t") == "array"}
    cells = [cc for row in ws.iter_rows() for cc in row]
    pa = ws.print_area
    out[path] = {
        "dv": sorted(a for v in ws.data_validations.dataValidation for a in areas(str(v.sqref))),
        "cf": sorted(a for r in ws.conditional_formatting for a in areas(str(r.sqref))),
        "merges": sorted(str(m) for m in ws.merged_cells.ranges),
        "names": {d.name: place(d.attr_text) for d in wb.defined_names.definedName if not d.name.startswith("_xlnm")},
        "af": ws.auto_filter.ref or None,
        "pa": place(pa[0] if isinstance(pa, (list, tuple)) else pa) if pa else None,
        "breaks": [b.id for b in ws.row_breaks.brk],
        "titles": (ws.print_title_rows or "").replace("$", "") or None,
        "links": sorted(cc.coordinate for cc in cells if cc.hyperlink),
        "comments": sorted(cc.coordinate for cc in cells if cc.comment),
        "formulas": {cc.coordinate: cc.value for cc in cells
                     if isinstance(cc.value, str) and cc.value.startswith("=") and cc.coordinate not in arrays},
        "arrays": sorted(arrays.values()),
        "grid": [[ws.cell(r, c).value if isinstance(ws.cell(r, c).value, int) else None for c in range(1, 7)]
                 for r in range(1, 10)],
    }
print(json.dumps(out))
'''

# The sources: the parts of each sheet (A1:F8 holds 10 * row + column).
SOURCES = {
    "held": {"dv": ["B3:C4"], "cf": ["B3:C4"]},
    "inside": {"dv": ["A1:A3"], "cf": ["A1:A3"]},
    "cut": {"dv": ["B3:D4"], "cf": ["B3:D4"]},
    "merges": {"merges": ["B3:C3", "E1:F2"]},
    "cut_merge": {"merges": ["B3:D3"]},
    "tall_merge": {"merges": ["B1:B5"]},
    "wide_filter": {"af": "A1:C5"},
    "held_filter": {"af": "B1:C5"},
    "references": {"names": [["held", "Sheet1!$B$3:$C$4"], ["met", "Sheet1!$B$3:$D$4"]], "pa": "B3:C4",
                   "formulas": [["F8", "=SUM(B3:C4)+SUM(B3:D4)+B5"]], "links": ["B4", "D4"],
                   "comments": ["C5", "A5"]},
    "lines": {"breaks": [4], "titles": "1:2"},
    "arrays": {"formulas": [["A5", "={1;2}"], ["B5", "={1,2}"]], "arrays": [["A5", "A5:A6"], ["B5", "B5:C5"]]},
}

# The edits: (kind, first row, first column, last row, last column), zero-based.
DOWN_B1_C1 = ("down", 0, 1, 0, 2)
UP_B1_C1 = ("up", 0, 1, 0, 2)
RIGHT_A3_A4 = ("right", 2, 0, 3, 0)


def moved_grid(grid, edit):
    """The numbers of A1:F9 after the edit (None where no number is)."""
    g = [list(row) for row in grid]
    kind, r1, c1, r2, c2 = edit
    if kind in ("down", "up"):
        n = r2 - r1 + 1
        for c in range(c1, min(c2, 5) + 1):
            column = [g[r][c] for r in range(9)]
            column = column[:r1] + [None] * n + column[r1:] if kind == "down" else column[:r1] + column[r2 + 1:] + [None] * n
            for r in range(9):
                g[r][c] = column[r]
    else:
        n = c2 - c1 + 1
        for r in range(r1, r2 + 1):
            row = g[r][:c1] + [None] * n + g[r][c1:] if kind == "right" else g[r][:c1] + g[r][c2 + 1:] + [None] * n
            g[r] = row[:6]
    return g


# (source, edit, what differs from the source afterwards; None: the edit is refused and nothing
# changes). What LibreOffice does with each.
CASES = [
    # Wholly in the band: moved with the cells.
    ("held", DOWN_B1_C1, {"dv": ["B4:C5"], "cf": ["B4:C5"]}),
    ("held", UP_B1_C1, {"dv": ["B2:C3"], "cf": ["B2:C3"]}),
    ("held", RIGHT_A3_A4, {"dv": ["C3:D4"], "cf": ["C3:D4"]}),
    # Inserted inside: the area grows.
    ("inside", ("down", 1, 0, 1, 0), {"dv": ["A1:A4"], "cf": ["A1:A4"]}),
    # Met, not held, by the band: the validation goes with its cells and splits, the conditional
    # format keeps its area as a reference does.
    ("cut", DOWN_B1_C1, {"dv": ["B4:C5", "D3:D4"]}),
    ("cut", UP_B1_C1, {"dv": ["B2:C3", "D3:D4"]}),
    ("cut", RIGHT_A3_A4, {"dv": ["C3:E4"], "cf": ["C3:E4"]}),
    ("held", ("left", 2, 0, 3, 0), {"dv": ["A3:B4"], "cf": ["A3:B4"]}),
    ("cut", ("left", 2, 0, 2, 0), {"dv": ["A3:C3", "B4:D4"]}),
    # Cells deleted from an area the band cuts leave the conditional format too, and what is left
    # of it in the band moves (compared as the cells covered: the programs write other areas).
    ("cut", ("left", 2, 2, 2, 2), {"dv": ["B3:C3", "B4:D4"], "cf": ["B3:C3", "B4:D4"]}),
    ("cut", ("up", 3, 1, 3, 1), {"dv": ["B3:D3", "C4:D4"], "cf": ["B3:D3", "C4:D4"]}),
    ("merges", DOWN_B1_C1, {"merges": ["B4:C4", "E1:F2"]}),
    ("merges", UP_B1_C1, {"merges": ["B2:C2", "E1:F2"]}),
    ("merges", RIGHT_A3_A4, {"merges": ["C3:D3", "E1:F2"]}),
    # A merged area the band cuts refuses the edit; one it holds moves.
    ("cut_merge", DOWN_B1_C1, None),
    ("cut_merge", UP_B1_C1, None),
    ("cut_merge", RIGHT_A3_A4, {"merges": ["C3:E3"]}),
    ("tall_merge", ("down", 2, 1, 2, 1), {"merges": ["B1:B6"]}),
    # The auto-filter's range is a reference.
    ("wide_filter", DOWN_B1_C1, {}),
    ("wide_filter", UP_B1_C1, {}),
    ("held_filter", DOWN_B1_C1, {"af": "B2:C6"}),
    ("held_filter", UP_B1_C1, {"af": "B1:C4"}),
    ("held_filter", RIGHT_A3_A4, {}),
    ("references", DOWN_B1_C1, {"names": {"held": "B4:C5", "met": "B3:D4"}, "pa": "B4:C5", "links": ["B5", "D4"],
                                "comments": ["A5", "C6"], "formulas": {"F8": "=SUM(B4:C5)+SUM(B3:D4)+B6"}}),
    ("references", UP_B1_C1, {"names": {"held": "B2:C3", "met": "B3:D4"}, "pa": "B2:C3", "links": ["B3", "D4"],
                              "comments": ["A5", "C4"], "formulas": {"F8": "=SUM(B2:C3)+SUM(B3:D4)+B4"}}),
    ("references", RIGHT_A3_A4, {"names": {"held": "C3:D4", "met": "C3:E4"}, "pa": "C3:D4", "links": ["C4", "E4"],
                                 "comments": ["A5", "C5"], "formulas": {"F8": "=SUM(C3:D4)+SUM(C3:E4)+B5"}}),
    # What the deleted cells held goes; a reference to them is #REF!.
    ("references", ("up", 3, 1, 4, 1), {"links": ["D4"], "formulas": {"F8": "=SUM(B3:C4)+SUM(B3:D4)+#REF!"}}),
    # The lines' page breaks and the print titles stay; they move with whole rows.
    ("lines", DOWN_B1_C1, {}),
    ("lines", ("down", 2, 0, 2, 16383), {"breaks": [5]}),
    # An array formula the band holds moves; one it cuts, or one inserted into, refuses the edit.
    ("arrays", ("down", 0, 0, 0, 0), {"arrays": ["A6:A7", "B5:C5"]}),
    ("arrays", ("down", 0, 1, 0, 1), None),
    ("arrays", ("down", 5, 0, 5, 0), None),
]


AS_CELLS = {("cut", ("left", 2, 2, 2, 2)), ("cut", ("up", 3, 1, 3, 1))}


def covered_cells(areas):
    cells = set()
    for text in areas:
        first, _, last = text.partition(":")
        (r1, c1), (r2, c2) = [(int(re.sub("[A-Z]", "", p)), re.sub("[0-9]", "", p)) for p in (first, last or first)]
        for r in range(r1, r2 + 1):
            for c in range(ord(c1) - 64, ord(c2) - 63):
                cells.add((r, c))
    return sorted(cells)


def edit_with_engine(wb, edit):
    kind, r1, c1, r2, c2 = edit
    cells = wb.worksheets.get(0).duvov
    if kind in ("down", "right"):
        area = t.CellArea.create_cell_area(r1, c1, r2, c2)
        cells.insert_range(area, S.DOWN if kind == "down" else S.RIGHT)
    else:
        cells.delete_range(r1, c1, r2, c2, S.UP if kind == "up" else S.LEFT)


@unittest.skipUnless(has_openpyxl(), "openpyxl is not installed for the system's python3")
class BandShiftsAsLibreOfficeDoesThem(TempFolder):
    def setUp(self):
        super().setUp()
        run_openpyxl(MAKE_SCRIPT, self.tmp.name, json.dumps(SOURCES))
        self.sources = json.loads(run_openpyxl(READ_SCRIPT, *[self.path(n + ".xlsx") for n in sorted(SOURCES)]))

    def expected(self, source, edit, changes):
        want = dict(self.sources[self.path(source + ".xlsx")])
        if changes is not None:
            want.update(changes)
            want["grid"] = moved_grid(want["grid"], edit)
        return want

    def check(self, outcomes):
        """outcomes: (case, path of the result, whether the edit was refused)."""
        got = json.loads(run_openpyxl(READ_SCRIPT, *[path for _, path, _ in outcomes]))
        for (source, edit, changes), path, refused in outcomes:
            with self.subTest(source=source, edit=edit):
                want = self.expected(source, edit, changes)
                if source == "arrays":  # the cells of array formulas read as texts and results
                    want.pop("grid"), got[path].pop("grid")
                if (source, edit) in AS_CELLS:
                    for read in (want, got[path]):
                        read["dv"], read["cf"] = covered_cells(read["dv"]), covered_cells(read["cf"])
                self.assertEqual(got[path], want)
                if refused is not None:
                    self.assertEqual(refused, changes is None)

    def test_the_engine_shifts_as_the_table_says(self):
        outcomes = []
        for i, case in enumerate(CASES):
            wb = t.Workbook(self.path(case[0] + ".xlsx"))
            try:
                edit_with_engine(wb, case[1])
                refused = False
            except RuntimeError as e:
                self.assertIn("System.InvalidOperationException", e.args[0])
                refused = True
            out = self.path("engine%d.xlsx" % i)
            wb.save(out)
            outcomes.append((case, out, refused))
        self.check(outcomes)

    def test_libreoffice_shifts_as_the_table_says(self):
        jobs, outcomes = [], []
        for i, case in enumerate(CASES):
            out = self.path("office%d.xlsx" % i)
            jobs.append([self.path(case[0] + ".xlsx"), out, [list(case[1])]])
            outcomes.append((case, out, None))  # LibreOffice refuses these without an error
        libreoffice_edits(self, jobs)
        self.check(outcomes)


if __name__ == "__main__":
    unittest.main()
