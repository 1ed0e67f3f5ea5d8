"""Run by the system interpreter, which has openpyxl: prints as JSON one case for each attribute and
each optional child that openpyxl's schema classes define for the elements of the workbook,
worksheet, styles, comments, shared strings and document property parts, each case the element's
XML (as the class writes it) with that one thing set to a valid value other than its default.

A case: {"part", "slot" (the element of the part it fills), "xml", "element" (the tag of the element
that holds the thing), "kind" ("attribute" or "child"), "name", "value"}."""

import datetime
import inspect
import json
import sys

from openpyxl.descriptors.base import Bool, Float, Integer, MinMax, NoneSet, Set, String, DateTime, Typed
from openpyxl.descriptors.excel import Relation
from openpyxl.descriptors.nested import Nested, NestedBool, NestedNoneSet, NestedSet, NestedMinMax
from openpyxl.descriptors.sequence import Sequence, NestedSequence
from openpyxl.descriptors.serialisable import Serialisable
from openpyxl.xml.functions import tostring

# Attributes whose default the schema sets to true where openpyxl's constructors leave them unset.
TRUE_BY_DEFAULT = {
    "showGridLines", "showRowColHeaders", "showZeros", "showOutlineSymbols", "showRuler", "showWhiteSpace",
    "defaultGridColor", "summaryBelow", "summaryRight", "autoPageBreaks", "showHorizontalScroll",
    "showVerticalScroll", "showSheetTabs", "autoFilterDateGrouping", "showObjects", "saveExternalLinkValues",
    "showInkAnnotation", "showBorderUnselectedTables", "fullPrecision", "calcOnSave", "concurrentCalc",
    "calcCompleted", "usePrinterDefaults", "scaleWithDoc", "alignWithMargins", "showButton",
    "published", "enableFormatConditionsCalculation", "autoRecover", "locked", "objects", "scenarios",
    "formatCells", "formatColumns", "formatRows", "insertColumns", "insertRows", "insertHyperlinks",
    "deleteColumns", "deleteRows", "sort", "autoFilter", "pivotTables", "gridLinesSet", "outline",
    "selectLockedCells", "selectUnlockedCells", "sheet", "autoCompressPictures", "showHorizontalScroll",
}
# The schema's defaults where openpyxl's constructors give another or none: a case sets a value
# other than the schema's, or it says nothing (by class and attribute where the name is not enough).
SCHEMA_DEFAULTS = {"showObjects": "all", "calcMode": "auto", "refMode": "A1", "fullCalcOnLoad": False,
                   "view": "normal", "pageOrder": "downThenOver", "showErrorMessage": False,
                   "showInputMessage": False, ("DataValidation", "operator"): "between"}
# Values of a form or range of their own, by attribute name: the generic ones would be invalid.
VALUES = {
    "topLeftCell": "B3", "activeCell": "B3", "sqref": "B3", "ref": "A1:B3", "zoomScale": 150,
    "zoomScaleNormal": 150, "zoomScalePageLayoutView": 150, "zoomScaleSheetLayoutView": 150, "colorId": 10,
    "paperSize": 9, "scale": 90, "tabRatio": 700, "xSplit": 2, "ySplit": 3, "activeCellId": 1,
    "rgb": "FF123456", "indexed": 10, "theme": 4, "tint": 0.5, "degree": 30, "textRotation": 45,
    "indent": 2, "relativeIndent": 1, "defaultThemeVersion": 153222, "calcId": 191029, "iterateCount": 50,
    "iterateDelta": 0.01, "concurrentManualCount": 2, "spinCount": 1000, "sz": 14, "family": 2,
    "charset": 128, "formatCode": "0.000", "numFmtId": 164, "baseColWidth": 10, "defaultColWidth": 12.5,
    "defaultRowHeight": 18, "outlineLevelRow": 1, "outlineLevelCol": 1, "firstPageNumber": 3,
    "fitToWidth": 2, "fitToHeight": 3, "horizontalDpi": 300, "verticalDpi": 300, "copies": 2,
    "left": 1.5, "right": 1.5, "top": 1.5, "bottom": 1.5, "header": 0.5, "footer": 0.5,
    "paperHeight": "297mm", "paperWidth": "210mm", "xWindow": 100, "yWindow": 100, "windowWidth": 20000,
    "windowHeight": 10000, "firstSheet": 1, "activeTab": 1, "lastEdited": "7", "lowestEdited": "7",
    "rupBuild": "27328", "appName": "xl", "codeName": "Vocab", "position": 0.5, "id": None, "localSheetId": 0,
    "authorId": 0, "shapeId": 1, "guid": "{00000000-0001-0002-0003-000000000004}", "colId": 0, "val": 2,
    "maxVal": 3, "dxfId": 0, "iconId": 1, "sheetId": 1, "priority": 1, "rank": 5, "stdDev": 2,
    "userName": "Vocab", "reservationPassword": "CC4B", "workbookPassword": "CC4B", "revisionsPassword": "CC4B",
    "password": "CC4B", "hashValue": "aGFzaA==", "saltValue": "c2FsdA==", "workbookHashValue": "aGFzaA==",
    "workbookSaltValue": "c2FsdA==", "revisionsHashValue": "aGFzaA==", "revisionsSaltValue": "c2FsdA==",
    "algorithmName": "SHA-512", "workbookAlgorithmName": "SHA-512", "revisionsAlgorithmName": "SHA-512",
    "workbookSpinCount": 1000, "revisionsSpinCount": 1000, "count": None, "uniqueCount": None,
    "builtinId": 3, "iLevel": 1, "xfId": 0, "fontId": 0, "fillId": 0, "borderId": 0, "name": "Vocab",
    "min": 2, "max": 3, "width": 20, "style": None, "alignment": None, "thickBot": True, "dyDescent": None, "type": None,
    "oleSize": "A1:C5", "outlineLevel": 1, "r": None, "spans": None, "ht": 20, "s": None,
}
DATE = datetime.datetime(2024, 5, 6, 7, 8, 9)
# Values of one class's attribute, where the one by name would say nothing there (a sort key over
# the whole range, a year no date has).
CLASS_VALUES = {("SortCondition", "ref"): "B2:B3", ("DateGroupItem", "year"): 2023}
# Defaults the schema gives one class's attribute that its constructor leaves unset: no case's value.
CLASS_DEFAULTS = {("CustomFilter", "operator"): "equal", ("SortCondition", "iconSet"): "3Arrows",
                  ("InlineFont", "vertAlign"): "baseline", ("Font", "vertAlign"): "baseline"}

# Constructor arguments of the classes that need some.
def _required():
    from openpyxl.packaging.workbook import ChildSheet
    from openpyxl.workbook.defined_name import DefinedName
    from openpyxl.styles.named_styles import _NamedCellStyle
    from openpyxl.styles.numbers import NumberFormat
    from openpyxl.styles.fills import Stop
    from openpyxl.styles.colors import Color
    from openpyxl.worksheet.hyperlink import Hyperlink
    from openpyxl.worksheet.datavalidation import DataValidation
    from openpyxl.comments.comment_sheet import CommentRecord
    from openpyxl.worksheet.filters import FilterColumn, CustomFilter, CustomFilters, SortCondition, SortState, DateGroupItem
    from openpyxl.worksheet.pagebreak import Break
    from openpyxl.cell.text import PhoneticText, PhoneticProperties
    from openpyxl.worksheet.views import Pane
    from openpyxl.worksheet.protection import SheetProtection
    return {
        ChildSheet: dict(name="Sheet1", sheetId=1, id="rId1"),
        DefinedName: dict(name="Rate", attr_text="Sheet1!$A$1"),
        _NamedCellStyle: dict(name="Vocab", xfId=1),
        NumberFormat: dict(numFmtId=164, formatCode="0.000"),
        Stop: dict(position=0, color=Color(rgb="FF123456")),
        Hyperlink: dict(ref="A1", location="Sheet1!B2"),
        DataValidation: dict(type="whole", sqref="A1", formula1="1"),
        CommentRecord: dict(ref="A1", authorId=0),
        FilterColumn: dict(colId=0),
        CustomFilter: dict(operator="greaterThan", val="1"),
        SortCondition: dict(ref="A2:A3"),
        # A sort state sorts by a key; two comparisons are joined; a date is named down to its grouping.
        SortState: dict(ref="A2:B3", sortCondition=[SortCondition(ref="A2:A3")]),
        CustomFilters: dict(customFilter=[CustomFilter(operator="greaterThan", val="1"),
                                          CustomFilter(operator="lessThan", val="5")]),
        DateGroupItem: dict(year=2024, month=5, day=6, hour=7, minute=8, second=9, dateTimeGrouping="second"),
        Break: dict(id=2),
        # A pane is there for a split: a window split below its third row.
        Pane: dict(ySplit=3),
        # Excel writes the element for a protected sheet only.
        SheetProtection: dict(sheet=True),
        PhoneticText: dict(sb=0, eb=1, t="a"),
        PhoneticProperties: dict(fontId=0),
    }


REQUIRED = _required()


def _concrete():
    from openpyxl.styles.fills import Fill, PatternFill, GradientFill
    return {Fill.__name__: (PatternFill, GradientFill)}


_CONCRETE = _concrete()


def _default(cls, name):
    try:
        p = inspect.signature(cls.__init__).parameters.get(name)
    except (TypeError, ValueError):
        return None
    return None if p is None or p.default is inspect.Parameter.empty else p.default


def _made(cls):
    return cls(**REQUIRED.get(cls, {}))


def _fitted(obj):
    """`obj` with what the thing a case set in it needs to mean it, as Excel writes it: a selection
    of a pane in a window that has that pane, an active area of the selection that holds the active
    cell."""
    from openpyxl.worksheet.views import Pane, Selection, SheetView
    if isinstance(obj, Selection) and obj.activeCellId:
        obj.sqref, obj.activeCell = "A1 B3", "B3"
    if isinstance(obj, SheetView) and obj.pane is None:
        pane = next((s.pane for s in obj.selection if s.pane not in (None, "topLeft")), None)
        if pane:
            obj.pane = Pane(xSplit=2 if "Right" in pane else None, ySplit=3 if "bottom" in pane else None,
                            topLeftCell="C4" if pane == "bottomRight" else "A4" if "bottom" in pane else "C1",
                            activePane=pane, state="frozen")
    return obj


def _set_alone(cls, name, value):
    """An object of `cls` made with `name` set to `value`. A colour writes only the attribute of its
    kind (rgb, indexed, theme or auto), which its constructor chooses: set after it, another kind
    would write the default rgb in its place. A tint, which Excel gives theme colours, tints one."""
    from openpyxl.styles.colors import Color
    if cls is Color and name in ("indexed", "theme", "auto"):
        return Color(**{name: value})
    if cls is Color and name == "tint":
        return Color(theme=VALUES["theme"], tint=value)
    obj = _made(cls)
    setattr(obj, name, value)
    return obj


def _value(cls, name, d):
    """A valid value of the descriptor `d` of `cls`.`name` other than its default, None for none."""
    default = SCHEMA_DEFAULTS.get((cls.__name__, name), SCHEMA_DEFAULTS.get(name, _default(cls, name)))
    if isinstance(d, Relation):
        return None
    if isinstance(d, (Bool, NestedBool)):
        # A child flag is off where the element is absent (a font's outline, unlike a border's).
        if default is None:
            default = name in TRUE_BY_DEFAULT and not isinstance(d, NestedBool)
        return not default
    if isinstance(d, (NoneSet, Set, NestedNoneSet, NestedSet)):
        schema = CLASS_DEFAULTS.get((cls.__name__, name))
        values = sorted(v for v in d.values if v is not None and v not in (default, schema, "none"))
        return values[0] if values else None
    if (cls.__name__, name) in CLASS_VALUES:
        return CLASS_VALUES[cls.__name__, name]
    if name in VALUES:
        return VALUES[name]
    if isinstance(d, (MinMax, NestedMinMax)):
        v = d.min + 1 if d.min is not None else 1
        return v if v != default else v + 1
    if isinstance(d, DateTime) or getattr(d, "expected_type", None) is datetime.datetime:
        return DATE
    if isinstance(d, (Integer,)) or getattr(d, "expected_type", None) is int:
        return 7 if default != 7 else 8
    if isinstance(d, Float) or getattr(d, "expected_type", None) is float:
        return 2.5
    if isinstance(d, String) or getattr(d, "expected_type", None) is str:
        return "Vocab"
    return None


def _tag(cls, fallback):
    tag = getattr(cls, "tagname", None)
    return tag if isinstance(tag, str) else fallback


def _xml(root, tagname):
    tree = root.to_tree(tagname) if tagname else root.to_tree()
    return tostring(tree).decode("utf-8")


class Walk:
    def __init__(self, part, slot, tagname, element=None):
        self.part, self.slot, self.tagname, self.element = part, slot, tagname, element or slot
        self.cases, self.unmade = [], []

    def add(self, root, path, kind, name, value):
        try:
            xml = _xml(root, self.tagname)
        except Exception as e:  # a value the class will not write
            self.unmade.append("%s %s/%s: %s" % (self.part, "/".join(path), name, e))
            return
        element = path[-1] if path else self.element
        self.cases.append(dict(part=self.part, slot=self.slot, xml=xml, element=element, kind=kind, name=name,
                               value=value if not isinstance(value, datetime.datetime) else value.isoformat()))

    def walk(self, cls, build, path, depth=0):
        """Each attribute and child of `cls` set alone; `build(obj)` is the slot's root holding `obj`."""
        for name in getattr(cls, "__attrs__", ()):
            self.set_alone(cls, name, build, path, "attribute", name.lstrip("_"))
        for name in getattr(cls, "__elements__", ()):
            d = cls.__dict__.get(name) or getattr(cls, name, None)
            child = getattr(d, "expected_type", None)
            tag = getattr(d, "name", name)
            if isinstance(child, type) and issubclass(child, Serialisable):
                if depth >= 4:
                    continue
                many = isinstance(d, (Sequence, NestedSequence))
                # A child of its own kind, or an item of a sequence, is written under the name of its place;
                # one of a wrapped list under its class's.
                tag = _tag(child, tag) if isinstance(d, NestedSequence) else (getattr(d, "name", None) or name)
                # An abstract child (a differential format's fill) is each of its kinds, under its own tag.
                for kind, at in [(k, _tag(k, tag)) for k in _CONCRETE.get(child.__name__, ())] or [(child, tag)]:
                    self.walk_child(cls, name, kind, many, build, path, at, depth)
            elif isinstance(d, Nested):
                self.set_alone(cls, name, build, path, "child", tag)

    def walk_child(self, cls, name, child, many, build, path, tag, depth):
        """The cases of the child `child` of `cls` (its member `name`), written as `tag`."""
        def with_child(c, cls=cls, name=name, many=many):
            obj = _made(cls)
            setattr(obj, name, [_fitted(c)] if many else _fitted(c))
            return build(_fitted(obj))
        try:
            made = with_child(_made(child))
        except Exception as e:
            self.unmade.append("%s %s/%s: %s" % (self.part, "/".join(path), tag, e))
            return
        # A child made of defaults says nothing of its own but that it is there: only one
        # that holds nothing else is a case; what the others hold are cases of their own.
        if not getattr(child, "__attrs__", ()) and not getattr(child, "__elements__", ()):
            self.add(made, path, "child", tag, "")
        self.walk(child, with_child, path + [tag], depth + 1)

    def set_alone(self, cls, name, build, path, kind, written):
        """The case of `cls`.`name` (an attribute or a child of a simple value, `written` as its name)."""
        value = _value(cls, name, cls.__dict__.get(name) or getattr(cls, name, None))
        if value is None:
            return
        try:
            obj = _set_alone(cls, name, value)
            root = build(obj)
        except Exception as e:
            self.unmade.append("%s %s/%s: %s" % (self.part, "/".join(path), written, e))
            return
        self.add(root, path, kind, written, str(value))


def cases():
    from openpyxl.packaging.workbook import WorkbookPackage, ChildSheet
    from openpyxl.worksheet.properties import WorksheetProperties
    from openpyxl.worksheet.views import SheetView
    from openpyxl.worksheet.dimensions import SheetFormatProperties
    from openpyxl.worksheet.protection import SheetProtection
    from openpyxl.worksheet.filters import AutoFilter
    from openpyxl.worksheet.page import PrintOptions, PageMargins, PrintPageSetup
    from openpyxl.worksheet.header_footer import HeaderFooter
    from openpyxl.worksheet.pagebreak import RowBreak, ColBreak
    from openpyxl.worksheet.hyperlink import Hyperlink
    from openpyxl.worksheet.datavalidation import DataValidation
    from openpyxl.styles.fonts import Font
    from openpyxl.styles.fills import PatternFill, GradientFill
    from openpyxl.styles.borders import Border
    from openpyxl.styles.cell_style import CellStyle
    from openpyxl.styles.named_styles import _NamedCellStyle
    from openpyxl.styles.differential import DifferentialStyle
    from openpyxl.styles.numbers import NumberFormat
    from openpyxl.comments.comment_sheet import CommentRecord
    from openpyxl.cell.text import Text
    from openpyxl.packaging.core import DocumentProperties
    walks = []

    def root(part, slot, cls, tagname=None, build=lambda o: o, element=None):
        w = Walk(part, slot, tagname, element)
        w.walk(cls, build, [])
        walks.append(w)

    # Two sheets, so that a view's first and active tabs may name the second.
    sheets = [ChildSheet(name="Sheet1", sheetId=1, id="rId1"), ChildSheet(name="Sheet2", sheetId=2, id="rId2")]
    w = Walk("workbook", "workbook", None, "workbook")
    for name in WorkbookPackage.__elements__:
        if name == "sheets":
            continue
        d = WorkbookPackage.__dict__[name]
        child = getattr(d, "expected_type", None)
        many = isinstance(d, NestedSequence)
        if isinstance(child, type) and issubclass(child, Serialisable):
            def build(c, name=name, many=many):
                return WorkbookPackage(sheets=sheets, **{name: [c] if many else c})
            w.walk(child, build, [_tag(child, name) if many else name])
        else:
            value = _value(WorkbookPackage, name, d)
            if value is not None:
                w.add(WorkbookPackage(sheets=sheets, **{name: value}), [], "child", d.name or name, str(value))
    walks.append(w)
    root("sheet", "sheetPr", WorksheetProperties)
    from openpyxl.worksheet.views import SheetViewList
    root("sheet", "sheetViews", SheetView, build=lambda v: SheetViewList(sheetView=[v]), element="sheetView")
    root("sheet", "sheetFormatPr", SheetFormatProperties)
    root("sheet", "sheetProtection", SheetProtection)
    root("sheet", "autoFilter", AutoFilter, build=lambda f: _with_ref(f))
    root("sheet", "printOptions", PrintOptions)
    root("sheet", "pageMargins", PageMargins)
    root("sheet", "pageSetup", PrintPageSetup)
    root("sheet", "headerFooter", HeaderFooter)
    root("sheet", "rowBreaks", RowBreak)
    root("sheet", "colBreaks", ColBreak)
    from openpyxl.worksheet.hyperlink import HyperlinkList
    root("sheet", "hyperlinks", Hyperlink, build=lambda h: HyperlinkList(hyperlink=[h]), element="hyperlink")
    from openpyxl.worksheet.datavalidation import DataValidationList
    root("sheet", "dataValidations", DataValidation, build=lambda v: DataValidationList(dataValidation=[v]),
         element="dataValidation")
    root("styles", "font", Font, build=lambda f: _font(f))
    root("styles", "fill", PatternFill, build=lambda f: _filled(f), element="patternFill")
    root("styles", "fill", GradientFill, build=lambda f: _filled(f), element="gradientFill")
    root("styles", "border", Border)
    root("styles", "xf", CellStyle, "xf")
    root("styles", "cellStyle", _NamedCellStyle)
    root("styles", "dxf", DifferentialStyle)
    root("styles", "numFmt", NumberFormat)
    root("comments", "comment", CommentRecord, build=lambda c: _commented(c))
    root("strings", "si", Text, "si", build=lambda t: _texted(t))
    root("core", "coreProperties", DocumentProperties)
    walks.append(_app())
    return walks


def _with_ref(f):
    if f.ref is None:
        f.ref = "A1:B3"
    return f


def _font(f):
    if f.name is None and f.sz is None:
        f.name, f.sz = "Calibri", 12
    return f


def _filled(f):
    from openpyxl.styles.fills import PatternFill
    if isinstance(f, PatternFill) and f.patternType is None:
        f.patternType = "solid"
    return f


def _commented(c):
    from openpyxl.cell.text import Text
    if c.text is None:
        c.text = Text(t="note")
    _texted(c.text)
    return c


def _texted(t):
    """A text that holds characters: its own, or each of its runs'."""
    if t.t is None and not t.r:
        t.t = "text"
    for run in t.r or ():
        if run.t is None:
            run.t = "run"
    return t


def _app():
    """The extended properties part's elements of a simple value, written as their class would."""
    from openpyxl.packaging.extended import ExtendedProperties
    w = Walk("app", "Properties", None)
    for name, p in inspect.signature(ExtendedProperties.__init__).parameters.items():
        d = ExtendedProperties.__dict__.get(name)
        if name == "self" or d is None or not isinstance(d, Nested):
            continue
        value = _value(ExtendedProperties, name, d)
        if value is None or p.default == value:
            continue
        text = ("true" if value else "false") if isinstance(value, bool) else str(value)
        w.cases.append(dict(part="app", slot="Properties", xml="<%s>%s</%s>" % (name, text, name), element="Properties",
                            kind="child", name=name, value=text))
    return w


if __name__ == "__main__":
    walks = cases()
    json.dump(dict(cases=[c for w in walks for c in w.cases], unmade=[u for w in walks for u in w.unmade]),
              sys.stdout)
