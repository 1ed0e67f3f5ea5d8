"""Files from Python: Workbook's file and stream constructors, its save overloads with formats and
options, format detection, and the errors of bad input. The XLSX files are checked by real readers:
openpyxl (the system interpreter's python3-openpyxl, in a subprocess) and, where installed,
LibreOffice in headless mode and Gnumeric's ssconvert."""

import csv
import datetime
import gc
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

import orvane.streamora as streamora
import orvane.tabrix as t

from tests.python import clr_side
from tests.python.support import clr_error, soffice_command
from tests.python.file_support import (READ_SCRIPT, WRITE_SCRIPT, excel_package, needs_openpyxl, repacked, run_openpyxl,
                                       system_env)


def cells_wired():
    """Whether the workbook's cells answer from Python (the cell members are engine-backed)."""
    return t.Workbook().worksheets.get(0).duvov.get("A1") is not None


def assert_same_moment(test, got, expected):
    """A date read from a file: its serial number holds about 16 digits, so it is kept to the millisecond."""
    test.assertIsInstance(got, datetime.datetime)
    test.assertLess(abs(got - expected), datetime.timedelta(milliseconds=1))


def sheet_names(wb):
    sheets = wb.worksheets
    return [sheets.get(i).name for i in range(len(sheets))]


class TempDir(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def path(self, name):
        return os.path.join(self.tmp.name, name)

    def write(self, name, data):
        path = self.path(name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def openpyxl_sample(self):
        """An XLSX file openpyxl wrote: values of every kind, formulas, styles, merges, names."""
        path = self.path("openpyxl.xlsx")
        run_openpyxl(WRITE_SCRIPT, path)
        return path

    def read_with_openpyxl(self, path_or_bytes):
        if isinstance(path_or_bytes, bytes):
            path_or_bytes = self.write("from-stream.xlsx", path_or_bytes)
        return json.loads(run_openpyxl(READ_SCRIPT, path_or_bytes))


@needs_openpyxl
class OpenpyxlRoundTrip(TempDir):
    """An openpyxl-written XLSX opens through Python, and what Python saves reads the same in openpyxl."""

    def check_sample(self, got):
        self.assertEqual([s["title"] for s in got["sheets"]], ["Numbers", "Second", "Hidden"])
        self.assertEqual([s["state"] for s in got["sheets"]], ["visible", "visible", "hidden"])
        numbers, second = got["sheets"][0], got["sheets"][1]
        cells, cached = numbers["cells"], numbers["cached"]
        for cell, value in {"A1": "label", "B1": 42, "C1": 2.5, "D1": True, "H1": "caf\u00e9 \u20ac",
                            "C2": 0.5, "F1": "=B1*2", "A2": "=SUM(B1:C1)", "B2": '=H1&"!"'}.items():
            self.assertEqual(cells[cell], value, cell)
        self.assertEqual(cells["E1"], {"datetime": "2024-03-01T12:30:00"})
        # openpyxl keeps no results; the engine calculated them on opening and wrote them.
        self.assertEqual((cached["F1"], cached["A2"], cached["B2"]), (84, 44.5, "caf\u00e9 \u20ac!"))
        self.assertEqual(second["cells"]["B1"], "=Numbers!B1+1")
        self.assertEqual(second["cached"]["B1"], 43)
        a1 = numbers["styles"]["A1"]
        self.assertEqual(a1["font"][:4], ["Arial", 14, True, False])
        self.assertEqual(numbers["styles"]["B1"]["fill"], ["solid", "FFAABBCC"])
        self.assertEqual(numbers["styles"]["C2"]["format"], "0%")
        self.assertEqual(numbers["merges"], ["A6:C7"])
        self.assertEqual(numbers["comments"]["A3"], ["Ann", "a note"])
        self.assertEqual(numbers["links"]["A4"][0], "https://example.com/")
        self.assertIn(5, numbers["hidden_rows"])
        self.assertIn(["Rate", "Numbers!$C$2", None], got["names"])

    def test_opened_by_path_and_saved_by_path(self):
        source = self.openpyxl_sample()
        wb = t.Workbook(source)
        self.assertEqual(sheet_names(wb), ["Numbers", "Second", "Hidden"])
        self.assertEqual(wb.file_name, source)
        self.assertEqual(wb.file_format, t.FileFormatType.XLSX)
        cells = wb.worksheets.get(0).duvov
        if cells.get("A1") is not None:  # the cell members are engine-backed
            values = {"A1": "label", "B1": 42, "C1": 2.5, "D1": True, "G1": "#N/A", "H1": "caf\u00e9 \u20ac",
                      "F1": 84, "A2": 44.5}
            for name, value in values.items():
                self.assertEqual(cells.get(name).value, value, name)
            assert_same_moment(self, cells.get("E1").value, datetime.datetime(2024, 3, 1, 12, 30))
            self.assertEqual(cells.get("F1").formula, "=B1*2")
            self.assertEqual(wb.worksheets.get(1).duvov.get("B1").value, 43)
        target = self.path("saved.xlsx")
        wb.save(target)
        self.check_sample(self.read_with_openpyxl(target))

    def test_opened_and_saved_through_python_file_objects(self):
        source = self.openpyxl_sample()
        data = self.read(source)
        openers = [
            ("BytesIO", lambda: io.BytesIO(data)),
            ("open rb", lambda: open(source, "rb")),
            ("BufferStream", lambda: streamora.BufferStream(data)),
        ]
        for name, make in openers:
            with self.subTest(stream=name):
                stream = make()
                try:
                    wb = t.Workbook(stream)
                finally:
                    stream.close()
                self.assertEqual(sheet_names(wb), ["Numbers", "Second", "Hidden"])
                self.assertIsNone(wb.file_name)
                out = io.BytesIO()
                wb.save(out, t.SaveFormat.XLSX)
                self.check_sample(self.read_with_openpyxl(out.getvalue()))

    def test_saved_to_a_real_file_object_and_a_buffer_stream(self):
        wb = t.Workbook(self.openpyxl_sample())
        target = self.path("to-file.xlsx")
        with open(target, "wb") as f:
            wb.save(f, t.OoxmlSaveOptions())
        self.check_sample(self.read_with_openpyxl(target))
        buffer = streamora.BufferStream()
        wb.save(buffer, t.SaveFormat.XLSX)
        self.check_sample(self.read_with_openpyxl(buffer.getvalue()))

    def test_load_options_reach_the_open(self):
        source = self.openpyxl_sample()
        for options in (None, t.LoadOptions(), t.LoadOptions(t.LoadFormat.XLSX)):
            with self.subTest(options=options):
                self.assertEqual(sheet_names(t.Workbook(source, options)), ["Numbers", "Second", "Hidden"])
                with open(source, "rb") as f:
                    self.assertEqual(sheet_names(t.Workbook(f, options)), ["Numbers", "Second", "Hidden"])


@needs_openpyxl
class MemoryPreference(TempDir):
    """Saves go to the writer row by row: by default with the shared string table, and with each string
    in its cell when the cells prefer memory; either file reads the same as one saved whole."""

    def setUp(self):
        super().setUp()
        if not cells_wired():
            self.skipTest("the cell members are not engine-backed in this build")

    def test_streamed_file_reads_as_the_whole_one(self):
        wb = t.Workbook(self.openpyxl_sample())
        cells = wb.worksheets.get(0).duvov
        cells.un_merge(5, 0, 2, 3)
        # A hyperlink and a row setting after cells of later rows: the writer takes them in row order.
        cells.get("B9").put_value("late")
        cells.set_row_height(7, 30)
        wb.worksheets.get(0).hyperlinks.add("D8", 1, 1, "https://example.org/")
        whole, streamed = self.path("whole.xlsx"), self.path("streamed.xlsx")
        wb.save(whole)
        self.assertEqual(cells.memory_setting, t.MemorySetting.NORMAL)
        cells.memory_setting = t.MemorySetting.MEMORY_PREFERENCE
        self.assertEqual(cells.memory_setting, t.MemorySetting.MEMORY_PREFERENCE)
        wb.save(streamed)
        got = self.read_with_openpyxl(streamed)
        self.assertEqual(got, self.read_with_openpyxl(whole))
        self.assertEqual(got["sheets"][0]["links"]["D8"][0], "https://example.org/")
        self.assertEqual(got["sheets"][0]["heights"]["8"], 30)
        again = t.Workbook(streamed).worksheets.get(0).duvov
        for name, value in {"A1": "label", "B1": 42, "H1": "caf\u00e9 \u20ac", "F1": 84, "B9": "late"}.items():
            self.assertEqual(again.get(name).value, value, name)

    def test_default_and_memory_preference_saves_read_as_the_whole_one(self):
        wb = t.Workbook()
        cells = wb.worksheets.get(0).duvov
        texts = ["pear", " lead", "trail ", "caf\u00e9 \u20ac", "<&>", "", "x" * 300]
        for r in range(60):
            cells.get(r, 0).put_value(texts[r % len(texts)])
            cells.get(r, 1).put_value(r / 3)
            cells.get(r, 2).formula = "=B%d>5" % (r + 1)
            cells.get(r, 3).formula = '=A%d&"!"' % (r + 1)
        cells.get("E1").formula = "=1/0"
        cells.get("E2").put_value(datetime.datetime(2024, 1, 2, 3, 4, 5))
        cells.get("F1").set_array_formula("=A1:A3", 3, 1)
        cells.get("G1").set_array_formula("=Z1:AA2", 2, 2)  # members with nothing to show
        bold = wb.create_style()
        bold.font.is_bold = True
        cells.get("G2").set_style(bold)
        cells.merge(70, 0, 2, 3)
        cells.get(70, 0).put_value("title")
        sheet = wb.worksheets.get(0)
        sheet.hyperlinks.add("A3", 1, 1, "https://example.org/")
        sheet.hyperlinks.add("H9", 1, 1, "https://example.com/a")  # over no cell: its text stays
        streamed, inline, whole = self.path("streamed.xlsx"), self.path("inline.xlsx"), self.path("whole.xlsx")
        wb.save(streamed)
        cells.memory_setting = t.MemorySetting.MEMORY_PREFERENCE
        wb.save(inline)
        cells.memory_setting = t.MemorySetting.NORMAL
        # A comment on a sheet whose rows are not all of the standard height keeps the whole writer.
        wb.worksheets.add()
        wb.worksheets.get(1).comments.add("B2")
        wb.worksheets.get(1).duvov.set_row_height(3, 30)
        wb.save(whole)
        expected = self.read_with_openpyxl(whole)["sheets"][0]
        for path in (streamed, inline):
            got = self.read_with_openpyxl(path)["sheets"][0]
            self.assertEqual(got, expected, path)
        self.assertEqual((got["cells"]["H9"], got["cached"]["G1"], got["cached"]["C20"]), ("https://example.com/a", 0, True))
        self.assertEqual(expected["styles"]["G2"]["font"][2], True)
        with zipfile.ZipFile(streamed) as z, zipfile.ZipFile(inline) as i:
            self.assertIn("xl/sharedStrings.xml", z.namelist())
            self.assertNotIn("xl/sharedStrings.xml", i.namelist())

    def test_strings_read_back_from_either_file(self):
        # Strings in cells with and without a style, repeated within and across sheets, between
        # numbers and formulas; empty text; the file of each setting read back by the engine.
        wb = t.Workbook()
        wb.worksheets.add()
        bold = wb.create_style()
        bold.font.is_bold = True
        expected = {}
        for sheet in range(2):
            cells = wb.worksheets.get(sheet).duvov
            for r in range(40):
                for c, value in enumerate(["same", "row %d" % r, "" if r % 5 == 0 else "s%d" % (r % 3), r]):
                    cells.get(r, 2 * c).put_value(value)
                    expected[(sheet, r, 2 * c)] = value
                    if (r + c) % 4 == 0:
                        cells.get(r, 2 * c).set_style(bold)
                cells.get(r, 1).formula = '="f"&A%d' % (r + 1)
                expected[(sheet, r, 1)] = "fsame"
        for setting in (t.MemorySetting.NORMAL, t.MemorySetting.MEMORY_PREFERENCE):
            with self.subTest(setting=setting):
                for sheet in range(2):
                    wb.worksheets.get(sheet).duvov.memory_setting = setting
                path = self.path("strings.xlsx")
                wb.save(path)
                back = t.Workbook(path).worksheets
                got = {key: back.get(key[0]).duvov.get(key[1], key[2]).value for key in expected}
                self.assertEqual(got, expected)
                self.assertTrue(back.get(1).duvov.get(4, 0).get_style().font.is_bold)

    # Prints {sheet title: {cell: value}} of every sheet as openpyxl reads the file.
    VALUES_SCRIPT = r'''
import json, sys, warnings
import openpyxl
warnings.simplefilter("ignore")
wb = openpyxl.load_workbook(sys.argv[1])
print(json.dumps({ws.title: {c.coordinate: c.value for row in ws.iter_rows() for c in row if c.value is not None}
                  for ws in wb.worksheets}))
'''
    # Texts the shared string table writes with care: blanks at either end, control characters,
    # markup,
    # what looks like an escape (also where the escape of a control character would end one),
    # characters beyond the first plane, the longest text a cell takes.
    TEXTS = [" lead", "trail ", "\tTab", "ctl\x01\x1f end", "line\nbreak", "\x0bvt", "a&b<c>d\"e'",
             "_x0041_ literal", "_x00e9\x02ends", "\x01x0041_", "astral \U0001F600\U0001D11E", "\u00a0nbsp",
             "x" * 32767, "same"]

    def strings_workbook(self, others):
        """Sheet1 holds the texts, a rich text, overwritten and cleared cells and a hyperlink; `others`
        sheets repeat texts (sheet 31, when there is one, holds 1,100 cells). Returns the workbook and
        {sheet: {cell: text}}."""
        # A rich text comes from a file: the engine keeps the runs it read.
        wb = t.Workbook()
        wb.worksheets.get(0).duvov.get("A1").put_value("x")
        out = io.BytesIO()
        wb.save(out, t.SaveFormat.XLSX)
        runs = ('<si><r><rPr><b/><sz val="11"/><rFont val="Calibri"/></rPr><t xml:space="preserve">bold </t></r>'
                '<r><t>plain&amp;</t></r></si>')
        source = zipfile.ZipFile(io.BytesIO(out.getvalue()))
        out = io.BytesIO()
        with zipfile.ZipFile(out, "w") as target:
            for info in source.infolist():
                data = source.read(info.filename)
                if info.filename == "xl/sharedStrings.xml":
                    data = data.replace(b"<si><t>x</t></si>", runs.encode())
                target.writestr(info, data)
        wb = t.Workbook(io.BytesIO(out.getvalue()))
        first = wb.worksheets.get(0)
        cells = first.duvov
        expected = {"A1": "bold plain&", "B1": "bold plain&"}  # the same text without its runs
        cells.get("B1").put_value("bold plain&")
        for r, text in enumerate(self.TEXTS):
            for c in (2, 3):
                cells.get(r + 1, c).put_value(text)
                expected["CD"[c - 2] + str(r + 2)] = text
        cells.get("E1").put_value("gone")
        cells.get("E1").put_value("replaced")
        cells.get("E2").put_value("cleared")
        cells.get("E2").put_value(None)
        cells.get("E3").put_value("cr\r")
        first.hyperlinks.add("F1", 1, 1, "https://example.org/")
        cells.get("F1").put_value("over a link")
        first.hyperlinks.add("F2", 1, 1, "https://example.org/b")  # over no cell: its text stays
        expected.update({"E1": "replaced", "E3": "cr\r", "F1": "over a link", "F2": "https://example.org/b"})
        sheets = {"Sheet1": expected}
        for k in range(others):
            other = wb.worksheets.get(wb.worksheets.add())
            got = sheets.setdefault(other.name, {})
            for r in range(1100 if k == 30 else 2):
                text = ["same", "s%d" % (r % 7), " lead"][r % 3]
                other.duvov.get(r, 0).put_value(text)
                got["A%d" % (r + 1)] = text
        return wb, sheets

    def test_shared_strings_hold_every_text_once(self):
        # Two sheets stream; of 71 the small ones are held whole and sheet 31 streams.
        for others in (1, 70):
            with self.subTest(sheets=others + 1):
                self.check_shared_strings(*self.strings_workbook(others))

    def check_shared_strings(self, wb, sheets):
        path, whole = self.path("strings.xlsx"), self.path("whole.xlsx")
        wb.save(path)
        # A comment on a sheet whose rows are not all of the standard height keeps the whole writer,
        # and its own table: the same part.
        wb.worksheets.get(1).comments.add("H2")
        wb.worksheets.get(1).duvov.set_row_height(3, 30)
        wb.save(whole)
        with zipfile.ZipFile(path) as z, zipfile.ZipFile(whole) as w:
            table = z.read("xl/sharedStrings.xml").decode()
            self.assertTrue(table == w.read("xl/sharedStrings.xml").decode(), "the tables differ")
        items = re.findall(r"<si>(.*?)</si>", table, re.S)
        self.assertEqual(len(items), len(set(items)))
        self.assertIn('uniqueCount="%d"' % len(items), table)
        rich = [item for item in items if item.startswith("<r>")]
        self.assertEqual(len(rich), 1, rich)
        self.assertRegex(rich[0], r'^<r><rPr><b/>.*<t xml:space="preserve">bold </t></r><r>.*<t>plain&amp;</t></r>$')
        for item in ["<t>ctl_x0001__x001F_ end</t>", '<t xml:space="preserve">trail </t>', "<t>cr_x000D_</t>",
                     "<t>a&amp;b&lt;c&gt;d\"e'</t>", '<t xml:space="preserve">\tTab</t>', "<t>_x005F_x0041_ literal</t>"]:
            self.assertIn(item, items)
        self.assertFalse([item for item in items if "gone" in item or "cleared" in item])
        for layout, file in (("streamed", path), ("whole", whole)):
            with self.subTest(layout=layout):
                back = t.Workbook(file).worksheets
                got = {}
                for i in range(len(back)):
                    sheet = back.get(i)
                    got[sheet.name] = {name: sheet.duvov.get(name).value for name in sheets[sheet.name]}
                self.assertEqual(got, sheets)
        # openpyxl decodes only the escape of an underscore: the texts with control characters read
        # escaped there.
        plain = {sheet: {name: text for name, text in values.items() if not re.search("[\x01-\x08\x0b-\x1f]", text)}
                 for sheet, values in sheets.items()}
        self.assertEqual(len(plain["Sheet1"]), len(sheets["Sheet1"]) - 9)
        read = json.loads(run_openpyxl(self.VALUES_SCRIPT, path))
        self.assertEqual({sheet: {name: values[name] for name in plain[sheet]} for sheet, values in read.items()}, plain)
        self.assertEqual(sorted(read), sorted(sheets))

    # The XML of a cell text in a file, and the text it reads as.
    ESCAPES = [
        ("<t>ctl_x0001_ cr_x000D_ tab_x0009_ lf_x000a_</t>", "ctl\x01 cr\r tab\t lf\n"),
        ("<t>_x00E9__x00e9_&amp;_x0026_</t>", "\u00e9\u00e9&&"),
        ("<t>_x0041__x0042_</t>", "AB"),
        ("<t>_x005F_x0041_ _x005F_ _x005F_x005F_</t>", "_x0041_ _ _x005F_"),
        ("<t>_xD83D__xDE00_ _xd834__xdd1e_</t>", "\U0001F600 \U0001D11E"),
        ("<t>_xD83D_ _xDE00_ _xD83D__xD83D__xDE00_</t>", "_xD83D_ _xDE00_ _xD83D_\U0001F600"),
        ("<t>_x0000_ _xFFFF_ _xFFFE_</t>", "\x00 \uffff \ufffe"),
        ("<t>_x004G_ _X0041_ _x041_ _x00411_ _x0041 x0041_ _x_</t>", "_x004G_ _X0041_ _x041_ _x00411_ _x0041 x0041_ _x_"),
        ('<r><rPr><b/></rPr><t>b_x0031_</t></r><r><t>_x005F_x0032_</t></r>', "b1_x0032_"),
    ]

    def test_escapes_read_as_the_texts_they_name(self):
        # The cells' texts replaced in the part that holds them: the shared strings, or the cells
        # themselves when they prefer memory. A save of what was read reads back the same.
        for setting, part in ((t.MemorySetting.NORMAL, "xl/sharedStrings.xml"),
                              (t.MemorySetting.MEMORY_PREFERENCE, "xl/worksheets/sheet1.xml")):
            with self.subTest(part=part):
                wb = t.Workbook()
                cells = wb.worksheets.get(0).duvov
                cells.memory_setting = setting
                for r in range(len(self.ESCAPES)):
                    cells.get(r, 0).put_value("k%d" % r)
                out = io.BytesIO()
                wb.save(out, t.SaveFormat.XLSX)
                source = zipfile.ZipFile(io.BytesIO(out.getvalue()))
                made = self.path("escapes.xlsx")
                with zipfile.ZipFile(made, "w") as target:
                    for info in source.infolist():
                        data = source.read(info.filename)
                        if info.filename == part:
                            for r, (xml, _) in enumerate(self.ESCAPES):
                                self.assertIn(b"<t>k%d</t>" % r, data)
                                data = data.replace(b"<t>k%d</t>" % r, xml.encode())
                        target.writestr(info, data)
                expected = [text for _, text in self.ESCAPES]
                back = t.Workbook(made)
                cells = back.worksheets.get(0).duvov
                self.assertEqual([cells.get(r, 0).value for r in range(len(expected))], expected)
                # U+FFFE and U+FFFF, which XML cannot hold, go back only as escapes: the texts that
                # hold them are left out where the writer does not write them so.
                again = self.path("again.xlsx")
                for r, text in enumerate(expected):
                    if "\uffff" in text:
                        cells.get(r, 0).put_value("")
                        expected[r] = ""
                cells.memory_setting = setting
                back.save(again)
                cells = t.Workbook(again).worksheets.get(0).duvov
                self.assertEqual([cells.get(r, 0).value for r in range(len(expected))], expected)

    def test_formula_text_results_keep_their_characters(self):
        # As the file keeps them, before any calculation: a formula's result and an array formula's.
        texts = ["ctl\x01 cr\r", "_x0041_ literal", "_x00e9\x02ends"]
        for setting in (t.MemorySetting.NORMAL, t.MemorySetting.MEMORY_PREFERENCE):
            with self.subTest(setting=setting):
                wb = t.Workbook()
                cells = wb.worksheets.get(0).duvov
                cells.memory_setting = setting
                for r, text in enumerate(texts):
                    cells.get(r, 0).put_value(text)
                    cells.get(r, 1).formula = "=A%d" % (r + 1)
                cells.get("C1").set_array_formula("=A2:A3", 2, 1)
                path = self.path("results.xlsx")
                wb.save(path)
                cells = t.Workbook(path).worksheets.get(0).duvov
                self.assertEqual([cells.get(r, 1).value for r in range(len(texts))] + [cells.get("C1").value],
                                 texts + [texts[1]])

    def test_merged_areas_keep_the_whole_writer(self):
        wb = t.Workbook(self.openpyxl_sample())
        wb.worksheets.get(1).duvov.memory_setting = t.MemorySetting.MEMORY_PREFERENCE
        target = self.path("merged.xlsx")
        wb.save(target)
        got = self.read_with_openpyxl(target)["sheets"][0]
        self.assertEqual((got["merges"], got["cells"]["A1"]), (["A6:C7"], "label"))

    def test_load_options_give_the_sheets_their_setting(self):
        source = self.openpyxl_sample()
        options = t.LoadOptions()
        self.assertEqual(options.memory_setting, t.MemorySetting.NORMAL)
        options.memory_setting = t.MemorySetting.MEMORY_PREFERENCE
        self.assertEqual(options.memory_setting, t.MemorySetting.MEMORY_PREFERENCE)

        def settings(wb):
            return [wb.worksheets.get(i).duvov.memory_setting for i in range(len(wb.worksheets))]
        self.assertEqual(settings(t.Workbook(source, options)), [t.MemorySetting.MEMORY_PREFERENCE] * 3)
        with open(source, "rb") as f:
            self.assertEqual(settings(t.Workbook(f, options)), [t.MemorySetting.MEMORY_PREFERENCE] * 3)
        self.assertEqual(settings(t.Workbook(source)), [t.MemorySetting.NORMAL] * 3)


class SaveFormats(TempDir):
    """Each save overload writes the format named, by options, or by the extension."""

    CSV = b"name,qty,price\r\ntea,3,2.5\r\n"

    def csv_workbook(self):
        return t.Workbook(self.write("in.csv", self.CSV))

    def detected(self, path_or_bytes):
        if isinstance(path_or_bytes, bytes):
            return t.FileFormatUtil.detect_file_format(io.BytesIO(path_or_bytes)).file_format_type
        return t.FileFormatUtil.detect_file_format(path_or_bytes).file_format_type

    def test_path_overloads(self):
        F = t.FileFormatType
        cases = [
            ("by extension .xlsx", "a.xlsx", (), F.XLSX),
            ("by extension .csv", "a.csv", (), F.CSV),
            ("by extension .tsv", "a.tsv", (), F.TAB_DELIMITED),
            ("unknown extension: XLSX", "a.data", (), F.XLSX),
            ("format named over the extension", "a.xlsx", (t.SaveFormat.CSV,), F.CSV),
            ("SaveFormat.AUTO: by extension", "b.csv", (t.SaveFormat.AUTO,), F.CSV),
            ("None options: by extension", "c.csv", (None,), F.CSV),
            ("OoxmlSaveOptions", "a.bin", (t.OoxmlSaveOptions(),), F.XLSX),
            ("TxtSaveOptions", "t.bin", (t.TxtSaveOptions(),), F.CSV),
            ("TxtSaveOptions(TAB_DELIMITED)", "t.txt", (t.TxtSaveOptions(t.SaveFormat.TAB_DELIMITED),),
             F.TAB_DELIMITED),
        ]
        wb = self.csv_workbook()
        for name, file_name, extra, expected in cases:
            with self.subTest(name):
                target = self.path(file_name)
                wb.save(target, *extra)
                self.assertEqual(self.detected(target), expected)
        self.assertEqual(self.read(self.path("a.csv")), b"name,qty,price\r\ntea,3,2.5\r\n")
        self.assertEqual(self.read(self.path("t.txt")), b"name\tqty\tprice\r\ntea\t3\t2.5\r\n")

    def test_stream_overloads(self):
        wb = self.csv_workbook()
        cases = [
            (t.SaveFormat.XLSX, t.FileFormatType.XLSX),
            (t.SaveFormat.AUTO, t.FileFormatType.XLSX),
            (t.SaveFormat.CSV, t.FileFormatType.CSV),
            (t.TxtSaveOptions(t.SaveFormat.TSV), t.FileFormatType.TAB_DELIMITED),
            (t.OoxmlSaveOptions(t.SaveFormat.XLSX), t.FileFormatType.XLSX),
        ]
        for second, expected in cases:
            with self.subTest(second=second):
                out = io.BytesIO()
                wb.save(out, second)
                self.assertEqual(self.detected(out.getvalue()), expected)
        out = io.BytesIO(b"keep:")
        out.seek(0, io.SEEK_END)
        wb.save(out, t.SaveFormat.CSV)  # written from the stream's position, the stream left open
        self.assertEqual(out.getvalue(), b"keep:" + self.CSV)

    def test_text_save_options(self):
        wb = self.csv_workbook()
        cases = [
            ("separator", {"separator": ";"}, b"name;qty;price\r\ntea;3;2.5\r\n"),
            ("separator string", {"separator_string": " | "}, b"name | qty | price\r\ntea | 3 | 2.5\r\n"),
            ("always quoted", {"always_quoted": True}, b'"name","qty","price"\r\n"tea","3","2.5"\r\n'),
            ("quote type", {"quote_type": t.TxtValueQuoteType.ALWAYS}, b'"name","qty","price"\r\n"tea","3","2.5"\r\n'),
            ("UTF-16LE", {"encoding": "UTF-16LE"}, b"\xff\xfe" + self.CSV.decode().encode("utf-16-le")),
            ("UTF-8 with BOM", {"encoding": "UTF-8-BOM"}, b"\xef\xbb\xbf" + self.CSV),
        ]
        for name, settings, expected in cases:
            with self.subTest(name):
                options = t.TxtSaveOptions()
                for key, value in settings.items():
                    setattr(options, key, value)
                    self.assertEqual(getattr(options, key), value)
                out = io.BytesIO()
                wb.save(out, options)
                self.assertEqual(out.getvalue(), expected)

    def test_text_load_options(self):
        cases = [
            ("semicolons", b"a;1\r\nb;2\r\n", {"separator": ";"}, [("a", "1"), ("b", "2")]),
            ("Latin-1", "caf\u00e9,1\r\n".encode("latin-1"), {"encoding": "ISO-8859-1"}, [("caf\u00e9", "1")]),
            ("Windows-1252", "caf\u00e9 \u20ac,1\r\n".encode("cp1252"), {"encoding": "Windows-1252"},
             [("caf\u00e9 \u20ac", "1")]),
            ("no UTF-8: Windows-1252", "\u201cq\u201d \u20ac,1\r\n".encode("cp1252"), {}, [("\u201cq\u201d \u20ac", "1")]),
            ("Shift_JIS", "\u65e5\u672c,1\r\n".encode("shift_jis"), {"encoding": "Shift_JIS"}, [("\u65e5\u672c", "1")]),
            ("formulas", b"1,=A1*2\r\n", {"has_formula": True}, [("1", "2")]),
            ("qualifier", b"'x,y',1\r\n", {"text_qualifier": "'"}, [("x,y", "1")]),
        ]
        for name, data, settings, rows in cases:
            with self.subTest(name):
                options = t.TxtLoadOptions()
                for key, value in settings.items():
                    setattr(options, key, value)
                wb = t.Workbook(io.BytesIO(data), options)
                out = io.BytesIO()
                wb.save(out, t.SaveFormat.CSV)
                got = csv.reader(io.StringIO(out.getvalue().decode("utf-8"), newline=""))
                self.assertEqual([tuple(r) for r in got], rows)

    def test_options_defaults_and_formats(self):
        cases = [
            (lambda: t.LoadOptions().load_format, t.LoadFormat.AUTO),
            (lambda: t.LoadOptions(t.LoadFormat.TSV).load_format, t.LoadFormat.TSV),
            (lambda: t.TxtLoadOptions().load_format, t.LoadFormat.CSV),
            (lambda: t.TxtLoadOptions().separator, ","),
            (lambda: t.TxtLoadOptions(t.LoadFormat.TAB_DELIMITED).separator_string, "\t"),
            (lambda: t.TxtSaveOptions().save_format, t.SaveFormat.CSV),
            (lambda: t.TxtSaveOptions(t.SaveFormat.TSV).separator, "\t"),
            (lambda: t.TxtSaveOptions().quote_type, t.TxtValueQuoteType.NORMAL),
            (lambda: t.OoxmlSaveOptions().save_format, t.SaveFormat.XLSX),
            (lambda: t.HtmlSaveOptions().save_format, t.SaveFormat.HTML),
            (lambda: t.PdfSaveOptions().save_format, t.SaveFormat.PDF),
        ]
        for read, expected in cases:
            self.assertEqual(read(), expected)

    def test_refused_options(self):
        options = t.TxtSaveOptions()
        cases = [
            (lambda: setattr(options, "encoding", "no-such-code"), "System.ArgumentException",
             "'no-such-code' is not an encoding this system converts"),
            (lambda: t.TxtSaveOptions(t.SaveFormat.PDF), "System.ArgumentException", "TxtSaveOptions writes CSV"),
            (lambda: t.TxtLoadOptions(t.LoadFormat.XLSX), "System.ArgumentException", "TxtLoadOptions reads CSV"),
            (lambda: t.OoxmlSaveOptions(t.SaveFormat.CSV), "System.ArgumentException", "OoxmlSaveOptions writes XLSX"),
            (lambda: setattr(options, "quote_type", 99), "System.ArgumentException", ""),
        ]
        for call, clr_type, text in cases:
            message = clr_error(self, call)
            self.assertIn(clr_type, message)
            self.assertIn(text, message)
        self.assertIsNone(options.encoding)  # kept as it was


class BadInput(TempDir):
    """A clear CLR exception naming the file and the problem; nothing half-written."""

    def xlsx_bytes(self):
        out = io.BytesIO()
        t.Workbook().save(out, t.SaveFormat.XLSX)
        return out.getvalue()

    def test_opening_bad_files(self):
        data = self.xlsx_bytes()
        missing = self.path("missing.xlsx")
        no_folder = self.path("nowhere/book.xlsx")
        binary = self.write("noise.xlsx", bytes(range(256)) * 4)
        truncated = self.write("half.xlsx", data[: len(data) // 2])
        pdf = self.write("doc.pdf", b"%PDF-1.4\n...")
        cases = [
            (missing, "System.IO.FileNotFoundException", "the file does not exist"),
            (no_folder, "System.IO.DirectoryNotFoundException", "does not exist"),
            (binary, "Orvane.Tabrix.TabrixException", "not a spreadsheet"),
            (truncated, "Orvane.Tabrix.TabrixException", ""),
            (pdf, "Orvane.Tabrix.TabrixException", "PDF"),
            (self.tmp.name, "System.IO.IOException", "folder"),
        ]
        for path, clr_type, problem in cases:
            with self.subTest(path=os.path.basename(path)):
                message = clr_error(self, t.Workbook, path)
                self.assertIn(clr_type, message)
                self.assertIn('"%s"' % path, message)
                self.assertIn(problem, message)
        message = clr_error(self, t.Workbook, io.BytesIO(data[:100]))
        self.assertIn("Orvane.Tabrix.TabrixException", message)
        self.assertIn("the stream", message)
        message = clr_error(self, t.Workbook, self.write("x.xlsx", data), t.LoadOptions(t.LoadFormat.JSON))
        self.assertIn("loading JSON is not supported", message)

    def test_failed_saves_leave_the_target_alone(self):
        wb = t.Workbook()
        target = self.write("kept.xlsx", b"old content")
        cases = [
            ((target, t.SaveFormat.PDF), "Orvane.Tabrix.TabrixException", "saving as PDF is not supported"),
            ((target, t.PdfSaveOptions()), "Orvane.Tabrix.TabrixException", "saving as PDF is not supported"),
            ((target, 12345), "System.ArgumentException", ""),
            ((self.path("nowhere/x.xlsx"),), "System.IO.DirectoryNotFoundException", "nowhere"),
            ((self.tmp.name,), "System.IO.IOException", "folder"),
        ]
        for args, clr_type, problem in cases:
            with self.subTest(args=args):
                message = clr_error(self, wb.save, *args)
                self.assertIn(clr_type, message)
                self.assertIn(problem, message)
                self.assertEqual(self.read(target), b"old content")
                self.assertEqual(os.listdir(self.tmp.name), ["kept.xlsx"])
        wb.save(target)  # a save that works replaces it, and leaves no temporary file
        self.assertEqual(self.read(target)[:2], b"PK")
        self.assertEqual(os.listdir(self.tmp.name), ["kept.xlsx"])

    def test_streams_that_fail_or_are_no_streams(self):
        class Failing(io.RawIOBase):
            def readable(self):
                return True

            def writable(self):
                return True

            def readinto(self, buffer):
                raise OSError("disk on fire")

            def write(self, data):
                raise OSError("disk on fire")

        wb = t.Workbook()
        for call in (lambda: t.Workbook(Failing()), lambda: wb.save(Failing(), t.SaveFormat.XLSX)):
            self.assertIn("disk on fire", clr_error(self, call))
        out = io.BytesIO()
        out.close()
        self.assertIn("closed", clr_error(self, wb.save, out, t.SaveFormat.CSV).lower())
        with self.assertRaises(TypeError):
            wb.save(io.StringIO(), t.SaveFormat.CSV)  # a text stream is no Stream
        self.assertIn("System.ArgumentNullException", clr_error(self, t.FileFormatUtil.detect_file_format, None))


class Ownership(TempDir):
    def test_files_and_streams_leave_no_handle_or_reference_behind(self):
        side = clr_side.clr_side()
        data = io.BytesIO()
        t.Workbook().save(data, t.SaveFormat.XLSX)
        path = self.write("book.xlsx", data.getvalue())

        def work():
            stream = io.BytesIO(data.getvalue())
            t.Workbook(stream, t.LoadOptions()).save(io.BytesIO(), t.TxtSaveOptions())
            t.Workbook(path).save(self.path("copy.csv"))
            t.FileFormatUtil.detect_file_format(stream).load_format
            for call in (lambda: t.Workbook(io.BytesIO(b"\x00\x01")), lambda: t.Workbook(self.path("none.xlsx"))):
                try:
                    call()
                except RuntimeError:
                    pass
            return stream

        work()
        gc.collect()
        before = side.live_handles()
        stream = work()
        gc.collect()
        self.assertEqual(side.live_handles(), before)
        self.assertEqual(sys.getrefcount(stream), 2)  # the CLR side keeps no reference to the file object


class Detection(TempDir):
    def test_formats_of_files_and_streams(self):
        xlsx = io.BytesIO()
        t.Workbook().save(xlsx, t.SaveFormat.XLSX)
        encrypted = b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + bytes(504) + "EncryptedPackage".encode("utf-16-le")
        F, L = t.FileFormatType, t.LoadFormat
        cases = [
            ("book.xlsx", xlsx.getvalue(), F.XLSX, L.XLSX, False),
            ("book.bin", xlsx.getvalue(), F.XLSX, L.XLSX, False),  # by content, not by name
            ("a.csv", b"a,b\r\n1,2\r\n", F.CSV, L.CSV, False),
            ("a.txt", b"a\tb\r\n1\t2\r\n", F.TAB_DELIMITED, L.TAB_DELIMITED, False),
            ("locked.xlsx", encrypted, F.XLSX, L.XLSX, True),
            ("old.xls", b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + bytes(504), F.EXCEL_97_TO_2003, L.EXCEL_97_TO_2003, False),
            ("noise.bin", bytes(range(256)), F.UNKNOWN, L.UNKNOWN, False),
        ]
        for name, data, file_format, load_format, encrypted_flag in cases:
            with self.subTest(name):
                path = self.write(name, data)
                stream = io.BytesIO(b"xx" + data)
                stream.seek(2)
                for info in (t.FileFormatUtil.detect_file_format(path),
                             t.FileFormatUtil.detect_file_format(path, None),
                             t.FileFormatUtil.detect_file_format(stream),
                             t.FileFormatUtil.detect_file_format(stream, "pw")):
                    self.assertIsInstance(info, t.FileFormatInfo)
                    self.assertEqual((info.file_format_type, info.load_format, info.is_encrypted,
                                      info.is_protected_by_rms), (file_format, load_format, encrypted_flag, False))
                    self.assertEqual(stream.tell(), 2)  # detection leaves the stream where it was
        message = clr_error(self, t.FileFormatUtil.detect_file_format, self.path("missing.csv"))
        self.assertIn("System.IO.FileNotFoundException", message)
        self.assertIn("missing.csv", message)
        self.assertEqual(t.FileFormatInfo().file_format_type, F.UNKNOWN)

    def test_packages_opened_are_of_the_format_detection_gives(self):
        # The format of a zip package is found as the reader opens it: each kind of workbook package
        # by its workbook part's content type, the other packages refused by their format's name.
        book = excel_package([("Data", '<sheetData><row r="1"><c r="A1"><v>7</v></c></row></sheetData>')])
        main = b"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"

        def typed(content_type):
            return repacked(book, "[Content_Types].xml", lambda body: body.replace(main, content_type))

        def zipped(*entries):
            out = io.BytesIO()
            with zipfile.ZipFile(out, "w") as z:
                for name, data in entries:
                    z.writestr(name, data)
            return out.getvalue()
        F = t.FileFormatType
        cases = [
            ("xlsx", book, F.XLSX, None),
            ("xlsm", typed(b"application/vnd.ms-excel.sheet.macroEnabled.main+xml"), F.XLSM, None),
            ("xltx", typed(b"application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml"), F.XLTX, None),
            ("xltm", typed(b"application/vnd.ms-excel.template.macroEnabled.main+xml"), F.XLTM, None),
            ("ods", zipped(("mimetype", "application/vnd.oasis.opendocument.spreadsheet"), ("content.xml", "<a>")), F.ODS,
             "it is a OpenDocument spreadsheet (ODS) file, a format this engine does not open"),
            ("xlsb", zipped(("[Content_Types].xml", "<Types/>"), ("xl/workbook.bin", "\0")), F.XLSB,
             "it is a binary workbook (XLSB) file, a format this engine does not open"),
            ("another zip", zipped(("notes.txt", "text")), F.UNKNOWN,
             "it is not a spreadsheet (its content is of no known format)"),
        ]
        for name, data, file_format, error in cases:
            with self.subTest(name):
                self.assertEqual(t.FileFormatUtil.detect_file_format(io.BytesIO(data)).file_format_type, file_format)
                if error is None:
                    wb = t.Workbook(io.BytesIO(data))
                    self.assertEqual((wb.file_format, wb.worksheets.get(0).duvov.get("A1").value), (file_format, 7))
                    continue
                with self.assertRaises(RuntimeError) as caught:
                    t.Workbook(io.BytesIO(data))
                self.assertIn("Cannot open the stream: " + error, caught.exception.args[0])

    def test_conversions_between_format_numbers(self):
        U = t.FileFormatUtil
        S, F, L = t.SaveFormat, t.FileFormatType, t.LoadFormat
        cases = [
            (U.file_format_to_save_format, F.XLSX, S.XLSX),
            (U.file_format_to_save_format, F.XLSB, S.XLSB),
            (U.file_format_to_save_format, F.VSDX, S.UNKNOWN),
            (U.extension_to_save_format, ".xlsx", S.XLSX),
            (U.extension_to_save_format, "CSV", S.CSV),
            (U.extension_to_save_format, ".htm", S.HTML),
            (U.extension_to_save_format, ".nope", S.UNKNOWN),
            (U.is_template_format, ".xltx", True),
            (U.is_template_format, "xlsx", False),
            (U.load_format_to_extension, L.TSV, ".tsv"),
            (U.load_format_to_save_format, L.TAB_DELIMITED, S.TAB_DELIMITED),
            (U.save_format_to_extension, S.MARKDOWN, ".md"),
            (U.save_format_to_load_format, S.XLSX, L.XLSX),
            (U.save_format_to_load_format, S.PDF, L.UNKNOWN),
        ]
        for convert, given, expected in cases:
            with self.subTest(convert=convert.__name__, given=given):
                self.assertEqual(convert(given), expected)


@needs_openpyxl
class BuiltFromPython(TempDir):
    """A workbook built cell by cell from Python, saved and read by real readers."""

    def setUp(self):
        super().setUp()
        if not cells_wired():
            self.skipTest("the cell members are not engine-backed in this build")

    def build(self):
        wb = t.Workbook()
        ws = wb.worksheets.get(0)
        ws.name = "Stock"
        cells = ws.duvov
        cells.get("A1").put_value("Stock list")
        cells.merge(0, 0, 1, 3)
        for column, header in enumerate(["Item", "Qty", "Price"]):
            cells.get(1, column).put_value(header)
        rows = [("Tea", 3, 2.5), ("Coffee", 2, 4.25)]
        for r, row in enumerate(rows, start=2):
            for c, value in enumerate(row):
                cells.get(r, c).put_value(value)
        cells.get("C5").formula = "=SUM(C3:C4)"
        style = wb.create_style()
        style.font.is_bold = True
        cells.get("A2").set_style(style)
        cells.get("D3").put_value(datetime.datetime(2024, 3, 1, 12, 30))
        dates = wb.create_style()
        dates.custom = "yyyy-mm-dd hh:mm"
        cells.get("D3").set_style(dates)
        cells.get("D4").put_value(True)
        return wb

    def test_xlsx_and_csv_read_by_openpyxl(self):
        wb = self.build()
        xlsx, csv_path = self.path("stock.xlsx"), self.path("stock.csv")
        wb.save(xlsx)
        wb.save(csv_path)
        got = self.read_with_openpyxl(xlsx)
        sheet = got["sheets"][0]
        self.assertEqual(sheet["title"], "Stock")
        self.assertEqual(sheet["merges"], ["A1:C1"])
        for cell, value in {"A1": "Stock list", "A2": "Item", "B3": 3, "C3": 2.5, "A4": "Coffee",
                            "C5": "=SUM(C3:C4)"}.items():
            self.assertEqual(sheet["cells"][cell], value, cell)
        self.assertEqual(sheet["cells"]["D3"], {"datetime": "2024-03-01T12:30:00"})
        self.assertIs(sheet["cells"]["D4"], True)
        self.assertEqual(sheet["cached"]["C5"], 6.75)
        self.assertTrue(sheet["styles"]["A2"]["font"][2])
        self.assertEqual(sheet["styles"]["D3"]["format"], "yyyy-mm-dd hh:mm")
        lines = self.read(csv_path).decode("utf-8").splitlines()
        self.assertEqual(lines[1:], ["Item,Qty,Price,", "Tea,3,2.5,2024-03-01 12:30", "Coffee,2,4.25,TRUE", ",,6.75,"])

        again = t.Workbook(xlsx).worksheets.get(0).duvov
        for name, value in {"A1": "Stock list", "B3": 3, "C4": 4.25, "C5": 6.75, "D4": True}.items():
            self.assertEqual(again.get(name).value, value, name)
        assert_same_moment(self, again.get("D3").value, datetime.datetime(2024, 3, 1, 12, 30))
        self.assertEqual(again.get("C5").formula, "=SUM(C3:C4)")
        self.assertTrue(again.get("B1").is_merged)
        self.assertTrue(again.get("A2").get_style().font.is_bold)

    def test_columns_of_one_formula_shape_save_each_cell_formula(self):
        """Formulas down a column, with rows inserted among them: each cell saves its own formula and
        result, and reads them back."""
        wb = t.Workbook()
        cells = wb.worksheets.get(0).duvov
        for r in range(1, 7):
            cells.get(r - 1, 0).put_value(r)
            cells.get(r - 1, 1).formula = "=A%d*2+$A$1" % r
            cells.get(r - 1, 2).formula = "=SUM($A$1:A%d)" % r
        cells.insert_rows(2, 1)
        xlsx = self.path("runs.xlsx")
        wb.save(xlsx)
        sheet = self.read_with_openpyxl(xlsx)["sheets"][0]
        again = t.Workbook(xlsx).worksheets.get(0).duvov
        for r in range(1, 7):
            n = r if r <= 2 else r + 1
            for cell, formula, result in [("B%d" % n, "=A%d*2+$A$1" % n, r * 2 + 1),
                                          ("C%d" % n, "=SUM($A$1:A%d)" % n, r * (r + 1) // 2)]:
                self.assertEqual(sheet["cells"][cell], formula, cell)
                self.assertEqual(sheet["cached"][cell], result, cell)
                self.assertEqual(again.get(cell).formula, formula, cell)
                self.assertEqual(again.get(cell).value, result, cell)
        self.assertNotIn("B3", sheet["cells"])

    def test_xlsx_converted_to_csv_by_spreadsheet_programs(self):
        xlsx = self.path("stock.xlsx")
        self.build().save(xlsx)
        converters = [
            ("LibreOffice", "soffice", lambda out: soffice_command(self.path("profile"), "--convert-to", "csv",
                                                                   "--outdir", os.path.dirname(out), xlsx),
             "stock.csv"),
            ("Gnumeric", "ssconvert", lambda out: ["ssconvert", xlsx, out], "gnumeric.csv"),
        ]
        for name, program, command, csv_name in converters:
            with self.subTest(program=name):
                if not shutil.which(program):
                    self.skipTest("%s (%s) is not installed" % (name, program))
                out = self.path(csv_name)
                # The system's programs run without the sanitizer settings of our own binaries.
                subprocess.run(command(out), env=system_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               timeout=180, check=True)
                with open(out, newline="", encoding="utf-8") as f:
                    rows = list(csv.reader(f))
                self.assertEqual(rows[0][0], "Stock list")
                self.assertEqual(rows[1][:3], ["Item", "Qty", "Price"])
                self.assertEqual(rows[2][:3], ["Tea", "3", "2.5"])
                self.assertTrue(rows[2][3].replace("/", "-").startswith("2024-03-01"), rows[2][3])
                self.assertEqual(rows[3], ["Coffee", "2", "4.25", "TRUE"])
                self.assertEqual(rows[4][:3], ["", "", "6.75"])


if __name__ == "__main__":
    unittest.main()
