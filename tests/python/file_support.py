"""Helpers the file tests share: the engine's file tool and the system interpreter's openpyxl run in
subprocesses, the scripts openpyxl runs, the programs that convert files and the test cases whose
files they read. It loads no module of the package (book_support.py has the helpers that do)."""

import functools
import zipfile
from xml.sax.saxutils import escape as xml_escape
import io
import json
import os
import random
import shutil
import subprocess
import tempfile
import unittest

from tests.python.support import soffice_command

TOOL = os.environ.get("TABRIX_ENGINE_TOOL", "")
SYSTEM_PYTHON = "/usr/bin/python3"

# Settings of the sanitizer build are for our own binaries, not for the system interpreter.
_NOT_PASSED = ("LD_PRELOAD", "PYTHONMALLOC", "PYTHONPATH", "PYTHONHOME", "PYTHONDONTWRITEBYTECODE")


def system_env(for_tool=False):
    env = {k: v for k, v in os.environ.items() if k not in _NOT_PASSED}
    if not for_tool:
        for k in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"):
            env.pop(k, None)
    return env


@functools.lru_cache(maxsize=None)
def has_openpyxl():
    if not os.path.exists(SYSTEM_PYTHON):
        return False
    r = subprocess.run([SYSTEM_PYTHON, "-c", "import openpyxl"], env=system_env(),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return r.returncode == 0


def run_checked(args, for_tool=False):
    r = subprocess.run(args, env=system_env(for_tool), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       universal_newlines=True, timeout=120)
    if r.returncode != 0:
        raise AssertionError("%s failed (%d): %s" % (args[0], r.returncode, r.stderr))
    return r.stdout


def run_openpyxl(script, *args):
    return run_checked([SYSTEM_PYTHON, "-c", script] + list(args))


def libreoffice_edits(case, jobs):
    """The outcomes of lo_edits.py doing the jobs in LibreOffice, each workbook saved where its job
    says; skips the test `case` where soffice or the system interpreter's uno is not installed."""
    if not shutil.which("soffice"):
        case.skipTest("soffice (LibreOffice) is not installed")
    probe = subprocess.run([SYSTEM_PYTHON, "-c", "import uno"], env=system_env(), stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    if probe.returncode != 0:
        case.skipTest("python3-uno is not installed")
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lo_edits.py")
    with tempfile.TemporaryDirectory() as profile:
        done = subprocess.run([SYSTEM_PYTHON, script, profile, json.dumps(jobs)], env=system_env(), check=True,
                              stdout=subprocess.PIPE, timeout=600)
    return json.loads(done.stdout)


# Reads a workbook with openpyxl twice (formulas, then cached values) and prints what it holds.
READ_SCRIPT = r'''
import datetime, json, sys
import openpyxl

path = sys.argv[1]
wb = openpyxl.load_workbook(path)
cached = openpyxl.load_workbook(path, data_only=True)

def plain(v):
    if isinstance(v, (datetime.datetime, datetime.date, datetime.time)):
        return {"datetime": v.isoformat()}
    return v

def color(c):
    return None if c is None or c.type != "rgb" else c.rgb

out = {"sheets": [], "names": []}
for ws in wb.worksheets:
    cv = cached[ws.title]
    sheet = {"title": ws.title, "state": ws.sheet_state, "cells": {}, "cached": {}, "styles": {},
             "merges": sorted(str(m) for m in ws.merged_cells.ranges),
             "widths": {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth},
             "hidden_columns": sorted(k for k, d in ws.column_dimensions.items() if d.hidden),
             "heights": {str(k): d.height for k, d in ws.row_dimensions.items() if d.height},
             "hidden_rows": sorted(k for k, d in ws.row_dimensions.items() if d.hidden),
             "comments": {}, "links": {}}
    for row in ws.iter_rows():
        for c in row:
            if c.value is not None:
                sheet["cells"][c.coordinate] = plain(c.value)
                sheet["cached"][c.coordinate] = plain(cv[c.coordinate].value)
            if c.has_style:
                f = c.font
                sheet["styles"][c.coordinate] = {
                    "font": [f.name, f.sz, bool(f.b), bool(f.i), color(f.color)],
                    "fill": [c.fill.fill_type, color(c.fill.fgColor)],
                    "left": [c.border.left.style, color(c.border.left.color)],
                    "bottom": c.border.bottom.style,
                    "align": [c.alignment.horizontal, c.alignment.vertical, bool(c.alignment.wrap_text)],
                    "format": c.number_format}
            if c.comment is not None:
                sheet["comments"][c.coordinate] = [c.comment.author, c.comment.text]
            if c.hyperlink is not None:
                sheet["links"][c.coordinate] = [c.hyperlink.target, c.hyperlink.location, c.hyperlink.tooltip]
    out["sheets"].append(sheet)
names = wb.defined_names
entries = list(names.definedName) if hasattr(names, "definedName") else list(names.values())
for n in entries:
    out["names"].append([n.name, n.attr_text, n.localSheetId])
for ws in wb.worksheets:
    for n in getattr(ws, "defined_names", {}).values() if isinstance(getattr(ws, "defined_names", None), dict) else []:
        out["names"].append([n.name, n.attr_text, wb.worksheets.index(ws)])
print(json.dumps(out))
'''

# Writes a workbook with openpyxl: values of every kind, formulas, styles and the sheet's parts.
WRITE_SCRIPT = r'''
import datetime, sys
import openpyxl
from openpyxl.comments import Comment
from openpyxl.styles import Alignment, Border, Font, PatternFill, Side
from openpyxl.styles.colors import Color
from openpyxl.workbook.defined_name import DefinedName

wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Numbers"
ws["A1"] = "label"
ws["B1"] = 42
ws["C1"] = 2.5
ws["D1"] = True
ws["E1"] = datetime.datetime(2024, 3, 1, 12, 30)
ws["F1"] = "=B1*2"
ws["G1"] = "#N/A"
ws["H1"] = "caf\u00e9 \u20ac"
ws["A2"] = "=SUM(B1:C1)"
ws["B2"] = '=H1&"!"'
ws["C2"] = 0.5
ws["C2"].number_format = "0%"
ws["A1"].font = Font(name="Arial", size=14, bold=True, color="FF112233")
ws["B1"].fill = PatternFill("solid", fgColor="FFAABBCC")
ws["C1"].border = Border(left=Side("thin", color="FF00FF00"), bottom=Side("double"))
ws["C1"].alignment = Alignment(horizontal="center", wrap_text=True)
ws["D1"].font = Font(color=Color(theme=4, tint=0.3999755851924192))
ws["A3"].comment = Comment("a note", "Ann")
ws["A4"] = "link"
ws["A4"].hyperlink = "https://example.com/"
ws.merge_cells("A6:C7")
ws.column_dimensions["B"].width = 20
ws.row_dimensions[3].height = 30
ws.row_dimensions[5].hidden = True
second = wb.create_sheet("Second")
second["A1"] = "x"
second["B1"] = "=Numbers!B1+1"
hidden = wb.create_sheet("Hidden")
hidden.sheet_state = "hidden"
wb.defined_names.append(DefinedName("Rate", attr_text="Numbers!$C$2"))
wb.save(sys.argv[1])
'''


needs_openpyxl = unittest.skipUnless(has_openpyxl(), "/usr/bin/python3 has no openpyxl (python3-openpyxl)")

# Prints {cell: [data type, value]} of the first sheet as openpyxl reads its values; dates as ISO text.
TYPED_SCRIPT = r'''
import datetime, json, sys, warnings
import openpyxl
warnings.simplefilter("ignore")
ws = openpyxl.load_workbook(sys.argv[1], data_only=True).worksheets[0]
out = {}
for row in ws.iter_rows():
    for c in row:
        v = c.value
        if v is None:
            continue
        if isinstance(v, (datetime.datetime, datetime.date, datetime.time)):
            v = v.isoformat()
        out[c.coordinate] = [c.data_type, v]
print(json.dumps(out))
'''

# Each program converts `source` into the XLSX file `out`; soffice gets a profile of its own.
CONVERTERS = [
    ("Gnumeric", "ssconvert", lambda source, out, profile: ["ssconvert", source, out]),
    ("LibreOffice", "soffice", lambda source, out, profile: soffice_command(
        profile, "--convert-to", "xlsx", "--outdir", os.path.dirname(out), source)),
]


_MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
_DOC_RELS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
_TYPES = {
    "xl/workbook.xml": "sheet.main",
    "xl/styles.xml": "styles",
    "xl/sharedStrings.xml": "sharedStrings",
}


def repacked(data, part, edit, compression=zipfile.ZIP_DEFLATED):
    """The package with `part` passed through `edit` (bytes to bytes)."""
    src = zipfile.ZipFile(io.BytesIO(data))
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", compression) as dst:
        for name in src.namelist():
            body = src.read(name)
            dst.writestr(name, edit(body) if name == part else body)
    return out.getvalue()


_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
_RELS_NS = "http://schemas.openxmlformats.org/package/2006/relationships"


def with_parts(data, parts=(), overrides=(), defaults=(), rels=()):
    """The package `data` with parts added or replaced ({name: text}), content types added
    ({part: type}, {extension: type}) and relationships added ({rels part: [(id, type, target)]})."""
    source = zipfile.ZipFile(io.BytesIO(data))
    content = {n: source.read(n).decode("utf-8") for n in source.namelist()}
    content.update(dict(parts))
    types = content["[Content_Types].xml"]
    for part, kind in dict(overrides).items():
        types = types.replace("</Types>", '<Override PartName="/%s" ContentType="%s"/></Types>' % (part, kind))
    for ext, kind in dict(defaults).items():
        types = types.replace("</Types>", '<Default Extension="%s" ContentType="%s"/></Types>' % (ext, kind))
    content["[Content_Types].xml"] = types
    for rels_part, entries in dict(rels).items():
        text = content.get(rels_part, '<Relationships xmlns="%s"></Relationships>' % _RELS_NS)
        added = "".join('<Relationship Id="%s" Type="%s%s" Target="%s"/>' % (rid, _REL, kind, target)
                        for rid, kind, target in entries)
        content[rels_part] = text.replace("</Relationships>", added + "</Relationships>")
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in content.items():
            z.writestr(name, text)
    return out.getvalue()


def four_letter_texts(count, length=12):
    """`count` shared string items of random texts over four letters (deflated some 4 times)."""
    rng = random.Random(5)
    letters = bytes(b"abcd"[rng.getrandbits(2)] for _ in range(count * length))
    return b"".join(b"<si><t>" + letters[i:i + length] + b"</t></si>" for i in range(0, len(letters), length))


# The forms XML allows a UTF-8 part of the main namespace to be written in besides: (name, bytes to bytes).
PART_FORMS = [
    ("UTF-16 with a byte order mark", lambda body: b"\xff\xfe" + body.decode().replace(
        'encoding="UTF-8"', 'encoding="UTF-16"').encode("utf-16-le")),
    ("CR LF line ends", lambda body: body.replace(b"<si>", b"\r\n<si>")),
    ("declared cp437", lambda body: body.replace(b'encoding="UTF-8"', b'encoding="cp437"')),
    ("declared TSCII", lambda body: body.replace(b'encoding="UTF-8"', b'encoding="TSCII"')),
    ("the Strict form", lambda body: body.replace(_MAIN.encode(), b"http://purl.oclc.org/ooxml/spreadsheetml/main")),
]


def declared_namespaces(package, count, rows):
    """The package with `count` namespace declarations after the main one on its first sheet, and
    A2 to A`rows + 1` holding their row numbers."""
    main = b'xmlns="' + _MAIN.encode() + b'"'
    names = b"".join(b' xmlns:n%d="urn:n%d"' % (i, i) for i in range(count))
    cells = b"".join(b'<row r="%d"><c r="A%d"><v>%d</v></c></row>' % (r, r, r) for r in range(2, rows + 2))
    return repacked(package, "xl/worksheets/sheet1.xml", lambda body: body.replace(main, main + names, 1).replace(
        b"</sheetData>", cells + b"</sheetData>", 1))


def number_format_styles(codes):
    """The content of a styles part as Excel writes it whose cell formats 1, 2, ... show the number
    format codes given, in order."""
    return cell_format_styles([(164 + i, code) for i, code in enumerate(codes)])


def cell_format_styles(formats):
    """The content of a styles part as Excel writes it whose cell formats 1, 2, ... show the number
    formats given, in order, as (id, code): a code for a format of the file's own, None for a
    built-in one."""
    codes = sorted({(i, code) for i, code in formats if code is not None})
    numfmts = "".join('<numFmt numFmtId="%d" formatCode="%s"/>' % (i, xml_escape(code, {'"': "&quot;"}))
                      for i, code in codes)
    xfs = "".join('<xf numFmtId="%d" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>' % i
                  for i, _ in formats)
    return ('<numFmts count="%d">%s</numFmts>'
            '<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>'
            '<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>'
            '<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>'
            '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
            '<cellXfs count="%d"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>%s</cellXfs>'
            '<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>'
            % (len(codes), numfmts, len(formats) + 1, xfs))


def excel_package(sheets, strings=(), styles=None, workbook_extra="", calc_pr="", parts=None, line_end="\r\n",
                  package_parts=None):
    """The bytes of a package as Excel writes it (CR LF after each declaration, or `line_end`):
    `sheets` is a list of (name, the worksheet's content inside <worksheet>), `strings` the shared
    strings' <si> content, `styles` the content of <styleSheet> (none when None), `workbook_extra`
    what the workbook part holds before its <sheets> and `calc_pr` after them; `parts` further parts
    of the workbook: {name under xl/: (content type, relationship type, bytes)}, written as given;
    `package_parts` parts the package's own relationships name (the document properties):
    {name: (content type, relationship type URI, bytes)}."""
    declaration = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>' + line_end
    texts = {}
    rels = []
    sheet_elements = []
    for i, (name, content) in enumerate(sheets, start=1):
        part = "xl/worksheets/sheet%d.xml" % i
        texts[part] = '<worksheet xmlns="%s" xmlns:r="%s">%s</worksheet>' % (_MAIN, _DOC_RELS, content)
        rels.append(("worksheet", "worksheets/sheet%d.xml" % i))
        sheet_elements.append('<sheet name="%s" sheetId="%d" r:id="rId%d"/>' % (name, i, i))
    if strings:
        texts["xl/sharedStrings.xml"] = '<sst xmlns="%s" count="%d" uniqueCount="%d">%s</sst>' % (
            _MAIN, len(strings), len(strings), "".join("<si>%s</si>" % s for s in strings))
        rels.append(("sharedStrings", "sharedStrings.xml"))
    if styles is not None:
        texts["xl/styles.xml"] = '<styleSheet xmlns="%s">%s</styleSheet>' % (_MAIN, styles)
        rels.append(("styles", "styles.xml"))
    parts = parts or {}
    rels += [(rel, name) for name, (_, rel, _) in sorted(parts.items())]
    texts["xl/workbook.xml"] = '<workbook xmlns="%s" xmlns:r="%s">%s<sheets>%s</sheets>%s</workbook>' % (
        _MAIN, _DOC_RELS, workbook_extra, "".join(sheet_elements), calc_pr)
    relationship = '<Relationship Id="rId%d" Type="%s/%s" Target="%s"/>'
    texts["xl/_rels/workbook.xml.rels"] = (
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">%s</Relationships>'
        % "".join(relationship % (i, _DOC_RELS, kind, target) for i, (kind, target) in enumerate(rels, start=1)))
    package_parts = package_parts or {}
    texts["_rels/.rels"] = (
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        + relationship % (1, _DOC_RELS, "officeDocument", "xl/workbook.xml")
        + "".join('<Relationship Id="rId%d" Type="%s" Target="%s"/>' % (i, rel, name)
                  for i, (name, (_, rel, _)) in enumerate(sorted(package_parts.items()), start=2))
        + "</Relationships>")
    overrides = "".join(
        '<Override PartName="/%s" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.%s+xml"/>'
        % (part, _TYPES.get(part, "worksheet")) for part in texts if part.startswith("xl/") and part.endswith(".xml"))
    overrides += "".join('<Override PartName="/xl/%s" ContentType="%s"/>' % (name, kind)
                         for name, (kind, _, _) in sorted(parts.items()))
    overrides += "".join('<Override PartName="/%s" ContentType="%s"/>' % (name, kind)
                         for name, (kind, _, _) in sorted(package_parts.items()))
    texts["[Content_Types].xml"] = (
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>%s</Types>' % overrides)
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", zipfile.ZIP_DEFLATED) as z:
        for name, content in texts.items():
            z.writestr(name, declaration + content)
        for name, (_, _, content) in parts.items():
            z.writestr("xl/" + name, content)
        for name, (_, _, content) in package_parts.items():
            z.writestr(name, content)
    return data.getvalue()


class TempFolder(unittest.TestCase):
    """A test case with a temporary folder of its own."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def path(self, name):
        return os.path.join(self.tmp.name, name)

    def write(self, name, data):
        """The path of `name` in the folder, holding `data` (bytes)."""
        path = self.path(name)
        with open(path, "wb") as f:
            f.write(data)
        return path


class Oracles(TempFolder):
    """Files read back by other programs: openpyxl, and the converters where installed."""

    def typed(self, path):
        return json.loads(run_openpyxl(TYPED_SCRIPT, path))

    def through(self, name, program, command, source):
        """`source` as the program reads it, saved by the program as XLSX; skips without the program."""
        if not shutil.which(program):
            self.skipTest("%s (%s) is not installed" % (name, program))
        folder = self.path(program)
        os.makedirs(folder, exist_ok=True)
        out = os.path.join(folder, os.path.splitext(os.path.basename(source))[0] + ".xlsx")
        # The system's programs run without the sanitizer settings of our own binaries.
        subprocess.run(command(source, out, self.path(program + "-profile")), env=system_env(), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=180, check=True)
        return out


# XlsxWriter's files: shared strings with rich runs, formats of columns and rows, formula results
# of each type; with constant_memory, the strings inline in the cells.
XLSXWRITER_WRITE = r'''
import datetime, sys, xlsxwriter
wb = xlsxwriter.Workbook(sys.argv[1], {"constant_memory": sys.argv[2] == "inline"})
ws = wb.add_worksheet("X")
red = wb.add_format({"bold": True, "font_color": "red"})
italic = wb.add_format({"italic": True, "font_name": "Courier New", "font_size": 9})
framed = wb.add_format({"border": 1, "border_color": "#00FF00", "align": "right", "valign": "vcenter",
                        "num_format": "0.000", "locked": False, "hidden": True, "font_name": "Arial",
                        "font_size": 10})
ws.set_column(3, 3, 12, wb.add_format({"bg_color": "yellow", "font_name": "Georgia"}))
ws.set_row(5, None, italic)
# Row by row: with constant_memory a row is written out once a later one is begun.
writes = [
    (0, 0, ws.write_number, 1), (0, 1, ws.write_rich_string, "plain ", red, "bold red", " tail"),
    (0, 3, ws.write_number, 7),
    (1, 0, ws.write_string, "text"), (1, 1, ws.write_rich_string, italic, "it", " plain", framed),
    (1, 3, ws.write_formula, "=D1+1", None, 8),
    (2, 0, ws.write_boolean, True), (2, 3, ws.write_string, "in a styled column"),
    (3, 0, ws.write_datetime, datetime.datetime(2024, 1, 2), wb.add_format({"num_format": "yyyy-mm-dd"})),
    (3, 3, ws.write_number, 9, red),
    (4, 0, ws.write_formula, "=A1*2", None, 2),
    (5, 0, ws.write_formula, "=#REF!", None, "#REF!"), (5, 4, ws.write_number, 4),
    (6, 0, ws.write_formula, '="a"&"b"', None, "ab"),
    (7, 0, ws.write_formula, "=1=1", None, True),
    (8, 0, ws.write_number, 2.5, framed),
]
for row, column, write, *args in writes:
    write(row, column, *args)
wb.close()
'''
