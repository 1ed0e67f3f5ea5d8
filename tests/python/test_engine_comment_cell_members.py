"""Members of comments, cells, auto-filters and their neighbours that the engine answers: each one
set, read through another member, saved as XLSX and read again (and, where openpyxl reads the
item, read by openpyxl too)."""

import datetime
import json
import re
import unittest
import zipfile

import orvane.tabrix as t

from tests.python.book_support import Files as BackedFiles
from tests.python.file_support import SYSTEM_PYTHON, has_openpyxl, run_checked, run_openpyxl


# Prints, as openpyxl reads them, the filter of the one filtered column of each file's first sheet.
READ_FILTERS = r'''
import json, sys
import openpyxl
out = []
for path in sys.argv[1:]:
    (c,) = openpyxl.load_workbook(path).active.auto_filter.filterColumn
    if c.top10 is not None:
        out.append({"top10": [c.top10.val, c.top10.top, c.top10.percent]})
    elif c.dynamicFilter is not None:
        out.append({"dynamic": c.dynamicFilter.type})
    else:
        out.append({"dates": [[g.year, g.month, g.day, g.dateTimeGrouping] for g in c.filters.dateGroupItem]})
print(json.dumps(out))
'''

# Writes a cell of rich text with XlsxWriter.
WRITE_RICH = r'''
import sys
import xlsxwriter
with xlsxwriter.Workbook(sys.argv[1]) as wb:
    red = wb.add_format({"bold": True, "font_color": "#FF0000", "font_size": 14})
    wb.add_worksheet().write_rich_string("A1", "plain ", red, "red")
'''


class Files(BackedFiles):
    def part(self, name, part):
        with zipfile.ZipFile(self.path(name)) as z:
            return z.read(part).decode("utf-8")


def assert_refused(test, owner, calls):
    """Each (member, call) raises System.NotSupportedException naming owner.member."""
    for member, call in calls:
        with test.assertRaises(RuntimeError, msg=member) as caught:
            call()
        test.assertIn("NotSupportedException", str(caught.exception))
        test.assertIn(owner + "." + member, str(caught.exception))


def first_comment(book):
    return book.worksheets.get(0).comments[0]


class CommentBox(Files):
    # (member, value set, members read after it with what they read)
    SIZES = [
        ("width", 200, {"width_inch": 200 / 96, "width_cm": 200 / 96 * 2.54}),
        ("height", 120, {"height_inch": 120 / 96, "height_cm": 120 / 96 * 2.54}),
        ("width_cm", 5.08, {"width": 192, "width_inch": 2.0}),
        ("height_inch", 1.5, {"height": 144, "height_cm": 3.81}),
    ]
    SETTINGS = [
        ("auto_size", True),
        ("text_horizontal_alignment", t.TextAlignmentType.CENTER),
        ("text_horizontal_alignment", t.TextAlignmentType.RIGHT),
        ("text_vertical_alignment", t.TextAlignmentType.BOTTOM),
        ("text_vertical_alignment", t.TextAlignmentType.DISTRIBUTED),
        ("text_orientation_type", t.TextOrientationType.CLOCK_WISE),
        ("text_orientation_type", t.TextOrientationType.COUNTER_CLOCK_WISE),
        ("text_orientation_type", t.TextOrientationType.TOP_TO_BOTTOM),
    ]

    def book_with_comment(self):
        book = t.Workbook()
        book.worksheets.get(0).comments.add(1, 2)
        comment = book.worksheets.get(0).duvov.get(1, 2).comment
        comment.note = "a note"
        return book, comment

    def test_a_new_box(self):
        _, c = self.book_with_comment()
        self.assertEqual((c.width, c.height, c.auto_size), (144, 79, False))
        self.assertAlmostEqual(c.width_inch, 1.5)
        self.assertEqual((c.text_horizontal_alignment, c.text_vertical_alignment, c.text_orientation_type),
                         (t.TextAlignmentType.LEFT, t.TextAlignmentType.TOP, t.TextOrientationType.NO_ROTATION))

    def test_sizes_read_in_every_unit_and_kept_by_files(self):
        for member, value, reads in self.SIZES:
            book, c = self.book_with_comment()
            setattr(c, member, value)
            for name, expected in reads.items():
                self.assertAlmostEqual(getattr(c, name), expected, places=2, msg=(member, name))
            again = first_comment(self.reopened(book))
            self.assertAlmostEqual(getattr(again, member), value, places=2, msg=member)
            for name, expected in reads.items():
                self.assertAlmostEqual(getattr(again, name), expected, places=2, msg=(member, name))

    def test_settings_kept_by_files(self):
        for member, value in self.SETTINGS:
            book, c = self.book_with_comment()
            setattr(c, member, value)
            self.assertEqual(getattr(first_comment(book), member), value, member)
            again = first_comment(self.reopened(book))
            self.assertEqual(getattr(again, member), value, member)
            self.assertEqual((again.note, again.row, again.column), ("a note", 1, 2))
            # What was not set stays as a new box has it.
            self.assertEqual(again.width, 144, member)

    def test_the_drawing_says_the_box(self):
        book, c = self.book_with_comment()
        c.width, c.height, c.auto_size = 300, 150, True
        c.text_horizontal_alignment = t.TextAlignmentType.CENTER
        c.text_vertical_alignment = t.TextAlignmentType.CENTER
        c.is_visible = True
        book.save(self.path("box.xlsx"))
        vml = self.part("box.xlsx", "xl/drawings/vmlDrawing1.vml")
        self.assertIn("width:225pt;height:112.5pt", vml)
        self.assertIn("mso-fit-shape-to-text:t", vml)
        self.assertIn("<x:TextHAlign>Center</x:TextHAlign><x:TextVAlign>Center</x:TextVAlign>", vml)
        again = first_comment(t.Workbook(self.path("box.xlsx")))
        self.assertEqual((again.width, again.height, again.is_visible), (300, 150, True))

    def test_sizes_of_other_units_in_a_drawing(self):
        book, _ = self.book_with_comment()
        book.save(self.path("plain.xlsx"))
        with zipfile.ZipFile(self.path("plain.xlsx")) as z, \
                zipfile.ZipFile(self.path("units.xlsx"), "w") as out:
            for item in z.infolist():
                data = z.read(item.filename)
                if item.filename.endswith(".vml"):
                    data = re.sub(rb"width:[^;]*;height:[^;]*;", b"width: 2in; height:3cm;", data)
                out.writestr(item, data)
        c = first_comment(t.Workbook(self.path("units.xlsx")))
        self.assertEqual(c.width, 192)
        self.assertAlmostEqual(c.height_cm, 3.0, places=5)

    def test_the_notes_font_kept_by_files(self):
        book, c = self.book_with_comment()
        self.assertEqual((c.font.name, c.font.size, c.font.is_bold), ("Tahoma", 8, False))
        font = c.font
        font.name, font.size, font.is_bold = "Arial", 12, True
        with self.assertRaises(RuntimeError):
            font.size = -1
        self.assertEqual((c.font.name, c.font.size, c.font.is_bold), ("Arial", 12, True))
        self.assertIn("font-family:Arial;font-size:12pt", c.html_note)
        again = first_comment(self.reopened(book))
        self.assertEqual((again.font.name, again.font.size, again.font.is_bold, again.note), ("Arial", 12, True, "a note"))
        # A file's note in the comment colour of the palette.
        edited = self.edited(book, {"xl/comments1.xml": lambda x: x.replace("<b/>", '<i/><color indexed="81"/>')})
        c2 = first_comment(edited)
        self.assertEqual((c2.font.is_italic, c2.font.is_bold), (True, False))
        self.assertTrue(c2.html_note.startswith('<Font Style="font-family:Arial'))

    def test_bad_values_are_refused_and_change_nothing(self):
        cases = [("width", -1), ("height_cm", float("nan")), ("width_inch", 1e9),
                 ("text_horizontal_alignment", t.TextAlignmentType.FILL),
                 ("text_vertical_alignment", t.TextAlignmentType.LEFT),
                 ("text_orientation_type", 7)]
        _, c = self.book_with_comment()
        for member, value in cases:
            before = getattr(c, member)
            with self.assertRaises(RuntimeError, msg=member) as caught:
                setattr(c, member, value)
            self.assertIn("comment's", str(caught.exception), member)
            self.assertEqual(getattr(c, member), before, member)


if __name__ == "__main__":
    unittest.main()


class CellContent(unittest.TestCase):
    def setUp(self):
        self.book = t.Workbook()
        self.sheet = self.book.worksheets.get(0)
        self.cells = self.sheet.duvov

    def put(self, **values):
        for name, value in values.items():
            if isinstance(value, str) and value.startswith("="):
                self.cells.get(name).formula = value
            else:
                self.cells.get(name).put_value(value)

    def validation(self, area, **settings):
        rules = self.sheet.validations
        first, _, last = area.partition(":")
        rule = rules[rules.add(t.CellArea.create_cell_area(first, last or first))]
        for name, value in settings.items():
            setattr(rule, name, value)
        return rule

    def test_validation_value_over_the_rules_kinds(self):
        v = t.ValidationType
        op = t.OperatorType
        self.put(E1=10, E2=3, F1="Apple", F2=4)
        self.validation("A1:A2", type=v.WHOLE_NUMBER, operator=op.BETWEEN, formula1="=1", formula2="=E1")
        self.validation("B1:B2", type=v.LIST, formula1="=$F$1:$F$3")
        self.validation("C1", type=v.TEXT_LENGTH, operator=op.LESS_THAN, formula1="=4")
        self.validation("D1", type=v.CUSTOM, formula1="=D1>E2")
        self.validation("G1", type=v.DECIMAL, operator=op.GREATER_THAN, formula1="=0.5", ignore_blank=False)
        cases = [("A1", 5, True), ("A1", 11, False), ("A1", 2.5, False), ("A1", "x", False), ("A1", None, True),
                 ("A2", 5, False),  # its bound E2 is 3: the rule's formulas move with the cell
                 ("B1", "apple", True), ("B1", 4, True), ("B1", "pear", False),
                 ("C1", "abc", True), ("C1", "abcd", False), ("D1", 4, True), ("D1", 3, False),
                 ("G1", 0.75, True), ("G1", None, False), ("H1", "anything", True)]
        for name, value, passes in cases:
            cell = self.cells.get(name)
            if value is None:
                cell.value = None
            else:
                cell.put_value(value)
            self.assertEqual(cell.get_validation_value(), passes, (name, value))

    def test_list_value_is_the_item_the_cell_holds(self):
        self.put(F1="Apple", F2=4, C1="apple", C2="pear", C3=4)
        rule = self.validation("C1:C3", type=t.ValidationType.LIST, formula1="=$F$1:$F$2")
        self.assertEqual([rule.get_list_value(r, 2) for r in range(3)], ["Apple", None, 4])
        self.assertIsNone(rule.get_list_value(0, 5))  # a cell the rule does not cover
        rule.formula1 = '"a,b"'
        self.put(C2="B")
        self.assertEqual(rule.get_list_value(1, 2), "b")
        self.assertTrue(self.cells.get("C2").get_validation_value())

    def test_what_a_formula_reads(self):
        self.put(A1=2, A2="x", B1="=A1*2", C1="=B1+A2+SUM(D1:D3)", D2=5, E1="=C1")
        c1 = self.cells.get("C1")
        self.assertEqual([c.name for c in c1.get_leafs()], ["A1", "A2", "D2"])
        self.assertEqual([c.name for c in c1.get_leafs(False)], ["B1", "A2", "D2"])
        self.assertEqual([c.name for c in self.cells.get("E1").get_leafs(True)], ["A1", "A2", "D2"])
        areas = [(a.start_row, a.start_column, a.end_row, a.end_column) for a in c1.get_precedents_in_calculation()]
        self.assertEqual(areas, [(0, 1, 0, 1), (1, 0, 1, 0), (0, 3, 2, 3)])
        self.assertEqual(list(self.cells.get("A1").get_leafs()), [])

    def test_to_json(self):
        self.put(A1=2.5, A2='say "hi"\n', A3=True, B1="=A1*2")
        self.assertEqual([self.cells.get(n).to_json() for n in ("A1", "A2", "A3", "B1", "C1")],
                         ['{"name":"A1","value":2.5}', '{"name":"A2","value":"say \\"hi\\"\\n"}',
                          '{"name":"A3","value":true}', '{"name":"B1","value":5,"formula":"=A1*2"}',
                          '{"name":"C1","value":null}'])

    def test_size_of_the_value(self):
        self.put(A1="WWWW", A2="iiii", A3="WWWW\nWWWW", A4=1)
        a1, a2, a3 = (self.cells.get(n) for n in ("A1", "A2", "A3"))
        self.assertGreater(a1.get_width_of_value(), a2.get_width_of_value())
        self.assertEqual(a3.get_width_of_value(), a1.get_width_of_value())
        self.assertEqual(a3.get_height_of_value(), 2 * a1.get_height_of_value())
        self.assertEqual(a1.get_height_of_value(), 20)  # a line of the 11-point default font
        style = a1.get_style()
        style.font.size = 22
        a1.set_style(style)
        self.assertEqual(a1.get_height_of_value(), 40)

    def test_features_without_a_model_are_refused(self):
        cell = self.cells.get("B2")
        calls = [("set_table_formula", lambda: cell.set_table_formula(0, 0, "A1", True, None)),
                 ("set_table_formula", lambda: cell.set_table_formula(0, 0, 0, 0, 1, 1, None)),
                 ("set_dynamic_array_formula", lambda: cell.set_dynamic_array_formula("=A1", None, True)),
                 ("get_conditional_formatting_result", cell.get_conditional_formatting_result)]
        assert_refused(self, "Cell", calls)
        self.assertFalse(cell.is_formula)


class Html(Files):
    def test_a_cells_text_in_its_font(self):
        cells = t.Workbook().worksheets.get(0).duvov
        cell = cells.get("A1")
        cell.put_value('a<b & "c"\nd')
        style = cell.get_style()
        style.font.is_bold = True
        style.font.is_italic = True
        cell.set_style(style)
        text = "a&lt;b &amp; &quot;c&quot;<br>d"
        css = "font-family:Calibri;font-size:11pt;color:#000000;font-weight:bold;font-style:italic"
        self.assertEqual(cell.html_string, '<Font Style="%s">%s</Font>' % (css, text))
        self.assertEqual(cell.get_html_string(True), '<span style="%s">%s</span>' % (css, text))
        self.assertEqual(cells.get("B1").get_html_string(False), "")

    def test_rich_text_of_a_file_in_its_runs(self):
        try:
            run_checked([SYSTEM_PYTHON, "-c", WRITE_RICH, self.path("rich.xlsx")])
        except (OSError, AssertionError):
            self.skipTest("no XlsxWriter for the system interpreter")
        cell = t.Workbook(self.path("rich.xlsx")).worksheets.get(0).duvov.get("A1")
        self.assertTrue(cell.is_rich_text())
        html = cell.get_html_string(True)
        self.assertRegex(html, r'^<span style="[^"]*font-size:11pt;color:#000000">plain </span>'
                               r'<span style="[^"]*font-size:14pt;color:#FF0000;font-weight:bold">red</span>$')

    def test_a_comments_note(self):
        sheet = t.Workbook().worksheets.get(0)
        sheet.comments.add(0, 0)
        sheet.comments[0].note = "x > y"
        self.assertEqual(sheet.comments[0].html_note, '<Font Style="font-family:Tahoma;font-size:8pt;color:#000000">x &gt; y</Font>')

    def test_rich_text_objects_are_refused(self):
        sheet = t.Workbook().worksheets.get(0)
        cell = sheet.duvov.get("A1")
        assert_refused(self, "Cell", [("html_string", lambda: setattr(cell, "html_string", "<b>x</b>"))])
        sheet.comments.add(0, 0)
        c = sheet.comments[0]
        assert_refused(self, "Comment", [("characters", lambda: c.characters(0, 1)),
                                         ("get_characters", c.get_characters),
                                         ("format_characters", lambda: c.format_characters(0, 1, None, None)),
                                         ("html_note", lambda: setattr(c, "html_note", "<b>x</b>"))])
        self.assertEqual((cell.string_value, c.note), ("", ""))


class HeaderFooterCommands(unittest.TestCase):
    def test_a_script_as_commands_with_their_fonts(self):
        ps = t.Workbook().worksheets.get(0).page_setup
        C = t.HeaderFooterCommandType
        commands = ps.get_commands('&LPage &P of &N&C&"Arial,Bold Italic"&14Q&&A&KFF0000 &D&R&G&BX')
        got = [(c.type, c.text, c.font.name, c.font.size, c.font.is_bold, c.font.is_italic) for c in commands]
        self.assertEqual(got, [(C.TEXT, "Page ", "Calibri", 11, False, False), (C.CURRENT_PAGE, None, "Calibri", 11, False, False),
                               (C.TEXT, " of ", "Calibri", 11, False, False), (C.PAGECOUNT, None, "Calibri", 11, False, False),
                               (C.TEXT, "Q&A", "Arial", 14, True, True), (C.TEXT, " ", "Arial", 14, True, True),
                               (C.CURRENT_DATE, None, "Arial", 14, True, True),
                               (C.PICTURE, None, "Calibri", 11, False, False), (C.TEXT, "X", "Calibri", 11, True, False)])
        self.assertEqual(commands[5].font.argb_color & 0xFFFFFF, 0xFF0000)
        self.assertEqual(len(ps.get_commands("")), 0)
        self.assertEqual([c.type for c in ps.get_commands("&A &F &Z &T")],
                         [C.SHEET_NAME, C.TEXT, C.FILE_NAME, C.TEXT, C.FILE_PATH, C.TEXT, C.CURRENT_TIME])


class Refused(unittest.TestCase):
    def test_page_setup_pictures_and_printer_settings(self):
        ps = t.Workbook().worksheets.get(0).page_setup
        assert_refused(self, "PageSetup", [("set_picture", lambda: ps.set_picture(False, False, True, 0, b"x")),
                                           ("set_header_picture", lambda: ps.set_header_picture(0, b"x")),
                                           ("set_footer_picture", lambda: ps.set_footer_picture(0, b"x"))])
        with self.assertRaises(RuntimeError) as caught:
            ps.printer_settings = b"\0\1"
        self.assertIn("PageSetup.printer_settings", str(caught.exception))
        self.assertEqual((ps.get_picture(True, 0), ps.printer_settings), (None, None))


class AllowEditRange(Files):
    def test_security_descriptor_kept_by_files(self):
        book = t.Workbook()
        ranges = book.worksheets.get(0).allow_edit_ranges
        r = ranges[ranges.add("r1", 1, 1, 3, 3)]
        self.assertEqual(r.security_descriptor, "")
        r.security_descriptor = "O:WDG:WDD:(A;;CC;;;WD)"
        self.assertEqual(ranges[0].security_descriptor, "O:WDG:WDD:(A;;CC;;;WD)")
        again = self.reopened(book).worksheets.get(0).allow_edit_ranges[0]
        self.assertEqual((again.name, again.security_descriptor), ("r1", "O:WDG:WDD:(A;;CC;;;WD)"))
        self.assertIn('securityDescriptor="O:WDG:WDD:(A;;CC;;;WD)"', self.part("saved.xlsx", "xl/worksheets/sheet1.xml"))


class AutoFilterKinds(Files):
    def book(self):
        book = t.Workbook()
        sheet = book.worksheets.get(0)
        cells = sheet.duvov
        cells.get("A1").put_value("n")
        cells.get("B1").put_value("when")
        for i in range(10):
            cells.get(i + 1, 0).put_value(i + 1)
            cells.get(i + 1, 1).put_value(datetime.datetime(2024, i + 1, 15))
        sheet.auto_filter.range = "A1:C11"
        return book, sheet.auto_filter

    # (what is set, filter_type it reads, the rows a refresh leaves out, the filterColumn openpyxl reads)
    CASES = [
        (lambda af: af.filter_top10(0, True, False, 3), t.FilterType.TOP10, [1, 2, 3, 4, 5, 6, 7],
         {"top10": [3, None, None]}),
        (lambda af: af.filter_top10(0, False, True, 20), t.FilterType.TOP10, [3, 4, 5, 6, 7, 8, 9, 10],
         {"top10": [20, False, True]}),
        (lambda af: af.dynamic_filter(0, t.DynamicFilterType.ABOVE_AVERAGE), t.FilterType.DYNAMIC_FILTER,
         [1, 2, 3, 4, 5], {"dynamic": "aboveAverage"}),
        (lambda af: af.dynamic_filter(1, t.DynamicFilterType.QUARTER2), t.FilterType.DYNAMIC_FILTER,
         [1, 2, 3, 7, 8, 9, 10], {"dynamic": "Q2"}),
        (lambda af: af.dynamic_filter(1, t.DynamicFilterType.OCTOBER), t.FilterType.DYNAMIC_FILTER,
         [1, 2, 3, 4, 5, 6, 7, 8, 9], {"dynamic": "M10"}),
        (lambda af: (af.add_date_filter(1, t.DateTimeGroupingType.MONTH, 2024, 3, 9, 9, 9, 9),
                     af.add_date_filter(1, t.DateTimeGroupingType.DAY, 2024, 5, 15, 0, 0, 0),
                     af.add_date_filter(1, t.DateTimeGroupingType.DAY, 2024, 6, 14, 0, 0, 0)),
         t.FilterType.MULTIPLE_FILTERS, [1, 2, 4, 6, 7, 8, 9, 10],
         {"dates": [[2024, 3, None, "month"], [2024, 5, 15, "day"], [2024, 6, 14, "day"]]}),
    ]

    def test_kinds_apply_and_are_kept_by_files(self):
        names = []
        for number, (set_filter, kind, hidden, _) in enumerate(self.CASES):
            book, af = self.book()
            set_filter(af)
            self.assertEqual([c.filter_type for c in af.filter_columns], [kind], number)
            self.assertEqual(list(af.refresh(False)), hidden, number)
            names.append(self.path("kinds%d.xlsx" % number))
            again = self.reopened(book, names[-1]).worksheets.get(0).auto_filter
            self.assertEqual([c.filter_type for c in again.filter_columns], [kind], number)
            self.assertEqual(list(again.refresh(False)), hidden, number)
        if not has_openpyxl():
            return
        read = json.loads(run_openpyxl(READ_FILTERS, *names))
        self.assertEqual(read, [case[3] for case in self.CASES])

    # (what is set, the filter object's class, a change through it, what it reads then, the
    # filterColumn openpyxl reads)
    OBJECT_CASES = [
        (lambda af: af.filter_top10(0, True, False, 3), "Top10",
         lambda f: (setattr(f, "rank", 40), setattr(f, "is_percent", True), setattr(f, "is_bottom", True)),
         lambda f: (f.rank, f.is_percent, f.is_bottom), (40, True, True), {"top10": [40, False, True]}),
        (lambda af: af.dynamic_filter(0, t.DynamicFilterType.ABOVE_AVERAGE), "DynamicFilter",
         lambda f: setattr(f, "dynamic_filter_type", t.DynamicFilterType.BELOW_AVERAGE),
         lambda f: f.dynamic_filter_type, int(t.DynamicFilterType.BELOW_AVERAGE), {"dynamic": "belowAverage"}),
    ]

    def test_the_filter_object_of_each_kind_changes_the_column_and_the_file(self):
        names = []
        for number, (set_filter, kind, change, read, expected, _) in enumerate(self.OBJECT_CASES):
            book, af = self.book()
            set_filter(af)
            column = af.filter_columns[0]
            self.assertIsInstance(column.filter, getattr(t, kind), number)
            change(column.filter)
            self.assertEqual(read(af.filter_columns[0].filter), expected, number)
            names.append(self.path("objects%d.xlsx" % number))
            again = self.reopened(book, names[-1]).worksheets.get(0).auto_filter
            self.assertEqual(read(again.filter_columns[0].filter), expected, number)
        if has_openpyxl():
            self.assertEqual(json.loads(run_openpyxl(READ_FILTERS, *names)), [case[5] for case in self.OBJECT_CASES])

    def test_a_columns_top10_filter_is_copied_to_another_column(self):
        book, af = self.book()
        af.filter_top10(0, False, True, 30)
        af.add_filter(1, "x")
        af.filter_columns[1].filter = af.filter_columns[0].filter
        columns = sorted(af.filter_columns, key=lambda c: c.field_index)
        self.assertEqual([c.filter_type for c in columns], [t.FilterType.TOP10] * 2)
        copied = columns[1].filter
        self.assertEqual((copied.rank, copied.is_percent, copied.is_bottom), (30, True, True))

    def test_a_top10_filter_refuses_what_the_column_cannot_hold(self):
        book, af = self.book()
        af.filter_top10(0, True, True, 50)
        top10 = af.filter_columns[0].filter
        for rank in (0, 101):
            with self.subTest(rank=rank):
                with self.assertRaises(RuntimeError):
                    top10.rank = rank
        self.assertEqual(top10.rank, 50)
        af.dynamic_filter(0, t.DynamicFilterType.TODAY)  # another kind replaces it
        with self.assertRaises(RuntimeError):
            top10.rank

    def test_filter_buttons_hidden_and_shown_again(self):
        book, af = self.book()
        self.assertTrue(af.show_filter_button)
        af.show_filter_button = False
        af.add_filter(1, "x")
        again = self.reopened(book, "hidden.xlsx")
        af2 = again.worksheets.get(0).auto_filter
        self.assertEqual((af2.show_filter_button, [(c.field_index, list(c.filter)) for c in af2.filter_columns]),
                         (False, [(1, ["x"])]))
        if has_openpyxl():
            read = run_openpyxl("import sys, openpyxl; print([(c.colId, c.hiddenButton) for c in "
                                "openpyxl.load_workbook(sys.argv[1]).active.auto_filter.filterColumn])", self.path("hidden.xlsx"))
            self.assertEqual(read.strip(), "[(0, True), (1, True), (2, True)]")
        self.assertFalse(af2.filter_columns[0].is_dropdown_visible)
        with self.assertRaises(RuntimeError):
            af2.filter_columns[0].visibledropdown = True
        af2.show_filter_button = True
        # One column's button hidden: the others show theirs.
        af2.add_filter(0, "3")
        af2.filter_columns[1].is_dropdown_visible = False
        af2.filter_top10(1, True, False, 2)  # a new kind of filter keeps the button as it was
        shown = self.reopened(again, "shown.xlsx").worksheets.get(0).auto_filter
        self.assertTrue(shown.show_filter_button)
        self.assertEqual([(c.field_index, c.is_dropdown_visible, c.visibledropdown) for c in shown.filter_columns],
                         [(0, True, True), (1, False, False)])

    def test_a_files_column_without_criteria_keeps_its_button(self):
        # A column that only hides its button and one that says nothing more than its field, beside
        # one that lets every row through (its cells are blank).
        book, _ = self.book()
        columns = ('<filterColumn colId="0" hiddenButton="1"/><filterColumn colId="1"/>'
                   '<filterColumn colId="2"><filters blank="1"/></filterColumn>')
        read = self.edited(book, {"xl/worksheets/sheet1.xml": lambda s: re.sub(
            r"<autoFilter [^>]*/>", '<autoFilter ref="A1:C11">%s</autoFilter>' % columns, s)})
        for when, wb in (("read", read), ("saved", self.reopened(read, "kept.xlsx"))):
            af = wb.worksheets.get(0).auto_filter
            self.assertEqual([(c.field_index, c.is_dropdown_visible, c.filter_type) for c in af.filter_columns],
                             [(0, False, t.FilterType.NONE), (1, True, t.FilterType.NONE),
                              (2, True, t.FilterType.MULTIPLE_FILTERS)], when)
            self.assertEqual(list(af.refresh(False)), [], when)  # a column without criteria filters nothing
        if has_openpyxl():
            read_back = run_openpyxl("import sys, openpyxl; print([(c.colId, bool(c.hiddenButton)) for c in "
                                     "openpyxl.load_workbook(sys.argv[1]).active.auto_filter.filterColumn])",
                                     self.path("kept.xlsx"))
            self.assertEqual(read_back.strip(), "[(0, True), (1, False), (2, False)]")
        # Shown again, the first says nothing and goes.
        af = read.worksheets.get(0).auto_filter
        af.filter_columns[0].is_dropdown_visible = True
        self.assertEqual([c.field_index for c in af.filter_columns], [1, 2])

    def test_periods_around_today(self):
        today = datetime.date.today()
        book, af = self.book()
        cells = book.worksheets.get(0).duvov
        days = [-400, -40, -1, 0, 1, 40, 400]
        for i, offset in enumerate(days):
            cells.get(i + 1, 1).put_value(datetime.datetime.combine(today + datetime.timedelta(days=offset), datetime.time(12)))
        shown = {}
        for name in ("TODAY", "YESTERDAY", "TOMORROW", "THIS_YEAR", "YEAR_TO_DATE"):
            af.dynamic_filter(1, getattr(t.DynamicFilterType, name))
            hidden = set(af.refresh(False))
            shown[name] = [d for i, d in enumerate(days) if i + 1 not in hidden]
        self.assertEqual((shown["TODAY"], shown["YESTERDAY"], shown["TOMORROW"]), ([0], [-1], [1]))
        in_year = [d for d in days if (today + datetime.timedelta(days=d)).year == today.year]
        self.assertEqual(shown["THIS_YEAR"], in_year)
        self.assertEqual(shown["YEAR_TO_DATE"], [d for d in in_year if d <= 0])

    def test_a_kind_replaces_the_one_before(self):
        _, af = self.book()
        af.add_filter(0, "3")
        af.filter_top10(0, True, False, 2)
        self.assertEqual([c.filter_type for c in af.filter_columns], [t.FilterType.TOP10])
        af.add_filter(0, "3")
        self.assertEqual([c.filter_type for c in af.filter_columns], [t.FilterType.MULTIPLE_FILTERS])
        self.assertEqual(list(af.filter_columns[0].filter), ["3"])
        af.add_date_filter(1, t.DateTimeGroupingType.YEAR, 2024, 1, 1, 0, 0, 0)
        af.remove_date_filter(1, t.DateTimeGroupingType.YEAR, 2024, 7, 7, 0, 0, 0)  # the same year's group
        af.dynamic_filter(0, t.DynamicFilterType.NONE)
        self.assertEqual(len(af.filter_columns), 0)

    def test_a_columns_filter_set_from_another(self):
        book, af = self.book()
        af.add_filter(0, "3")
        af.add_filter(0, "5")
        af.custom(1, t.FilterOperatorType.GREATER_THAN, 45400)
        af.filter_top10(2, True, False, 1)
        columns = af.filter_columns
        columns[2].filter = columns[0].filter
        self.assertEqual([c.filter_type for c in af.filter_columns],
                         [t.FilterType.MULTIPLE_FILTERS, t.FilterType.CUSTOM_FILTERS, t.FilterType.MULTIPLE_FILTERS])
        self.assertEqual(list(af.filter_columns[2].filter), ["3", "5"])
        columns[0].filter = columns[1].filter
        self.assertEqual(af.filter_columns[0].filter_type, t.FilterType.CUSTOM_FILTERS)
        again = self.reopened(book).worksheets.get(0).auto_filter
        self.assertEqual([c.filter_type for c in again.filter_columns],
                         [t.FilterType.CUSTOM_FILTERS, t.FilterType.CUSTOM_FILTERS, t.FilterType.MULTIPLE_FILTERS])
        for value in (None, "3", t.MultipleFilterCollection()):
            with self.assertRaises(RuntimeError):
                columns[0].filter = value
        self.assertEqual(af.filter_columns[0].filter_type, t.FilterType.CUSTOM_FILTERS)

    def test_bad_values_are_refused_and_change_nothing(self):
        _, af = self.book()
        af.filter_top10(0, True, False, 4)
        calls = [lambda: af.filter_top10(0, True, False, 0), lambda: af.filter_top10(0, True, True, 101),
                 lambda: af.filter_top10(0, True, False, 501), lambda: af.dynamic_filter(0, 99),
                 lambda: af.add_date_filter(0, 9, 2024, 1, 1, 0, 0, 0),
                 lambda: af.add_date_filter(0, t.DateTimeGroupingType.DAY, 2024, 2, 30, 0, 0, 0),
                 lambda: af.filter_top10(7, True, False, 3)]
        for number, call in enumerate(calls):
            with self.assertRaises(RuntimeError, msg=number):
                call()
            self.assertEqual([(c.field_index, c.filter_type) for c in af.filter_columns], [(0, t.FilterType.TOP10)], number)
        assert_refused(self, "AutoFilter", [("add_font_color_filter", lambda: af.add_font_color_filter(0, None)),
                                            ("add_fill_color_filter", lambda: af.add_fill_color_filter(0, 1, None, None)),
                                            ("add_icon_filter", lambda: af.add_icon_filter(0, 1, 1))])
