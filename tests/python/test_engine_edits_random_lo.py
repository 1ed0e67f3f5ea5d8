"""Random sequences of edits (puts, formulas, row, column and band inserts and deletes, copies with
each paste option, clears) on a few small workbooks, done by the engine and by LibreOffice over its
Python bridge, and every cell of the top of the sheet compared afterwards: its typed value, formula,
note, validation, conditional format, bold font, merge and link. The sequences are seeded, so a
failure names the workbook, the seed and the edits that lead to it. An edit the engine refuses must
leave everything as it was; LibreOffice is not asked to do it.

Where the programs differ by convention, the aspect is left out from that edit on (or the edit is
left out): the paste types' (see PASTES); inserted cells, which take their neighbours' formats,
validations and conditional formats in LibreOffice; a merged area whose first line is deleted,
which LibreOffice drops; a copy of part of a merged area, and a band edit meeting one, which
LibreOffice widens to the whole area; circular formulas and lost references (unsure_values); links,
which LibreOffice keeps in the cells' texts only. Skips without soffice or without the system
interpreter's uno (python3-uno)."""

import json
import os
import random
import re
import subprocess
import tempfile
import unittest

import orvane.tabrix as t

from tests.python.file_support import SYSTEM_PYTHON, system_env
from tests.python.lo_support import VALIDATION_NAMES, cell_name, covered, source_book, uno_available

P = t.PasteType
S = t.ShiftType
ROWS, COLUMNS = 10, 8
GRID = [(r, c) for r in range(ROWS) for c in range(COLUMNS)]
ASPECTS = ("value", "formula", "note", "validation", "cf", "bold", "merged", "link")

# Paste options: (PasteType, LibreOffice's flags, the aspects where LibreOffice's convention
# differs, which are left out of the comparison for the rest of the sequence).
# A paste of contents removes the notes there, and carries links, which LibreOffice keeps as fields
# of the cells' texts; validations are pasted among the formats; notes alone empty the values (and
# the links in their texts).
PASTES = {
    "all": (P.ALL, "A", ()),
    "values": (P.VALUES, "SVD", ("note", "link")),
    "formulas": (P.FORMULAS, "SVDF", ("note", "link")),
    "formats": (P.FORMATS, "T", ("validation",)),
    "comments": (P.COMMENTS, "N", ("value", "formula", "link")),
    "values and formats": (P.VALUES_AND_FORMATS, "SVDT", ("note", "validation", "link")),
}
# Transposed, LibreOffice leaves the conditional formats out.
TRANSPOSED_DEPARTS = ("cf",)

LO_SCRIPT = r'''
import json, pathlib, sys
sys.path.insert(0, sys.argv[3])
import uno
from lo_edits import close, connect, paste_dispatcher, prop

profile, jobs = sys.argv[1], json.loads(open(sys.argv[2]).read())
ROWS, COLUMNS = int(sys.argv[4]), int(sys.argv[5])
office, ctx, desktop = connect(profile)


def snapshot(sheet):
    grid = sheet.getCellRangeByPosition(0, 0, COLUMNS - 1, ROWS - 1)
    data, formulas = grid.getDataArray(), grid.getFormulaArray()
    notes = {(n.Position.Row, n.Position.Column): n.getString() for n in sheet.getAnnotations()}
    # The areas of the conditional formats, as the file keeps them (a band shift moves the cells'
    # marks of a format it cuts, not its area).
    rules = [a for f in sheet.getPropertyValue("ConditionalFormats").getConditionalFormats()
             for a in f.getPropertyValue("Range").getRangeAddresses()]
    # Validations, fonts and merges are attributes: read once for each run of cells that share them.
    attributes = {}
    for ranges in grid.getUniqueCellFormatRanges():
        first = ranges.getRangeAddresses()[0]
        cursor = sheet.createCursorByRange(sheet.getCellByPosition(first.StartColumn, first.StartRow))
        cursor.collapseToMergedArea()
        a = cursor.getRangeAddress()
        shared = {"validation": ranges.getPropertyValue("Validation").getPropertyValue("Type").value,
                  "bold": ranges.getPropertyValue("CharWeight") > 100,
                  "merged": a.EndRow > a.StartRow or a.EndColumn > a.StartColumn}
        for r in ranges.getRangeAddresses():
            for row in range(r.StartRow, r.EndRow + 1):
                for column in range(r.StartColumn, r.EndColumn + 1):
                    attributes[row, column] = shared
    cells = []
    for row in range(ROWS):
        for column in range(COLUMNS):
            datum, formula = data[row][column], formulas[row][column]
            c = None
            if formula.startswith("="):
                c = sheet.getCellByPosition(column, row)
                error = c.getError()
                value = (["e", error] if error else ["s", c.getString()] if c.FormulaResultType2 == 2
                         else ["n", c.getValue()])
            elif datum is None:  # an error pasted as a value: a formula of the error alone ("#REF!")
                c = sheet.getCellByPosition(column, row)
                formula, value = "", ["e", c.getError()]
            else:
                formula = ""
                value = ["n", datum] if isinstance(datum, float) else ["s", datum] if datum != "" else ["", None]
            link = ""
            if value[0] == "s":
                fields = (c or sheet.getCellByPosition(column, row)).getTextFields().createEnumeration()
                link = fields.nextElement().URL if fields.hasMoreElements() else ""
            cells.append(dict(attributes[row, column], value=value, formula=formula, note=notes.get((row, column), ""),
                              link=link,
                              cf=any(a.StartRow <= row <= a.EndRow and a.StartColumn <= column <= a.EndColumn
                                     for a in rules)))
    return cells


try:
    dispatch = paste_dispatcher(ctx)
    modes = {"down": ("CellInsertMode", "DOWN"), "right": ("CellInsertMode", "RIGHT"),
             "up": ("CellDeleteMode", "UP"), "left": ("CellDeleteMode", "LEFT")}
    out = []
    for path, edits in jobs:
        doc = desktop.loadComponentFromURL(pathlib.Path(path).as_uri(), "_blank", 0, (prop("Hidden", True),))
        sheet = doc.Sheets.getByIndex(0)
        controller = doc.getCurrentController()
        frame = controller.getFrame()
        steps = []
        for edit in edits:
            kind = edit[0]
            if kind == "put":
                c = sheet.getCellByPosition(edit[2], edit[1])
                c.setValue(edit[3]) if isinstance(edit[3], (int, float)) else c.setString(edit[3])
            elif kind == "formula":
                sheet.getCellByPosition(edit[2], edit[1]).setFormula(edit[3])
            elif kind in ("rows+", "rows-", "columns+", "columns-"):
                lines = sheet.Rows if kind.startswith("rows") else sheet.Columns
                (lines.insertByIndex if kind.endswith("+") else lines.removeByIndex)(edit[1], edit[2])
            elif kind in modes:
                address = sheet.getCellRangeByPosition(edit[2], edit[1], edit[4], edit[3]).RangeAddress
                mode = uno.Enum("com.sun.star.sheet." + modes[kind][0], modes[kind][1])
                (sheet.insertCells if kind in ("down", "right") else sheet.removeRange)(address, mode)
            elif kind == "clear":
                # Values, dates, texts and formulas: what a clear of contents takes.
                sheet.getCellRangeByPosition(edit[2], edit[1], edit[4], edit[3]).clearContents(1 | 2 | 4 | 16)
            elif kind == "copy":
                r1, c1, r2, c2, row, column, flags, skip, transpose = edit[1:]
                controller.select(sheet.getCellRangeByPosition(c1, r1, c2, r2))
                dispatch.executeDispatch(frame, ".uno:Copy", "", 0, ())
                controller.select(sheet.getCellByPosition(column, row))
                dispatch.executeDispatch(frame, ".uno:InsertContents", "", 0, (
                    prop("Flags", flags), prop("FormulaCommand", 0), prop("SkipEmptyCells", skip),
                    prop("Transpose", transpose), prop("AsLink", False), prop("MoveMode", 4)))
            # The sheet's object is a range that a removal of cells within it can shrink: taken again.
            sheet = doc.Sheets.getByIndex(0)
            doc.calculateAll()  # a formula a shift makes circular is not calculated again otherwise
            steps.append(snapshot(sheet))
        out.append(steps)
        doc.close(True)
    print(json.dumps(out))
finally:
    close(office, desktop, timeout=60)
'''


def links_book(path):
    """Links with and without display texts, notes, a list validation over a block and a rule over
    another, formulas reading across them."""
    wb = t.Workbook()
    ws = wb.worksheets.get(0)
    c = ws.duvov
    for name, value in [("A1", "head"), ("B1", 3), ("B2", 4), ("C2", "b"), ("D4", 8), ("E5", 1.5)]:
        c.get(name).put_value(value)
    for name, formula in [("C1", "=B1+B2"), ("D5", "=D4*$B$1"), ("A6", "=COUNT(B1:E5)")]:
        c.get(name).formula = formula
    ws.hyperlinks.add("A2", 1, 1, "https://example.org/a")
    ws.hyperlinks[0].text_to_display = "Shown"
    ws.hyperlinks.add("A3", 1, 1, "https://example.org/b")
    for name, note in [("B2", "on four"), ("D4", "on eight")]:
        ws.comments[ws.comments.add(name)].note = note
    v = ws.validations[ws.validations.add(t.CellArea.create_cell_area("B1", "C3"))]
    v.type = t.ValidationType.LIST
    v.formula1 = '"a,b,c"'
    rules = ws.conditional_formattings[ws.conditional_formattings.add()]
    rules.add_area(t.CellArea.create_cell_area("D4", "E6"))
    rules.add_condition(t.FormatConditionType.CELL_VALUE, t.OperatorType.LESS_THAN, "5", None)
    c.create_range("F2:G3").merge()
    style = c.get("B1").get_style()
    style.font.is_bold = True
    c.get("B1").set_style(style)
    wb.save(path)


BOOKS = {"blocks": source_book, "links": links_book}


def random_edits(rng, count):
    """count edits over the top of the sheet, as JSON lists."""
    edits = []
    for _ in range(count):
        kind = rng.choice(["put", "put", "formula", "rows+", "rows-", "columns+", "columns-", "down", "right",
                           "up", "left", "copy", "copy", "copy", "copy", "clear"])
        r, c = rng.randrange(8), rng.randrange(6)
        if kind == "put":
            edits.append([kind, r, c, rng.choice([rng.randint(-5, 20), rng.choice(["x", "yy", "a"]), 2.5])])
        elif kind == "formula":
            to = (rng.randrange(1, 9), rng.randrange(6))
            ref = cell_name(to[0] - 1, to[1])
            edits.append([kind, r, c, rng.choice(["=%s+1" % ref, "=SUM(A1:%s)" % ref, "=$B$2*2", "=%s&\"-\"" % ref])])
        elif kind in ("rows+", "rows-", "columns+", "columns-"):
            edits.append([kind, rng.randrange(6), rng.randint(1, 2)])
        elif kind in ("down", "right", "up", "left", "clear"):
            edits.append([kind, r, c, r + rng.randrange(2), c + rng.randrange(2)])
        else:
            paste = rng.choice(["all", "all", "all"] + sorted(PASTES))
            edits.append([kind, r, c, r + rng.randrange(3), c + rng.randrange(3), rng.randrange(8), rng.randrange(6),
                          paste, rng.random() < 0.25, rng.random() < 0.2])
    return edits


def engine_edit(ws, edit):
    cells = ws.duvov
    kind = edit[0]
    if kind == "put":
        cells.get(edit[1], edit[2]).put_value(edit[3])
    elif kind == "formula":
        cells.get(edit[1], edit[2]).formula = edit[3]
    elif kind == "rows+":
        cells.insert_rows(edit[1], edit[2])
    elif kind == "rows-":
        cells.delete_rows(edit[1], edit[2])
    elif kind == "columns+":
        cells.insert_columns(edit[1], edit[2])
    elif kind == "columns-":
        cells.delete_columns(edit[1], edit[2], True)
    elif kind in ("down", "right"):
        cells.insert_range(t.CellArea.create_cell_area(*edit[1:5]), S.DOWN if kind == "down" else S.RIGHT)
    elif kind in ("up", "left"):
        cells.delete_range(*edit[1:5], S.UP if kind == "up" else S.LEFT)
    elif kind == "clear":
        cells.clear_contents(*edit[1:5])
    else:
        r1, c1, r2, c2, row, column, paste, skip, transpose = edit[1:]
        options = t.PasteOptions()
        options.paste_type, options.skip_blanks, options.transpose = PASTES[paste][0], skip, transpose
        cells.create_range(row, column, 1, 1).copy(cells.create_range(r1, c1, r2 - r1 + 1, c2 - c1 + 1), options)


def engine_snapshot(ws):
    cells = ws.duvov
    notes = {(n.row, n.column): n.note for n in ws.comments}
    validations = [(list(v.areas), VALIDATION_NAMES[int(v.type)]) for v in ws.validations]
    rule_areas = [f.get_cell_area(i) for f in ws.conditional_formattings for i in range(f.range_count)]
    links = [(h.area, h.address) for h in ws.hyperlinks]
    out = []
    for r, c in GRID:
        cell = cells.get(r, c)
        value = cell.value
        if cell.type == t.CellValueType.IS_ERROR:
            shown = ["e", cell.value]
        elif value is None:
            shown = ["", None]
        else:
            shown = ["s", value] if isinstance(value, str) else ["n", float(value)]
        out.append({
            "value": shown,
            "formula": cell.formula if cell.is_formula else "",
            "note": notes.get((r, c), ""),
            "validation": next((name for areas, name in validations if covered((r, c), areas)), "ANY"),
            "cf": covered((r, c), rule_areas),
            "bold": cell.get_style().font.is_bold,
            "merged": cell.is_merged,
            # LibreOffice keeps a link as a field of its cell's text: a cell holding none has none.
            "link": (next((address for a, address in links if covered((r, c), [a])), "")
                     if isinstance(value, str) else ""),
        })
    return out


# LibreOffice's errors of circular references (Err:522, Err:523), where the engine reads 0: those
# through other cells.
CIRCULAR = (522, 523)


def lost_reference(match):
    return "#REF!" if "#REF!" in match.group(0) else match.group(0)


def same_formula(ours, theirs):
    """LibreOffice writes a lost row or column of a reference in place ("$B$#REF!"), and an area
    with one lost end so ("#REF!6:D10"), the engine the whole reference as "#REF!"."""
    theirs = re.sub(r"\$?([A-Z]+|#REF!)\$?([0-9]+|#REF!)", lost_reference, theirs)
    return ours.replace(",", ";") == re.sub(r"#REF!:(?:#REF!|[A-Z0-9$]+)|[A-Z0-9$]+:#REF!", "#REF!", theirs)


def neighbours(edit):
    """For an insert, the cells it made (within the grid) with the cell LibreOffice takes their
    formats from: the one before them, or after them at the sheet's edge."""
    kind = edit[0]
    if kind in ("rows+", "columns+"):
        first, last = edit[1], edit[1] + edit[2] - 1
        made = [(line, other) for line in range(first, last + 1)
                for other in range(COLUMNS if kind == "rows+" else ROWS)]
        pairs = [((line, other), (first - 1 if first else last + 1, other)) for line, other in made]
        return pairs if kind == "rows+" else [((a[1], a[0]), (b[1], b[0])) for a, b in pairs]
    if kind == "down":
        r1, c1, r2, c2 = edit[1:5]
        return [((r, c), (r1 - 1 if r1 else r2 + 1, c)) for r in range(r1, r2 + 1) for c in range(c1, c2 + 1)]
    if kind == "right":
        r1, c1, r2, c2 = edit[1:5]
        return [((r, c), (r, c1 - 1 if c1 else c2 + 1)) for r in range(r1, r2 + 1) for c in range(c1, c2 + 1)]
    return []


def inserted_departs(edit, grid):
    """LibreOffice's inserted cells take their neighbour's formats, validations and conditional
    formats; the engine's take them only inside an area that grows."""
    at = {cell: i for i, cell in enumerate(GRID)}
    return {aspect for made, beside in neighbours(edit) if made in at and beside in at
            for aspect in ("bold", "validation", "cf") if grid[at[made]][aspect] != grid[at[beside]][aspect]}


def departs_for(ws, edit):
    if edit[0] != "copy":
        return set()
    departs = set(PASTES[edit[7]][2] + (TRANSPOSED_DEPARTS if edit[9] else ()))
    # Skipping blanks, LibreOffice keeps a merged area of the destination that blanks fall on.
    r1, c1, r2, c2, row, column = edit[1:7]
    rows, columns = (c2 - c1, r2 - r1) if edit[9] else (r2 - r1, c2 - c1)
    if edit[8] and meets_merge(ws, (row, column, row + rows, column + columns), False):
        departs.add("merged")
    return departs


REFERENCE = re.compile(r"\$?([A-Z]+)\$?([0-9]+)(?::\$?([A-Z]+)\$?([0-9]+))?")


def column_number(letters):
    n = 0
    for ch in letters:
        n = n * 26 + ord(ch) - ord("A") + 1
    return n - 1


def unsure_values(grid):
    """The cells whose values the programs get by conventions of their own: formulas reading
    themselves (the engine's circular formulas are 0, LibreOffice's errors, or results of its own),
    formulas with a lost reference (LibreOffice brings a lost reference back when lines are inserted
    where it was), and the formulas reading any of those."""
    reads = {}
    for (r, c), cell in zip(GRID, grid):
        if cell["formula"]:
            areas = []
            for m in REFERENCE.finditer(cell["formula"]):
                r1, c1 = int(m.group(2)) - 1, column_number(m.group(1))
                r2, c2 = (int(m.group(4)) - 1, column_number(m.group(3))) if m.group(3) else (r1, c1)
                areas.append((r1, c1, r2, c2))
            reads[r, c] = areas
    unsure = {cell for cell, areas in reads.items()
              if "#REF!" in grid[GRID.index(cell)]["formula"]
              or any(a[0] <= cell[0] <= a[2] and a[1] <= cell[1] <= a[3] for a in areas)}
    grown = True
    while grown:
        more = {cell for cell, areas in reads.items() if cell not in unsure
                and any(a[0] <= u[0] <= a[2] and a[1] <= u[1] <= a[3] for a in areas for u in unsure)}
        unsure |= more
        grown = bool(more)
    return unsure


def meets_merge(ws, area, only_cut):
    """Whether the area meets a merged area (only_cut: without holding it)."""
    r1, c1, r2, c2 = area
    def held(m):
        return m.start_row >= r1 and m.end_row <= r2 and m.start_column >= c1 and m.end_column <= c2

    return any((not only_cut or not held(m))
               and m.start_row <= r2 and m.end_row >= r1 and m.start_column <= c2 and m.end_column >= c1
               for m in ws.duvov.merged_duvov)


def merge_departs(ws, edit):
    """LibreOffice drops a merged area whose first row or column is deleted; the engine keeps the
    rest of it merged."""
    kind = edit[0]
    if kind not in ("rows-", "columns-"):
        return set()
    first, last = edit[1], edit[1] + edit[2] - 1
    for m in ws.duvov.merged_duvov:
        lo, hi = (m.start_row, m.end_row) if kind == "rows-" else (m.start_column, m.end_column)
        if first <= lo <= last < hi:
            return {"merged"}
    return set()


def band_departs(ws, edit):
    """A band shift over a conditional format of several areas: LibreOffice splits what a copy or a
    delete left of an area into other pieces than the engine, which the band then moves otherwise."""
    kind = edit[0]
    if kind not in ("down", "right", "up", "left"):
        return set()
    r1, c1, r2, c2 = edit[1:5]
    along = kind in ("down", "up")
    for f in ws.conditional_formattings:
        areas = [f.get_cell_area(i) for i in range(f.range_count)]
        for a in areas:
            lo, hi = (a.start_column, a.end_column) if along else (a.start_row, a.end_row)
            first, last = (c1, c2) if along else (r1, r2)
            reaches = (a.end_row >= r1) if along else (a.end_column >= c1)
            if len(areas) > 1 and reaches and hi >= first and lo <= last:
                return {"cf"}
    return set()


def lo_edit(edit):
    if edit[0] != "copy":
        return edit
    return edit[:7] + [PASTES[edit[7]][1]] + edit[8:]


@unittest.skipUnless(uno_available(), "soffice with python3-uno (LibreOffice's Python bridge) is not installed")
class RandomEditsAgainstLibreOffice(unittest.TestCase):
    SEEDS = range(10)
    EDITS = 12

    def test_random_edits_leave_what_libreoffice_leaves(self):
        with tempfile.TemporaryDirectory() as tmp:
            jobs, runs = [], []
            for book, make in sorted(BOOKS.items()):
                path = os.path.join(tmp, book + ".xlsx")
                make(path)
                for seed in self.SEEDS:
                    edits = random_edits(random.Random("%s %d" % (book, seed)), self.EDITS)
                    done, departs, steps = self.engine_run(path, edits)
                    jobs.append([path, [lo_edit(e) for e in done]])
                    runs.append((book, seed, done, departs, steps))
            with open(os.path.join(tmp, "jobs.json"), "w") as f:
                json.dump(jobs, f)
            r = subprocess.run([SYSTEM_PYTHON, "-c", LO_SCRIPT, os.path.join(tmp, "profile"),
                                os.path.join(tmp, "jobs.json"), os.path.dirname(os.path.abspath(__file__)),
                                str(ROWS), str(COLUMNS)], env=system_env(), stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, universal_newlines=True, timeout=900)
            self.assertEqual(r.returncode, 0, r.stderr)
            theirs = json.loads(r.stdout.strip().splitlines()[-1])
            for (book, seed, done, departs, steps), lo_steps in zip(runs, theirs):
                with self.subTest(book=book, seed=seed):
                    difference = self.first_difference(done, departs, steps, lo_steps)
                    self.assertIsNone(difference, json.dumps(difference, indent=1))

    def engine_run(self, path, edits):
        """The edits the engine did, the aspects each leaves out of the comparison from then on, and
        what the grid held after each; a refused one changes nothing."""
        ws = t.Workbook(path).worksheets.get(0)
        done, departs, steps = [], [], []
        before = engine_snapshot(ws)
        for edit in edits:
            # Left out: LibreOffice pastes the whole merged area a copy's source cuts, past the paste
            # (the engine none of it), and widens cells inserted or deleted to the merged areas they meet.
            if edit[0] in ("copy", "down", "right", "up", "left") and meets_merge(ws, edit[1:5], edit[0] == "copy"):
                continue
            left_out = departs_for(ws, edit) | band_departs(ws, edit) | merge_departs(ws, edit)
            try:
                engine_edit(ws, edit)
            except RuntimeError as e:
                self.assertIn("System.InvalidOperationException", e.args[0], edit)
                self.assertEqual(engine_snapshot(ws), before, "refused %r changed the sheet" % (edit,))
                continue
            before = engine_snapshot(ws)
            done.append(edit)
            departs.append(left_out | inserted_departs(edit, before))
            steps.append(before)
        return done, departs, steps

    @staticmethod
    def first_difference(done, departs, steps, lo_steps):
        """The first edit after which the programs differ, with the edits up to it and the cells."""
        left_out = set()
        for i, (mine, lo) in enumerate(zip(steps, lo_steps)):
            left_out.update(departs[i])
            differences = []
            unsure = unsure_values(mine)
            for (r, c), a, b in zip(GRID, mine, lo):
                for aspect in ASPECTS:
                    if aspect in left_out or (aspect == "value" and ((r, c) in unsure or b["value"][0] == "e"
                                                                      and b["value"][1] in CIRCULAR)):
                        continue
                    if aspect == "formula":
                        # A lost reference LibreOffice brought back stays lost in the engine.
                        equal = (same_formula(a[aspect], b[aspect])
                                 or ("#REF!" in a[aspect] and "#REF!" not in b[aspect]))
                    elif aspect == "value" and a[aspect][0] == b[aspect][0] == "e":
                        equal = True  # errors of either kind: the formulas compared say which
                    else:
                        equal = a[aspect] == b[aspect]
                    if not equal:
                        differences.append("%s %s: tabrix %r, LibreOffice %r" % (cell_name(r, c), aspect,
                                                                                   a[aspect], b[aspect]))
            if differences:
                return {"edits": done[:i + 1], "differences": differences}
        return None


if __name__ == "__main__":
    unittest.main()
