"""The workbook's own texts (sheet names, defined names and their comments, document properties, font
names, number formats, named styles, comments and threaded comments), each with each character that
is hard for a file, reach the file and read back as set, or the save is refused with an error naming
the item: set from Python, saved, every XML part parsed with xml.dom.minidom, and read back by
openpyxl (the system interpreter's, in a subprocess) and by the engine. Then a round trip of every
workbook-level item, a refused save in a child process, and the save of a workbook with an open
password."""

import datetime
import io
import os
import re
import subprocess
import sys
import tempfile
import unittest
import zipfile

import orvane.tabrix as t

from tests.python.text_table import Member, check_text_table, read_script, parse_every_part, reads
from tests.python.file_support import needs_openpyxl


# What openpyxl reads of the places the texts go.
READ_SCRIPT = read_script(r'''
    ws = wb.worksheets[0]
    name = wb.defined_names.get("Rate")
    got = {"sheet": wb.sheetnames[0], "title": wb.properties.title, "font": ws["A1"].font.name,
           "default font": wb._fonts[0].name,
           "format": ws["A1"].number_format, "styles": [s.name for s in wb._named_styles],
           "name comment": name.comment if name is not None else None,
           "name text": name.attr_text if name is not None else None}
    if ws["B2"].comment is not None:
        got.update({"note": ws["B2"].comment.text, "author": ws["B2"].comment.author})
''')


def set_name(field):
    def set_(wb, text):
        names = wb.worksheets.names
        name = names.get(names.add("Rate"))
        name.refers_to = '="%s"' % text.replace('"', '""') if field == "text" else "=1"
        if field == "comment":
            name.comment = text
    return set_


def get_name(field):
    def get(wb):
        name = wb.worksheets.names.get("Rate")
        return name.comment if field == "comment" else name.refers_to
    return get


def set_property(member):
    return lambda wb, text: setattr(wb.built_in_document_properties, member, text)


def get_property(member):
    return lambda wb: getattr(wb.built_in_document_properties, member)


def set_style(field):
    def set_(wb, text):
        style = wb.create_style()
        if field == "font":
            style.font.name = text
        else:
            style.custom = text
        wb.worksheets.get(0).duvov.get("A1").set_style(style)
    return set_


def get_style(field):
    def get(wb):
        style = wb.worksheets.get(0).duvov.get("A1").get_style()
        return style.font.name if field == "font" else style.custom
    return get


def set_default_font(wb, text):
    style = wb.default_style
    style.font.name = text
    wb.default_style = style


def set_named_style(wb, text):
    style = wb.create_style()
    style.name = text
    style.font.is_italic = True
    style.update()


def set_comment(field):
    def set_(wb, text):
        comments = wb.worksheets.get(0).comments
        setattr(comments[comments.add("B2")], field, text)
    return set_


def set_thread(field):
    def set_(wb, text):
        authors = wb.worksheets.threaded_comment_authors
        author = authors[authors.add(text if field == "author" else "Ann", None, None)]
        wb.worksheets.get(0).comments.add_threaded_comment("B2", text if field == "text" else "a note", author)
    return set_


def get_thread(field):
    def get(wb):
        entry = wb.worksheets.get(0).comments.get_threaded_comments("B2")[0]
        return entry.notes if field == "text" else entry.author.name
    return get


def renamed_sheet(wb, text):
    wb.worksheets.get(0).name = text


def named_style_kept(test, wb, text):
    test.assertIsNotNone(wb.get_named_style(text))


# (member, how Python sets it, how the engine reads it back, what openpyxl reads of it (None: no
# model of it there), words the error names the item by)
MEMBERS = [
    Member("sheet name", renamed_sheet, reads(lambda wb: wb.worksheets.get(0).name), "sheet", "the name of sheet 1",
           escaped=True),
    Member("name comment", set_name("comment"), reads(get_name("comment")), "name comment",
           'comment of the name "Rate"', escaped=True),
    Member("name text", set_name("text"), reads(get_name("text"), lambda text: '="%s"' % text.replace('"', '""')),
           "name text", 'formula of the name "Rate"', seen=lambda text: '"%s"' % text.replace('"', '""')),
    Member("font name", set_style("font"), reads(get_style("font")), "font", "font name of a style", escaped=True),
    Member("default font name", set_default_font, reads(lambda wb: wb.default_style.font.name), "default font",
           "font name of a style", escaped=True),
    Member("number format", set_style("format"), reads(get_style("format")), "format", "a number format", escaped=True),
    Member("named style", set_named_style, named_style_kept, "styles", "name of a named style", listed=True,
           escaped=True),
    # The members above are attributes of the escaped-string kind, those below string types: what XML
    # cannot hold is escaped there.
    Member("comment note", set_comment("note"), reads(lambda wb: wb.worksheets.get(0).comments[0].note), "note",
           "comment in B2", escaped=True),
    Member("comment author", set_comment("author"), reads(lambda wb: wb.worksheets.get(0).comments[0].author),
           "author", "author of a comment"),
    Member("threaded comment", set_thread("text"), reads(get_thread("text")), None, "comment in B2", escaped=True),
    # The author of a thread is the author of its cell's note too, which the save meets first.
    Member("threaded author", set_thread("author"), reads(get_thread("author")), None, "author of a comment"),
    Member("custom property", lambda wb, text: wb.custom_document_properties.add("Owner", text),
           reads(lambda wb: [p.value for p in wb.custom_document_properties], lambda text: [text]), None,
           'document property "Owner"'),
]
for member in ["title", "subject", "author", "keywords", "comments", "category", "company", "manager",
               "last_saved_by", "content_status", "language", "revision_number", "content_type", "template",
               "name_of_application", "version", "hyperlink_base", "document_version"]:
    MEMBERS.append(Member(member, set_property(member), reads(get_property(member)),
                          "title" if member == "title" else None, "document property"))


@needs_openpyxl
class HardCharacters(unittest.TestCase):
    def test_each_text_reads_back_as_set_or_is_refused_naming_it(self):
        check_text_table(self, MEMBERS, READ_SCRIPT)


def saved_bytes(wb):
    stream = io.BytesIO()
    wb.save(stream, t.SaveFormat.XLSX)
    return stream.getvalue()


class WorkbookItems(unittest.TestCase):
    """Each workbook-level item set from Python comes back from the file, saved once and twice."""

    def setUp(self):
        self.created = datetime.datetime(2021, 2, 3, 4, 5, 6)

    def items(self):
        """(item, how to set it on a new workbook, what to read back)"""
        props = [("language", "de-DE"), ("revision_number", "7"), ("content_type", "report"),
                 ("template", "base.xltx"), ("name_of_application", "Tabulator"), ("version", "16.0300"),
                 ("hyperlink_base", "https://example.org/docs/"), ("document_version", "2.1"),
                 ("last_saved_by", "Ann"), ("title", "T"), ("subject", "S"), ("author", "A"), ("keywords", "k"),
                 ("comments", "c"), ("category", "cat"), ("company", "ACME"), ("manager", "M"),
                 ("content_status", "draft"), ("total_editing_time", 42.0), ("pages", 3), ("words", 400),
                 ("characters", 2000), ("characters_with_spaces", 2400), ("lines", 50), ("paragraphs", 9),
                 ("scale_crop", True), ("links_up_to_date", True)]
        items = [("property " + name, lambda wb, n=name, v=value: setattr(wb.built_in_document_properties, n, v),
                  lambda wb, n=name: getattr(wb.built_in_document_properties, n), value) for name, value in props]
        items += [
            ("last printed", lambda wb: setattr(wb.built_in_document_properties, "last_printed_universal_time",
                                                self.created),
             lambda wb: wb.built_in_document_properties.last_printed_universal_time.replace(tzinfo=None),
             self.created),
            ("custom properties", self.set_custom, lambda wb: [(p.name, p.value) for p in wb.custom_document_properties],
             [("Text", "x"), ("Int", 7), ("Big", float(2 ** 40)), ("Real", 0.1), ("Flag", True),
              ("When", self.created)]),
            ("sheets and states", self.set_sheets,
             lambda wb: [(s.name, s.visibility_type) for s in wb.worksheets] + [wb.worksheets.active_sheet_index],
             [("Sheet1", t.VisibilityType.VISIBLE), ("a'b", t.VisibilityType.HIDDEN),
              ("c d", t.VisibilityType.VERY_HIDDEN), ("e", t.VisibilityType.VISIBLE), 3]),
            ("1904 dates", self.set_1904, self.read_1904, (True, datetime.datetime(2001, 1, 1), datetime.datetime(2001, 1, 1))),
            ("calculation", self.set_calculation,
             lambda wb: (wb.settings.calc_mode, wb.settings.iteration, wb.settings.max_iteration, wb.settings.max_change),
             (t.CalcModeType.MANUAL, True, 7, 0.25)),
            ("names", self.set_names, self.read_names,
             [("Rate", "=0.07", "the rate", True), ("Area", "='a''b'!$A$1:$B$2", "", False)]),
            ("print area and titles", self.set_printing,
             lambda wb: (wb.worksheets.get(1).page_setup.print_area, wb.worksheets.get(1).page_setup.print_title_rows),
             ("$A$1:$C$9", "$1:$2")),
            ("named style", self.set_named_style, self.read_named_style, ("Mine", True, "0.000")),
            ("comments", self.set_comments,
             lambda wb: [(c.note, c.author, c.is_visible) for c in wb.worksheets.get(0).comments],
             [("seen", "Ann", True), ("hidden", "Bo", False)]),
            ("threaded comments", self.set_threads,
             lambda wb: [(c.notes, c.author.name, c.author.user_id, c.author.provider_id, c.created_time)
                         for c in wb.worksheets.get(0).comments.get_threaded_comments("C3")],
             [("first", "Ann", "ann@example.org", "AD", self.created), ("reply", "Bo", "", "", self.created)]),
        ]
        return items

    def set_custom(self, wb):
        custom = wb.custom_document_properties
        custom.add("Text", "x")
        custom.add("Int", 7)
        custom.add("Big", float(2 ** 40))
        custom.add("Real", 0.1)
        custom.add("Flag", True)
        custom.add("When", self.created)

    def set_sheets(self, wb):
        sheets = wb.worksheets
        for name in ("a'b", "c d", "e"):
            sheets.add(name)
        sheets.get(1).visibility_type = t.VisibilityType.HIDDEN
        sheets.get(2).visibility_type = t.VisibilityType.VERY_HIDDEN
        sheets.active_sheet_index = 3

    def set_1904(self, wb):
        wb.settings.date1904 = True
        cells = wb.worksheets.get(0).duvov
        cells.get("A1").put_value(datetime.datetime(2001, 1, 1))
        cells.get("A2").formula = "=DATE(2001,1,1)"
        style = wb.create_style()
        style.number = 14
        cells.get("A2").set_style(style)

    def read_1904(self, wb):
        cells = wb.worksheets.get(0).duvov
        return wb.settings.date1904, cells.get("A1").value, cells.get("A2").value

    def set_calculation(self, wb):
        s = wb.settings
        s.calc_mode, s.iteration, s.max_iteration, s.max_change = t.CalcModeType.MANUAL, True, 7, 0.25

    def set_names(self, wb):
        wb.worksheets.add("a'b")
        names = wb.worksheets.names
        rate = names.get(names.add("Rate"))
        rate.refers_to = "=0.07"
        rate.comment = "the rate"
        area = names.get(names.add("Area"))
        area.refers_to = "='a''b'!$A$1:$B$2"
        area.is_visible = False

    def read_names(self, wb):
        names = wb.worksheets.names
        return [(n.text, n.refers_to, n.comment or "", n.is_visible) for n in (names.get("Rate"), names.get("Area"))]

    def set_printing(self, wb):
        ws = wb.worksheets.add("a'b")
        ws.page_setup.print_area = "$A$1:$C$9"
        ws.page_setup.print_title_rows = "$1:$2"

    def set_named_style(self, wb):
        style = wb.create_style()
        style.name = "Mine"
        style.font.is_italic = True
        style.custom = "0.000"
        style.update()
        wb.worksheets.get(0).duvov.get("A1").set_style(wb.get_named_style("Mine"))

    def read_named_style(self, wb):
        style = wb.get_named_style("Mine")
        return style.name, style.font.is_italic, style.custom

    def set_comments(self, wb):
        comments = wb.worksheets.get(0).comments
        seen = comments[comments.add("B2")]
        seen.note, seen.author, seen.is_visible = "seen", "Ann", True
        hidden = comments[comments.add("D9")]
        hidden.note, hidden.author = "hidden", "Bo"

    def set_threads(self, wb):
        authors = wb.worksheets.threaded_comment_authors
        ann = authors[authors.add("Ann", "ann@example.org", "AD")]
        bo = authors[authors.add("Bo", None, None)]
        comments = wb.worksheets.get(0).comments
        comments.add_threaded_comment("C3", "first", ann)
        thread = comments.get_threaded_comments("C3")
        thread.add("reply", bo)
        for entry in thread:
            entry.created_time = self.created

    def test_every_item_reads_back_as_set(self):
        for name, set_, read, expected in self.items():
            wb = t.Workbook()
            set_(wb)
            self.assertEqual(read(wb), expected, "%s as set" % name)
            data = saved_bytes(wb)
            for times in ("once", "twice"):
                with self.subTest(item=name, saved=times):
                    parse_every_part(self, data)
                    back = t.Workbook(io.BytesIO(data))
                    self.assertEqual(read(back), expected)
                    data = saved_bytes(back)

    def test_the_file_says_the_date_system_and_quotes_sheet_names(self):
        wb = t.Workbook()
        self.set_1904(wb)
        self.set_printing(wb)
        with zipfile.ZipFile(io.BytesIO(saved_bytes(wb))) as z:
            book = z.read("xl/workbook.xml").decode()
            sheet = z.read("xl/worksheets/sheet1.xml").decode()
        self.assertIn('date1904="1"', book)
        self.assertIn("<definedName name=\"_xlnm.Print_Area\" localSheetId=\"1\">'a''b'!$A$1:$C$9</definedName>", book)
        # The date and the formula's cached date are the serial of the 1904 system: 2001-01-01 is 35430.
        self.assertEqual(len(re.findall(r"<v>35430</v>", sheet)), 2, sheet)


CHILD = r'''
import ctypes, io, os, sys
import orvane.tabrix as t
path = sys.argv[1]
wb = t.Workbook()
wb.worksheets.get(0).duvov.get("A1").put_value("new")
wb.built_in_document_properties.title = "a\x01b"
for target in (path, io.BytesIO()):
    try:
        wb.save(target, t.SaveFormat.XLSX)
        print("saved")
    except RuntimeError as e:
        print("refused:", e)
        if not isinstance(target, str):
            print("stream bytes:", len(target.getvalue()))
ctypes.CDLL(None).fflush(None)
print("old:", open(path, "rb").read().decode())
print("entries:", sorted(os.listdir(os.path.dirname(path))))
wb.built_in_document_properties.title = "fine"
wb.save(path)
print("reopened:", t.Workbook(path).worksheets.get(0).duvov.get("A1").value)
'''


class RefusedSave(unittest.TestCase):
    def test_a_refused_save_changes_nothing_and_the_process_stays_sound(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "keep.xlsx")
            with open(path, "wb") as f:
                f.write(b"the old file")
            done = subprocess.run([sys.executable, "-c", CHILD, path], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  universal_newlines=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = done.stdout.splitlines()
        self.assertEqual(len(lines), 6, done.stdout)
        self.assertRegex(lines[0], r'^refused: .*Cannot save ".*keep\.xlsx": the document property "Title" holds the '
                                   r"character U\+0001, which a file cannot hold$")
        self.assertRegex(lines[1], "^refused: .*Cannot save the stream: the document property \"Title\"")
        self.assertEqual(lines[2:], ["stream bytes: 0", "old: the old file", "entries: ['keep.xlsx']", "reopened: new"])

    def test_an_open_password_refuses_an_xlsx_save(self):
        wb = t.Workbook()
        wb.settings.password = "open sesame"
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "secret.xlsx")
            with self.assertRaisesRegex(RuntimeError, 'Cannot save ".*secret.xlsx": the workbook has an open password'):
                wb.save(path)
            stream = io.BytesIO()
            with self.assertRaisesRegex(RuntimeError, "Cannot save the stream: the workbook has an open password"):
                wb.save(stream, t.SaveFormat.XLSX)
            self.assertEqual(os.listdir(tmp), [])
            self.assertEqual(stream.getvalue(), b"")
            wb.save(os.path.join(tmp, "plain.csv"))  # a text file has no password to keep
            wb.settings.password = None
            wb.save(path)
            self.assertTrue(zipfile.is_zipfile(path))


if __name__ == "__main__":
    unittest.main()
