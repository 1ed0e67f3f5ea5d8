"""What the engine saves of a file keeps what the file held: workbooks made by every producer at hand
(openpyxl, XlsxWriter, LibreOffice and Gnumeric converting them, and a package written here as Excel
writes one) are opened by the engine and saved, and what openpyxl reads of the source equals what it
reads of the save, item by item (cells with their values, formulas and styles, rows, columns, the
sheet's parts, names). The text the engine shows of each cell equals what LibreOffice shows of the
source (its CSV of each sheet, as shown). The differences that remain are listed in KNOWN and
KNOWN_SHOWN, each with its reason; a difference not listed, or a listed one that no longer shows,
fails."""

import csv
import glob
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import orvane.tabrix as t

from tests.python.support import soffice_command
from tests.python.file_support import XLSXWRITER_WRITE, excel_package, has_openpyxl, run_checked, run_openpyxl, system_env

# A sheet of the parts around the cells: outlines, widths, views, rules, links, notes, names, printing.
SHEET_ITEMS_WRITE = r'''
import sys, openpyxl
from openpyxl.comments import Comment
from openpyxl.formatting.rule import CellIsRule
from openpyxl.styles import Font, NamedStyle
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.worksheet.datavalidation import DataValidation
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Items"
mine = NamedStyle(name="Mine")
mine.font = Font(italic=True)
wb.add_named_style(mine)
for r in range(1, 10):
    ws.cell(row=r, column=1, value=r * 1.5 - 7)
formats = ["#,##0;@", "[Blue]General", "0;-0;0;General", "[h]:mm", "0.00%", "#,##0.00;[Red]-#,##0.00",
           '"$"General', "0.0E+00", "yyyy-mm-dd"]
for r, f in enumerate(formats, start=1):
    ws.cell(row=r, column=2, value=(r - 5) / 3).number_format = f
ws["C1"] = "named"
ws["C1"].style = "Mine"
ws["C2"] = "text"
ws["C2"].number_format = '0;-0;0;"<"@">"'
ws.sheet_format.defaultColWidth = 20.5
ws.column_dimensions["B"].width = 13.3
ws.row_dimensions.group(3, 5, hidden=True, outline_level=1)
ws.row_dimensions[6].collapsed = True
ws.column_dimensions.group("E", "F", hidden=True)
ws.column_dimensions["G"].collapsed = True
ws.row_dimensions[8].height = 30
ws.freeze_panes = "B2"
ws.sheet_properties.tabColor = "FF00AA00"
dv = DataValidation(type="whole", operator="between", formula1="1", formula2="9", prompt="one to nine",
                    promptTitle="Digits", error="not a digit", errorTitle="No")
dv.add("D1:D5")
ws.add_data_validation(dv)
ws.conditional_formatting.add("A1:A9", CellIsRule(operator="greaterThan", formula=["0"], font=Font(bold=True)))
ws["D7"] = "link"
ws["D7"].hyperlink = "https://example.org/a"
ws["D8"] = "noted"
ws["D8"].comment = Comment("a note", "Ann")
ws.auto_filter.ref = "A1:B9"
ws.page_setup.orientation = "landscape"
ws.page_margins.left = 0.5
ws.oddHeader.center.text = "Head"
wb.defined_names.append(DefinedName("Rate", attr_text="Items!$A$1"))
hidden = wb.create_sheet("Hidden")
hidden["A1"] = "in a hidden sheet"
hidden.sheet_state = "hidden"
wb.save(sys.argv[1])
'''

# Everything openpyxl reads of a workbook that a save could lose, as one flat map.
DUMP = r'''
import datetime, json, sys, warnings
import openpyxl
warnings.simplefilter("ignore")
path = sys.argv[1]
wb = openpyxl.load_workbook(path)
cached = openpyxl.load_workbook(path, data_only=True)
out = {}

def color(c):
    if c is None:
        return None
    return [c.type, c.rgb if c.type == "rgb" else c.theme if c.type == "theme" else c.indexed, round(c.tint or 0, 6)]

def plain(v):
    if isinstance(v, (datetime.datetime, datetime.date, datetime.time)):
        return v.isoformat()
    if isinstance(v, datetime.timedelta):
        return v.total_seconds()
    if isinstance(v, float):
        return round(v, 9)
    return v

def put(key, value):
    out[key] = value

# What a cell of the default style reads as, part by part (its font is the workbook's own).
DEFAULTS = {"style": "Normal", "format": "General", "fill": [None, None], "border": [None] * 4,
            "alignment": [None, None, False, 0.0, 0], "protection": [True, False]}

put("sheets", wb.sheetnames)
for n in (wb.defined_names.definedName if hasattr(wb.defined_names, "definedName") else wb.defined_names.values()):
    put("name %s %s" % (n.name, n.localSheetId), n.attr_text)
for ws in wb.worksheets:
    s = ws.title + " "
    cv = cached[ws.title]
    put(s + "state", ws.sheet_state)
    put(s + "tab", color(ws.sheet_properties.tabColor))
    put(s + "freeze", ws.freeze_panes)
    put(s + "merges", sorted(str(m) for m in ws.merged_cells.ranges))
    put(s + "default width", ws.sheet_format.defaultColWidth)
    put(s + "filter", ws.auto_filter.ref)
    put(s + "orientation", ws.page_setup.orientation)
    put(s + "margins", [ws.page_margins.left, ws.page_margins.right, ws.page_margins.top, ws.page_margins.bottom])
    put(s + "header", ws.oddHeader.center.text)
    for k, d in ws.column_dimensions.items():
        put(s + "column " + k, [d.width if d.customWidth else None, bool(d.hidden), d.outline_level, bool(d.collapsed)])
    for k, d in ws.row_dimensions.items():
        put(s + "row %d" % k, [d.height, bool(d.hidden), d.outline_level, bool(d.collapsed)])
    for v in ws.data_validations.dataValidation:
        put(s + "validation " + str(v.sqref), [v.type, v.operator, v.formula1, v.formula2, v.prompt, v.promptTitle,
                                               v.error, v.errorTitle, bool(v.showInputMessage)])
    for rng, rules in ws.conditional_formatting._cf_rules.items():
        put(s + "rules " + str(rng.sqref), [[r.type, r.operator, r.formula] for r in rules])
    for (row, column), c in sorted(ws._cells.items()):
        k = s + c.coordinate + " "
        if c.value is not None:
            put(k + "value", [c.data_type, plain(c.value), plain(cv.cell(row, column).value)])
        if c.hyperlink is not None:
            put(k + "link", [c.hyperlink.target, c.hyperlink.location])
        if c.comment is not None:
            put(k + "comment", [c.comment.text, c.comment.author])
        if not c.has_style:
            continue
        f, a, fill = c.font, c.alignment, c.fill
        try:
            named = c.style
        except IndexError:  # an index past the named styles openpyxl read
            named = None
        # Defaults a file may spell out or leave out read alike.
        parts = {
            "style": named,
            "format": c.number_format,
            "font": [f.name, f.sz, bool(f.b), bool(f.i), f.u, bool(f.strike),
                     None if f.vertAlign == "baseline" else f.vertAlign, color(f.color)],
            "fill": [fill.fill_type, color(fill.fgColor) if fill.fill_type else None],
            "border": [[b.style, color(b.color)] if b is not None and b.style else None
                       for b in (c.border.left, c.border.right, c.border.top, c.border.bottom)],
            "alignment": [None if a.horizontal == "general" else a.horizontal,
                          None if a.vertical == "bottom" else a.vertical, bool(a.wrap_text), a.indent, a.text_rotation],
            "protection": [bool(c.protection.locked), bool(c.protection.hidden)],
        }
        for part, v in parts.items():
            if v != DEFAULTS.get(part):
                put(k + part, v)
print(json.dumps(out))
'''

# The differences that remain: (producer, a pattern of the item's key, reason). A pattern matches
# the whole key.
KNOWN = [
    ("*", r"\S+ column [A-Z]+", "the engine keeps no column entry for a span of default settings, and joins spans of "
     "equal settings: openpyxl reads the columns as the file groups them"),
    ("*", r"\S+ row \d+", "a row entry without settings (openpyxl writes one for each row it touched) is not kept"),
    ("excel", r"Excel B1 (font|format)", "a date of type d has no number format: the save gives it one, so that it "
     "reads back as a date"),
    ("openpyxl", r"Hidden orientation", "a page setup without an orientation (the schema's 'default') is written "
     "as portrait, the engine's model holding portrait or landscape"),
    ("xlsxwriter", r"X orientation", "as for openpyxl: no orientation is written as portrait"),
    ("openpyxl", r"Items validation D1:D5", "between is the schema's default operator: the save leaves it out and "
     "openpyxl reads none"),
    ("libreoffice/openpyxl", r"Items validation D1:D5", "as for openpyxl: between is left out"),
    ("openpyxl", r"Items C1 font", "a font without a typeface or size (openpyxl's named style) takes the default "
     "font's: the engine's fonts are whole"),
    ("libreoffice/openpyxl", r"Items C1 style", "openpyxl cannot name LibreOffice's named styles (it reads their "
     "formats in another order); the engine reads the name, and writes it so that openpyxl reads it"),
    ("gnumeric/openpyxl", r"\S+ [A-Z]+\d+ (font|fill)", "Gnumeric gives cells of the default look a format of their "
     "own; they are written with the default format, and empty cells of their column's format by the column's"),
    ("gnumeric/openpyxl", r"\S+ column [A-Z]+", "Gnumeric's widths of 17 digits are written back to 15"),
]
KNOWN_SHOWN = [
    ("excel", r"Excel B1", "a date of type d without a number format: Excel shows a date (so does the engine), "
     "LibreOffice its serial number"),
    ("excel", r"Excel C2", "\"e\" is the era's year, the Gregorian year in Excel (and in Gnumeric); LibreOffice "
     "reads it otherwise"),
    ("openpyxl", r"Items B9", "a serial below 61 as a date: Excel counts 1 as 1900-01-01, LibreOffice as 1899-12-31"),
    ("openpyxl", r"Items B7", "General in 11 characters, as Excel shows it (so does the engine); LibreOffice shows "
     "15 digits"),
    ("openpyxl", r"Items B4", "a negative elapsed time: Excel shows #### (so does the engine), LibreOffice its sign"),
]


def _has(program):
    return shutil.which(program) is not None


def _flat_known(table, producer):
    return [(re.compile(pattern), reason) for who, pattern, reason in table if who in ("*", producer)]


@unittest.skipUnless(has_openpyxl(), "/usr/bin/python3 has no openpyxl (python3-openpyxl)")
class SavedAsRead(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.sources = {}
        cls.sources["openpyxl"] = cls.path("openpyxl.xlsx")
        run_openpyxl(SHEET_ITEMS_WRITE, cls.sources["openpyxl"])
        try:
            cls.sources["xlsxwriter"] = cls.path("xlsxwriter.xlsx")
            run_checked(["/usr/bin/python3", "-c", XLSXWRITER_WRITE, cls.sources["xlsxwriter"], "shared"])
        except AssertionError:
            del cls.sources["xlsxwriter"]
        cls.sources["excel"] = cls.path("excel.xlsx")
        with open(cls.sources["excel"], "wb") as f:
            f.write(EXCEL_LIKE)
        # The converters convert openpyxl's file (XlsxWriter's cells they read as the engine's own
        # differential test of the reader shows).
        made = [cls.sources["openpyxl"]]
        cls.shown = dict(cls.sources)  # the files whose cells are compared with LibreOffice's CSV
        if _has("ssconvert"):
            for source in made:
                target = cls.path("gnumeric-" + os.path.basename(source))
                subprocess.run(["ssconvert", "-T", "Gnumeric_Excel:xlsx2", source, target], env=system_env(), check=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
                cls.sources["gnumeric/" + os.path.basename(source)[:-5]] = target
        if _has("soffice"):
            out = cls.path("lo")
            subprocess.run(soffice_command(cls.path("profile"), "--convert-to", "xlsx", "--outdir", out) + made,
                           env=system_env(), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
            for source in made:
                cls.sources["libreoffice/" + os.path.basename(source)[:-5]] = os.path.join(out, os.path.basename(source))

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    @classmethod
    def path(cls, name):
        return os.path.join(cls.tmp.name, name)

    def saved(self, producer, source):
        target = self.path("saved-" + producer.replace("/", "-") + ".xlsx")
        t.Workbook(source).save(target)
        return target

    def check(self, producer, found, table):
        """`found`: {key: (source's, save's)}; each is explained by the table or fails, and what the table
        lists for this producer alone still shows."""
        known = _flat_known(table, producer)
        unexplained = {k: v for k, v in found.items() if not any(p.fullmatch(k) for p, _ in known)}
        self.assertEqual(unexplained, {}, "%s: differences with no reason listed" % producer)
        for who, pattern, reason in table:
            if who == producer and not any(re.fullmatch(pattern, k) for k in found):
                self.fail("%s: the listed difference %s (%s) no longer shows" % (producer, pattern, reason))

    def test_openpyxl_reads_the_save_as_the_source(self):
        for producer, source in sorted(self.sources.items()):
            with self.subTest(producer=producer):
                before = json.loads(run_openpyxl(DUMP, source))
                after = json.loads(run_openpyxl(DUMP, self.saved(producer, source)))
                found = {k: (before.get(k), after.get(k)) for k in set(before) | set(after) if before.get(k) != after.get(k)}
                self.check(producer, found, KNOWN)

    @unittest.skipUnless(_has("soffice"), "LibreOffice is not installed")
    def test_each_cell_shows_as_libreoffice_shows_it(self):
        out = self.path("csv")
        # Every sheet (-1), each cell as shown (the ninth field); one run for all, each under a name of
        # its own.
        options = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1"
        sources = sorted(self.shown.items())
        named = []
        for producer, source in sources:
            named.append(self.path(producer.replace("/", "-") + "-csv.xlsx"))
            shutil.copyfile(source, named[-1])
        subprocess.run(soffice_command(self.path("profile"), "--convert-to", options, "--outdir", out) + named,
                       env=system_env(), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
        for (producer, source), copy in zip(sources, named):
            folder = out
            base = os.path.basename(copy)[:-5]
            with self.subTest(producer=producer):
                wb = t.Workbook(source)
                found = {}
                for i in range(len(wb.worksheets)):
                    ws = wb.worksheets.get(i)
                    files = glob.glob(os.path.join(folder, glob.escape("%s-%s.csv" % (base, ws.name))))
                    self.assertTrue(files, "%s: LibreOffice wrote no CSV of %s" % (producer, ws.name))
                    with open(files[0], encoding="utf-8", newline="") as f:
                        theirs = {(r, c): text for r, row in enumerate(csv.reader(f)) for c, text in enumerate(row)
                                  if text}
                    cells = ws.duvov
                    mine = {}
                    for r, c in set(theirs) | self.stored(ws):
                        text = cells.get(r, c).string_value
                        if text:
                            mine[(r, c)] = text
                    for key in set(theirs) | set(mine):
                        if theirs.get(key) != mine.get(key):
                            found["%s %s" % (ws.name, cells.get(*key).name)] = (theirs.get(key), mine.get(key))
                self.check(producer, found, KNOWN_SHOWN)

    @staticmethod
    def stored(ws):
        area = ws.duvov.max_display_range
        if area is None:
            return set()
        return {(r, c) for r in range(area.first_row, area.first_row + area.row_count)
                for c in range(area.first_column, area.first_column + area.column_count)}


# A package as Excel writes one: a named style, a date of type d, CR LF in a text and an escaped CR,
# a rich run in an italic cell, number formats of Excel's reading.
EXCEL_LIKE = excel_package(
    [("Excel", '<sheetFormatPr defaultRowHeight="15"/><sheetData>'
      '<row r="1"><c r="A1" s="1" t="s"><v>0</v></c><c r="B1" t="d"><v>2014-02-14T08:27:48.765</v></c>'
      '<c r="C1" s="2"><v>-5</v></c><c r="D1" s="3"><v>-1.2</v></c><c r="E1" s="4" t="s"><v>1</v></c></row>'
      '<row r="2"><c r="A2" s="5" t="s"><v>2</v></c><c r="B2" s="6"><v>-1.1666666666666667</v></c>'
      '<c r="C2" s="7"><v>28313</v></c><c r="D2" t="s"><v>3</v></c></row></sheetData>')],
    strings=["<t>abc\r\ndef</t>", "<t>text</t>", '<r><rPr><b/></rPr><t>bold</t></r><r><t xml:space="preserve"> rest</t></r>',
             "<t>cr_x000D_here</t>"],
    styles='<numFmts count="5"><numFmt numFmtId="164" formatCode="#,##0;@"/><numFmt numFmtId="165" formatCode="[Blue]General"/>'
           '<numFmt numFmtId="166" formatCode="0;-0;0;General"/><numFmt numFmtId="167" formatCode="[hh]"/>'
           '<numFmt numFmtId="168" formatCode="ee-mm-dd"/></numFmts>'
           '<fonts count="2"><font><sz val="11"/><name val="Calibri"/><family val="2"/></font>'
           '<font><i/><sz val="11"/><name val="Calibri"/><family val="2"/></font></fonts>'
           '<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>'
           '<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>'
           '<cellStyleXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/>'
           '<xf numFmtId="0" fontId="1" fillId="0" borderId="0"/></cellStyleXfs>'
           '<cellXfs count="8"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
           '<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="1"/>'
           '<xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
           '<xf numFmtId="165" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
           '<xf numFmtId="166" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
           '<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/>'
           '<xf numFmtId="167" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
           '<xf numFmtId="168" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs>'
           '<cellStyles count="2"><cellStyle name="Normal" xfId="0" builtinId="0"/><cellStyle name="Mine" xfId="1"/></cellStyles>')


if __name__ == "__main__":
    unittest.main()
