"""Writes cells.json, the cells of the files of Excel's outputs that test_engine_excel_outputs.py reads:
for each file with a CSV export of Excel's, each sheet's cells as the file stores them (kind, value,
number format, formula and its cached result) and what Excel's CSV exports show for each.

    PYTHONPATH=build/stage/python3.11 python3.11 tests/python/excel_outputs/regen.py [excel-outputs folder]

The folder defaults to ../shared/reference/excel-outputs beside the clone. Formulas a file shares
among cells are read through the module (the text each follower stands for); everything else is read
from the package's XML as Excel wrote it."""

import csv
import io
import json
import os
import posixpath
import re
import string
import sys
import zipfile
import xml.etree.ElementTree as ET

import orvane.tabrix as t

HERE = os.path.dirname(os.path.abspath(__file__))
M = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
R = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"
PR = "{http://schemas.openxmlformats.org/package/2006/relationships}"
# Texts longer than this are left out of the copy: they show as they are.
LONGEST_TEXT = 300
# Files of which only the first rows are kept: large_strings.xlsx repeats one formula 21,000 times
# (each text one letter longer) and lists 35,000 words.
ROWS_KEPT = {"large_strings.xlsx": 64}
ENCODINGS = ("utf-8", "cp1252")  # the three single-byte exports hold €, £ and ¥ of Windows-1252


def text_of(element):
    """The text of a string item or an inline string: its t, or its runs' t, without phonetic runs."""
    if element is None:
        return ""
    direct = element.find(M + "t")
    if direct is not None:
        return direct.text or ""
    return "".join(r.findtext(M + "t") or "" for r in element.findall(M + "r"))


def read_csv(path):
    data = open(path, "rb").read()
    for encoding in ENCODINGS:
        try:
            text = data.decode(encoding)
            break
        except UnicodeDecodeError:
            continue
    return list(csv.reader(io.StringIO(text, newline="")))


def part_path(base, target):
    if target.startswith("/"):
        return target[1:]
    return posixpath.normpath(posixpath.join(posixpath.dirname(base), target))


def relationships(z, part):
    rels = posixpath.join(posixpath.dirname(part), "_rels", posixpath.basename(part) + ".rels")
    if rels not in z.namelist():
        return {}
    return {r.get("Id"): part_path(part, r.get("Target")) for r in ET.fromstring(z.read(rels)).iter(PR + "Relationship")}


def read_book(path):
    z = zipfile.ZipFile(path)
    main = next(part_path("", r.get("Target")) for r in ET.fromstring(z.read("_rels/.rels")).iter(PR + "Relationship")
                if r.get("Type").endswith("/officeDocument"))
    book = ET.fromstring(z.read(main))
    rels = relationships(z, main)
    pr = book.find(M + "workbookPr")
    date1904 = pr is not None and pr.get("date1904") in ("1", "true")
    strings = []
    for target in rels.values():
        if target.endswith("sharedStrings.xml"):
            strings = [text_of(si) for si in ET.fromstring(z.read(target)).iter(M + "si")]
    codes, xfs = {}, []
    for target in rels.values():
        if target.endswith("styles.xml"):
            styles = ET.fromstring(z.read(target))
            for nf in styles.iter(M + "numFmt"):
                codes[int(nf.get("numFmtId"))] = nf.get("formatCode")
            cell_xfs = styles.find(M + "cellXfs")
            xfs = [int(xf.get("numFmtId", "0")) for xf in (cell_xfs if cell_xfs is not None else [])]
    names = []
    for dn in book.iter(M + "definedName"):
        if not dn.get("name", "").startswith("_xlnm"):
            names.append([dn.get("name"), dn.text or "", int(dn.get("localSheetId", "-1"))])
    sheets = []
    for s in book.iter(M + "sheet"):
        target = rels[s.get(R + "id")]
        sheets.append((s.get("name"), ET.fromstring(z.read(target)) if target in z.namelist() else None))
    return date1904, strings, codes, xfs, names, sheets


def cell_record(c, strings, codes, xfs):
    kind, value = c.get("t", "n"), c.findtext(M + "v")
    f = c.find(M + "f")
    xf = int(c.get("s", "0"))
    fmt_id = xfs[xf] if xf < len(xfs) else 0
    record = {"fmt": fmt_id}
    if fmt_id in codes:
        record["code"] = codes[fmt_id]
    if kind == "s":
        record["s"] = strings[int(value)]
    elif kind == "inlineStr":
        record["s"] = text_of(c.find(M + "is"))
    elif kind == "str":
        record["s"] = value or ""
    elif kind == "b":
        record["b"] = value == "1"
    elif kind == "e":
        record["e"] = value
    elif kind == "d":
        record["d"] = value
    elif value is not None:
        record["n"] = float(value)
    if f is not None:
        record["f"] = f.text or ""
        if f.get("t") == "array":
            record["array"] = f.get("ref")
        if f.get("t") == "shared":
            record["shared"] = True
    return record


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "..", "..", "shared", "reference",
                                                               "excel-outputs")
    exports = {}
    for year in ("2016", "2011"):
        for name in sorted(os.listdir(os.path.join(folder, "csv", year))):
            m = re.match(r"(.*)\.(\d+)\.csv$", name)
            if m:
                exports.setdefault(m.group(1), {}).setdefault(int(m.group(2)), {})[year] = \
                    read_csv(os.path.join(folder, "csv", year, name))
    out = {}
    files = os.path.join(folder, "files")
    for name in sorted(os.path.relpath(os.path.join(d, f), files) for d, _, fs in os.walk(files) for f in fs):
        path = os.path.join(files, name)
        date1904, strings, codes, xfs, names, sheets = read_book(path)
        by_excel = "Microsoft" in producer(path)
        if name not in exports and not (by_excel and any(r is not None and r.find(".//" + M + "f") is not None
                                                         for _, r in sheets)):
            continue
        engine_sheets = t.Workbook(path).worksheets
        book = {"date1904": date1904, "names": names, "by_excel": by_excel, "sheets": []}
        for index, (sheet_name, root) in enumerate(sheets):
            shown = exports.get(name, {}).get(index, {})
            cells, left_out = {}, set()
            if root is not None:
                engine_cells = None
                for c in root.iter(M + "c"):
                    record = cell_record(c, strings, codes, xfs)
                    if len(record.get("s", "")) > LONGEST_TEXT or row_of(c.get("r")) > ROWS_KEPT.get(name, 1 << 20):
                        left_out.add(c.get("r"))
                        continue
                    if record.get("shared"):
                        engine_cells = engine_cells or engine_sheets.get(sheet_name).duvov
                        record["f"] = engine_cells.get(c.get("r")).formula[1:]
                        del record["shared"]
                    cells[c.get("r")] = record
            top, left = first_place(root)
            for year, rows in shown.items():
                for r, row in enumerate(rows[:ROWS_KEPT.get(name, len(rows)) - top]):
                    for col, text in enumerate(row):
                        ref = "%s%d" % (column_name(left + col), top + r + 1)
                        if ref in left_out:
                            continue
                        if text and ref not in cells:
                            cells[ref] = {}
                        if ref in cells and (text or cells[ref]):
                            cells[ref]["shown" + year] = text
            for record in cells.values():  # one export's text, or both where they differ
                if record.get("shown2011") == record.get("shown2016") and "shown2016" in record:
                    del record["shown2011"]
            book["sheets"].append({"name": sheet_name, "exported": sorted(shown), "cells": cells})
        out[name] = book
    with open(os.path.join(HERE, "cells.json"), "w") as f:
        json.dump(out, f, ensure_ascii=False, sort_keys=True, separators=(",", ":"))
        f.write("\n")


def row_of(ref):
    return int(re.sub(r"^[A-Z]+", "", ref))


def first_place(root):
    """The row and column (from 0) where an export begins: the first of the sheet's used area, as its
    dimension gives it."""
    dimension = root.find(M + "dimension") if root is not None else None
    m = re.match(r"([A-Z]+)(\d+)", dimension.get("ref", "A1") if dimension is not None else "A1")
    column = 0
    for ch in m.group(1):
        column = column * 26 + ord(ch) - 64
    return int(m.group(2)) - 1, column - 1


def producer(path):
    z = zipfile.ZipFile(path)
    if "docProps/app.xml" not in z.namelist():
        return ""
    app = ET.fromstring(z.read("docProps/app.xml"))
    return app.findtext("{http://schemas.openxmlformats.org/officeDocument/2006/extended-properties}Application") or ""


def column_name(c):
    """The letters of a column (from 0): the exports reach no further than ZZ."""
    return (string.ascii_uppercase[c // 26 - 1] if c >= 26 else "") + string.ascii_uppercase[c % 26]


if __name__ == "__main__":
    main()
