"""The format's schema walked over the parts the engine models: from each part's root, every optional
attribute and every optional child of each element reached, one at a time, in a small package as Excel
writes it. The save keeps it (compared in the saved part, booleans and numbers in either form) or a
load warning names it; nothing is changed and nothing lost without a word. An element is walked into
only where its own case was kept (what is named whole names what it holds). Prints its counts."""

import os
import re
import sys
import unittest
import xml.etree.ElementTree as ET
import zipfile

import orvane.tabrix as t

from tests.python.book_support import OpenedFiles, recorded
from tests.python.file_support import excel_package, with_parts
from tests.support.xml_values import attributes, child_value, local_name, same_value

_REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(_REPO, "codegen"))
import xsd_schema  # noqa: E402

_SCHEMA = os.path.join(_REPO, "platform", "engine", "xlsx", "schema")
_MAIN = xsd_schema.SML
_RNS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
_VT = xsd_schema.VT

# Each part's content as a package holds it when no case fills it.
_BASE = {
    "workbook": ('<workbook xmlns="%s" xmlns:r="%s"><bookViews><workbookView/></bookViews><sheets>'
                 '<sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets><calcPr calcId="191029"/></workbook>'
                 % (_MAIN, _RNS)),
    "worksheet": ('<worksheet xmlns="%s" xmlns:r="%s"><sheetViews><sheetView workbookViewId="0"/></sheetViews>'
                  '<sheetFormatPr defaultRowHeight="15"/><sheetData><row r="1"><c r="A1"><v>1</v></c>'
                  '<c r="B1" t="s"><v>0</v></c></row><row r="2"><c r="A2" s="1"><v>3</v></c></row></sheetData>'
                  '<conditionalFormatting sqref="A1:A2"><cfRule type="expression" dxfId="0" priority="1">'
                  "<formula>A1&gt;0</formula></cfRule></conditionalFormatting>"
                  '<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>'
                  "</worksheet>" % (_MAIN, _RNS)),
    "styles": ('<styleSheet xmlns="%s"><numFmts count="1"><numFmt numFmtId="164" formatCode="0.0"/></numFmts><fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>'
               '<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/>'
               '</fill></fills><borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>'
               '<cellStyleXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/>'
               '<xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
               '<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="1"/>'
               '<xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs>'
               '<cellStyles count="2"><cellStyle name="Walk style" xfId="0"/><cellStyle name="Normal" xfId="1" builtinId="0"/>'
               '</cellStyles><dxfs count="1"><dxf><font><b/></font></dxf></dxfs></styleSheet>' % _MAIN),
    "strings": '<sst xmlns="%s" count="1" uniqueCount="1"><si><t>Walk</t></si></sst>' % _MAIN,
    "comments": ('<comments xmlns="%s"><authors><author>Ann</author></authors><commentList>'
                 '<comment ref="A1" authorId="0"><text><t>Note</t></text></comment></commentList></comments>' % _MAIN),
    "custom": ('<Properties xmlns="%s" xmlns:vt="%s"><property fmtid="{D5CDD505-2E9C-101B-9397-08002B2CF9AE}" '
               'pid="2" name="Walk"><vt:lpwstr>Walk</vt:lpwstr></property></Properties>' % (xsd_schema.CUSTOM, _VT)),
    "extended": ('<Properties xmlns="%s" xmlns:vt="%s"><Application>Microsoft Excel</Application></Properties>'
                 % (xsd_schema.EXTENDED, _VT)),
}
_PART_NAME = {"workbook": "xl/workbook.xml", "worksheet": "xl/worksheets/sheet1.xml", "styles": "xl/styles.xml",
              "strings": "xl/sharedStrings.xml", "comments": "xl/comments1.xml", "custom": "docProps/custom.xml",
              "extended": "docProps/app.xml"}

# Values of a form or range of their own, by attribute name (None: the attribute names a relationship
# or a part, which the walk does not make).
_VALUES = {
    "id": None, "sheetId": "1", "localSheetId": "0", "fontId": "0", "fillId": "0", "borderId": "0", "xfId": "0",
    "numFmtId": "164", "dxfId": "0", "authorId": "0", "r": None, "s": "1", "colId": "0", "pid": "3",
    "fmtid": "{D5CDD505-2E9C-101B-9397-08002B2CF9AE}", "guid": "{00000000-0001-0002-0003-000000000004}",
    "rgb": "FF123456", "spans": "1:2", "min": "2", "max": "3", "ref": "A1:B2", "sqref": "A1:B2",
    "activeCell": "B2", "topLeftCell": "B2", "workbookViewId": "0", "formatCode": "0.000", "name": "Walk",
    "zoomScale": "150", "zoomScaleNormal": "150", "zoomScalePageLayoutView": "150", "zoomScaleSheetLayoutView": "150",
    "scale": "90", "paperSize": "9", "textRotation": "45", "indent": "2", "outlineLevel": "1", "outlineLevelRow": "1",
    "outlineLevelCol": "1", "year": "2023", "month": "5", "day": "6", "hour": "7", "minute": "8", "second": "9",
    "ht": "20", "width": "20", "defaultColWidth": "12.5", "baseColWidth": "10", "defaultRowHeight": "18",
    "tabRatio": "700", "activeTab": "0", "firstSheet": "0", "calcId": "191029", "priority": "1", "rank": "5",
    "iconId": "1", "cm": "1", "vm": "1", "count": None, "uniqueCount": None, "shapeId": "1", "dpi": "120",
    "position": "0.5", "degree": "30", "left": "0.5", "right": "0.5", "top": "0.5", "bottom": "0.5", "header": "0.4",
    "footer": "0.4", "sz": "14", "family": "2", "charset": "128", "builtinId": "3", "iLevel": "1",
    "codePage": "1252", "spinCount": "1000", "firstPageNumber": "3", "fitToWidth": "2", "fitToHeight": "3",
    "copies": "2", "horizontalDpi": "300", "verticalDpi": "300", "paperHeight": "297mm", "paperWidth": "210mm",
    "password": "CC4B", "reservationPassword": "CC4B", "workbookPassword": "CC4B", "revisionsPassword": "CC4B",
    "xSplit": "2", "ySplit": "3", "lastEdited": "7", "lowestEdited": "7", "rupBuild": "27328", "appName": "xl",
    "stdDev": "2", "val": "2", "maxVal": "3", "percent": "1", "operator": None, "colorId": "10", "theme": "4",
    "indexed": "10", "tint": "0.5", "xWindow": "100", "yWindow": "100", "windowWidth": "20000", "windowHeight": "10000",
}
# Values of one element's attribute where the one by name says nothing there.
_ELEMENT_VALUES = {("c", "t"): "b", ("sortCondition", "ref"): "B1:B2", ("cfRule", "type"): "expression",
                   ("cfRule", "operator"): "lessThan", ("dataValidation", "operator"): "notBetween",
                   ("customFilter", "operator"): "notEqual", ("brk", "id"): "2", ("selection", "pane"): "topLeft",
                   ("filter", "val"): "1", ("dynamicFilter", "type"): "aboveAverage", ("pageSetup", "id"): None,
                   ("pane", "activePane"): "bottomLeft", ("protection", "locked"): "0", ("col", "style"): "1", ("selection", "pane"): None, ("cfRule", "operator"): "lessThan",
                   ("cfRule", "timePeriod"): "lastWeek", ("cfRule", "text"): "Walk"}
# What a save writes by its meaning, not as read: a row's spans (its cells' columns), a shared
# formula's index (each cell's own formula is written), the breaks' count (the breaks'), the parts'
# titles of the extended properties (made anew by the programs that show them).
_BY_MEANING = {("f", "si"), ("rowBreaks", "manualBreakCount"), ("colBreaks", "manualBreakCount"),
               ("Properties", "HeadingPairs"), ("Properties", "TitlesOfParts")}
_TEXT = {"definedName": "Sheet1!$A$1", "f": "1+1", "formula": "1", "formula1": "1", "formula2": "2", "v": "1", "t": "Walk", "author": "Ann",
         "i1": "2", "i2": "2", "i4": "2", "i8": "9007199254740993", "int": "2", "ui1": "2", "ui2": "2", "ui4": "4000000000",
         "ui8": "18000000000000000000", "uint": "2", "r4": "2.5", "r8": "2.5", "decimal": "2.25",
         "date": "2024-05-06T07:08:09Z", "filetime": "2024-05-06T07:08:09Z", "bool": "true", "cy": "1234.5",
         "error": "0x80004005", "clsid": "{00000000-0001-0002-0003-000000000004}", "lpstr": "Walk", "bstr": "Walk",
         "blob": "aGFzaA==", "oblob": "aGFzaA==", "stream": "aGFzaA==", "ostream": "aGFzaA==", "storage": "aGFzaA==",
         "ostorage": "aGFzaA==", "vstream": "aGFzaA=="}
# Attributes that say something only beside others, which a case sets with them.
_COMPANIONS = {("row", "s"): {"customFormat": "1"}, ("row", "customHeight"): {"ht": "20"},
               ("cfRule", "bottom"): {"type": "top10", "rank": "5"}, ("cfRule", "percent"): {"type": "top10", "rank": "5"},
               ("cfRule", "rank"): {"type": "top10"}, ("cfRule", "operator"): {"type": "cellIs"},
               ("cfRule", "text"): {"type": "containsText", "operator": "containsText"},
               ("cfRule", "timePeriod"): {"type": "timePeriod"}, ("cfRule", "stdDev"): {"type": "aboveAverage"},
               ("cfRule", "aboveAverage"): {"type": "aboveAverage"}, ("cfRule", "equalAverage"): {"type": "aboveAverage"},
               ("brk", "man"): {"max": "16383"}, ("dateGroupItem", "month"): {"dateTimeGrouping": "month"},
               ("dateGroupItem", "day"): {"dateTimeGrouping": "day", "month": "5"},
               ("dateGroupItem", "hour"): {"dateTimeGrouping": "hour", "month": "5", "day": "6"},
               ("dateGroupItem", "minute"): {"dateTimeGrouping": "minute", "month": "5", "day": "6", "hour": "7"},
               ("dateGroupItem", "second"): {"dateTimeGrouping": "second", "month": "5", "day": "6", "hour": "7",
                                             "minute": "8"},
               ("f", "ref"): {"t": "array"}, ("f", "aca"): {"t": "array", "ref": "A1"},
               ("f", "si"): {"t": "shared", "ref": "A1"}, ("pane", "xSplit"): {"activePane": "bottomRight"},
               ("selection", "pane"): {}, "tint": {"theme": "4"}}
# Elements whose least form the schema's required parts do not make valid (a vector's size and its items).
_LEAST = {
    "col": '<col xmlns="%s" min="3" max="4" width="20" customWidth="1"/>' % _MAIN,
    "rgbColor": '<rgbColor xmlns="%s" rgb="FF123456"/>' % _MAIN,
    "stop": '<stop xmlns="%s" position="1"><color rgb="FF123456"/></stop>' % _MAIN,
    "brk": '<brk xmlns="%s" id="2" max="16383" man="1"/>' % _MAIN,
    "hyperlink": '<hyperlink xmlns="%s" ref="A1" location="Sheet1!B2"/>' % _MAIN,
    "cellWatch": '<cellWatch xmlns="%s" r="B2"/>' % _MAIN,
    "dataValidation": ('<dataValidation xmlns="%s" type="whole" operator="greaterThan" sqref="A1"><formula1>1</formula1>'
                       "</dataValidation>" % _MAIN),
    "pane": '<pane xmlns="%s" ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"/>' % _MAIN,
    "oleObject": '<oleObject xmlns="%s" xmlns:r="%s" progId="Walk" shapeId="2" r:id="rId-none"/>' % (_MAIN, _RNS),
    "vector": '<vt:vector xmlns:vt="%s" size="1" baseType="lpstr"><vt:lpstr>Walk</vt:lpstr></vt:vector>' % _VT,
    "array": '<vt:array xmlns:vt="%s" lBounds="0" uBounds="0" baseType="i4"><vt:i4>1</vt:i4></vt:array>' % _VT,
    "vstream": '<vt:vstream xmlns:vt="%s" version="{00000000-0001-0002-0003-000000000004}">aGFzaA==</vt:vstream>' % _VT,
}


class _Walk:
    def __init__(self):
        self.schema = xsd_schema.Schema(_SCHEMA)

    def value(self, element, a):
        key = (element, a.name)
        if key in _ELEMENT_VALUES:
            return _ELEMENT_VALUES[key]
        kind = self.schema.kind(a.type)
        if a.name in _VALUES and not kind.startswith("(") and kind != "bool":
            v = _VALUES[a.name]
            return v if v is None or v != a.default else None
        if kind == "bool":
            return "0" if a.default in ("true", "1") else "1"
        if kind.startswith("("):  # "none" and "general" say nothing where there is no default
            return next((v for v in kind[1:-1].split("|") if v != a.default and v not in ("none", "general")), None)
        if kind in ("int", "uint"):
            return "3" if a.default == "2" else "2"
        return {"double": "2.5", "ref": "A1:B2", "sqref": "A1:B2", "hex": "CC4B", "base64": "aGFzaA=="}.get(kind, "Walk")

    def text(self, name, ct, simple=None):
        if name in _TEXT:
            return _TEXT[name]
        kind = self.schema.kind(simple) if simple else ""
        if kind == "bool":
            return "true"
        if kind.startswith("("):
            return kind[1:].split("|")[0]
        if kind in ("int", "uint", "double"):
            return "2"
        return "Walk" if simple is not None or (ct is not None and ct.text is not None) else None

    def presence_only(self, child):
        """Whether a child's own case is its presence: it has no optional attribute or child to walk (a
        flag's val, on by default, is its presence)."""
        ct = self.schema.complex_type(child.type) if child.type else None
        return ct is None or ct.name == "CT_BooleanProperty" or not any(not a.required for a in ct.attributes) and not any(
            c.optional and c.name != "extLst" for c in ct.children)

    def names_parts(self, el):
        return any(v == "rId-none" for e in el.iter() for v in e.attrib.values())

    def least(self, name, child, depth=0):
        """The least element of `child` (xsd_schema.Child) the schema allows: its required attributes
        and children."""
        if name in _LEAST:
            return ET.fromstring(_LEAST[name])
        ns = child.namespace or _MAIN
        el = ET.Element("{%s}%s" % (ns, name))
        ct = self.schema.complex_type(child.type) if child.type else None
        if ct is None:
            el.text = self.text(name, None, child.type) or "Walk"
            return el
        for a in ct.attributes:
            if a.required or a.name in ("ref", "sqref"):  # an area places what it holds
                v = self.value(name, a)
                v = "rId-none" if v is None and a.name == "id" else v or a.default or "1"
                el.set(a.name if not a.namespace else "{%s}%s" % (a.namespace, a.name), v)
        done = set()
        for c in ct.children:
            if c.optional or c.name in done or depth > 6:
                continue
            done.add(c.name)
            for _ in range(max(1, c.least)):
                el.append(self.least(c.name, c, depth + 1))
        text = self.text(name, ct, ct.text)
        if text is not None and not len(el):
            el.text = text
        return el


def _find(el, name):
    return next((c for c in el if local_name(c.tag) == name), None)


def _placed(walk, root, steps):
    """The element at the end of `steps` ((name, parent type, child)) under `root`, each one made where
    the part lacks it, in the schema's order, displacing the other options of its choice."""
    el = root
    for name, parent, child in steps:
        found = _find(el, name)
        if found is None:
            found = walk.least(name, child)
            _insert(el, parent, found, name)
        el = found
    return el


def _insert(el, parent, new, name):
    order = list(dict.fromkeys(c.name for c in parent.children))
    if name == "is":  # a cell's own text makes it a cell of inline text
        el.set("t", "inlineStr")
        for v in [c for c in el if local_name(c.tag) == "v"]:
            el.remove(v)
    if name in ("colorScale", "dataBar", "iconSet"):  # a rule of that type
        el.set("type", name)
    if name == "r":  # a text of runs holds its characters in them
        for c in [c for c in el if local_name(c.tag) == "t"]:
            el.remove(c)
    for group in parent.choices:
        if name in group:
            for c in list(el):
                if local_name(c.tag) in group and local_name(c.tag) != name:
                    el.remove(c)
    at = order.index(name) if name in order else len(order)
    index = len(el)
    for i, c in enumerate(el):
        if local_name(c.tag) in order and order.index(local_name(c.tag)) > at:
            index = i
            break
    el.insert(index, new)


def _package(part, text):
    data = excel_package([("Sheet1", "")], strings=["<t>Walk</t>"], styles="")
    parts = {_PART_NAME[p]: _BASE[p] for p in ("worksheet", "styles", "strings", "workbook")}
    parts[_PART_NAME[part]] = text
    rels, overrides = {}, {}
    if part == "comments":
        rels["xl/worksheets/_rels/sheet1.xml.rels"] = [("rId1", "comments", "../comments1.xml")]
        overrides["xl/comments1.xml"] = "application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml"
    elif part in ("custom", "extended"):
        kind = "custom-properties" if part == "custom" else "extended-properties"
        rels["_rels/.rels"] = [("rId9", kind, _PART_NAME[part])]
        overrides[_PART_NAME[part]] = "application/vnd.openxmlformats-officedocument.%s+xml" % kind
    return with_parts(data, parts, overrides, rels=rels)


def _outcome(case, saved, warnings):
    element, kind, name, value = case["element"], case["kind"], case["name"], case["value"]
    held = [e for e in saved.iter() if local_name(e.tag) in (element, "si" if element == "is" else element)
            ] if saved is not None else []
    if kind == "attribute":
        if any(name in attributes(e) and same_value(attributes(e)[name], value) for e in held):
            return "kept"
        changed = any(name in attributes(e) for e in held)
    else:
        children = [c for e in held for c in e if local_name(c.tag) == name]
        if children and (value is None or any(same_value(child_value(c), value) for c in children)):
            return "kept"
        changed = bool(children)
    around = "|".join(map(re.escape, case["path"]))
    word = re.compile(r"\b%s\b|\b(element|item|elements|items) (%s)\b" % (re.escape(name), around))
    if any(word.search(text) for text in warnings):
        return "named"
    return "changed" if changed else "lost"


@unittest.skipUnless(os.path.isdir(_SCHEMA), "the schema files are not beside the engine")
class SchemaWalk(OpenedFiles):
    maxDiff = None

    def run_case(self, case, i):
        options = t.LoadOptions()
        warnings = recorded(options)
        try:
            wb = t.Workbook(self.write("case%d.xlsx" % i, _package(case["part"], case["xml"])), options)
            path = self.saved(wb, "saved%d.xlsx" % i)
        except Exception as e:  # a refusal is a fault of its own
            return "refused", str(e)
        saved = None
        with zipfile.ZipFile(path) as z:
            names = z.namelist()
            part = _PART_NAME[case["part"]]
            if case["part"] == "comments":
                part = next((n for n in names if re.match(r"xl/comments\d*\.xml$", n)), part)
            if part in names:
                saved = ET.fromstring(z.read(part))
            # A cell's own text is saved as a shared string.
            if saved is not None and "is" in case["path"] and _PART_NAME["strings"] in names:
                saved.append(ET.fromstring(z.read(_PART_NAME["strings"])))
        return _outcome(case, saved, [text for _, text in warnings()]), ""

    def test_every_attribute_and_optional_child_is_kept_or_named(self):
        walk = _Walk()
        outcomes, faults, unmade, n = {}, [], 0, 0
        for part, namespace, root_name in xsd_schema.PARTS:
            root_type = walk.schema.complex_type(walk.schema.root(namespace, root_name))
            queue, seen = [((), root_type)], set()
            while queue:
                steps, ct = queue.pop(0)
                path = [root_name] + [s[0] for s in steps]
                element = path[-1]
                if (element, ct.name) in seen:
                    continue
                seen.add((element, ct.name))
                cases = []
                for a in ct.attributes:
                    value = None if a.required else walk.value(element, a)
                    if a.required:
                        continue
                    if value is None:
                        unmade += 1
                        continue
                    cases.append(("attribute", a.name, a, value))
                for c in dict((c.name, c) for c in ct.children).values():
                    if c.name == "extLst" or c.type is None:
                        continue
                    if not c.optional or not walk.presence_only(c):
                        # Walked into, its attributes and children its cases; one named whole (a probe of
                        # its least form) is one case, named.
                        least = walk.least(c.name, c)
                        if not walk.schema.complex_type(c.type) or walk.names_parts(least):
                            continue
                        root = ET.fromstring(_BASE[part])
                        el = _placed(walk, root, steps)
                        if _find(el, c.name) is None:
                            _insert(el, ct, least, c.name)
                            probe = {"part": part, "element": element, "kind": "child", "name": c.name, "value": None,
                                     "path": path, "xml": ET.tostring(root, encoding="unicode")}
                            if self.run_case(probe, n)[0] == "named":
                                n += 1
                                outcomes["named"] = outcomes.get("named", 0) + 1
                                continue
                        queue.append((steps + ((c.name, ct, c),), walk.schema.complex_type(c.type)))
                        continue
                    cases.append(("child", c.name, c, None))
                for kind, name, what, value in cases:
                    if (element, name) in _BY_MEANING:
                        outcomes["written by its meaning"] = outcomes.get("written by its meaning", 0) + 1
                        continue
                    root = ET.fromstring(_BASE[part])
                    el = _placed(walk, root, steps)
                    if kind == "attribute":
                        el.set(name if not what.namespace else "{%s}%s" % (what.namespace, name), value)
                        for k, v in _COMPANIONS.get((element, name), _COMPANIONS.get(name, {})).items():
                            el.set(k, v)
                    else:
                        if _find(el, name) is not None:
                            # the base holds it: kept as the base is, walked into
                            if what.type and walk.schema.complex_type(what.type):
                                queue.append((steps + ((name, ct, what),), walk.schema.complex_type(what.type)))
                            continue
                        new = walk.least(name, what)
                        if walk.names_parts(new):
                            unmade += 1
                            continue
                        _insert(el, ct, new, name)
                        value = child_value(new) if not len(new) else None
                        if value == "Walk" and new.text is None:
                            value = None
                    case = {"part": part, "element": element, "kind": kind, "name": name, "value": value,
                            "path": path, "xml": ET.tostring(root, encoding="unicode")}
                    result, why = self.run_case(case, n)
                    n += 1
                    outcomes[result] = outcomes.get(result, 0) + 1
                    if kind == "child" and result == "kept" and what.type and walk.schema.complex_type(what.type) and \
                            what.type[1] != "CT_BooleanProperty":
                        queue.append((steps + ((name, ct, what),), walk.schema.complex_type(what.type)))
                    if result in ("changed", "lost", "refused"):
                        faults.append("%s %s %s %s: %s %s" % (part, "/".join(path), kind, name, result, why[:120]))
        print("\nschema walk: %d cases, %s; %d attributes that name parts or other elements not made"
              % (n, ", ".join("%s %d" % kv for kv in sorted(outcomes.items())), unmade))
        self.assertEqual(faults, [])


class KeptKinds(OpenedFiles):
    """Things a file gives that the engine once dropped without a word, each read back through the API
    where it shows there and in the saved part."""

    def round_trip(self, part, text):
        options = t.LoadOptions()
        warnings = recorded(options)
        wb = t.Workbook(self.write("source.xlsx", _package(part, text)), options)
        path = self.saved(wb)
        return wb, self.part(path, _PART_NAME[part]), [w for _, w in warnings()]

    def test_custom_properties_keep_their_value_types(self):
        # (vt element, its text, the value the API reads)
        cases = [("ui4", "4000000000", 4000000000), ("i8", "9007199254740993", 9007199254740993), ("i1", "-5", -5),
                 ("ui8", "18000000000000000000", 1.8e19), ("r4", "2.5", 2.5), ("decimal", "2.25", 2.25),
                 ("cy", "1234.5", 1234.5), ("lpstr", "Walk", "Walk"), ("bstr", "Walk", "Walk"),
                 ("clsid", "{00000000-0001-0002-0003-000000000004}", "{00000000-0001-0002-0003-000000000004}"),
                 ("error", "0x80004005", "0x80004005"), ("blob", "aGFzaA==", "aGFzaA=="), ("empty", "", ""),
                 ("null", "", "")]
        props = "".join('<property fmtid="{D5CDD505-2E9C-101B-9397-08002B2CF9AE}" pid="%d" name="P%s">'
                        "<vt:%s>%s</vt:%s></property>" % (i + 2, vt, vt, text, vt) for i, (vt, text, _) in enumerate(cases))
        wb, saved, _ = self.round_trip("custom", _BASE["custom"].replace("</Properties>", props + "</Properties>"))
        read = {p.name: p.value for p in wb.custom_document_properties}
        written = {e.get("name"): (local_name(e[0].tag), e[0].text or "") for e in ET.fromstring(saved)}
        for vt, text, value in cases:
            with self.subTest(vt=vt):
                self.assertEqual(read["P" + vt], value)
                self.assertEqual(written["P" + vt][0], vt)
                self.assertTrue(same_value(written["P" + vt][1], text), written["P" + vt])
        # A value set again is written as its kind's own type.
        next(p for p in wb.custom_document_properties if p.name == "Pui4").value = "now text"
        self.assertIn("<vt:lpwstr>now text</vt:lpwstr>", self.part(self.saved(wb, "again.xlsx"), _PART_NAME["custom"]))

    def test_values_of_many_items_are_named(self):
        for vt in ("vector", "array", "vstream"):
            with self.subTest(vt=vt):
                prop = ('<property fmtid="{D5CDD505-2E9C-101B-9397-08002B2CF9AE}" pid="3" name="Many">%s</property>'
                        % _LEAST[vt].replace(' xmlns:vt="%s"' % _VT, ""))
                wb, _, warnings = self.round_trip("custom", _BASE["custom"].replace("</Properties>", prop + "</Properties>"))
                self.assertEqual([p.name for p in wb.custom_document_properties], ["Walk"])
                self.assertTrue(any('"Many" of the type %s' % vt in w for w in warnings), warnings)

    def test_workbook_settings_given_alone_and_conformance(self):
        book = _BASE["workbook"].replace("<workbook ", '<workbook conformance="transitional" ').replace(
            '<calcPr calcId="191029"/>', '<calcPr calcId="191029"/><smartTagPr/><webPublishing/>')
        _, saved, _ = self.round_trip("workbook", book)
        root = ET.fromstring(saved)
        self.assertEqual(root.get("conformance"), "transitional")
        self.assertEqual([local_name(c.tag) for c in root if local_name(c.tag) in ("smartTagPr", "webPublishing")],
                         ["smartTagPr", "webPublishing"])
        _, saved, warnings = self.round_trip("workbook", book.replace('"transitional"', '"strict"'))
        self.assertIsNone(ET.fromstring(saved).get("conformance"))
        self.assertTrue(any("conformance" in w for w in warnings), warnings)

    def test_sheet_sort_state_without_conditions(self):
        sheet = _BASE["worksheet"].replace("<pageMargins", '<sortState columnSort="1" ref="A1:B2"/><pageMargins')
        _, saved, _ = self.round_trip("worksheet", sheet)
        state = [e for e in ET.fromstring(saved) if local_name(e.tag) == "sortState"]
        self.assertEqual([(e.get("ref"), e.get("columnSort")) for e in state], [("A1:B2", "1")])

    def test_rows_keep_their_spans_and_a_stated_default_format(self):
        rows = ('<row r="1" spans="1:2"><c r="A1"><v>1</v></c><c r="B1"><v>2</v></c></row>'
                '<row r="2" spans="1:1" customFormat="1"><c r="A2"><v>3</v></c><c r="D2"><v>5</v></c></row>')
        sheet = re.sub(r"<sheetData>.*</sheetData>", "<sheetData>%s</sheetData>" % rows, _BASE["worksheet"])
        wb, saved, warnings = self.round_trip("worksheet", sheet)
        rows = {e.get("r"): e for e in ET.fromstring(saved).iter() if local_name(e.tag) == "row"}
        self.assertEqual(rows["1"].get("spans"), "1:2")
        self.assertEqual(rows["2"].get("spans"), "1:4")  # the columns its cells hold, whatever the file said
        self.assertEqual((rows["2"].get("customFormat"), rows["2"].get("s")), ("1", "0"))
        self.assertIsNone(rows["1"].get("customFormat"))
        self.assertEqual(warnings, [])

    def test_styles_that_name_no_format_are_named(self):
        sheet = _BASE["worksheet"].replace("<sheetData>", '<cols><col min="3" max="4" width="20" customWidth="1" style="7"/>'
                                           "</cols><sheetData>").replace('<row r="2">', '<row r="2" s="9" customFormat="1">')
        _, _, warnings = self.round_trip("worksheet", sheet)
        self.assertEqual(sorted(w.split(": ", 1)[1] for w in warnings),
                         ["there is no cell style 7 (the file holds 2); they get the default style",
                          "there is no cell style 9 (the file holds 2); it gets the default style"])

    def test_a_named_styles_apply_flags_are_kept(self):
        styles = _BASE["styles"].replace('<cellStyleXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/>',
                                         '<cellStyleXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" '
                                         'applyNumberFormat="0" applyFont="true" applyFill="0" applyBorder="0" '
                                         'applyAlignment="0" applyProtection="0"/>')
        _, saved, _ = self.round_trip("styles", styles)
        root = ET.fromstring(saved)
        named = {c.get("name"): int(c.get("xfId")) for c in root.iter() if local_name(c.tag) == "cellStyle"}
        xf = [x for x in root.iter() if local_name(x.tag) == "cellStyleXfs"][0][named["Walk style"]]
        self.assertEqual({k: v for k, v in xf.attrib.items() if k.startswith("apply")},
                         {"applyNumberFormat": "0", "applyFont": "1", "applyFill": "0", "applyBorder": "0",
                          "applyAlignment": "0", "applyProtection": "0"})
        # A style whose format changes holds other parts than the file's flags said: they are not written.
        wb, _, _ = self.round_trip("styles", styles)
        named_style = wb.get_named_style("Walk style")
        named_style.font.is_bold = True
        named_style.update()
        root = ET.fromstring(self.part(self.saved(wb), _PART_NAME["styles"]))
        named = {c.get("name"): int(c.get("xfId")) for c in root.iter() if local_name(c.tag) == "cellStyle"}
        xf = [x for x in root.iter() if local_name(x.tag) == "cellStyleXfs"][0][named["Walk style"]]
        self.assertNotIn("applyFont", xf.attrib)

    def test_a_files_indexed_colours_are_kept_and_shown(self):
        # The first entries too (a palette of 64 entries, 0 to 7 among them) and a list shorter than 64.
        entries = ['<rgbColor rgb="FF%06X"/>' % (0x010101 * i) for i in range(12)]
        entries[2], entries[10] = '<rgbColor rgb="FF112233"/>', '<rgbColor rgb="FF445566"/>'
        styles = _BASE["styles"].replace('<font><sz val="11"/>', '<font><sz val="11"/><color indexed="2"/>').replace(
            "</styleSheet>", "<colors><indexedColors>%s</indexedColors></colors></styleSheet>" % "".join(entries)).replace(
            '<fill><patternFill patternType="gray125"/></fill>',
            '<fill><patternFill patternType="solid"><fgColor indexed="10"/></patternFill></fill>')
        styles = styles.replace('<xf numFmtId="164" fontId="0" fillId="0"', '<xf numFmtId="164" fontId="0" fillId="1"')
        wb, saved, _ = self.round_trip("styles", styles)
        style = wb.worksheets.get(0).duvov.get(1, 0).get_style()
        self.assertEqual((style.font.color.r, style.font.color.g, style.font.color.b), (0x11, 0x22, 0x33))
        self.assertEqual((style.foreground_color.r, style.foreground_color.g, style.foreground_color.b), (0x44, 0x55, 0x66))
        listed = [e.get("rgb") for e in ET.fromstring(saved).iter() if local_name(e.tag) == "rgbColor"]
        self.assertEqual((len(listed), listed[2], listed[10], listed[11]), (64, "FF112233", "FF445566", "FF0B0B0B"))

    def test_a_protected_ranges_descriptors_given_as_elements(self):
        sheet = _BASE["worksheet"].replace("<conditionalFormatting", '<protectedRanges><protectedRange sqref="A1:B2" name="R1">'
                                           "<securityDescriptor>O:WDG:WDD:(A;;CC;;;WD)</securityDescriptor>"
                                           "<securityDescriptor>O:WDG:WDD:(A;;CC;;;BA)</securityDescriptor>"
                                           "</protectedRange></protectedRanges><conditionalFormatting")
        _, saved, _ = self.round_trip("worksheet", sheet)
        self.assertEqual([e.text for e in ET.fromstring(saved).iter() if local_name(e.tag) == "securityDescriptor"],
                         ["O:WDG:WDD:(A;;CC;;;WD)", "O:WDG:WDD:(A;;CC;;;BA)"])


if __name__ == "__main__":
    unittest.main()
