"""The engine reads files as other programs wrote them: workbooks made at test time by openpyxl,
XlsxWriter (both of the system interpreter), Gnumeric's ssconvert and LibreOffice (each converting
the openpyxl and the XlsxWriter workbooks) and the engine itself are read by the engine and by
openpyxl, and every cell's value, type, formula and style (font, fill, border, number format,
alignment, protection) is compared, and each sheet's merged areas, row heights and hidden rows. openpyxl 3.0 keeps no rich text, so the runs are compared with the runs the package's
own XML gives (read here with ElementTree). The differences that remain are listed in KNOWN, each
with its reason; a difference not listed, or a listed one that no longer shows, fails.

The engine is read through engine_xlsx_tool's dump (TABRIX_ENGINE_TOOL): every stored cell, the
styles of rows and columns and the default style, as JSON.
"""
import json
import os
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET
import zipfile

from tests.python.support import soffice_command
from tests.python.file_support import TOOL, has_openpyxl, run_checked, run_openpyxl, system_env, XLSXWRITER_WRITE

MAIN = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
REL = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"

# Values, formulas and styles of every kind the comparison looks at; a second sheet with a row style.
OPENPYXL_WRITE = r'''
import datetime, sys, openpyxl
from openpyxl.styles import Alignment, Border, Color, Font, PatternFill, Protection, Side
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
for ref, value in [("A1", 1), ("A2", 2.5), ("A3", "text"), ("A4", " "), ("A5", True),
                   ("A6", datetime.datetime(2024, 3, 1, 12, 30)), ("A7", "=A1+A2"), ("A8", "=#REF!"),
                   ("A9", "#N/A"), ("A10", 123456789.125), ("A11", "=SUM(A1:A2)*2"), ("A12", False),
                   ("A13", "")]:
    ws[ref] = value
ws["B1"].font = Font(name="Arial", size=10)
ws["B2"].font = Font(bold=True, italic=True, underline="single", strike=True, color="FFFF0000", vertAlign="superscript")
ws["B3"].fill = PatternFill("solid", fgColor="FF00FF00")
ws["B4"].fill = PatternFill("darkGrid", fgColor="FF0000FF", bgColor="FFFFFF00")
ws["B5"].border = Border(left=Side("thin", color="FF000000"), right=Side("double"),
                         top=Side("dashDot", color=Color(theme=4, tint=0.4)), bottom=Side("medium"))
ws["B6"] = 0.25
ws["B6"].number_format = "0.00%"
ws["B7"] = "aligned"
ws["B7"].alignment = Alignment(horizontal="left", vertical="top", wrap_text=True, indent=2, text_rotation=45)
ws["B8"] = "unlocked"
ws["B8"].protection = Protection(locked=False, hidden=True)
ws["B9"] = "themed"
ws["B9"].font = Font(color=Color(theme=1, tint=-0.25), size=12)
ws["B10"] = 3
ws["B10"].number_format = "#,##0.00;[Red]-#,##0.00"
ws["B11"] = "down"
ws["B11"].alignment = Alignment(horizontal="center", vertical="center", text_rotation=135, shrink_to_fit=True)
ws.column_dimensions["D"].font = Font(bold=True, color="FF0000FF")
ws.column_dimensions["D"].fill = PatternFill("solid", fgColor="FFFFFF00")
ws["D1"] = 5
ws["D2"] = "=D1*2"
ws["D3"] = "in a styled column"
ws["D4"] = "=#N/A"
kinds = wb.create_sheet("Kinds")
rows = [
    [1, 2.5, -1e-300, 1.5e300, 0.1 + 0.2, 123456789012345678],
    ["text", "text", "", "a<b&c\"d'", " padded ", "\u20ac\u00e9"],
    [True, False, datetime.date(2024, 3, 1), datetime.datetime(2024, 3, 1, 12, 30, 15), datetime.time(6, 0), "#N/A"],
    ["=A1*2", "=SUM(A1:B1)", '="x"&B2', "=1/0", "=A1>0", "=_xlfn.IFS(A1>0,1)"],
]
for r, values in enumerate(rows, start=1):
    for c, v in enumerate(values, start=1):
        kinds.cell(row=r, column=c, value=v)
kinds["G1"] = "=A1:A2*3"
kinds.formula_attributes["G1"] = {"t": "array", "ref": "G1:G2"}
kinds.row_dimensions[2].height = 30
kinds.row_dimensions[3].hidden = True
kinds["Z100"] = "far"
kinds["XFD1048576"] = 9
kinds.merge_cells("H5:I6")
other = wb.create_sheet("Rows")
other.row_dimensions[2].font = Font(italic=True)
other["A1"] = "above"
other["A2"] = 7
other["B2"] = "=A2+1"
wb.save(sys.argv[1])
'''


# What openpyxl reads of every cell of a workbook, in the engine dump's terms where they are plain
# (names of the file format elsewhere); formulas from one load, cached values from another.
OPENPYXL_READ = r'''
import datetime, json, sys, openpyxl
from openpyxl.utils.datetime import to_excel
path = sys.argv[1]
wb = openpyxl.load_workbook(path)
cached = openpyxl.load_workbook(path, data_only=True)

def color(c):
    if c is None or c.type == "auto":
        return "auto"
    if c.type == "rgb":
        return "rgb:" + c.rgb.upper() if isinstance(c.rgb, str) else "auto"
    if c.type == "theme":
        return "theme:%d:%r" % (c.theme, float(c.tint))
    return "indexed:%d" % c.indexed

def font(f):
    return {"name": f.name, "size": float(f.sz) if f.sz is not None else None, "bold": bool(f.b),
            "italic": bool(f.i), "underline": f.u, "strike": bool(f.strike), "script": f.vertAlign,
            "color": color(f.color)}

def side(s):
    return [s.style, color(s.color) if s.style else "auto"] if s is not None else [None, "auto"]

def style(c):
    a, p, fill = c.alignment, c.protection, c.fill
    pattern = getattr(fill, "fill_type", None)
    return {"font": font(c.font),
            "fill": [pattern, color(fill.fgColor) if pattern else "auto", color(fill.bgColor) if pattern else "auto"],
            "border": [side(c.border.left), side(c.border.right), side(c.border.top), side(c.border.bottom)],
            "format": c.number_format,
            "alignment": [a.horizontal, a.vertical, bool(a.wrap_text), int(a.indent or 0), int(a.text_rotation or 0),
                          bool(a.shrink_to_fit)],
            "protection": [bool(p.locked), bool(p.hidden)]}

def value(v, data_type):
    if isinstance(v, (datetime.datetime, datetime.date, datetime.time)):
        return "datetime", float(to_excel(v))
    if isinstance(v, bool):
        return "bool", "TRUE" if v else "FALSE"
    if isinstance(v, (int, float)):
        return "number", float(v)
    if v is None:
        return "empty", ""
    return ("error" if data_type == "e" else "string"), v

out = []
for ws in wb.worksheets:
    out.append({"sheet": ws.title, "merges": sorted(str(m) for m in ws.merged_cells.ranges),
                "rows": {str(r): [float(d.height) if d.height is not None else -1.0, bool(d.hidden)]
                         for r, d in ws.row_dimensions.items() if d.height is not None or d.hidden}})
    cv = cached[ws.title]
    for (row, column), c in sorted(ws._cells.items()):
        formula = c.value if c.data_type == "f" else ""
        kind, shown = value(cv.cell(row, column).value, cv.cell(row, column).data_type)
        out.append(dict(style(c), sheet=ws.title, cell=c.coordinate, type=kind, value=shown, formula=formula))
print(json.dumps(out))
'''

UNDERLINES = {None: 0, "none": 0, "single": 1, "double": 2, "singleAccounting": 3, "doubleAccounting": 4}
SCRIPTS = {None: 0, "baseline": 0, "superscript": 1, "subscript": 2}
PATTERNS = {None: 8, "none": 8, "solid": 10, "gray0625": 2, "gray125": 3, "lightGray": 4, "mediumGray": 5,
            "darkGray": 6, "darkHorizontal": 7, "darkGrid": 0, "darkUp": 1, "darkDown": 9, "darkTrellis": 11,
            "lightTrellis": 12, "lightUp": 13, "lightGrid": 14, "lightHorizontal": 15, "lightDown": 16,
            "lightVertical": 17, "darkVertical": 18}
LINES = {"dashDot": 0, "dashDotDot": 1, "dashed": 2, "dotted": 3, "double": 4, "hair": 5, "mediumDashDot": 6,
         "mediumDashDotDot": 7, "mediumDashed": 8, None: 9, "medium": 10, "slantDashDot": 11, "thick": 12,
         "thin": 13}
HORIZONTAL = {None: 0, "general": 0, "center": 2, "centerContinuous": 3, "distributed": 4, "fill": 5,
              "justify": 6, "left": 7, "right": 8}
VERTICAL = {None: 1, "bottom": 1, "center": 2, "distributed": 4, "justify": 6, "top": 9}


def color_key(text):
    """A colour as the dumps write it, its tint a number; the palette's system foreground (64) is
    automatic."""
    if text == "indexed:64":
        return "auto"
    if text.startswith("theme:"):
        _, theme, tint = text.split(":")
        return "theme:%d:%r" % (int(theme), float(tint))
    return text


def font_key(font):
    return dict(font, size=float(font["size"]) if font["size"] is not None else None, color=color_key(font["color"]))


def rotation(degrees):
    """A file's rotation (91 .. 180 turn down) in the engine's terms (-90 .. 90, 255 stacked)."""
    return 90 - degrees if 90 < degrees <= 180 else degrees


def fill_key(pattern, colors):
    """A fill in the engine's terms: no colours without a pattern, no background under a solid one
    (which shows only its foreground)."""
    if pattern == 8:
        return [8, "auto", "auto"]
    return [pattern, color_key(colors[0]), "-" if pattern == 10 else color_key(colors[1])]


def openpyxl_terms(cell):
    """openpyxl's reading of a cell in the terms of the engine's dump."""
    f, a = cell["font"], cell["alignment"]
    font = {"name": f["name"], "size": f["size"], "bold": f["bold"], "italic": f["italic"],
            "underline": UNDERLINES[f["underline"]], "strike": 0 if f["strike"] else 2,
            "script": SCRIPTS[f["script"]], "color": f["color"]}
    return {"type": cell["type"], "value": cell["value"], "formula": cell["formula"], "font": font_key(font),
            "fill": fill_key(PATTERNS[cell["fill"][0]], cell["fill"][1:]),
            "border": [[LINES[s], color_key(c)] for s, c in cell["border"]], "format": cell["format"],
            "alignment": [HORIZONTAL[a[0]], VERTICAL[a[1]], a[2], a[3], rotation(a[4]), a[5]],
            "protection": cell["protection"]}


def engine_terms(cell):
    """The engine's dump of a cell, its numbers as numbers (ints and doubles alike)."""
    kind, shown = cell["type"], cell["value"]
    if kind in ("int", "double"):
        kind, shown = "number", float(shown)
    elif kind == "datetime":
        shown = float(shown)
    out = {key: cell[key] for key in ("formula", "font", "fill", "border", "format", "alignment", "protection")}
    out["font"] = font_key(out["font"])
    out["fill"] = fill_key(out["fill"][0], out["fill"][1:])
    out["border"] = [[s, color_key(c) if s != 9 else "auto"] for s, c in out["border"]]
    out.update(type=kind, value=shown)
    return out


def file_runs(path):
    """The runs of each rich text cell as the package's XML gives them: {(sheet, cell): [(text, rPr)]},
    rPr the run's properties ({} for a run without them)."""
    z = zipfile.ZipFile(path)

    def xml(name):
        return ET.fromstring(z.read(name))

    def runs(element):
        out = []
        for r in element.findall(MAIN + "r"):
            props = {}
            rpr = r.find(MAIN + "rPr")
            for p in (rpr if rpr is not None else []):
                props[p.tag[len(MAIN):]] = dict(p.attrib)
            out.append(("".join(t.text or "" for t in r.findall(MAIN + "t")), props))
        return out

    def target(base, rel):
        folder = base.rpartition("/")[0]
        t = rel.get("Target")
        return t.lstrip("/") if t.startswith("/") else (folder + "/" + t if folder else t)

    rels = {r.get("Id"): r for r in xml("xl/_rels/workbook.xml.rels")}
    shared = []
    for r in rels.values():
        if r.get("Type").endswith("/sharedStrings"):
            shared = [runs(si) for si in xml(target("xl/workbook.xml", r)).findall(MAIN + "si")]
    out = {}
    for sheet in xml("xl/workbook.xml").find(MAIN + "sheets"):
        rel = rels[sheet.get(REL + "id")]
        if not rel.get("Type").endswith("/worksheet"):
            continue
        for c in xml(target("xl/workbook.xml", rel)).iter(MAIN + "c"):
            if c.get("t") == "s":
                found = shared[int(c.find(MAIN + "v").text)]
            elif c.get("t") == "inlineStr" and c.find(MAIN + "is") is not None:
                found = runs(c.find(MAIN + "is"))
            else:
                found = []
            if any(props for _, props in found):
                out[(sheet.get("name"), c.get("r"))] = found
    return out


def run_font(cell_font, props):
    """The font a run shows in the engine's terms: the cell's, with what the run's properties set."""
    font = dict(cell_font)
    for name, attrs in props.items():
        val = attrs.get("val")
        if name == "rFont":
            font["name"] = val
        elif name == "sz":
            font["size"] = float(val)
        elif name in ("b", "i"):
            font["bold" if name == "b" else "italic"] = val not in ("0", "false")
        elif name == "u":
            font["underline"] = UNDERLINES[val or "single"]
        elif name == "strike":
            font["strike"] = 2 if val in ("0", "false") else 0
        elif name == "vertAlign":
            font["script"] = SCRIPTS[val]
        elif name == "color":
            if "rgb" in attrs:
                font["color"] = "rgb:" + attrs["rgb"].upper()
            elif "theme" in attrs:
                font["color"] = color_key("theme:%s:%s" % (attrs["theme"], attrs.get("tint", 0)))
            elif "indexed" in attrs:
                font["color"] = "indexed:%d" % int(attrs["indexed"])
            else:
                font["color"] = "auto"
    return font


# The differences that remain: (source, part of the cell, cells or None for all, reason).
RESULTS = "openpyxl writes formulas without results: the engine calculates them, openpyxl reads none"
PREFIX = "the engine reads a known function's _xlfn. prefix as the function, openpyxl keeps the file's text"
ARRAY = "the other cells of an array formula: the engine gives them the array's formula, openpyxl its results"
SIDES = "Gnumeric writes a border's left and right as its start and end: the engine reads them as those sides, openpyxl not"
KNOWN = [
    ("openpyxl", "type", {"A7", "A8", "A11", "D2", "D4", "B2", "A4", "B4", "C4", "D4", "E4", "F4", "G1"}, RESULTS),
    ("openpyxl", "value", {"A7", "A8", "A11", "D2", "D4", "B2", "A4", "B4", "C4", "D4", "E4", "F4", "G1"}, RESULTS),
    ("openpyxl", "type", {"A13", "C2"},
     "openpyxl writes an empty text as an inline string without its <is>: the engine reads the empty "
     "text its type says, openpyxl no value"),
    ("openpyxl", "font", {"B2", "B9"},
     "a font without a name (and size) in the file: openpyxl reads none, the engine the default Calibri 11"),
    ("openpyxl", "formula", {"F4"}, PREFIX),
    ("openpyxl", "presence", {"G2"},
     "the cells of an array formula the file does not hold: the engine holds each, openpyxl none"),
    ("libreoffice/openpyxl", "formula", {"F4"}, PREFIX),
    ("libreoffice/openpyxl", "formula", {"G2"}, ARRAY),
    ("gnumeric/openpyxl", "formula", {"G2"}, ARRAY),
    ("gnumeric/openpyxl", "border", {"B5"}, SIDES),
    ("gnumeric/xlsxwriter", "border", {"A9", "B2"}, SIDES),
    ("gnumeric/openpyxl", "font", {"H5", "H6", "I5", "I6"},
     "the cells of a merged area the file does not hold: openpyxl makes them in the default style, "
     "the engine shows their column's (Gnumeric gives every column a style)"),
    ("gnumeric/openpyxl", "fill", {"H5", "H6", "I5", "I6"},
     "the cells of a merged area the file does not hold: openpyxl makes them in the default style, "
     "the engine shows their column's"),
]


def _has(program):
    return shutil.which(program) is not None


@unittest.skipUnless(TOOL and os.path.exists(TOOL), "TABRIX_ENGINE_TOOL is not set")
@unittest.skipUnless(has_openpyxl(), "/usr/bin/python3 has no openpyxl (python3-openpyxl)")
class ReadAsOpenpyxlReads(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.made = os.path.join(cls.tmp.name, "openpyxl.xlsx")
        run_openpyxl(OPENPYXL_WRITE, cls.made)
        # XlsxWriter's file, with the rich text openpyxl 3.0 does not write, for the converters too.
        cls.rich = os.path.join(cls.tmp.name, "xlsxwriter.xlsx")
        try:
            run_checked(["/usr/bin/python3", "-c", XLSXWRITER_WRITE, cls.rich, "shared"])
        except AssertionError:
            cls.rich = None

    def xlsxwriter(self, layout):
        path = self.path("xlsxwriter-%s.xlsx" % layout)
        try:
            run_checked(["/usr/bin/python3", "-c", XLSXWRITER_WRITE, path, layout])
        except AssertionError as e:
            if "No module named 'xlsxwriter'" in str(e):
                self.skipTest("/usr/bin/python3 has no xlsxwriter (python3-xlsxwriter)")
            raise
        return path

    def sources(self):
        """The files the converters convert: openpyxl's, and XlsxWriter's when it is installed."""
        return [("openpyxl", self.made)] + ([("xlsxwriter", self.rich)] if self.rich else [])

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.tmp.name, name)

    def differences(self, path):
        """Every (cell, part, engine's, openpyxl's) that differs; cells that only one reader has
        count with the part "presence"."""
        lines = [json.loads(line) for line in run_checked([TOOL, "dump", path], for_tool=True).splitlines()]
        default = next(line for line in lines if line.get("default"))
        rows = {(line["sheet"], line["row"]): line for line in lines if "row" in line}
        columns = {(line["sheet"], line["column"]): line for line in lines if "column" in line}
        engine = {(line["sheet"], line["cell"]): line for line in lines if "cell" in line}
        read = json.loads(run_openpyxl(OPENPYXL_READ, path))
        theirs = {(c["sheet"], c["cell"]): c for c in read if "cell" in c}
        runs = file_runs(path)
        out = []
        # Merged areas, row heights and hidden rows, by sheet.
        for sheet in (s for s in read if "merges" in s):
            name = sheet["sheet"]
            merges = sorted(line["merge"] for line in lines if line.get("sheet") == name and "merge" in line)
            if merges != sheet["merges"]:
                out.append(((name, None), "merges", merges, sheet["merges"]))
            heights = {str(line["row_of"]): [float(line["height"]), line["hidden"]] for line in lines
                       if line.get("sheet") == name and "row_of" in line}
            if heights != sheet["rows"]:
                out.append(((name, None), "rows", heights, sheet["rows"]))
        for key in sorted(set(engine) | set(theirs)):
            if key not in theirs:
                out.append((key, "presence", "engine", None))
                continue
            mine = engine.get(key)
            if mine is None:
                # A cell the engine does not store is empty and shows its row's, column's or the
                # default style.
                column = key[1].rstrip("0123456789")
                shown = rows.get((key[0], int(key[1][len(column):]))) or columns.get((key[0], column)) or default
                mine = dict(shown, type="empty", value="", formula="", runs=[])
            a, b = engine_terms(mine), openpyxl_terms(theirs[key])
            if a["type"] == b["type"] == "datetime":
                # Times to a millisecond: openpyxl's come through datetime's microseconds.
                a["value"], b["value"] = round(a["value"] * 86400000), round(b["value"] * 86400000)
            for part in ("type", "value", "formula", "font", "fill", "border", "format", "alignment", "protection"):
                if a[part] != b[part]:
                    out.append((key, part, a[part], b[part]))
            expected = [[text, run_font(a["font"], props)] for text, props in runs.get(key, [])]
            got = [[text, font_key(f)] for text, f in mine["runs"]]
            if got != expected:
                out.append((key, "runs", got, expected))
        return out

    def check(self, source, path):
        found = self.differences(path)
        known = [(part, cells, reason) for s, part, cells, reason in KNOWN if s == source]
        unexplained = [d for d in found
                       if not any(d[1] == part and (cells is None or d[0][1] in cells) for part, cells, _ in known)]
        self.assertEqual(unexplained, [], "%s: differences with no reason listed" % source)
        for part, cells, reason in known:
            self.assertTrue(any(d[1] == part and (cells is None or d[0][1] in cells) for d in found),
                            "%s: the listed difference of %s (%s) no longer shows" % (source, part, reason))

    def test_openpyxl(self):
        self.check("openpyxl", self.made)

    def test_xlsxwriter(self):
        for layout in ("shared", "inline"):
            with self.subTest(layout=layout):
                self.check("xlsxwriter/" + layout, self.xlsxwriter(layout))

    @unittest.skipUnless(_has("ssconvert"), "Gnumeric's ssconvert is not installed")
    def test_gnumeric(self):
        for name, source in self.sources():
            with self.subTest(source=name):
                path = self.path("gnumeric-%s.xlsx" % name)
                subprocess.run(["ssconvert", "-T", "Gnumeric_Excel:xlsx2", source, path], env=system_env(), check=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
                self.check("gnumeric/" + name, path)

    @unittest.skipUnless(_has("soffice"), "LibreOffice is not installed")
    def test_libreoffice(self):
        out = self.path("lo")
        sources = self.sources()
        subprocess.run(soffice_command(self.path("profile"), "--convert-to", "xlsx", "--outdir", out,
                                       *[source for _, source in sources]),
                       env=system_env(), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=180)
        for name, source in sources:
            with self.subTest(source=name):
                self.check("libreoffice/" + name, os.path.join(out, os.path.basename(source)))

    def test_engine(self):
        path = self.path("engine.xlsx")
        run_checked([TOOL, "write", path], for_tool=True)
        self.check("engine", path)


if __name__ == "__main__":
    unittest.main()
