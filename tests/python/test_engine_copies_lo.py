"""Range.copy with each paste option beside LibreOffice doing the same copy (headless, over its Python
bridge, with a profile of its own): one source block, saved once, is copied by both programs onto
the same destination, and what each cell of the destination holds afterwards (its typed value, its
formula, note, validation, conditional format, bold font, number format, top border and merge) is
read from each and compared. Skips without soffice or without the system interpreter's uno
(python3-uno)."""

import json
import os
import subprocess
import tempfile
import unittest

import orvane.tabrix as t

from tests.python.file_support import SYSTEM_PYTHON, system_env
from tests.python.lo_support import VALIDATION_NAMES, cell_name, covered, source_book, uno_available

P = t.PasteType

# The destination read: E2:I7, rows then columns, zero-based.
READ = [(r, c) for r in range(1, 7) for c in range(4, 9)]

# Copies A1:C4 onto E2 with each case's options and prints, for every cell of READ, what it holds.
LO_SCRIPT = r'''
import json, pathlib, sys
sys.path.insert(0, sys.argv[5])
from lo_edits import close, connect, paste_dispatcher, prop

path, profile, cases = sys.argv[1], sys.argv[2], json.loads(sys.argv[3])
office, ctx, desktop = connect(profile)
try:
    dispatch = paste_dispatcher(ctx)
    out = []
    for flags, skip, transpose in cases:
        doc = desktop.loadComponentFromURL(pathlib.Path(path).as_uri(), "_blank", 0, (prop("Hidden", True),))
        sheet = doc.Sheets.getByIndex(0)
        controller = doc.getCurrentController()
        frame = controller.getFrame()
        controller.select(sheet.getCellRangeByName("A1:C4"))
        dispatch.executeDispatch(frame, ".uno:Copy", "", 0, ())
        controller.select(sheet.getCellRangeByName("E2"))
        dispatch.executeDispatch(frame, ".uno:InsertContents", "", 0, (
            prop("Flags", flags), prop("FormulaCommand", 0), prop("SkipEmptyCells", skip),
            prop("Transpose", transpose), prop("AsLink", False), prop("MoveMode", 4)))
        formats = doc.getNumberFormats()
        cells = []
        for row, column in json.loads(sys.argv[4]):
            c = sheet.getCellByPosition(column, row)
            kind = c.getType().value
            if kind == "FORMULA":
                kind = "TEXT" if c.FormulaResultType2 == 2 else "VALUE"
            value = ["n", c.getValue()] if kind == "VALUE" else ["s", c.getString()] if kind == "TEXT" else ["", None]
            cursor = sheet.createCursorByRange(c)
            cursor.collapseToMergedArea()
            a = cursor.getRangeAddress()
            cells.append({
                "value": value,
                "formula": c.getFormula() if c.getType().value == "FORMULA" else "",
                "note": c.getAnnotation().getString(),
                "validation": c.getPropertyValue("Validation").getPropertyValue("Type").value,
                "cf": c.getPropertyValue("ConditionalFormat").getCount() > 0,
                "bold": c.getPropertyValue("CharWeight") > 100,
                "format": formats.getByKey(c.getPropertyValue("NumberFormat")).getPropertyValue("FormatString"),
                "border": c.getPropertyValue("TopBorder").OuterLineWidth > 0,
                "merged": a.EndRow > a.StartRow or a.EndColumn > a.StartColumn,
            })
        out.append(cells)
        doc.close(True)
    print(json.dumps(out))
finally:
    close(office, desktop, timeout=60)
'''

ASPECTS = ("value", "formula", "note", "validation", "cf", "bold", "format", "border", "merged")

# Where LibreOffice's convention differs from the paste type's, by aspect.
NOTES_GO = {"note": "a paste of contents removes the destination's notes"}
VALIDATIONS_ARE_FORMATS = {"validation": "validations are pasted among the formats"}
NOTES_ALONE = {"value": "a paste of notes alone empties the destination's values"}
NO_TRANSPOSED_RULES = {"cf": "a transposed paste leaves the conditional formats out"}
NO_BORDERS = {"border": "no paste leaves the borders out"}
NUMBER_FORMATS_ALONE = {aspect: "no paste takes the number formats alone" for aspect in ("bold", "border", "cf", "merged",
                                                                                            "validation")}

# (name, paste type, skip blanks, transpose, LibreOffice's flags, where LibreOffice departs).
CASES = [
    ("all", P.ALL, False, False, "A", {}),
    ("default", P.DEFAULT, False, False, "A", {}),
    ("values", P.VALUES, False, False, "SVD", NOTES_GO),
    ("formulas", P.FORMULAS, False, False, "SVDF", NOTES_GO),
    ("formats", P.FORMATS, False, False, "T", VALIDATIONS_ARE_FORMATS),
    ("comments", P.COMMENTS, False, False, "N", NOTES_ALONE),
    ("values and formats", P.VALUES_AND_FORMATS, False, False, "SVDT", dict(NOTES_GO, **VALIDATIONS_ARE_FORMATS)),
    ("validation", P.VALIDATION, False, False, "T", {"bold": "formats come with validations",
                                                      "format": "formats come with validations",
                                                      "border": "formats come with validations",
                                                      "cf": "formats come with validations",
                                                      "merged": "formats come with validations"}),
    ("all, skipping blanks", P.ALL, True, False, "A", {}),
    ("values, skipping blanks", P.VALUES, True, False, "SVD", NOTES_GO),
    ("all, transposed", P.ALL, False, True, "A", NO_TRANSPOSED_RULES),
    ("values, transposed", P.VALUES, False, True, "SVD", NOTES_GO),
    ("all except borders", P.ALL_EXCEPT_BORDERS, False, False, "A", NO_BORDERS),
    ("default except borders", P.DEFAULT_EXCEPT_BORDERS, False, False, "A", NO_BORDERS),
    ("formulas and number formats", P.FORMULAS_AND_NUMBER_FORMATS, False, False, "SVDFT",
     dict(NOTES_GO, **NUMBER_FORMATS_ALONE)),
    ("values and number formats", P.VALUES_AND_NUMBER_FORMATS, False, False, "SVDT",
     dict(NOTES_GO, **NUMBER_FORMATS_ALONE)),
    ("column widths", P.COLUMN_WIDTHS, False, False, "", {}),
    ("row heights", P.ROW_HEIGHTS, False, False, "", {}),
    ("formulas, skipping blanks", P.FORMULAS, True, False, "SVDF", NOTES_GO),
    ("formats, skipping blanks", P.FORMATS, True, False, "T", VALIDATIONS_ARE_FORMATS),
    ("comments, skipping blanks", P.COMMENTS, True, False, "N", NOTES_ALONE),
    # A transposed paste turns A1's top border into a left one: the top borders agree.
    ("validation, transposed", P.VALIDATION, False, True, "T", {"bold": "formats come with validations",
                                                                "format": "formats come with validations",
                                                                "merged": "formats come with validations"}),
    ("formats, transposed", P.FORMATS, False, True, "T", dict(VALIDATIONS_ARE_FORMATS, **NO_TRANSPOSED_RULES)),
    ("comments, transposed", P.COMMENTS, False, True, "N", NOTES_ALONE),
]


def ours(path, paste_type, skip, transpose):
    wb = t.Workbook(path)
    ws = wb.worksheets.get(0)
    cells = ws.duvov
    options = t.PasteOptions()
    options.paste_type = paste_type
    options.skip_blanks = skip
    options.transpose = transpose
    cells.create_range("E2").copy(cells.create_range("A1:C4"), options)
    notes = {(n.row, n.column): n.note for n in ws.comments}
    validations = [(list(v.areas), VALIDATION_NAMES[int(v.type)]) for v in ws.validations]
    rule_areas = [f.get_cell_area(i) for f in ws.conditional_formattings for i in range(f.range_count)]
    out = []
    for r, c in READ:
        cell = cells.get(r, c)
        value = cell.value
        style = cell.get_style()
        out.append({
            "value": ["", None] if value is None else ["s", value] if isinstance(value, str) else ["n", float(value)],
            "formula": cell.formula if cell.is_formula else "",
            "note": notes.get((r, c), ""),
            "validation": next((name for areas, name in validations if covered((r, c), areas)), "ANY"),
            "cf": covered((r, c), rule_areas),
            "bold": style.font.is_bold,
            "format": style.custom or "General",
            "border": "Top" in json.loads(style.to_json())["Borders"],
            "merged": cell.is_merged,
        })
    return out


@unittest.skipUnless(uno_available(), "soffice with python3-uno (LibreOffice's Python bridge) is not installed")
class CopiesAgainstLibreOffice(unittest.TestCase):
    def test_each_paste_option_leaves_what_libreoffice_leaves(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "source.xlsx")
            source_book(path)
            cases = [[flags, skip, transpose] for _, _, skip, transpose, flags, _ in CASES]
            r = subprocess.run([SYSTEM_PYTHON, "-c", LO_SCRIPT, path, os.path.join(tmp, "profile"), json.dumps(cases),
                                json.dumps(READ), os.path.dirname(os.path.abspath(__file__))], env=system_env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               universal_newlines=True, timeout=600)
            self.assertEqual(r.returncode, 0, r.stderr)
            theirs = json.loads(r.stdout.strip().splitlines()[-1])
            for (name, paste_type, skip, transpose, _, departs), lo in zip(CASES, theirs):
                with self.subTest(case=name):
                    mine = ours(path, paste_type, skip, transpose)
                    differences = ["%s %s: LibreOffice %r, tabrix %r" % (cell_name(*READ[i]), aspect, lo[i][aspect],
                                                                        mine[i][aspect])
                                   for i in range(len(READ)) for aspect in ASPECTS
                                   if aspect not in departs and lo[i][aspect] != mine[i][aspect]]
                    self.assertEqual(differences, [], "\n".join(differences))
                    for aspect, why in departs.items():
                        self.assertTrue(any(lo[i][aspect] != mine[i][aspect] for i in range(len(READ))),
                                        "%s now agrees with LibreOffice (%s)" % (aspect, why))


if __name__ == "__main__":
    unittest.main()
