"""Every text a sheet holds, with each character that is hard for a file, reaches the file and
reads back as set, or the save is refused with an error naming the item: set from Python, saved,
each XML part parsed with xml.dom.minidom, and read back by openpyxl (the system interpreter's, in
a subprocess) and by the engine."""

import json
import os
import tempfile
import unittest

import orvane.tabrix as t

from tests.python.text_table import Member, check_text_table, read_script, reads
from tests.python.file_support import needs_openpyxl, run_openpyxl


# What openpyxl reads of the places the texts go.
READ_SCRIPT = read_script(r'''
    ws, cv = wb.worksheets[0], cached.worksheets[0]
    got = {"A1": ws["A1"].value, "C1": cv["C1"].value}
    link = ws["E1"].hyperlink
    if link is not None:
        got.update({"target": link.target, "location": link.location, "tooltip": link.tooltip,
                    "display": link.display})
    for dv in ws.data_validations.dataValidation:
        got.update({"promptTitle": dv.promptTitle, "prompt": dv.prompt, "errorTitle": dv.errorTitle,
                    "error": dv.error})
    for rng in ws.conditional_formatting:
        for rule in rng.rules:
            got["rule"] = rule.text
    for fc in ws.auto_filter.filterColumn:
        if fc.filters is not None:
            got["filter"] = list(fc.filters.filter)
        if fc.customFilters is not None:
            got["custom"] = [c.val for c in fc.customFilters.customFilter]
''')


def area(name):
    first, _, last = name.partition(":")
    return t.CellArea.create_cell_area(first, last or first)


def on_sheet(set_):
    """A setter of the first sheet as a setter of the workbook."""
    return lambda wb, text: set_(wb.worksheets.get(0), text)


def of_sheet(get):
    return lambda wb: get(wb.worksheets.get(0))


def set_link(field):
    def set_(ws, text):
        links = ws.hyperlinks
        links.add("E1", 1, 1, "https://example.com/" + text if field == "address" else "https://example.com/")
        if field != "address":
            setattr(links[0], field, text)
    return on_sheet(set_)


def link(field, key, item):
    linked = (lambda text: "https://example.com/" + text) if field == "address" else (lambda text: text)
    return Member("link " + field, set_link(field), reads(of_sheet(lambda ws: getattr(ws.hyperlinks[0], field)), linked),
                  key, item, seen=linked, escaped=field != "address")


def validation(field, key, item):
    def set_(ws, text):
        v = ws.validations[ws.validations.add(area("A5"))]
        setattr(v, field, text)
    return Member(field, on_sheet(set_), reads(of_sheet(lambda ws: getattr(ws.validations[0], field))), key, item,
                  escaped=True)


def set_rule(ws, text):
    formats = ws.conditional_formattings
    rules = formats[formats.add()]
    rules.add_area(area("A1:A9"))
    rule = rules[rules.add_condition(t.FormatConditionType.CONTAINS_TEXT)]
    rule.text = text


def set_filter(custom):
    def set_(ws, text):
        ws.auto_filter.range = "A1:B9"
        if custom:
            ws.auto_filter.custom(1, t.FilterOperatorType.EQUAL, text)
        else:
            ws.auto_filter.add_filter(0, text)
    return on_sheet(set_)


def page_text(name, setter, getter, section):
    return Member("%s section %d" % (name, section),
                  on_sheet(lambda ws, text: getattr(ws.page_setup, setter)(section, text)),
                  reads(of_sheet(lambda ws: getattr(ws.page_setup, getter)(section))), None, "the " + name, escaped=True)


def cell_value(name):
    return reads(of_sheet(lambda ws: ws.duvov.get(name).value))


MEMBERS = [
    Member("cell text", on_sheet(lambda ws, text: ws.duvov.get("A1").put_value(text)), cell_value("A1"), "A1",
           "the text of cell A1", escaped=True),
    Member("formula result",
           on_sheet(lambda ws, text: (ws.duvov.get("A1").put_value(text), setattr(ws.duvov.get("C1"), "formula", "=A1"))),
           cell_value("C1"), "C1", "the text of cell A1", escaped=True),
    link("address", "target", "the hyperlink address of cell E1"),
    link("screen_tip", "tooltip", "the hyperlink's screen tip of cell E1"),
    link("text_to_display", "display", "the hyperlink's text of cell E1"),
    validation("input_title", "promptTitle", "the input title of the data validation of A5"),
    validation("input_message", "prompt", "the input message of the data validation of A5"),
    validation("error_title", "errorTitle", "the error title of the data validation of A5"),
    validation("error_message", "error", "the error message of the data validation of A5"),
    Member("rule text", on_sheet(set_rule), reads(of_sheet(lambda ws: ws.conditional_formattings[0][0].text)), "rule",
           "the text of a conditional format of A1:A9"),
    Member("filter value", set_filter(False), None, "filter", "a filter criterion of the auto-filter", listed=True,
           escaped=True),
    Member("filter criterion", set_filter(True), None, "custom", "a filter criterion of the auto-filter", listed=True,
           escaped=True),
]
for section in range(3):
    for name, setter, getter in [("header", "set_header", "get_header"), ("footer", "set_footer", "get_footer"),
                                 ("even page header", "set_even_header", "get_even_header"),
                                 ("first page footer", "set_first_page_footer", "get_first_page_footer")]:
        MEMBERS.append(page_text(name, setter, getter, section))


@needs_openpyxl
class HardCharacters(unittest.TestCase):
    def test_each_text_reads_back_as_set_or_is_refused_naming_it(self):
        check_text_table(self, MEMBERS, READ_SCRIPT)


@needs_openpyxl
class HyperlinkAddresses(unittest.TestCase):
    def test_addresses_read_back_exactly(self):
        addresses = ["f.xlsx#Sheet1!A1", "../x/y.xlsx", "a b.xlsx", 'q"<>.xlsx', "\\\\server\\share\\f.xlsx",
                     "https://example.com/p?q=1&r=2#frag", "Sheet1!B2", "mailto:a@b.c"]
        wb = t.Workbook()
        ws = wb.worksheets.get(0)
        for i, address in enumerate(addresses):
            ws.hyperlinks.add("E%d" % (i + 1), 1, 1, address)
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        path = os.path.join(tmp.name, "links.xlsx")
        wb.save(path)
        back = t.Workbook(path).worksheets.get(0)
        self.assertEqual([link.address for link in back.hyperlinks], addresses)
        script = r'''
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps([[c.hyperlink.target, c.hyperlink.location] for c in ws["E"] if c.hyperlink]))
'''
        expected = []
        for a in addresses:
            target, hash_, location = a.partition("#")
            if not hash_ and "!" in a and "://" not in a:
                target, location = None, a
            expected.append([target or None, location or None])
        self.assertEqual(json.loads(run_openpyxl(script, path)), expected)


if __name__ == "__main__":
    unittest.main()
