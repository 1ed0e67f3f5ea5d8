"""What each structural edit (rows and columns inserted or deleted before, at the start of, inside,
at the end of and across the items; a sheet renamed, moved, copied, copied into another, deleted)
makes of every item of a sheet that names its cells, and of the items of another sheet that name
them: merged areas, hyperlinks (their cells and the places they lead to), validations and
conditional formats (their areas and formulas), the auto-filter, names of the workbook and of a
sheet, the print area and titles, comments and threaded comments, protected ranges, row heights,
column widths, page breaks and formulas. Each edit is checked in memory and after an XLSX save and
reopen, and the saved parts are checked as files: no reference outside the sheet, no empty area
list, a place in the workbook written as a location only, a lost reference written as #REF!."""

import io
import re
import unittest
import zipfile

import orvane.tabrix as t

from tests.python.lo_support import cell_name


def text(a):
    return "%s:%s" % (cell_name(a.start_row, a.start_column), cell_name(a.end_row, a.end_column))


def area(name):
    first, _, last = name.partition(":")
    return t.CellArea.create_cell_area(first, last or first)


def build():
    """Data holds an item of each kind over rows 3-5 (C3:D5 merged, E3:E5 validated, F3:F5
    formatted, H3:H5 protected), Other items that name Data's cells."""
    wb = t.Workbook()
    ws = wb.worksheets.get(0)
    ws.name = "Data"
    c = ws.duvov
    for r in range(12):
        c.get(r, 0).put_value(r + 1)
    c.merge(2, 2, 3, 2)
    ws.hyperlinks.add("B4", 1, 1, "Data!A5")
    ws.hyperlinks.add("B6", 1, 1, "Data!A3:A5")
    v = ws.validations[ws.validations.add(area("E3:E5"))]
    v.type, v.operator, v.formula1 = t.ValidationType.LIST, t.OperatorType.BETWEEN, "=$A$3:$A$5"
    cf = ws.conditional_formattings[ws.conditional_formattings.add()]
    cf.add_area(area("F3:F5"))
    cf.add_condition(t.FormatConditionType.EXPRESSION, t.OperatorType.NONE, "=$A3>$A$4", None)
    ws.auto_filter.range = "A1:F12"
    names = wb.worksheets.names
    names.get(names.add("Band")).refers_to = "=Data!$A$3:$A$5"
    names.get(names.add("Data!Local")).refers_to = "=Data!$A$4"
    ws.page_setup.print_area = "A3:F5"
    ws.page_setup.print_title_rows = "$3:$4"
    ws.comments[ws.comments.add("G4")].note = "note"
    authors = wb.worksheets.threaded_comment_authors
    ws.comments.add_threaded_comment("G5", "thread", authors[authors.add("Ann", "", "")])
    ws.allow_edit_ranges.add("edit", 2, 7, 4, 7)
    c.set_row_height(3, 30)
    c.set_column_width(3, 20)
    ws.horizontal_page_breaks.add("A4")
    ws.vertical_page_breaks.add("D1")
    c.get("J1").formula = "=SUM(A3:A5)"
    c.get("J2").formula = "=A4"
    other = wb.worksheets.add("Other")
    other.hyperlinks.add("C1", 1, 1, "Data!A4")
    ov = other.validations[other.validations.add(area("C2"))]
    ov.type, ov.operator, ov.formula1 = t.ValidationType.LIST, t.OperatorType.BETWEEN, "=Data!$A$3:$A$5"
    ocf = other.conditional_formattings[other.conditional_formattings.add()]
    ocf.add_area(area("C3"))
    ocf.add_condition(t.FormatConditionType.EXPRESSION, t.OperatorType.NONE, "=Data!$A$4>1", None)
    names.get(names.add("Other!Far")).refers_to = "=Data!$A$5:$B$6"
    other.duvov.get("A1").formula = "=Data!A4"
    other.duvov.get("A2").formula = "=SUM(Data!A3:A5)"
    return wb


def sheet_items(ws):
    c = ws.duvov
    return {
        "merged": [text(a) for a in c.merged_duvov],
        "links": [(text(h.area), h.address) for h in ws.hyperlinks],
        "validations": [([text(a) for a in v.areas], v.formula1) for v in ws.validations],
        "formats": [([text(f.get_cell_area(i)) for i in range(f.range_count)], [f[j].formula1 for j in range(f.count)])
                    for f in ws.conditional_formattings],
        "filter": ws.auto_filter.range,
        "print": (ws.page_setup.print_area, ws.page_setup.print_title_rows),
        "comments": [(cell.row, cell.column, cell.threaded_comments[0].notes if cell.is_threaded_comment else cell.note)
                     for cell in ws.comments],
        "protected": [(p.name, [text(a) for a in p.get_areas()]) for p in ws.allow_edit_ranges],
        "heights": [c.get_row_height(r) for r in range(6)],
        "widths": [c.get_column_width(i) for i in range(5)],
        "breaks": ([b.row for b in ws.horizontal_page_breaks], [b.column for b in ws.vertical_page_breaks]),
    }


def state(wb):
    sheets = {wb.worksheets.get(i).name: wb.worksheets.get(i) for i in range(len(wb.worksheets))}
    out = {"sheets": list(sheets), "names": [(n.text, n.sheet_index, n.refers_to) for n in wb.worksheets.names]}
    for name, ws in sheets.items():
        out[name] = sheet_items(ws)
        cells = ["J1", "J2"] if name != "Other" else ["A1", "A2"]
        out[name]["formulas"] = [ws.duvov.get(cell).formula for cell in cells]
    return out


def saved(wb):
    out = io.BytesIO()
    wb.save(out, t.SaveFormat.XLSX)
    return out.getvalue()


REF = re.compile(r'(?:ref|sqref)="([^"]*)"')


def file_faults(data):
    """What the saved parts hold that a file must not: a reference beyond the grid or an empty area
    list, a place in the workbook written as a file's target, a lost reference not as #REF!."""
    faults = []
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        for part in z.namelist():
            if not part.startswith("xl/worksheets/sheet") or not part.endswith(".xml"):
                continue
            xml = z.read(part).decode()
            for ref in REF.findall(xml):
                cells = re.findall(r"\b([A-Z]{1,3})([0-9]+)\b", ref)
                if not cells or "#" in ref or any(int(r) > 1048576 or len(c) == 3 and c > "XFD" for c, r in cells):
                    faults.append("%s: area %r" % (part, ref))
            rels = part.replace("worksheets/", "worksheets/_rels/") + ".rels"
            if rels in z.namelist() and 'TargetMode="External"' in z.read(rels).decode():
                faults.append("%s: a place in the workbook written as a file's target" % part)
        workbook = z.read("xl/workbook.xml").decode()
        for body in re.findall(r"<definedName [^>]*>([^<]*)<", workbook):
            if re.search(r"(?<!#)REF!", body):
                faults.append("name %r" % body)
    return faults


def rows(at, n, delete=False):
    return lambda wb: (wb.worksheets.get("Data").duvov.delete_rows if delete else
                       wb.worksheets.get("Data").duvov.insert_rows)(at, n)


def delete_columns(at, n):
    return lambda wb: wb.worksheets.get("Data").duvov.delete_columns(at, n, True)


# (label, edit, what it changes of the sheet "Data", of "Other", of the names). The items of the
# band are over rows 3-5 (zero-based 2-4); B4's link leads to A5, Other's to A4.
CASES = [
    ("rows inserted before", rows(0, 1), {
        "merged": ["C4:D6"], "links": [("B5:B5", "Data!A6"), ("B7:B7", "Data!A4:A6")],
        "validations": [(["E4:E6"], "$A$4:$A$6")], "formats": [(["F4:F6"], ["$A4>$A$5"])], "filter": "A2:F13",
        "print": ("$A$4:$F$6", "$4:$5"), "comments": [(4, 6, "note"), (5, 6, "thread")],
        "protected": [("edit", ["H4:H6"])], "heights": [15.0, 15.0, 15.0, 15.0, 30.0, 15.0],
        "breaks": ([4], [3]), "formulas": [None, "=SUM(A4:A6)"]},
     {"links": [("C1:C1", "Data!A5")], "validations": [(["C2:C2"], "Data!$A$4:$A$6")],
      "formats": [(["C3:C3"], ["Data!$A$5>1"])], "formulas": ["=Data!A5", "=SUM(Data!A4:A6)"]},
     [("Band", 0, "=Data!$A$4:$A$6"), ("Local", 1, "=Data!$A$5"), ("Far", 2, "=Data!$A$6:$B$7")]),
    ("rows inserted inside", rows(3, 2), {
        "merged": ["C3:D7"], "links": [("B6:B6", "Data!A7"), ("B8:B8", "Data!A3:A7")],
        "validations": [(["E3:E7"], "$A$3:$A$7")], "formats": [(["F3:F7"], ["$A3>$A$6"])], "filter": "A1:F14",
        "print": ("$A$3:$F$7", "$3:$6"), "comments": [(5, 6, "note"), (6, 6, "thread")],
        "protected": [("edit", ["H3:H7"])], "heights": [15.0, 15.0, 15.0, 15.0, 15.0, 30.0], "breaks": ([5], [3]),
        "formulas": ["=SUM(A3:A7)", "=A6"]},
     {"links": [("C1:C1", "Data!A6")], "validations": [(["C2:C2"], "Data!$A$3:$A$7")],
      "formats": [(["C3:C3"], ["Data!$A$6>1"])], "formulas": ["=Data!A6", "=SUM(Data!A3:A7)"]},
     [("Band", 0, "=Data!$A$3:$A$7"), ("Local", 1, "=Data!$A$6"), ("Far", 2, "=Data!$A$7:$B$8")]),
    ("rows inserted after the end", rows(5, 1), {
        "links": [("B4:B4", "Data!A5"), ("B7:B7", "Data!A3:A5")], "filter": "A1:F13"},
     {}, [("Band", 0, "=Data!$A$3:$A$5"), ("Local", 1, "=Data!$A$4"), ("Far", 2, "=Data!$A$5:$B$7")]),
    ("the first row deleted", rows(2, 1, True), {
        "merged": ["C3:D4"], "links": [("B3:B3", "Data!A4"), ("B5:B5", "Data!A3:A4")],
        "validations": [(["E3:E4"], "$A$3:$A$4")], "formats": [(["F3:F4"], ["$A3>$A$3"])], "filter": "A1:F11",
        "print": ("$A$3:$F$4", "$3:$3"), "comments": [(2, 6, "note"), (3, 6, "thread")],
        "protected": [("edit", ["H3:H4"])], "heights": [15.0, 15.0, 30.0, 15.0, 15.0, 15.0], "breaks": ([2], [3]),
        "formulas": ["=SUM(A3:A4)", "=A3"]},
     {"links": [("C1:C1", "Data!A3")], "validations": [(["C2:C2"], "Data!$A$3:$A$4")],
      "formats": [(["C3:C3"], ["Data!$A$3>1"])], "formulas": ["=Data!A3", "=SUM(Data!A3:A4)"]},
     [("Band", 0, "=Data!$A$3:$A$4"), ("Local", 1, "=Data!$A$3"), ("Far", 2, "=Data!$A$4:$B$5")]),
    # Row 4 goes with B4's link, G4's comment, the height and the break above it; what named A4 is #REF!.
    ("a row inside deleted", rows(3, 1, True), {
        "merged": ["C3:D4"], "links": [("B5:B5", "Data!A3:A4")], "validations": [(["E3:E4"], "$A$3:$A$4")],
        "formats": [(["F3:F4"], ["$A3>#REF!"])], "filter": "A1:F11", "print": ("$A$3:$F$4", "$3:$3"),
        "comments": [(3, 6, "thread")], "protected": [("edit", ["H3:H4"])], "heights": [15.0] * 6,
        "breaks": ([], [3]), "formulas": ["=SUM(A3:A4)", "=#REF!"]},
     {"links": [("C1:C1", "#Data!#REF!")], "validations": [(["C2:C2"], "Data!$A$3:$A$4")],
      "formats": [(["C3:C3"], ["Data!#REF!>1"])], "formulas": ["=Data!#REF!", "=SUM(Data!A3:A4)"]},
     [("Band", 0, "=Data!$A$3:$A$4"), ("Local", 1, "=Data!#REF!"), ("Far", 2, "=Data!$A$4:$B$5")]),
    # B4's link to A5 leads nowhere: an address of its own place, which the file writes as a location.
    ("the last row deleted", rows(4, 1, True), {
        "merged": ["C3:D4"], "links": [("B4:B4", "#Data!#REF!"), ("B5:B5", "Data!A3:A4")],
        "validations": [(["E3:E4"], "$A$3:$A$4")], "formats": [(["F3:F4"], ["$A3>$A$4"])], "filter": "A1:F11",
        "print": ("$A$3:$F$4", "$3:$4"), "comments": [(3, 6, "note")], "protected": [("edit", ["H3:H4"])],
        "formulas": ["=SUM(A3:A4)", "=A4"]},
     {"validations": [(["C2:C2"], "Data!$A$3:$A$4")], "formulas": ["=Data!A4", "=SUM(Data!A3:A4)"]},
     [("Band", 0, "=Data!$A$3:$A$4"), ("Local", 1, "=Data!$A$4"), ("Far", 2, "=Data!$A$5:$B$5")]),
    ("all the rows deleted", rows(2, 3, True), {
        "merged": [], "links": [("B3:B3", "#Data!#REF!")], "validations": [], "formats": [], "filter": "A1:F9",
        "print": (None, None), "comments": [], "protected": [], "heights": [15.0] * 6, "breaks": ([], [3]),
        "formulas": ["=SUM(#REF!)", "=#REF!"]},
     {"links": [("C1:C1", "#Data!#REF!")], "validations": [(["C2:C2"], "Data!#REF!")],
      "formats": [(["C3:C3"], ["Data!#REF!>1"])], "formulas": ["=Data!#REF!", "=SUM(Data!#REF!)"]},
     [("Band", 0, "=Data!#REF!"), ("Local", 1, "=Data!#REF!"), ("Far", 2, "=Data!$A$3:$B$3")]),
    ("rows deleted across", rows(1, 6, True), {
        "merged": [], "links": [], "validations": [], "formats": [], "filter": "A1:F6", "print": (None, None),
        "comments": [], "protected": [], "heights": [15.0] * 6, "breaks": ([], [3]), "formulas": ["=SUM(#REF!)", None]},
     {"links": [("C1:C1", "#Data!#REF!")], "validations": [(["C2:C2"], "Data!#REF!")],
      "formats": [(["C3:C3"], ["Data!#REF!>1"])], "formulas": ["=Data!#REF!", "=SUM(Data!#REF!)"]},
     [("Band", 0, "=Data!#REF!"), ("Local", 1, "=Data!#REF!"), ("Far", 2, "=Data!#REF!")]),
    ("a column inserted before", lambda wb: wb.worksheets.get("Data").duvov.insert_columns(0, 1), {
        "merged": ["D3:E5"], "links": [("C4:C4", "Data!B5"), ("C6:C6", "Data!B3:B5")],
        "validations": [(["F3:F5"], "$B$3:$B$5")], "formats": [(["G3:G5"], ["$B3>$B$4"])], "filter": "B1:G12",
        "print": ("$B$3:$G$5", "$3:$4"), "comments": [(3, 7, "note"), (4, 7, "thread")],
        "protected": [("edit", ["I3:I5"])], "widths": [8.43, 8.43, 8.43, 8.43, 20.0], "breaks": ([3], [4]),
        "formulas": [None, None]},
     {"links": [("C1:C1", "Data!B4")], "validations": [(["C2:C2"], "Data!$B$3:$B$5")],
      "formats": [(["C3:C3"], ["Data!$B$4>1"])], "formulas": ["=Data!B4", "=SUM(Data!B3:B5)"]},
     [("Band", 0, "=Data!$B$3:$B$5"), ("Local", 1, "=Data!$B$4"), ("Far", 2, "=Data!$B$5:$C$6")]),
    ("the referred column deleted", delete_columns(0, 1), {
        "merged": ["B3:C5"], "links": [("A4:A4", "#Data!#REF!"), ("A6:A6", "#Data!#REF!")],
        "validations": [(["D3:D5"], "#REF!")], "formats": [(["E3:E5"], ["#REF!>#REF!"])], "filter": "A1:E12",
        "print": ("$A$3:$E$5", "$3:$4"), "comments": [(3, 5, "note"), (4, 5, "thread")],
        "protected": [("edit", ["G3:G5"])], "widths": [8.43, 8.43, 20.0, 8.43, 8.43], "breaks": ([3], [2]),
        "formulas": [None, None]},
     {"links": [("C1:C1", "#Data!#REF!")], "validations": [(["C2:C2"], "Data!#REF!")],
      "formats": [(["C3:C3"], ["Data!#REF!>1"])], "formulas": ["=Data!#REF!", "=SUM(Data!#REF!)"]},
     [("Band", 0, "=Data!#REF!"), ("Local", 1, "=Data!#REF!"), ("Far", 2, "=Data!$A$5:$A$6")]),
    ("the merged columns deleted", delete_columns(2, 2), {
        "merged": [], "validations": [(["C3:C5"], "$A$3:$A$5")], "formats": [(["D3:D5"], ["$A3>$A$4"])],
        "filter": "A1:D12", "print": ("$A$3:$D$5", "$3:$4"), "comments": [(3, 4, "note"), (4, 4, "thread")],
        "protected": [("edit", ["F3:F5"])], "widths": [8.43, 8.43, 8.43, 8.43, 8.43], "breaks": ([3], []),
        "formulas": [None, None]},
     {}, [("Band", 0, "=Data!$A$3:$A$5"), ("Local", 1, "=Data!$A$4"), ("Far", 2, "=Data!$A$5:$B$6")]),
    ("every column of the items deleted", delete_columns(0, 8), {
        "merged": [], "links": [], "validations": [], "formats": [], "filter": None, "print": (None, "$3:$4"),
        "comments": [], "protected": [], "widths": [8.43] * 5, "breaks": ([3], []), "formulas": [None, None]},
     {"links": [("C1:C1", "#Data!#REF!")], "validations": [(["C2:C2"], "Data!#REF!")],
      "formats": [(["C3:C3"], ["Data!#REF!>1"])], "formulas": ["=Data!#REF!", "=SUM(Data!#REF!)"]},
     [("Band", 0, "=Data!#REF!"), ("Local", 1, "=Data!#REF!"), ("Far", 2, "=Data!#REF!")]),
]

SAME = {"merged": ["C3:D5"], "links": [("B4:B4", "Data!A5"), ("B6:B6", "Data!A3:A5")],
        "validations": [(["E3:E5"], "$A$3:$A$5")], "formats": [(["F3:F5"], ["$A3>$A$4"])], "filter": "A1:F12",
        "print": ("$A$3:$F$5", "$3:$4"), "comments": [(3, 6, "note"), (4, 6, "thread")],
        "protected": [("edit", ["H3:H5"])], "heights": [15.0, 15.0, 15.0, 30.0, 15.0, 15.0],
        "widths": [8.43, 8.43, 8.43, 20.0, 8.43], "breaks": ([3], [3]), "formulas": ["=SUM(A3:A5)", "=A4"]}
OTHER = {"links": [("C1:C1", "Data!A4")], "validations": [(["C2:C2"], "Data!$A$3:$A$5")],
         "formats": [(["C3:C3"], ["Data!$A$4>1"])], "formulas": ["=Data!A4", "=SUM(Data!A3:A5)"]}


class StructuralEdits(unittest.TestCase):
    def check(self, wb, expected):
        got = state(wb)
        for key, value in expected.items():
            if isinstance(value, dict):
                for item, want in value.items():
                    self.assertEqual(got[key][item], want, "%s: %s" % (key, item))
            else:
                self.assertEqual(got[key], value, key)
        return got

    def test_rows_and_columns_move_every_item_in_memory_and_in_the_file(self):
        for label, edit, data, other, names in CASES:
            with self.subTest(label):
                wb = build()
                edit(wb)
                expected = {"Data": dict(SAME, **data), "Other": dict(OTHER, **other), "names": names}
                held = self.check(wb, expected)
                data_bytes = saved(wb)
                self.assertEqual(file_faults(data_bytes), [])
                self.assertEqual(state(t.Workbook(io.BytesIO(data_bytes))), held)

    def test_sheet_edits_keep_what_names_the_sheet(self):
        def copy_into_other(wb):
            wb.worksheets.get("Other").copy(wb.worksheets.get("Data"))

        def renamed_after_a_delete(wb):
            wb.worksheets.get("Data").duvov.delete_rows(3, 1)
            wb.worksheets.get("Data").name = "New Data"

        cases = [
            ("renamed", lambda wb: setattr(wb.worksheets.get("Data"), "name", "Renamed Data"),
             {"sheets": ["Renamed Data", "Other"], "Renamed Data": dict(SAME, links=[("B4:B4", "'Renamed Data'!A5"), ("B6:B6", "'Renamed Data'!A3:A5")]),
              "Other": dict(OTHER, links=[("C1:C1", "'Renamed Data'!A4")],
                            validations=[(["C2:C2"], "'Renamed Data'!$A$3:$A$5")],
                            formats=[(["C3:C3"], ["'Renamed Data'!$A$4>1"])],
                            formulas=["='Renamed Data'!A4", "=SUM('Renamed Data'!A3:A5)"]),
              "names": [("Band", 0, "='Renamed Data'!$A$3:$A$5"), ("Local", 1, "='Renamed Data'!$A$4"),
                        ("Far", 2, "='Renamed Data'!$A$5:$B$6")]}),
            # What lost its cells to a delete names the sheet still, and takes its new name.
            ("renamed after a delete", renamed_after_a_delete,
             {"Other": {"links": [("C1:C1", "#'New Data'!#REF!")], "formats": [(["C3:C3"], ["'New Data'!#REF!>1"])],
                        "formulas": ["='New Data'!#REF!", "=SUM('New Data'!A3:A4)"]},
              "New Data": {"links": [("B5:B5", "'New Data'!A3:A4")], "formats": [(["F3:F4"], ["$A3>#REF!"])]},
              "names": [("Band", 0, "='New Data'!$A$3:$A$4"), ("Local", 1, "='New Data'!#REF!"),
                        ("Far", 2, "='New Data'!$A$4:$B$5")]}),
            ("moved", lambda wb: wb.worksheets.get("Data").move_to(1),
             {"sheets": ["Other", "Data"], "Data": SAME, "Other": OTHER,
              "names": [("Band", 0, "=Data!$A$3:$A$5"), ("Local", 2, "=Data!$A$4"), ("Far", 1, "=Data!$A$5:$B$6")]}),
            # The sheet's own name goes; what named its cells is #REF!, its place kept after it.
            ("deleted", lambda wb: wb.worksheets.remove_at("Data"),
             {"sheets": ["Other"],
              "Other": dict(OTHER, links=[("C1:C1", "##REF!A4")], validations=[(["C2:C2"], "#REF!$A$3:$A$5")],
                            formats=[(["C3:C3"], ["#REF!$A$4>1"])], formulas=["=#REF!A4", "=SUM(#REF!A3:A5)"]),
              "names": [("Band", 0, "=#REF!$A$3:$A$5"), ("Far", 1, "=#REF!$A$5:$B$6")]}),
            ("copied", lambda wb: wb.worksheets.add_copy("Data"),
             {"sheets": ["Data", "Other", "Data (2)"], "Data": SAME, "Data (2)": SAME, "Other": OTHER,
              "names": [("Band", 0, "=Data!$A$3:$A$5"), ("Local", 1, "=Data!$A$4"), ("Far", 2, "=Data!$A$5:$B$6"),
                        ("Local", 3, "='Data (2)'!$A$4")]}),
            ("copied into another", copy_into_other,
             {"sheets": ["Data", "Other"], "Data": SAME, "Other": dict(SAME, formulas=[None, None]),
              "names": [("Band", 0, "=Data!$A$3:$A$5"), ("Local", 1, "=Data!$A$4"), ("Far", 2, "=Data!$A$5:$B$6"),
                        ("Local", 2, "=Other!$A$4")]}),
        ]
        for label, edit, expected in cases:
            with self.subTest(label):
                wb = build()
                edit(wb)
                held = self.check(wb, expected)
                data_bytes = saved(wb)
                self.assertEqual(file_faults(data_bytes), [])
                self.assertEqual(state(t.Workbook(io.BytesIO(data_bytes))), held)

    def test_a_link_to_a_name_of_the_sheet_takes_its_new_name(self):
        wb = build()
        other = wb.worksheets.get("Other")
        other.hyperlinks.add("D1", 1, 1, "#Data!Local")
        other.duvov.get("D2").formula = "=Data!Local*2"
        wb.worksheets.get("Data").name = "New Data"
        held = ([h.address for h in other.hyperlinks], other.duvov.get("D2").formula)
        self.assertEqual(held, (["'New Data'!A4", "#'New Data'!Local"], "='New Data'!Local*2"))
        back = t.Workbook(io.BytesIO(saved(wb))).worksheets.get("Other")
        self.assertEqual(([h.address for h in back.hyperlinks], back.duvov.get("D2").formula), held)
        wb.worksheets.remove_at("New Data")
        self.assertEqual([h.address for h in other.hyperlinks], ["##REF!A4", "##REF!"])

    def test_a_link_whose_place_is_lost_is_written_as_a_location(self):
        # The address "Data!#REF!" alone reads as a file "Data!" with a location "REF!".
        wb = build()
        wb.worksheets.get("Data").duvov.delete_rows(4, 1)
        with zipfile.ZipFile(io.BytesIO(saved(wb))) as z:
            sheet = z.read("xl/worksheets/sheet1.xml").decode()
            self.assertIn('<hyperlink ref="B4" location="Data!#REF!"', sheet)
            self.assertNotIn("TargetMode", z.read("xl/worksheets/_rels/sheet1.xml.rels").decode())
        self.assertEqual(wb.worksheets.get("Data").hyperlinks[0].link_type, int(t.TargetModeType.CELL_REFERENCE))


if __name__ == "__main__":
    unittest.main()
