"""Every read-write member the engine stands behind, walked from the API description: each given
values its kind allows (a flag flipped, every other member of an enumeration, numbers beside the
current one, NaN, the infinities, a negative and a huge one, a text), set, read back, and saved and
reopened in one workbook per round; a value refused must name the member or the value and leave the member as it was. The boolean and
enumeration arguments of the engine's methods are walked the same way: each value does something
of its own or the call refuses."""

import datetime
import io
import math
import os
import re
import sys
import unittest
import zipfile

import orvane.pictora as pictora
import orvane.tabrix as t

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "codegen"))

import apidesc  # noqa: E402

API = apidesc.load(os.path.join(REPO, "api"))
INT_KINDS = ("Int16", "Int32", "Int64")
FLOAT_KINDS = ("Single", "Double")


def area(text):
    first, _, last = text.partition(":")
    return t.CellArea.create_cell_area(first, last or first)


def reopened(wb):
    out = io.BytesIO()
    wb.save(out, t.SaveFormat.XLSX)
    return t.Workbook(io.BytesIO(out.getvalue()))


# ---- how each type is reached -----------------------------------------------------------------

def filled_sheet(wb, ws):
    """The objects a sheet's members hang on: values, a comment and a threaded one, rules of three
    kinds, a validation, a filter of three kinds, a hyperlink, a watch, panes, a protected range."""
    ws.duvov.get("A1").put_value(1)
    ws.duvov.get("A2").put_value("x")
    ws.comments.add("C3")
    formats = ws.conditional_formattings
    rules = formats[formats.add()]
    rules.add_area(area("A1:A5"))
    rules.add_condition(t.FormatConditionType.CELL_VALUE, t.OperatorType.GREATER_THAN, "3", None)
    rules.add_condition(t.FormatConditionType.TOP10)
    rules.add_condition(t.FormatConditionType.ABOVE_AVERAGE)
    v = ws.validations[ws.validations.add(area("B1:B3"))]
    v.type = t.ValidationType.WHOLE_NUMBER
    v.operator = t.OperatorType.BETWEEN
    v.formula1, v.formula2 = "1", "9"
    ws.auto_filter.range = "A1:C9"
    ws.auto_filter.custom(0, t.FilterOperatorType.EQUAL, "x")
    ws.auto_filter.add_filter(1, "y")
    ws.auto_filter.dynamic_filter(2, t.DynamicFilterType.ABOVE_AVERAGE)
    ws.hyperlinks.add("D4", 1, 1, "https://example.org/")
    ws.cell_watches.add("A1")
    ws.freeze_panes(2, 2, 1, 1)
    ws.allow_edit_ranges.add("r", 0, 0, 1, 1)
    ws.comments.add_threaded_comment("E5", "note", wb.worksheets.threaded_comment_authors[0])


def filled(wb, sheets=1):
    """A workbook of `sheets` filled sheets, a name, a link, a custom property, an author."""
    wb.worksheets.names.add("Nm")
    wb.worksheets.names[0].refers_to = "=Sheet1!$A$1"
    wb.worksheets.external_links.add("book.xlsx", ["S"])
    wb.custom_document_properties.add("p", "v")
    wb.worksheets.threaded_comment_authors.add("me", "", "")
    while len(wb.worksheets) < sheets:
        wb.worksheets.add()
    for i in range(sheets):
        filled_sheet(wb, wb.worksheets.get(i))
    if sheets > 1:  # a reference from another sheet, which edits of the first move or leave
        wb.worksheets.get(sheets - 1).duvov.get("A9").formula = "=Sheet1!C3"
    return wb


def cell_style(part=None):
    """A cell's style (or a part of it), which the cell takes again when the walk commits."""
    def reach(wb, ws):
        cell = ws.duvov.get("B2")
        style = cell.get_style()
        return (part(style) if part else style), lambda: cell.set_style(style)
    return reach


def live(get):
    return lambda wb, ws: (get(wb, ws), None)


def sheet_filter(kind):
    return live(lambda wb, ws: ws.auto_filter.filter_columns[kind].filter)


def rule(kind):
    return lambda wb, ws: ws.conditional_formattings[0][kind]


# The fixture of each engine type whose members the walk sets: how an object of it is reached in a
# filled workbook (and again after a reopen), on the sheet of the member walked (each member of a
# round has a sheet of its own), and what to call for the object's change to reach the workbook.
SAVED = {
    "Orvane.Tabrix.AboveAverage": live(lambda wb, ws: rule(2)(wb, ws).above_average),
    "Orvane.Tabrix.AutoFilter": live(lambda wb, ws: ws.auto_filter),
    "Orvane.Tabrix.BorderCollection": cell_style(lambda s: s.borders),
    "Orvane.Tabrix.Cell": live(lambda wb, ws: ws.duvov.get("B2")),
    "Orvane.Tabrix.CellWatch": live(lambda wb, ws: ws.cell_watches[0]),
    "Orvane.Tabrix.Column": live(lambda wb, ws: ws.duvov.columns.get_column_by_index(1)),
    "Orvane.Tabrix.Comment": live(lambda wb, ws: ws.comments[0]),
    "Orvane.Tabrix.CustomFilter": live(lambda wb, ws: ws.auto_filter.filter_columns[0].filter[0]),
    "Orvane.Tabrix.CustomFilterCollection": sheet_filter(0),
    "Orvane.Tabrix.Drawing.Shape": live(lambda wb, ws: ws.comments[0].comment_shape),
    "Orvane.Tabrix.Duvov": live(lambda wb, ws: ws.duvov),
    "Orvane.Tabrix.DxfCollection": live(lambda wb, ws: wb.worksheets.dxfs),
    "Orvane.Tabrix.DynamicFilter": sheet_filter(2),
    "Orvane.Tabrix.ExternalLink": live(lambda wb, ws: wb.worksheets.external_links[0]),
    "Orvane.Tabrix.FilterColumn": live(lambda wb, ws: ws.auto_filter.filter_columns[0]),
    "Orvane.Tabrix.Font": cell_style(lambda s: s.font),
    "Orvane.Tabrix.FormatCondition": live(rule(0)),
    "Orvane.Tabrix.FormulaSettings": live(lambda wb, ws: wb.settings.formula_settings),
    "Orvane.Tabrix.Hyperlink": live(lambda wb, ws: ws.hyperlinks[0]),
    "Orvane.Tabrix.MultipleFilterCollection": sheet_filter(1),
    "Orvane.Tabrix.Name": live(lambda wb, ws: wb.worksheets.names[0]),
    "Orvane.Tabrix.Outline": live(lambda wb, ws: ws.outline),
    "Orvane.Tabrix.PageSetup": live(lambda wb, ws: ws.page_setup),
    "Orvane.Tabrix.PaneCollection": live(lambda wb, ws: ws.get_panes()),
    "Orvane.Tabrix.Properties.BuiltInDocumentPropertyCollection": live(lambda wb, ws: wb.built_in_document_properties),
    "Orvane.Tabrix.Properties.DocumentProperty": live(lambda wb, ws: wb.custom_document_properties[0]),
    "Orvane.Tabrix.ProtectedRange": live(lambda wb, ws: ws.allow_edit_ranges[0]),
    "Orvane.Tabrix.Protection": live(lambda wb, ws: ws.protection),
    "Orvane.Tabrix.Range": live(lambda wb, ws: ws.duvov.create_range("B2:C3")),
    "Orvane.Tabrix.RangeCollection": live(lambda wb, ws: ws.duvov.ranges),
    "Orvane.Tabrix.Row": live(lambda wb, ws: ws.duvov.rows.get_row_by_index(1)),
    "Orvane.Tabrix.Style": cell_style(),
    "Orvane.Tabrix.ThreadedComment": live(lambda wb, ws: ws.comments.get_threaded_comments("E5")[0]),
    "Orvane.Tabrix.ThreadedCommentAuthor": live(lambda wb, ws: wb.worksheets.threaded_comment_authors[0]),
    "Orvane.Tabrix.ThreadedCommentAuthorCollection": live(lambda wb, ws: wb.worksheets.threaded_comment_authors),
    "Orvane.Tabrix.Top10": live(lambda wb, ws: rule(1)(wb, ws).top10),
    "Orvane.Tabrix.Validation": live(lambda wb, ws: ws.validations[0]),
    "Orvane.Tabrix.Workbook": live(lambda wb, ws: wb),
    "Orvane.Tabrix.WorkbookSettings": live(lambda wb, ws: wb.settings),
    "Orvane.Tabrix.Worksheet": live(lambda wb, ws: ws),
    "Orvane.Tabrix.WorksheetCollection": live(lambda wb, ws: wb.worksheets),
    "Orvane.Tabrix.WriteProtection": live(lambda wb, ws: wb.settings.write_protection),
}

def set_all(obj, **values):
    """Sets the members in the order given (keyword arguments keep their order from 3.6 on)."""
    for name, value in values.items():
        setattr(obj, name, value)


# Members that need another object or setting first, on their sheet: what the fixture does before
# the member is set (a rule's member that only a kind of rule holds).
FIRST = {
    ("Orvane.Tabrix.FormatCondition", "time_period"): lambda ws: setattr(rule(0)(None, ws), "type", t.FormatConditionType.TIME_PERIOD),
    ("Orvane.Tabrix.FormatCondition", "text"): lambda ws: set_all(rule(0)(None, ws), text="x", type=t.FormatConditionType.CONTAINS_TEXT),
    ("Orvane.Tabrix.FormatCondition", "formula2"): lambda ws: set_all(rule(0)(None, ws), formula2="9", operator=t.OperatorType.BETWEEN),
}

# Types whose objects belong to no workbook (options of a load or a save, a free-standing value):
# set and read back only.
ALONE = {
    "Orvane.Tabrix.AbstractTextLoadOptions": lambda wb: t.TxtLoadOptions(),
    "Orvane.Tabrix.DataSorter": lambda wb: wb.data_sorter,
    "Orvane.Tabrix.DefaultStyleSettings": lambda wb: t.LoadOptions().default_style_settings,
    "Orvane.Tabrix.FindOptions": lambda wb: t.FindOptions(),
    "Orvane.Tabrix.LoadFilter": lambda wb: t.LoadFilter(),
    "Orvane.Tabrix.LoadOptions": lambda wb: t.LoadOptions(),
    "Orvane.Tabrix.OoxmlSaveOptions": lambda wb: t.OoxmlSaveOptions(),
    "Orvane.Tabrix.SaveOptions": lambda wb: t.OoxmlSaveOptions(),
    "Orvane.Tabrix.StyleFlag": lambda wb: t.StyleFlag(),
    "Orvane.Tabrix.TabrixColor": lambda wb: wb.create_tabrix_color(),
    "Orvane.Tabrix.ThemeColor": lambda wb: t.ThemeColor(t.ThemeColorType.ACCENT1, 0.0),
    "Orvane.Tabrix.TwoColorGradient": lambda wb: t.TwoColorGradient(pictora.Color.from_argb(-1), pictora.Color.from_argb(-16777216), 0, 1),
    "Orvane.Tabrix.TxtLoadOptions": lambda wb: t.TxtLoadOptions(),
    "Orvane.Tabrix.TxtSaveOptions": lambda wb: t.TxtSaveOptions(),
    "Orvane.Tabrix.UnionRange": lambda wb: wb.worksheets.create_union_range("A1:B2,D4", 0),
}

# Types with engine setters that no workbook hands out alone, with the reason.
UNREACHED = {
    "Orvane.Tabrix.WarningInfo": "only a load's warning callback is handed one",
}

# Members the walk leaves out, with the reason.
LEFT_OUT = {
    ("Orvane.Tabrix.Workbook", "default_style"): "a Style object, walked through a cell's style",
    ("Orvane.Tabrix.Style", "name"): "a cell's style has no name of its own: the name it is set with names the "
                                      "named style the cell is based on (test_engine_members_held)",
}

# Kinds the walk gives no value of, with the reason.
KINDS_LEFT_OUT = {
    "class": "an object of a type of its own, whose members are walked there",
    "interface": "an object of a type of its own, whose members are walked there",
    "valuetype": "a CellArea, which its owner's methods set",
    "object": "a variant whose kind its owner decides",
    "bytes": "bytes of a format of their own (a password's hash, an image)",
    "array": "an array whose items are walked as the owner's members",
}


def engine_setters():
    """(type, property) of every instance property with a setter the engine stands behind."""
    for full, (entries, _) in sorted(API.engine.items()):
        marks = dict((e.name, e.mark) for e in entries)
        for p in API.types[full].properties:
            if p.writable and not p.static and marks.get("set_" + p.clr) == "":
                yield full, p


def kind_name(p):
    k = p.kind
    return k.name if k.cat in ("scalar", "bound") else k.cat


def candidates(p, before):
    """The values the walk gives a member that holds `before`: what its kind allows beside it."""
    k = p.kind
    if k.cat == "scalar" and k.name == "Boolean":
        return [not before]
    if k.cat == "bound" and k.name == "enum":
        enum = API.types[k.ref]
        members = [m.value for m in enum.members]
        return [v for v in members if v != int(before)]
    if k.cat == "scalar" and k.name in INT_KINDS:
        out = []
        for v in (before + 1, before - 1, -1, 2 ** 31 - 1):
            if v not in out and v != before:
                out.append(v)
        return out
    if k.cat == "scalar" and k.name in FLOAT_KINDS:
        return [before + 1, math.nan, math.inf, -math.inf, -1.0, 1e308]
    if k.cat == "scalar" and k.name == "String":
        return ["Walked text" if before != "Walked text" else "Other text"]
    if k.cat == "scalar" and k.name == "Char":
        return ["x" if before != "x" else "y"]
    if k.cat == "scalar" and k.name == "DateTime":
        return [datetime.datetime(2021, 3, 4, 5, 6, 7)]
    if k.cat == "pictora" and k.name == "Color":
        return [pictora.Color.from_argb(-0x00FF0100)]  # 0xFF00FF00
    return None


# ---- the values at the edges of each kind -------------------------------------------------------

INT_BITS = {"Int16": 16, "Int32": 32, "Int64": 64}
LONG_TEXT = "x" * 32767
LONG_FORMULA = "=" + "1+" * 16382 + "11"  # 32,767 characters
EDGE_DAYS = [datetime.datetime(1900, 1, 1), datetime.datetime(1900, 2, 28), datetime.datetime(9999, 12, 31)]


def edge_candidates(p, before):
    """The edges of a member's kind: both flags; every member of an enumeration and one past its
    last; a whole number's least and greatest, one past each, 0 and -1; NaN, the infinities and
    -0.0; an empty text and one of 32,767 characters; the first day, the day before the one that
    never was (1900-02-29) and the last day."""
    k = p.kind
    if k.cat == "scalar" and k.name == "Boolean":
        return [True, False]
    if k.cat == "bound" and k.name == "enum":
        members = sorted(set(m.value for m in API.types[k.ref].members))
        return members + [members[-1] + 1]
    if k.cat == "scalar" and k.name in INT_BITS:
        top = 2 ** (INT_BITS[k.name] - 1)
        return [-top, top - 1, top, -top - 1, 0, -1]
    if k.cat == "scalar" and k.name in FLOAT_KINDS:
        return [1.5, math.nan, math.inf, -math.inf, -0.0]
    if k.cat == "scalar" and k.name == "String":
        return ["", LONG_TEXT]
    if k.cat == "scalar" and k.name == "DateTime":
        return list(EDGE_DAYS)
    return candidates(p, before)


def passed(kind, value):
    """What a member receives of `value`: a whole number past its kind's width is passed as its low
    bits (the binding checks no range)."""
    bits = 32 if kind.cat == "bound" and kind.name == "enum" else INT_BITS.get(kind.name)
    if bits and isinstance(value, int) and not isinstance(value, bool):
        low = value & (2 ** bits - 1)
        return low - 2 ** bits if low >= 2 ** (bits - 1) else low
    return value


def comparable(value):
    """A value as two reads of one member compare."""
    if isinstance(value, pictora.Color):
        return ("argb", value.to_argb())
    if isinstance(value, float) and math.isnan(value):
        return "NaN"
    if isinstance(value, datetime.datetime):
        return value.replace(tzinfo=None)
    if isinstance(value, int) and not isinstance(value, bool):
        return int(value)
    return value


def same(a, b):
    a, b = comparable(a), comparable(b)
    if a in ("", None) and b in ("", None):
        return True  # an empty text is no text: the member reads None
    if isinstance(a, float) and isinstance(b, float):
        return a == b or math.isclose(a, b, rel_tol=1e-12)  # a unit's conversion there and back
    return a == b


# Refusals whose message names the rule broken in other words, with the words.
MESSAGES = {
    ("Orvane.Tabrix.Column", "is_collapsed"): "not in a group",
    ("Orvane.Tabrix.Row", "is_collapsed"): "not in a group",
    ("Orvane.Tabrix.FilterColumn", "filter_type"): "set by the auto-filter's methods",
    ("Orvane.Tabrix.WorksheetCollection", "active_sheet_index"): "Index was out of range",
    ("Orvane.Tabrix.Workbook", "ribbon_xml"): "The ribbon XML is not well-formed",
}


def value_texts(value):
    """The ways a refusal may write the value it was given."""
    if isinstance(value, float):
        if math.isnan(value):
            return ["NaN"]
        if math.isinf(value):
            return ["Infinity"]
        return [repr(value), "%g" % value, "%G" % value]
    return [str(value)]


def names_member_or_value(message, full, p, value):
    words = MESSAGES.get((full, p.python_name))
    if words and words in message:
        return True
    return p.clr in message or p.python_name in message or any(text in message for text in value_texts(value))


# Refusals of a member's change whatever the value (a member that holds one value, or none in this
# state): they name the member only.
WHATEVER_THE_VALUE = ("System.NotSupportedException", "System.InvalidOperationException")


def names_member_and_value(message, full, p, value):
    """At the edges a refusal names the member, and the value unless the member refuses any."""
    member = p.clr in message or p.python_name in message
    if any(kind in message for kind in WHATEVER_THE_VALUE):
        return member
    words = MESSAGES.get((full, p.python_name))
    texts = value_texts(value) + value_texts(passed(p.kind, value))
    if isinstance(value, str) and len(value) > 100:
        texts = [value[:100], "{:,}".format(len(value))]  # the text quoted, or its length
    if isinstance(value, float) and value == 0:
        texts.append("0")
    return member and (value == "" or bool(words and words in message) or any(text in message for text in texts))


def read(obj, name):
    """A member's value, or what its read raises."""
    try:
        return getattr(obj, name)
    except RuntimeError as e:
        return ("raises", str(e))


def read_reached(reach, wb, ws, name):
    """A member's value on the object reached again, or what the reach raises (the object is gone)."""
    try:
        obj = reach(wb, ws)[0]
    except (IndexError, RuntimeError) as e:
        return ("not reached", str(e))
    return read(obj, name)


# Members whose value no file holds: a setting of the process or of the object in memory. Set and
# read back; not looked for after a reopen.
NOT_IN_FILE = {
    ("Orvane.Tabrix.Duvov", "memory_setting"): "how the engine keeps cells in memory",
    ("Orvane.Tabrix.WorkbookSettings", "memory_setting"): "how the engine keeps cells in memory",
    ("Orvane.Tabrix.WorkbookSettings", "significant_digits"): "the digits a save writes of a number",
    ("Orvane.Tabrix.DxfCollection", "capacity"): "a list's capacity",
    ("Orvane.Tabrix.RangeCollection", "capacity"): "a list's capacity",
    ("Orvane.Tabrix.WorkbookSettings", "number_decimal_separator"): "the separators numbers are read and shown with",
    ("Orvane.Tabrix.WorkbookSettings", "number_group_separator"): "the separators numbers are read and shown with",
}

# Members a save does not keep yet in every case the walk makes, with the case.
UNMENDED = {
    ("Orvane.Tabrix.FormatCondition", "priority"): "a priority another rule of the sheet has is made unique",
    ("Orvane.Tabrix.FormatCondition", "operator"): "a cell-value rule's operator None is saved as none (Between)",
    ("Orvane.Tabrix.Validation", "operator"): "the operator None is saved as none (Between)",
}

# Values a save writes as another, with what is read back: an empty calculation id stands for the
# writer's own.
SAVED_AS = {
    ("Orvane.Tabrix.FormulaSettings", "calculation_id", ""): "124519",
    ("Orvane.Tabrix.WorkbookSettings", "calculation_id", ""): "124519",
}


def twips(per_unit):
    return lambda v: round(v * per_unit) / per_unit


# Members that keep the nearest value of what they hold: the value they read for the one set.
SNAPS = {
    **{("Orvane.Tabrix.WorkbookSettings", "window_%s_%s" % (edge, unit)): twips(per)
       for edge in ("left", "top", "width", "height") for unit, per in (("inch", 1440), ("cm", 1440 / 2.54))},
    **{("Orvane.Tabrix.WorkbookSettings", "window_%s" % edge): twips(1) for edge in ("left", "top", "width", "height")},
}

# Members set in a workbook of their own and not saved, with the reason.
SET_ALONE = {
    ("Orvane.Tabrix.WorkbookSettings", "password"): "an open password: the XLSX writer cannot encrypt a file",
}

# Members whose reading back is not the value set, with what it is instead.
WRITE_ONLY = {
    ("Orvane.Tabrix.WorkbookSettings", "password"): None,
    ("Orvane.Tabrix.Protection", "password"): None,
    ("Orvane.Tabrix.ProtectedRange", "password"): None,
    ("Orvane.Tabrix.LoadOptions", "password"): None,
}

# Values of a text member that its kind does not tell: a formula.
FORMULA = "=1+2"
TEXTS = {
    ("Orvane.Tabrix.Cell", "formula"): FORMULA,
    ("Orvane.Tabrix.Cell", "formula_local"): FORMULA,
    ("Orvane.Tabrix.Cell", "r1c1_formula"): FORMULA,
    ("Orvane.Tabrix.Name", "refers_to"): FORMULA,
    ("Orvane.Tabrix.Name", "r1c1_refers_to"): FORMULA,
}

# Values that do something of their own, which the walk does not read back.
EFFECTS = {
    ("Orvane.Tabrix.DynamicFilter", "dynamic_filter_type", int(t.DynamicFilterType.NONE)): "None takes the filter away",
}

# Types whose objects are the workbook's (one for all sheets): their members share one object.
PER_BOOK = {"Orvane.Tabrix." + n for n in (
    "Workbook", "WorkbookSettings", "WorksheetCollection", "FormulaSettings", "DxfCollection", "ExternalLink", "Name",
    "ThreadedCommentAuthor", "ThreadedCommentAuthorCollection", "Properties.BuiltInDocumentPropertyCollection",
    "Properties.DocumentProperty", "WriteProtection", "Worksheet")}


class Walk(object):
    """One round per value index over one type's members: every member given its k-th candidate,
    each on a sheet of its own, in one workbook that is saved and reopened once (and, at the
    edges, whose sheets are copied once)."""

    def __init__(self, test, edges=False):
        self.test = test
        self.edges = edges
        self.counts = {"members": 0, "values": 0, "kept": 0, "refused": 0, "live only": 0, "left out": 0}
        if edges:
            self.counts["copied"] = 0
        self.faults = []
        self.left_out = []
        self.kinds = {}

    def fault(self, full, p, value, what):
        self.faults.append("%s.%s = %r: %s" % (full.split(".")[-1], p.python_name, value, what))

    def members(self):
        by_type = {}
        for full, p in engine_setters():
            self.counts["members"] += 1
            reason = LEFT_OUT.get((full, p.python_name)) or KINDS_LEFT_OUT.get(kind_name(p)) or UNREACHED.get(full)
            if reason is not None:
                self.counts["left out"] += 1
                self.left_out.append("%s.%s: %s" % (full, p.python_name, reason))
                continue
            by_type.setdefault(full, []).append(p)
            self.kinds[(full, p.python_name)] = p.kind
        return by_type

    def values_of(self, full, p, before):
        if self.edges:
            if p.kind.name == "String" and (full, p.python_name) in TEXTS:
                return ["", LONG_FORMULA]
            return edge_candidates(p, before)
        if p.kind.name == "String" and (full, p.python_name) in TEXTS:
            return [TEXTS[(full, p.python_name)]]
        return candidates(p, before)

    def expected(self, full, name, value):
        if (full, name) in WRITE_ONLY:
            return WRITE_ONLY[(full, name)]
        if self.edges:
            value = passed(self.kinds[(full, name)], value)
        snap = SNAPS.get((full, name))
        return snap(value) if snap and not (isinstance(value, float) and math.isnan(value)) else value

    def set_one(self, full, p, obj, commit, value):
        """Sets one value; True when it was taken (and reads back as set)."""
        name = p.python_name
        before = read(obj, name)
        self.counts["values"] += 1
        try:
            setattr(obj, name, value)
        except (RuntimeError, ValueError, OverflowError, TypeError) as e:
            self.counts["refused"] += 1
            if self.edges and not isinstance(e, RuntimeError):
                pass  # the binding's conversion of the argument, in its own words
            elif self.edges and not names_member_and_value(str(e), full, p, value):
                self.fault(full, p, value, "refused without naming the member and the value: %s" % e)
            elif not names_member_or_value(str(e), full, p, value):
                self.fault(full, p, value, "refused without naming the member or the value: %s" % e)
            if not same(read(obj, name), before):
                self.fault(full, p, value, "refused, but now reads %r (was %r)" % (read(obj, name), before))
            return False
        if commit:
            commit()
        if (full, name, comparable(value)) in EFFECTS:
            return False
        got = read(obj, name)
        expected = self.expected(full, name, value)
        if not same(got, expected):
            self.fault(full, p, value, "taken, but reads back %r" % (got,))
            return False
        return True

    def run_type(self, full, members, reach, saved):
        per_book = full in PER_BOOK
        # The values of each member, chosen against what a filled workbook holds.
        wb = filled(t.Workbook(), 2)
        values = {}
        for p in members:
            ws = wb.worksheets.get(1)
            if (full, p.python_name) in FIRST:
                FIRST[(full, p.python_name)](ws)
            before = read(reach(wb, ws)[0], p.python_name)
            if isinstance(before, tuple):
                self.fault(full, p, None, "a filled workbook's read raises: %s" % before[1])
                continue
            values[p.python_name] = self.values_of(full, p, before)
        members = [p for p in members if p.python_name in values]
        rounds = max([len(v) for v in values.values()] + [0])
        for k in range(rounds):
            walked = [p for p in members if k < len(values[p.python_name])]
            alone = [p for p in walked if (full, p.python_name) in SET_ALONE]
            walked = [p for p in walked if p not in alone]
            for group, keep in ((walked, saved), (alone, False)):
                if group:
                    self.run_round(full, group, k, values, reach, keep, per_book)

    def run_round(self, full, walked, k, values, reach, saved, per_book):
        wb = filled(t.Workbook(), 2 if per_book else len(walked) + 1)
        sheet_of = lambda book, i: book.worksheets.get(1 if per_book else i + 1)
        taken = []
        for i, p in enumerate(walked):
            ws = sheet_of(wb, i)
            if (full, p.python_name) in FIRST:
                FIRST[(full, p.python_name)](ws)
            value = values[p.python_name][k]
            obj, commit = reach(wb, ws)
            if self.set_one(full, p, obj, commit, value):
                again = read(reach(wb, ws)[0], p.python_name)
                if not same(again, self.expected(full, p.python_name, value)):
                    self.fault(full, p, value, "read again through the workbook: %r" % (again,))
                taken.append((i, p))
        kept = [(i, p) for i, p in taken
                if saved and (full, p.python_name) not in NOT_IN_FILE and (full, p.python_name) not in UNMENDED]
        self.counts["live only"] += len(taken) - len(kept)
        if not kept:
            return
        try:
            back = reopened(wb)
        except RuntimeError as e:
            for i, p in kept:
                self.fault(full, p, values[p.python_name][k], "the save fails: %s" % e)
            return
        # What the workbook reports after the save (which stamps its time) is what the file keeps.
        for i, p in kept:
            now = read(reach(wb, sheet_of(wb, i))[0], p.python_name)
            got = read_reached(reach, back, sheet_of(back, i), p.python_name)
            now = SAVED_AS.get((full, p.python_name, comparable(values[p.python_name][k])), now)
            if same(got, now):
                self.counts["kept"] += 1
            else:
                self.fault(full, p, now, "after a save and a reopen reads %r" % (got,))
        if self.edges and not per_book:
            self.copy_round(full, kept, reach, wb, sheet_of)

    def copy_round(self, full, kept, reach, wb, sheet_of):
        """Each member's sheet copied: the copy's member reads what the sheet's does."""
        for i, p in kept:
            ws = sheet_of(wb, i)
            now = read(reach(wb, ws)[0], p.python_name)
            try:
                copy = wb.worksheets.get(wb.worksheets.add_copy(ws.index))
            except RuntimeError as e:
                self.fault(full, p, now, "the sheet's copy fails: %s" % e)
                continue
            got = read_reached(reach, wb, copy, p.python_name)
            if same(got, now):
                self.counts["copied"] += 1
            else:
                self.fault(full, p, now, "the sheet's copy reads %r" % (got,))

    def run(self):
        by_type = self.members()
        for full, members in sorted(by_type.items()):
            if full in SAVED:
                self.run_type(full, members, SAVED[full], True)
            elif full in ALONE:
                make = ALONE[full]
                held = {}

                def reach(wb, ws, make=make, held=held):
                    # One object for the round: an object of its own is not in a workbook to be reached again.
                    if id(wb) not in held:
                        held.clear()
                        held[id(wb)] = (wb, make(wb))
                    return held[id(wb)][1], None
                self.run_type(full, members, reach, False)
            else:
                self.test.fail("%s has engine setters and no fixture: add it to SAVED, ALONE or UNREACHED" % full)


# ---- the boolean and enumeration arguments of the engine's methods ----------------------------

# Arguments of a kind the walk gives plainly: in a filled sheet they name its first cells.
PLAIN = {"Int16": 1, "Int32": 1, "Int64": 1, "Single": 1.0, "Double": 1.0, "String": "A1", "Char": "a"}

# Methods the walk does not call, with the reason.
CALLS_LEFT_OUT = {
    "save": "writes a file of its own", "copy": "takes another object of the type",
}

# Flags whose two values the walk's fixture cannot tell apart, with the reason.
LOCAL = "the engine's one locale is the invariant one: local formulas are the same"
CONSTANTS = "the fixture's rule formulas are constants, the same in both notations"
INERT = {
    "is_local": LOCAL,
    ("Cell.put_value(string_value, is_converted, set_style)", "is_converted"): "the text \"A1\" converts to no other value",
    ("Cell.put_value(string_value, is_converted, set_style)", "set_style"): "the text \"A1\" takes no number format",
    ("Cell.put_value(string_value, is_converted)", "is_converted"): "the text \"A1\" converts to no other value",
    ("Range.put_value(string_value, is_converted, set_style)", "is_converted"): "the text \"A1\" converts to no other value",
    ("Range.put_value(string_value, is_converted, set_style)", "set_style"): "the text \"A1\" takes no number format",
    ("Worksheet.auto_fit_rows(only_auto)", "only_auto"): "the fixture's rows have no height given by hand",
    ("Cell.get_display_style(include_merged_borders)", "include_merged_borders"): "the fixture has no merged borders",
    ("Cell.set_style(style, explicit_flag)", "explicit_flag"): "the cell's own style is the one given",
    ("Range.set_style(style, explicit_flag)", "explicit_flag"): "the cells' own style is the one given",
    ("Cell.get_formula(is_r1c1, is_local)", "is_r1c1"): "the fixture's cell holds no formula",
    ("Cell.get_dependents(is_all)", "is_all"): "no formula of the fixture reads the cell",
    ("Cell.get_dependents_in_calculation(recursive)", "recursive"): "no formula of the fixture reads the cell",
    ("Duvov.get_dependents_in_calculation(row, column, recursive)", "recursive"): "no formula of the fixture reads the cell",
    ("Cell.get_html_string(html5)", "html5"): "a plain text's markup is the same in both",
    ("Cell.get_characters(flag)", "flag"): "the fixture's cell holds no text, which the flag gives as one run",
    ("Duvov.create_range(first_index, number, is_vertical)", "is_vertical"): "told by the range's own members",
    ("Duvov.merge(first_row, first_column, total_rows, total_columns, merge_conflict)", "merge_conflict"):
        "the fixture has no merged area to meet",
    ("Duvov.merge(first_row, first_column, total_rows, total_columns, check_conflict, merge_conflict)", "check_conflict"):
        "the fixture has no merged area to meet",
    ("Duvov.merge(first_row, first_column, total_rows, total_columns, check_conflict, merge_conflict)", "merge_conflict"):
        "the fixture has no merged area to meet",
    ("Duvov.ungroup_rows(first_index, last_index, is_all)", "is_all"): "the fixture groups no rows",
    ("Duvov.show_group_detail(is_vertical, index)", "is_vertical"): "the fixture groups no rows or columns",
    ("Name.get_ranges(recalculate)", "recalculate"): "a name over cells reads the same after a calculation",
    ("Name.get_range(recalculate)", "recalculate"): "a name over cells reads the same after a calculation",
    ("Row.copy_settings(source, check_style)", "check_style"): "the fixture's rows have no style",
    ("Workbook.calculate_formula(ignore_error)", "ignore_error"): "no formula of the fixture fails",
    ("Workbook.parse_formulas(ignore_error)", "ignore_error"): "no formula of the fixture fails",
    ("Workbook.refresh_dynamic_array_formulas(calculate)", "calculate"): "the fixture has no dynamic array",
    ("Cell.get_style(check_borders)", "check_borders"): "the fixture has no borders of a neighbour to take",
    ("Cell.get_leafs(recursive)", "recursive"): "the fixture's cell reads no cells",
    ("Duvov.hide_group_detail(is_vertical, index)", "is_vertical"): "the fixture groups no rows or columns",
    ("Duvov.get_dependents(is_all, row, column)", "is_all"): "no formula of the fixture reads the cell",
    ("FormatCondition.set_formulas(formula1, formula2, is_r1c1, is_local)", "is_r1c1"): CONSTANTS,
    ("Name.get_referred_areas(recalculate)", "recalculate"): "a name over cells reads the same after a calculation",
    ("Style.set_custom(custom, builtin_preference)", "builtin_preference"): "the text \"A1\" is no built-in format",
    ("Worksheet.set_visible(is_visible, ignore_error)", "ignore_error"): "hiding the fixture's sheet meets no error",
    ("WorksheetCollection.get_range_by_name(range_name, current_sheet_index, include_table)", "include_table"):
        "the engine keeps no tables",
}
for _type in ("FormatCondition", "Validation"):
    for _call in ("get_formula1(is_r1c1, is_local)", "get_formula1(is_r1c1, is_local, row, column)",
                  "get_formula2(is_r1c1, is_local)", "get_formula2(is_r1c1, is_local, row, column)",
                  "set_formula1(formula, is_r1c1, is_local)", "set_formula2(formula, is_r1c1, is_local)"):
        INERT[("%s.%s" % (_type, _call), "is_r1c1")] = CONSTANTS


def engine_calls():
    """(type, method, overload) of every engine method overload with a flag or an enumeration."""
    for full, (entries, _) in sorted(API.engine.items()):
        backed = set(e.name for e in entries if e.mark == "")
        for m in API.types[full].methods:
            for i, o in enumerate(m.overloads):
                if "call_%03d_%s" % (i, m.clr) not in backed:
                    continue
                if any(p.kind.name == "Boolean" or (p.kind.cat == "bound" and p.kind.name == "enum") for p in o.params):
                    yield full, m, o


def digest(wb):
    """What a workbook holds as its file holds it (but the times the save stamps)."""
    out = io.BytesIO()
    wb.save(out, t.SaveFormat.XLSX)
    with zipfile.ZipFile(out) as z:
        # Threaded comments and their persons are told apart by random identifiers and stamped
        # with the time they were made.
        def plain(data):
            data = re.sub(rb"\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\}", b"{id}", data)
            return re.sub(rb' dT="[^"]*"', b"", data)
        return dict((n, plain(z.read(n))) for n in z.namelist() if n != "docProps/core.xml")


def summary(value):
    if isinstance(value, (bool, int, float, str, type(None))):
        return value
    if isinstance(value, (list, tuple)):
        return [summary(v) for v in value]
    return type(value).__name__


class Calls(object):
    def __init__(self, test):
        self.test = test
        self.counts = {"calls": 0, "flags": 0, "flags refused both ways": 0, "enumeration values": 0,
                       "refused": 0, "left out": 0}
        self.faults = []

    def argument(self, p, wb, ws):
        k = p.kind
        if k.cat == "scalar" and k.name in PLAIN:
            return PLAIN[k.name]
        if k.cat == "scalar" and k.name == "Boolean":
            return False
        if k.cat == "bound" and k.name == "enum":
            return API.types[k.ref].members[0].value
        if k.cat == "bound" and k.ref in SAVED:
            return SAVED[k.ref](wb, ws)[0]
        raise LookupError("no %s" % (k.ref or k.name))

    def outcome(self, full, m, o, position, value):
        """What the call with `value` at `position` (the others plain) does: its refusal, or its
        result and the workbook it leaves."""
        wb = filled(t.Workbook(), 2)
        ws = wb.worksheets.get(0)
        obj = SAVED[full](wb, ws)[0]
        args = [value if i == position else self.argument(p, wb, ws) for i, p in enumerate(o.params)]
        self.counts["calls"] += 1
        try:
            result = getattr(obj, m.python_name)(*args)
        except RuntimeError as e:
            self.counts["refused"] += 1
            return ("refused", str(e).split("(Parameter")[0])
        except Exception as e:  # noqa: BLE001 - any other error is the finding
            self.faults.append("%s.%s%r: %s: %s" % (full.split(".")[-1], m.python_name, tuple(args), type(e).__name__, e))
            return ("fails", str(e))
        return ("done", summary(result), digest(wb))

    def run(self):
        for full, m, o in engine_calls():
            if full not in SAVED or m.python_name in CALLS_LEFT_OUT:
                self.counts["left out"] += 1
                continue
            name = "%s.%s(%s)" % (full.split(".")[-1], m.python_name, ", ".join(p.keyword for p in o.params))
            try:
                wb = filled(t.Workbook(), 1)
                [self.argument(p, wb, wb.worksheets.get(0)) for p in o.params]
            except LookupError:
                self.counts["left out"] += 1
                continue
            for position, p in enumerate(o.params):
                if p.kind.name == "Boolean":
                    self.counts["flags"] += 1
                    both = [self.outcome(full, m, o, position, v) for v in (True, False)]
                    if both[0][0] == "refused" and both[1][0] == "refused":
                        self.counts["flags refused both ways"] += 1
                    elif both[0] == both[1] and (name, p.keyword) not in INERT and p.keyword not in INERT:
                        self.faults.append("%s: %s=True does what %s=False does" % (name, p.keyword, p.keyword))
                elif p.kind.cat == "bound" and p.kind.name == "enum":
                    for member in API.types[p.kind.ref].members:
                        self.counts["enumeration values"] += 1
                        self.outcome(full, m, o, position, member.value)


class EveryMember(unittest.TestCase):
    def walk(self, edges):
        walk = Walk(self, edges)
        walk.run()
        print("\nmembers walked%s: %s" % (" at the edges" if edges else "", ", ".join("%s %d" % kv for kv in walk.counts.items())),
              file=sys.stderr)
        for line in walk.left_out:
            print("  left out: " + line, file=sys.stderr)
        self.assertEqual(walk.faults, [], "\n" + "\n".join(walk.faults))

    def test_every_engine_member_keeps_what_it_takes_or_refuses(self):
        self.walk(False)

    def test_every_engine_member_keeps_the_edges_of_its_kind_or_refuses_them(self):
        self.walk(True)

    def test_every_flag_and_enumeration_argument_does_its_own_or_the_call_refuses(self):
        calls = Calls(self)
        calls.run()
        print("\nmethod arguments walked: %s" % ", ".join("%s %d" % kv for kv in calls.counts.items()), file=sys.stderr)
        self.assertEqual(calls.faults, [], "\n" + "\n".join(calls.faults))


if __name__ == "__main__":
    unittest.main()
