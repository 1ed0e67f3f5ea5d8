"""The format's vocabulary as an independent program describes it: for each attribute and optional
child that openpyxl's schema classes define for the workbook, worksheet, styles, comments, shared
strings and document property parts (vocabulary_cases.py, run by the system interpreter), a small
package that sets that one thing; the save keeps it (compared in the XML, booleans and numbers in
either form) or a load warning names it. Nothing is changed and nothing lost without a word."""

import ctypes
import datetime
import io
import json
import os
import re
import unittest
import xml.etree.ElementTree as ET
import zipfile

import orvane.tabrix as t

from tests.python.book_support import OpenedFiles, recorded
from tests.python.file_support import SYSTEM_PYTHON, excel_package, has_openpyxl, run_checked, with_parts
from tests.support.xml_values import attributes, child_value, local_name, same_value

_CASES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "vocabulary_cases.py")
_MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
_PKG_REL = "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties"

# The worksheet's elements in the order the format gives them, each with what a package holds when
# no case fills it.
_SHEET_SLOTS = [
    ("sheetPr", ""), ("sheetViews", '<sheetViews><sheetView workbookViewId="0"/></sheetViews>'),
    ("sheetFormatPr", '<sheetFormatPr defaultRowHeight="15"/>'),
    ("sheetData", '<sheetData><row r="1"><c r="A1" s="1"%s><v>%s</v></c><c r="B1"><v>2</v></c></row>'
                  '<row r="2"><c r="A2"><v>3</v></c></row><row r="3"><c r="A3"><v>4</v></c></row></sheetData>'),
    ("sheetProtection", ""), ("autoFilter", ""), ("conditionalFormatting", ""), ("dataValidations", ""),
    ("hyperlinks", ""), ("printOptions", ""),
    ("pageMargins", '<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>'),
    ("pageSetup", ""), ("headerFooter", ""), ("rowBreaks", ""), ("colBreaks", ""),
]
_STYLE_SLOTS = ["numFmt", "font", "fill", "border", "cellStyleXf", "xf", "cellStyle", "dxf"]
_BASE_STYLES = {
    "font": '<font><sz val="11"/><name val="Calibri"/></font>',
    "fill": '<fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill>',
    "border": "<border><left/><right/><top/><bottom/><diagonal/></border>",
    "cellStyleXf": '<xf numFmtId="0" fontId="0" fillId="0" borderId="0"/>',
    "cellStyle": '<cellStyle name="Normal" xfId="0" builtinId="0"/>',
}


def _styles(case):
    """The styles part holding the case's element, which the cell A1 (style 1) uses."""
    items = dict(_BASE_STYLES)
    slot, xml = case["slot"], case["xml"]
    ids = {"numFmtId": "0", "fontId": "0", "fillId": "0", "borderId": "0", "xfId": "0"}
    ids.update({"numFmt": {"numFmtId": "164"}, "font": {"fontId": "1"}, "fill": {"fillId": "2"},
                "border": {"borderId": "1"}, "cellStyle": {"xfId": "1"}}.get(slot, {}))
    items[slot] = items.get(slot, "") + xml
    if slot == "cellStyle":
        items["cellStyleXf"] += '<xf numFmtId="0" fontId="0" fillId="0" borderId="0"/>'
    xf = xml if slot == "xf" else "<xf %s/>" % " ".join('%s="%s"' % kv for kv in ids.items())
    lists = [("numFmts", "numFmt"), ("fonts", "font"), ("fills", "fill"), ("borders", "border"),
             ("cellStyleXfs", "cellStyleXf"), ("cellXfs", None), ("cellStyles", "cellStyle"), ("dxfs", "dxf")]
    out = ""
    for name, key in lists:
        body = items["cellStyleXf"] + xf if name == "cellXfs" else items.get(key, "")
        if name == "cellXfs":
            body = '<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>' + xf
        if body:
            out += "<%s>%s</%s>" % (name, body, name)
    return out


def _sheet(case=None):
    slots = dict(_SHEET_SLOTS)
    if case and case["part"] == "sheet":
        slots[case["slot"]] = case["xml"]
    if case and case["part"] == "styles" and case["slot"] == "dxf":
        slots["conditionalFormatting"] = ('<conditionalFormatting sqref="A1:A3"><cfRule type="cellIs" dxfId="0" '
                                          'priority="1" operator="greaterThan"><formula>1</formula></cfRule>'
                                          '</conditionalFormatting>')
    strings = case and case["part"] == "strings"
    slots["sheetData"] = slots["sheetData"] % (' t="s"' if strings else "", "0" if strings else "1")
    comments = case and case["part"] == "comments"
    return "".join(text for _, text in (
        [(k, slots[k]) for k, _ in _SHEET_SLOTS] + ([("legacyDrawing", "")] if comments else [])))


def _inner(xml):
    return re.sub(r"^<[^>]*>|</[^>]*>$", "", xml)


def package(case):
    """The bytes of a package as Excel writes it, with the case's element in its part."""
    part = case["part"]
    sheets = [("Sheet1", _sheet(case))] + ([("Sheet2", _sheet())] if part == "workbook" else [])
    data = excel_package(sheets, strings=[_inner(case["xml"])] if part == "strings" else (),
                         styles=_styles(case) if part == "styles" else _styles({"slot": "", "xml": ""}))
    if part == "workbook":
        data = with_parts(data, {"xl/workbook.xml": case["xml"]})
    elif part == "comments":
        comments = ('<comments xmlns="%s"><authors><author>Ann</author></authors><commentList>%s</commentList>'
                    "</comments>" % (_MAIN, case["xml"]))
        data = with_parts(data, {"xl/comments1.xml": comments},
                          {"xl/comments1.xml": "application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml"},
                          rels={"xl/worksheets/_rels/sheet1.xml.rels": [("rId1", "comments", "../comments1.xml")]})
    elif part == "core":
        data = with_parts(data, {"docProps/core.xml": case["xml"]},
                          {"docProps/core.xml": "application/vnd.openxmlformats-package.core-properties+xml"})
        data = _with_root_rel(data, "rId2", _PKG_REL, "docProps/core.xml")
    elif part == "app":
        text = ('<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties" '
                'xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes">%s</Properties>'
                % case["xml"])
        data = with_parts(data, {"docProps/app.xml": text},
                          {"docProps/app.xml": "application/vnd.openxmlformats-officedocument.extended-properties+xml"},
                          rels={"_rels/.rels": [("rId3", "extended-properties", "docProps/app.xml")]})
    return data


def _with_root_rel(data, rid, kind, target):
    source = zipfile.ZipFile(io.BytesIO(data))
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for name in source.namelist():
            body = source.read(name)
            if name == "_rels/.rels" and rid.encode() not in body:
                body = body.replace(b"</Relationships>", ('<Relationship Id="%s" Type="%s" Target="%s"/>'
                                                          "</Relationships>" % (rid, kind, target)).encode())
            z.writestr(name, body)
    return out.getvalue()


_SAVED_PART = {"workbook": "xl/workbook.xml", "sheet": "xl/worksheets/sheet1.xml", "styles": "xl/styles.xml",
               "strings": "xl/sharedStrings.xml", "core": "docProps/core.xml", "app": "docProps/app.xml"}


def _rich_texts(root):
    """The characters of each rich text below `root` (a shared string, a note's text): its t and its
    runs' t joined, without its phonetic runs'."""
    def pieces(el):
        for c in el:
            if local_name(c.tag) == "t":
                yield c.text or ""
            elif local_name(c.tag) == "r":
                yield from (t.text or "" for t in c if local_name(t.tag) == "t")
    return ["".join(pieces(el)) for el in root.iter() if local_name(el.tag) in ("si", "is", "text")]


# The values a save writes by their meaning, not as read, each with the test of what it writes: the
# core part's modified is the time of the save, as the program whose files these are writes it (the
# member reports the file's time until the save).
_WRITTEN_BY_MEANING = {
    ("core", "modified"): lambda text, saving: saving[0] <= _w3cdtf(text) <= saving[1],
}


def _w3cdtf(text):
    return datetime.datetime.strptime(text.strip(), "%Y-%m-%dT%H:%M:%SZ").replace(tzinfo=datetime.timezone.utc)


def outcome(case, saved, warnings, saving=None):
    """'kept', 'named', 'written', 'changed' or 'lost': the case's thing in the saved part and the load's
    warnings. 'written' is a value the save writes by its meaning, as it does (`saving`: the times
    the save began and ended)."""
    by_meaning = _WRITTEN_BY_MEANING.get((case["part"], case["name"]))
    if by_meaning and saving and saved is not None:
        held = [e for e in saved.iter() if local_name(e.tag) == case["name"]]
        if held and all(by_meaning(e.text or "", saving) for e in held):
            return "written"
    source = ET.fromstring(case["xml"]) if case["part"] != "app" else ET.fromstring("<Properties>%s</Properties>"
                                                                                   % case["xml"])
    element, name = case["element"], case["name"]
    # A text's characters are the same written plain or in a run without properties of its own.
    if (case["kind"], name) == ("child", "t") and element in ("si", "is", "text", "r") and saved is not None:
        if set(_rich_texts(saved)) & set(_rich_texts(source)):
            return "kept"
    wanted = [e for e in source.iter() if local_name(e.tag) == element]
    held = [e for e in saved.iter() if local_name(e.tag) == element] if saved is not None else []
    if case["kind"] == "attribute":
        value = next((attributes(e)[name] for e in wanted if name in attributes(e)), case["value"])
        if any(name in attributes(e) and same_value(attributes(e)[name], value) for e in held):
            return "kept"
        changed = any(name in attributes(e) for e in held)
    else:
        children = [c for e in held for c in e if local_name(c.tag) == name]
        given = next((c for e in wanted for c in e if local_name(c.tag) == name), None)
        given_value = None if given is None else child_value(given)
        if children and (given_value is None or any(same_value(child_value(c), given_value) for c in children)):
            return "kept"
        changed = bool(children)
    # Named itself, or with the element that holds it or an element around that (a list named whole).
    around = {element} | {local_name(e.tag) for e in source.iter() if any(local_name(d.tag) == element for d in e.iter())}
    around.discard(local_name(source.tag))
    word = re.compile(r"\b%s\b|\b(element|item) (%s)\b" % (re.escape(name), "|".join(map(re.escape, sorted(around)))))
    if any(word.search(text) for text in warnings):
        return "named"
    return "changed" if changed else "lost"


_libc = ctypes.CDLL(None)
_libc.time.restype = ctypes.c_long


def _stamp_earliest():
    """The earliest second a save begun now can stamp its file with. The C library's time() reads the
    kernel's coarse clock, up to a tick behind the one datetime reads: just past a second it still
    names the second before, so the bound is read from time() itself."""
    return datetime.datetime.fromtimestamp(_libc.time(None), datetime.timezone.utc)


def _stamp_latest():
    """The latest second a save that has ended can have stamped its file with."""
    return datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)


@unittest.skipUnless(has_openpyxl(), "/usr/bin/python3 has no openpyxl (python3-openpyxl)")
class IndependentVocabulary(OpenedFiles):
    maxDiff = None

    def test_every_attribute_and_child_is_kept_or_named(self):
        generated = json.loads(run_checked([SYSTEM_PYTHON, _CASES]))
        outcomes, faults = {}, []
        for i, case in enumerate(generated["cases"]):
            options = t.LoadOptions()
            warnings = recorded(options)
            where = "%s %s %s %s" % (case["part"], case["element"], case["kind"], case["name"])
            try:
                wb = t.Workbook(self.write("case%d.xlsx" % i, package(case)), options)
                began = _stamp_earliest()
                path = self.saved(wb, "saved%d.xlsx" % i)
                saving = (began, _stamp_latest())
            except Exception as e:  # a refusal is a fault of its own
                faults.append("%s: refused (%s)" % (where, e))
                continue
            part = _SAVED_PART.get(case["part"], "xl/comments1.xml")
            saved = None
            with zipfile.ZipFile(path) as z:
                names = z.namelist()
                if case["part"] == "comments":
                    part = next((n for n in names if re.match(r"xl/comments\d*\.xml$", n)), part)
                if part in names:
                    saved = ET.fromstring(z.read(part))
            result = outcome(case, saved, [text for _, text in warnings()], saving)
            outcomes[result] = outcomes.get(result, 0) + 1
            if result in ("changed", "lost"):
                faults.append("%s: %s (%s)" % (where, result, case["xml"][:200]))
        print("\nvocabulary: %d cases, %s; %d the schema classes would not write"
              % (sum(outcomes.values()), ", ".join("%s %d" % kv for kv in sorted(outcomes.items())),
                 len(generated["unmade"])))
        self.assertEqual(faults, [])


if __name__ == "__main__":
    unittest.main()
