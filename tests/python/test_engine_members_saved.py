"""Members read the same before a save and after a reopen: one workbook followed through a table of
everyday edits, saved and reopened after each, and what each finding of that walk needed (dates
and number formats, links, list rules over names, copies, moves, text separators, enumerations)."""

import datetime
import io
import json
import unittest

import orvane.tabrix as t

from tests.python.file_support import Oracles, has_openpyxl, run_openpyxl
from tests.python.support import clr_error


def reopened(wb):
    out = io.BytesIO()
    wb.save(out, t.SaveFormat.XLSX)
    return t.Workbook(io.BytesIO(out.getvalue()))


def area(text):
    first, last = (text.split(":") + [text])[:2]
    return t.CellArea.create_cell_area(first, last)


def cell_members(cell):
    style = cell.get_style()
    return (cell.value, int(cell.type), cell.formula, cell.string_value, style.number, style.custom,
            style.font.is_bold)


def sheet_members(ws):
    cells = ws.duvov
    protection = ws.protection
    members = {
        "name": ws.name, "index": ws.index, "visible": ws.is_visible, "protected": ws.is_protected,
        "protection": (protection.is_editing_contents_allowed, protection.is_editing_objects_allowed,
                       protection.is_editing_scenarios_allowed, protection.is_selecting_locked_duvov_allowed, protection.is_inserting_rows_allowed),
        "print_area": ws.page_setup.print_area, "watches": [w.cell_name for w in ws.cell_watches],
        "links": [(l.area.start_row, l.area.start_column, l.address, int(l.link_type), l.text_to_display,
                   l.screen_tip) for l in (ws.hyperlinks[i] for i in range(len(ws.hyperlinks)))],
        "validations": [(int(v.type), int(v.operator), v.formula1, v.formula2,
                         [(a.start_row, a.start_column, a.end_row, a.end_column) for a in v.areas])
                        for v in (ws.validations[i] for i in range(len(ws.validations)))],
        "rows": [row.index for row in cells.rows],
        "merged": sorted((a.start_row, a.start_column, a.end_row, a.end_column) for a in cells.merged_duvov),
        "extent": (cells.max_data_row, cells.max_data_column),
    }
    members["cells"] = {(r, c): cell_members(cells.get(r, c))
                        for r in range(cells.max_data_row + 1) for c in range(cells.max_data_column + 1)}
    members["verdicts"] = {(r, c): cells.get(r, c).get_validation_value()
                           for v in (ws.validations[i] for i in range(len(ws.validations))) for a in v.areas
                           for r in range(a.start_row, min(a.end_row, cells.max_data_row) + 1)
                           for c in range(a.start_column, min(a.end_column, cells.max_data_column) + 1)}
    return members


def book_members(wb):
    sheets = wb.worksheets
    names = sheets.names
    return {
        "sheets": [sheet_members(sheets.get(i)) for i in range(len(sheets))],
        "active": sheets.active_sheet_index,
        "names": sorted((n.text, n.refers_to, n.sheet_index) for n in (names[i] for i in range(len(names)))),
        "date1904": wb.settings.date1904,
    }


def put(cells, place, value):
    cells.get(place).put_value(value)


def styled(cells, place, number=None, custom=None, bold=None):
    cell = cells.get(place)
    style = cell.get_style()
    if number is not None:
        style.number = number
    if custom is not None:
        style.custom = custom
    if bold is not None:
        style.font.is_bold = bold
    cell.set_style(style)


def add_name(wb, text, refers_to):
    names = wb.worksheets.names
    names[names.add(text)].refers_to = refers_to


def add_rule(ws, place, kind, formula1, operator=None, formula2=None):
    rules = ws.validations
    v = rules[rules.add(area(place))]
    v.type = kind
    if operator is not None:
        v.operator = operator
    v.formula1 = formula1
    if formula2 is not None:
        v.formula2 = formula2


def first(wb):
    return wb.worksheets.get(0)


def cells_of(wb, index=0):
    return wb.worksheets.get(index).duvov


V = t.ValidationType
# (what the edit is, the edit): each is made on the workbook the last one's reopen gave.
EDITS = [
    ("values of every kind", lambda wb: [put(cells_of(wb), p, v) for p, v in [
        ("A1", "Low"), ("A2", "High"), ("B1", 2.5), ("B2", 7), ("B3", True), ("B4", -3.25e-7),
        ("C1", datetime.datetime(2024, 2, 29, 13, 45, 30)), ("C2", datetime.datetime(2024, 3, 1)),
        ("C3", datetime.time(6, 30)), ("D1", "tab\tand\nline")]]),
    ("a date in a number format, a number in a date format", lambda wb: (
        styled(cells_of(wb), "E1", custom="0.00"), put(cells_of(wb), "E1", datetime.datetime(2024, 5, 1)),
        put(cells_of(wb), "E2", 45413.5), styled(cells_of(wb), "E2", custom="yyyy-mm-dd"),
        put(cells_of(wb), "E3", 45413), styled(cells_of(wb), "E3", number=14), styled(cells_of(wb), "C2", number=0))),
    ("formulas and styles", lambda wb: (
        setattr(cells_of(wb).get("F1"), "formula", "=B1*B2"), setattr(cells_of(wb).get("F2"), "formula", "=C2+1"),
        styled(cells_of(wb), "F2", number=14), styled(cells_of(wb), "A1", bold=True),
        setattr(cells_of(wb).get("F3"), "formula", '=A1&"!"'))),
    ("names", lambda wb: (add_name(wb, "P", "=Sheet1!$A$1:$A$2"), add_name(wb, "Rate", "=Sheet1!$B$1"))),
    ("validations", lambda wb: (
        add_rule(first(wb), "G1:G9", V.LIST, "=P"), put(cells_of(wb), "G1", "High"), put(cells_of(wb), "G5", "Low"),
        put(cells_of(wb), "G6", "Other"), add_rule(first(wb), "H1:H3", V.WHOLE_NUMBER, "1", t.OperatorType.BETWEEN,
                                                   "=Rate*4"), put(cells_of(wb), "H1", 9), put(cells_of(wb), "H2", 4))),
    ("links", lambda wb: [first(wb).hyperlinks.add(p, 1, 1, a) for p, a in [
        ("I1", "#Sheet1!A1"), ("I2", "#P"), ("I3", "https://example.com/a?b=1"), ("I4", "mailto:x@example.com"),
        ("I5", "Sheet1!B2:C3")]]),
    ("a link's text and tip", lambda wb: (setattr(first(wb).hyperlinks[0], "text_to_display", "home"),
                                          setattr(first(wb).hyperlinks[2], "screen_tip", "the site"))),
    ("watches, print area, merges", lambda wb: (
        first(wb).cell_watches.add("B2"), setattr(first(wb).page_setup, "print_area", "A1:C3"),
        cells_of(wb).merge(9, 0, 2, 2))),
    ("rows inserted", lambda wb: cells_of(wb).insert_rows(0, 2)),
    ("columns inserted", lambda wb: cells_of(wb).insert_columns(1, 1)),
    ("rows deleted", lambda wb: cells_of(wb).delete_rows(0, 1)),
    ("a move", lambda wb: cells_of(wb).move_range(area("A2:D4"), 20, 5)),
    ("a sheet added and renamed", lambda wb: (
        wb.worksheets.add("Other"), setattr(wb.worksheets.get(1), "name", "Second"),
        put(cells_of(wb, 1), "A1", "=x"), setattr(cells_of(wb, 1).get("B1"), "formula", "=Sheet1!C2*2"))),
    ("a protected sheet copied", lambda wb: (
        wb.worksheets.get(1).protect(t.ProtectionType.ALL), wb.worksheets.add_copy(1))),
    ("a sheet renamed that others name", lambda wb: setattr(first(wb), "name", "Main")),
    ("a sheet removed", lambda wb: wb.worksheets.remove_at(wb.worksheets.get(2).name)),
    ("the workbook copied", lambda wb: wb.copy(reopened(wb))),
    ("cells cleared and deleted", lambda wb: (cells_of(wb).clear_range(21, 6, 21, 8),
                                              cells_of(wb).delete_columns(0, 1, True))),
]


class EditsSavedAndReopened(unittest.TestCase):
    def test_every_member_reads_the_same_after_each_edit_is_saved_and_reopened(self):
        wb = t.Workbook()
        self.maxDiff = None
        for name, edit in EDITS:
            edit(wb)
            before = book_members(wb)
            back = reopened(wb)
            self.assertEqual(book_members(back), before, name)
            wb = back


class DatesByFormat(Oracles):
    def test_a_number_is_a_date_exactly_when_its_format_is_one(self):
        day = datetime.datetime(2024, 5, 1)
        # (value put, number or custom format set after it or None, value read, type, number format read)
        cases = [(day, ("custom", "0.00"), 45413, t.CellValueType.IS_NUMERIC, 0),
                 (45413.25, ("custom", "yyyy-mm-dd"), datetime.datetime(2024, 5, 1, 6), t.CellValueType.IS_DATE_TIME, 0),
                 (day, None, day, t.CellValueType.IS_DATE_TIME, 14),
                 (datetime.datetime(2024, 5, 1, 6), None, datetime.datetime(2024, 5, 1, 6), t.CellValueType.IS_DATE_TIME, 22),
                 (datetime.time(6), None, datetime.datetime(1899, 12, 31, 6), t.CellValueType.IS_DATE_TIME, 21),
                 (day, ("number", 0), 45413, t.CellValueType.IS_NUMERIC, 0),
                 (45413, ("number", 14), day, t.CellValueType.IS_DATE_TIME, 14),
                 (-1.5, ("number", 14), -1.5, t.CellValueType.IS_NUMERIC, 14)]
        wb = t.Workbook()
        cells = wb.worksheets.get(0).duvov
        for row, (value, fmt, _, _, _) in enumerate(cases):
            cells.get(row, 0).put_value(value)
            if fmt:
                style = cells.get(row, 0).get_style()
                setattr(style, *fmt)
                cells.get(row, 0).set_style(style)
        for name, book in [("made", wb), ("reopened", reopened(wb))]:
            got = [(book.worksheets.get(0).duvov.get(r, 0).value, book.worksheets.get(0).duvov.get(r, 0).type,
                    book.worksheets.get(0).duvov.get(r, 0).get_style().number) for r in range(len(cases))]
            self.assertEqual(got, [(v, k, n) for _, _, v, k, n in cases], name)
        # A range reads its cells alike.
        self.assertEqual(cells.create_range("A1:A2").value, [[45413], [datetime.datetime(2024, 5, 1, 6)]])

    def test_what_openpyxl_reads_of_dates_put(self):
        if not has_openpyxl():
            self.skipTest("openpyxl is not installed")
        wb = t.Workbook()
        cells = wb.worksheets.get(0).duvov
        cells.get("A1").put_value(datetime.datetime(2024, 5, 1))
        style = cells.get("A2").get_style()
        style.custom = "0.00"
        cells.get("A2").set_style(style)
        cells.get("A2").put_value(datetime.datetime(2024, 5, 1))
        out = io.BytesIO()
        wb.save(out, t.SaveFormat.XLSX)
        path = self.write("dates.xlsx", out.getvalue())
        got = json.loads(run_openpyxl(OPENPYXL_CELLS, path))
        self.assertEqual(got, [["mm-dd-yy", "2024-05-01 00:00:00"], ["0.00", "45413"]])


# The number format and value of A1 and A2 of the first sheet as openpyxl reads them.
OPENPYXL_CELLS = r'''
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps([[ws[c].number_format, str(ws[c].value)] for c in ("A1", "A2")]))
'''


class Findings(unittest.TestCase):
    def test_links_to_places_in_the_workbook_read_as_set_and_reopened(self):
        wb = t.Workbook()
        ws = wb.worksheets.get(0)
        wb.worksheets.add("Sheet2")
        add_name(wb, "P", "=Sheet1!$A$1")
        T = t.TargetModeType
        # (address given, address read, link type)
        cases = [("#Sheet2!A1", "Sheet2!A1", T.CELL_REFERENCE), ("Sheet2!B2:C3", "Sheet2!B2:C3", T.CELL_REFERENCE),
                 ("#P", "#P", T.CELL_REFERENCE), ("https://example.com/#Sheet2!A1", "https://example.com/#Sheet2!A1",
                                                   T.EXTERNAL)]
        for row, (given, _, _) in enumerate(cases):
            ws.hyperlinks.add(row, 0, 1, 1, given)
        for name, book in [("made", wb), ("reopened", reopened(wb))]:
            links = book.worksheets.get(0).hyperlinks
            self.assertEqual([(links[i].address, links[i].link_type) for i in range(len(links))],
                             [(read, kind) for _, read, kind in cases], name)
        link = ws.hyperlinks[0]
        link.address = "#Sheet2!C9"
        self.assertEqual(link.address, "Sheet2!C9")
        self.assertIn("A hyperlink needs an address", clr_error(self, setattr, link, "address", ""))
        self.assertEqual(link.address, "Sheet2!C9")

    def test_a_links_text_longer_than_a_cell_holds_is_refused_when_set(self):
        wb = t.Workbook()
        ws = wb.worksheets.get(0)
        link = ws.hyperlinks[ws.hyperlinks.add("A1", 1, 1, "https://example.com")]
        message = clr_error(self, setattr, link, "text_to_display", "x" * 32768)
        self.assertIn("The text to display of the hyperlink in A1 is 32,768 units long; a file holds at most 32,767",
                      message)
        self.assertEqual(ws.duvov.get("A1").value, "https://example.com")
        link.text_to_display = "\U0001d11e" * 16383  # two units each: 32,766
        self.assertEqual(reopened(wb).worksheets.get(0).hyperlinks[0].text_to_display, "\U0001d11e" * 16383)

    def test_a_list_over_a_defined_name_takes_every_item_in_every_cell(self):
        wb = t.Workbook()
        ws = wb.worksheets.get(0)
        cells = ws.duvov
        put(cells, "A1", "Low")
        put(cells, "A2", "High")
        ws2 = wb.worksheets.add("Other")
        put(ws2.duvov, "A1", "Far")
        add_name(wb, "P", "=Sheet1!$A$1:$A$2")
        names = wb.worksheets.names
        local = names[names.add("Other!P")]
        local.refers_to = "=Other!$A$1"
        add_rule(ws, "C1:C9", V.LIST, "=P")
        add_rule(ws2, "C1:C2", V.LIST, "=P")  # the sheet's own P
        add_rule(ws, "D1:D2", V.LIST, "=Other!P")
        # (sheet, cell, value, valid)
        cases = [(ws, "C1", "Low", True), (ws, "C5", "Low", True), (ws, "C9", "high", True), (ws, "C2", "Far", False),
                 (ws2, "C2", "Far", True), (ws2, "C1", "Low", False), (ws, "D2", "Far", True), (ws, "D1", "Low", False)]
        for sheet, place, value, _ in cases:
            put(sheet.duvov, place, value)
        for name, book in [("made", wb), ("reopened", reopened(wb))]:
            got = [book.worksheets.get(sheet.index).duvov.get(place).get_validation_value() for sheet, place, _, _ in cases]
            self.assertEqual(got, [valid for _, _, _, valid in cases], name)

    def test_copies_of_a_workbook_keep_each_sheets_protection(self):
        source = t.Workbook()
        source.worksheets.get(0).protect(t.ProtectionType.ALL)
        source.worksheets.get(0).protection.is_editing_contents_allowed = True
        source.worksheets.add("Open")
        copy = t.Workbook()
        copy.copy(source)
        combined = t.Workbook()
        combined.combine(source)
        for name, book, first_sheet in [("copy", copy, 0), ("combine", combined, 1), ("copy reopened", reopened(copy), 0)]:
            sheets = book.worksheets
            self.assertEqual([sheets.get(i).is_protected for i in range(first_sheet, len(sheets))], [True, False], name)
            self.assertTrue(sheets.get(first_sheet).protection.is_editing_contents_allowed, name)

    def test_a_move_takes_its_cells_watches_and_print_ranges_along(self):
        wb = t.Workbook()
        ws = wb.worksheets.get(0)
        put(ws.duvov, "B2", 1)
        for watched in ("B2", "E5"):
            ws.cell_watches.add(watched)
        ws.page_setup.print_area = "B2:C3,A8:B9"
        ws.duvov.move_range(area("A1:D4"), 10, 5)
        expected = (["G12", "E5"], "$G$12:$H$13,$A$8:$B$9")
        self.assertEqual(([w.cell_name for w in ws.cell_watches], ws.page_setup.print_area), expected)
        back = reopened(wb).worksheets.get(0)
        self.assertEqual(([w.cell_name for w in back.cell_watches], back.page_setup.print_area), expected)

    def test_line_ends_are_refused_as_separators(self):
        for options in (t.TxtLoadOptions(), t.TxtSaveOptions()):
            kind = type(options).__name__
            for member, value in [("separator", "\n"), ("separator", "\r"), ("separator_string", "a\r\nb")]:
                with self.subTest(options=kind, member=member, value=value):
                    message = clr_error(self, setattr, options, member, value)
                    self.assertIn("System.ArgumentException", message)
                    self.assertIn("cannot hold a line end (CR or LF)", message)
                    self.assertIn(kind, message)
                    self.assertEqual(options.separator_string, ",")
            options.separator_string = "||"
            self.assertEqual(options.separator_string, "||")

    def test_an_insert_during_an_enumeration_of_rows_or_cells_stops_it(self):
        def rows(cells):
            return iter(cells.rows)

        def enumerator(cells):
            return iter(cells.get_row_enumerator())

        # (what is enumerated, the edit at the third step)
        for name, start in [("rows", rows), ("row enumerator", enumerator), ("cells", iter)]:
            for edit in ("insert_rows", "delete_rows"):
                with self.subTest(name, edit=edit):
                    cells = t.Workbook().worksheets.get(0).duvov
                    for r in range(10):
                        cells.get(r, 0).put_value(r)
                    seen = 0
                    with self.assertRaises(RuntimeError) as caught:
                        for _ in start(cells):
                            seen += 1
                            if seen == 3:
                                getattr(cells, edit)(0, 1000 if edit == "insert_rows" else 1)
                    self.assertIn("Collection was modified", str(caught.exception))
                    self.assertEqual(seen, 3)

    def test_comment_box_refusals_name_the_value_given(self):
        wb = t.Workbook()
        comments = wb.worksheets.get(0).comments
        comment = comments[comments.add("A1")]
        for value, shown in [(float("nan"), "NaN"), (float("inf"), "Infinity"), (1000000.0000000001, "1000000.0000000001"),
                             (-0.5, "-0.5")]:
            with self.subTest(value=value):
                message = clr_error(self, setattr, comment.comment_shape, "width_pt", value)
                self.assertIn(", not %s." % shown, message)

    def test_the_refused_formatting_result_gives_its_reason(self):
        cell = t.Workbook().worksheets.get(0).duvov.get("A1")
        message = clr_error(self, cell.get_conditional_formatting_result)
        self.assertIn("the engine keeps no icon sets, data bars or colour scales", message)
        self.assertIn("get_display_style", message)


if __name__ == "__main__":
    unittest.main()
