"""Files keep what they hold: the typed values other programs read from what the engine saves (bool,
error, date, the exact double), and the values the engine reads from text other programs wrote.

The readers are openpyxl (the system interpreter's, in a subprocess) and, where installed, Gnumeric's
ssconvert and LibreOffice in headless mode: each of those converts the engine's file to XLSX of its
own, which openpyxl then reads, so an assertion sees the type and value the program read."""

import csv
import datetime
import io
import unittest
import zipfile

import orvane.tabrix as t

from tests.python.book_support import recorded
from tests.python.file_support import CONVERTERS, Oracles, needs_openpyxl, run_openpyxl


@needs_openpyxl
class XlsxSave(Oracles):
    # cell: (what goes in, [data type, value] that every program reads)
    CASES = {
        "A1": ("=1=1", ["b", True]),
        "A2": ("=1/0", ["e", "#DIV/0!"]),
        "A3": ('=IFS(FALSE,1,TRUE,"ok")', ["s", "ok"]),
        "A4": ("=IFNA(NA(),5)", ["n", 5]),
        "A5": ("", ["s", ""]),
        "A6": (datetime.date(2024, 1, 2), ["d", "2024-01-02T00:00:00"]),
        "A7": (datetime.datetime(2024, 1, 2, 3, 4, 5), ["d", "2024-01-02T03:04:05"]),
        "A8": ('="a<b&c"', ["s", "a<b&c"]),
        "A9": (0.1 + 0.2, ["n", 0.30000000000000004]),
        "B1": (None, ["s", "apple!"]),
        "B2": (None, ["s", "pear!"]),
        "D1": (None, ["b", False]),
        "D2": (None, ["b", True]),
    }
    # LibreOffice has no empty text cell, its logical results of array formulas are numbers, and it
    # writes numbers with 15 significant digits.
    NOT_KEPT = {"LibreOffice": {"A5", "D1", "D2", "A9"}}

    def saved(self):
        wb = t.Workbook()
        cells = wb.worksheets.get(0).duvov
        for name, (value, _) in self.CASES.items():
            if isinstance(value, str) and value.startswith("="):
                cells.get(name).formula = value
            elif value is not None:
                cells.get(name).put_value(value)
        for row, fruit in enumerate(["apple", "pear", "fig"]):
            cells.get(row, 2).put_value(fruit)
        cells.get("B1").set_array_formula('=C1:C3&"!"', 3, 1)
        cells.get("D1").set_array_formula('=C1:C3="pear"', 3, 1)
        path = self.path("kept.xlsx")
        wb.save(path)
        return path

    def check(self, got, skip=()):
        for name, (_, expected) in self.CASES.items():
            if name not in skip:
                self.assertEqual(got.get(name), expected, name)

    def test_openpyxl_reads_the_typed_values(self):
        self.check(self.typed(self.saved()))

    def test_spreadsheet_programs_read_the_typed_values(self):
        source = self.saved()
        for name, program, command in CONVERTERS:
            with self.subTest(program=name):
                self.check(self.typed(self.through(name, program, command, source)), self.NOT_KEPT.get(name, ()))

    def test_the_engine_reads_its_file_back(self):
        cells = t.Workbook(self.saved()).worksheets.get(0).duvov
        expected = {"A1": True, "A2": "#DIV/0!", "A3": "ok", "A4": 5, "A5": "", "A9": 0.1 + 0.2, "B1": "apple!",
                    "D2": True, "A6": datetime.datetime(2024, 1, 2), "A7": datetime.datetime(2024, 1, 2, 3, 4, 5)}
        for name, value in expected.items():
            self.assertEqual(cells.get(name).value, value, name)
        self.assertEqual(cells.get("A3").formula, '=IFS(FALSE,1,TRUE,"ok")')


# Doubles that need 16 or 17 significant digits, and edges of the range.
NUMBERS = [1 / 3, 0.1 + 0.2, 12345678901234567.0, 2 / 3 * 1e-5, 1e20, -2.5e-7, 5e-324, 1.7976931348623157e308, 123.456]


class CsvNumbers(Oracles):
    def saved_values(self):
        wb = t.Workbook()
        cells = wb.worksheets.get(0).duvov
        for row, value in enumerate(NUMBERS):
            cells.get(row, 0).put_value(value)
        options = t.TxtSaveOptions()
        options.format_strategy = t.CellValueFormatStrategy.NONE
        path = self.path("numbers.csv")
        wb.save(path, options)
        return path

    def test_plain_values_are_saved_as_the_shortest_exact_text(self):
        with open(self.saved_values(), newline="") as f:
            fields = [row[0] for row in csv.reader(f)]
        self.assertEqual([float(x) for x in fields], NUMBERS)
        for field, value in zip(fields, NUMBERS):
            self.assertLessEqual(len(field), len(repr(value)), field)

    @needs_openpyxl
    def test_gnumeric_reads_the_exact_doubles(self):
        # LibreOffice writes numbers with 15 significant digits, so what it read cannot be told exactly.
        source = self.saved_values()
        for name, program, command in CONVERTERS[:1]:
            with self.subTest(program=name):
                got = self.typed(self.through(name, program, command, source))
                self.assertEqual([got["A%d" % (i + 1)] for i in range(len(NUMBERS))], [["n", x] for x in NUMBERS])

    def test_number_texts_open_as_the_nearest_double(self):
        texts = [repr(x) for x in NUMBERS] + ["00012345678901234567", "0.1e1", "-0.0000000000000000001"]
        data = "\r\n".join(texts).encode()
        cells = t.Workbook(io.BytesIO(data), t.TxtLoadOptions()).worksheets.get(0).duvov
        for row, text in enumerate(texts):
            self.assertEqual(float(cells.get(row, 0).value), float(text), text)
        # A percentage is the nearest double of its hundredth (1.1 / 100 is 0.011000000000000001).
        cells = t.Workbook(io.BytesIO(b"1.1%,7e-3%\r\n"), t.TxtLoadOptions()).worksheets.get(0).duvov
        self.assertEqual([cells.get(0, 0).value, cells.get(0, 1).value], [0.011, 7e-5])
        # Beyond a double: the text stays.
        cells = t.Workbook(io.BytesIO(b"1e999,-1e400\r\n"), t.TxtLoadOptions()).worksheets.get(0).duvov
        self.assertEqual([cells.get(0, 0).value, cells.get(0, 1).value], ["1e999", "-1e400"])


class CsvFields(Oracles):
    # Texts Python's csv module quotes (separators, quotes, line breaks, spaces) and texts with a
    # quote inside: csv.writer's file opens as the fields csv.reader reads, and the engine's save
    # reads back as them.
    ROWS = [["plain", "a,b", 'say "hi"', "two\nlines", " padded", 'in"side', ""],
            ["x" * 40, "end,", ",start", '""', "cr\rlf", "tab\tin", "last"]]

    def test_fields_as_pythons_csv_reads_them(self):
        source = self.path("fields.csv")
        with open(source, "w", newline="", encoding="utf-8") as f:
            csv.writer(f).writerows(self.ROWS)
        with open(source, newline="", encoding="utf-8") as f:
            expected = list(csv.reader(f))
        wb = t.Workbook(source, t.TxtLoadOptions())
        cells = wb.worksheets.get(0).duvov
        got = [[cells.get(r, c).value or "" for c in range(len(row))] for r, row in enumerate(expected)]
        self.assertEqual(got, expected)
        saved = self.path("saved.csv")
        wb.save(saved, t.SaveFormat.CSV)
        with open(saved, newline="", encoding="utf-8") as f:
            self.assertEqual([row + [""] * (len(self.ROWS[0]) - len(row)) for row in csv.reader(f)], expected)


class CsvEncodings(Oracles):
    TEXT = "caf\u00e9 \u20ac \u201cq\u201d"

    def test_saved_as_pythons_codecs_read_them(self):
        for encoding, codec, text in [("Windows-1252", "cp1252", self.TEXT), ("cp1252", "cp1252", self.TEXT),
                                      ("ISO-8859-15", "iso8859_15", "caf\u00e9 \u20ac"),
                                      ("Shift_JIS", "shift_jis", "\u65e5\u672c\u8a9e"),
                                      ("KOI8-R", "koi8_r", "\u043f\u0440\u0438\u0432\u0435\u0442")]:
            with self.subTest(encoding=encoding):
                wb = t.Workbook()
                wb.worksheets.get(0).duvov.get("A1").put_value(text)
                options = t.TxtSaveOptions()
                options.encoding = encoding
                out = io.BytesIO()
                wb.save(out, options)
                self.assertEqual(out.getvalue().decode(codec), text + "\r\n")
                load = t.TxtLoadOptions()
                load.encoding = encoding
                back = t.Workbook(io.BytesIO(out.getvalue()), load).worksheets.get(0).duvov
                self.assertEqual(back.get("A1").value, text)

    def test_bytes_that_do_not_fit_the_encoding_are_refused(self):
        load = t.TxtLoadOptions()
        load.encoding = "Shift_JIS"
        with self.assertRaises(RuntimeError) as caught:
            t.Workbook(io.BytesIO(b"ok,\x82"), load)
        self.assertIn("Orvane.Tabrix.TabrixException", caught.exception.args[0])
        self.assertIn("not valid Shift_JIS (at byte 3)", caught.exception.args[0])


# openpyxl writes formula text as it is given.
BAD_FORMULA_SCRIPT = r'''
import sys, openpyxl
wb = openpyxl.Workbook()
wb.active["A1"] = 1
wb.active["B1"] = "=A1+("
wb.save(sys.argv[1])
'''


@needs_openpyxl
class LoadWarnings(Oracles):
    def test_a_refused_formula_reaches_the_callback_and_keeps_its_place(self):
        path = self.path("bad.xlsx")
        run_openpyxl(BAD_FORMULA_SCRIPT, path)
        options = t.LoadOptions()
        warnings = recorded(options)
        cells = t.Workbook(path, options).worksheets.get(0).duvov
        self.assertEqual(len(warnings()), 1)
        kind, text = warnings()[0]
        self.assertEqual(kind, t.WarningType.FORMULA)
        self.assertIn("cell B1: the formula =A1+( is kept as written, not calculated", text)
        self.assertEqual(cells.get("A1").value, 1)
        self.assertEqual(cells.get("B1").formula, "=A1+(")
        # The same callback on other options, and none at all.
        again = t.LoadOptions()
        again.warning_callback = options.warning_callback
        with open(path, "rb") as f:
            t.Workbook(f, again)
        self.assertEqual(len(warnings()), 2)
        # A text file's formula field that does not parse stays text.
        text = t.TxtLoadOptions()
        text.has_formula = True
        text_warnings = recorded(text)
        cells = t.Workbook(io.BytesIO(b"1,=A1+(\r\n"), text).worksheets.get(0).duvov
        self.assertEqual(cells.get("B1").value, "=A1+(")
        self.assertEqual([(k, w.split(":")[0]) for k, w in text_warnings()], [(t.WarningType.FORMULA, "cell B1")])
        self.assertIn("the formula =A1+( is kept as text", text_warnings()[0][1])
        for quiet in (t.LoadOptions(), None):
            with self.subTest(options=quiet):
                wb = t.Workbook(path, quiet) if quiet is not None else t.Workbook(path)
                self.assertEqual(wb.worksheets.get(0).duvov.get("A1").value, 1)


SHEET = "xl/worksheets/sheet1.xml"
STRINGS = "xl/sharedStrings.xml"
RELS = "xl/_rels/workbook.xml.rels"
SHEET_REL = ('<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
             'worksheet" Target="worksheets/sheet1.xml"/>')


class XlsxOpen(Oracles):
    """Packages as other programs write them, and damaged ones, opened by the engine."""

    @classmethod
    def setUpClass(cls):
        # A1 1, B1 the shared string "x", C1 TRUE, D1 2.5 in bold, A2 2.
        wb = t.Workbook()
        cells = wb.worksheets.get(0).duvov
        for name, value in [("A1", 1), ("B1", "x"), ("C1", True), ("D1", 2.5), ("A2", 2)]:
            cells.get(name).put_value(value)
        style = cells.get("D1").get_style()
        style.font.is_bold = True
        cells.get("D1").set_style(style)
        out = io.BytesIO()
        wb.save(out, t.SaveFormat.XLSX)
        cls.base = out.getvalue()

    def package(self, *edits):
        """The base package with each (part, old, new) edit made; new None drops the part."""
        source = zipfile.ZipFile(io.BytesIO(self.base))
        out = io.BytesIO()
        with zipfile.ZipFile(out, "w") as target:
            for info in source.infolist():
                data = source.read(info.filename)
                for part, old, new in edits:
                    if part == info.filename and new is not None:
                        self.assertIn(old, data.decode(), part)
                        data = data.decode().replace(old, new, 1).encode()
                if not any(part == info.filename and new is None for part, _, new in edits):
                    target.writestr(info, data)
        path = self.path("edited.xlsx")
        with open(path, "wb") as f:
            f.write(out.getvalue())
        return path

    def open(self, path):
        options = t.LoadOptions()
        warnings = recorded(options)
        return t.Workbook(path, options).worksheets.get(0).duvov, warnings()

    def test_files_spreadsheet_programs_wrote_open_as_they_read_them(self):
        wb = t.Workbook()
        cells = wb.worksheets.get(0).duvov
        cells.get("A1").put_value(True)
        cells.get("A2").formula = "=1/0"
        cells.get("A3").put_value(datetime.datetime(2024, 1, 2, 3, 4, 5))
        cells.get("A4").put_value(0.1 + 0.2)
        cells.rows[5].is_hidden = True
        cells.hide_column(2)
        source = self.path("mine.xlsx")
        wb.save(source)
        for name, program, command in CONVERTERS:
            with self.subTest(program=name):
                back = t.Workbook(self.through(name, program, command, source)).worksheets.get(0).duvov
                self.assertIs(back.get("A1").value, True)
                self.assertEqual(back.get("A2").value, "#DIV/0!")
                self.assertEqual(back.get("A3").value, datetime.datetime(2024, 1, 2, 3, 4, 5))
                if name != "LibreOffice":  # it writes 15 significant digits
                    self.assertEqual(back.get("A4").value, 0.1 + 0.2)
                self.assertEqual((back.is_row_hidden(5), back.is_column_hidden(2)), (True, True))

    def test_every_boolean_form_is_read(self):
        path = self.package(
            (SHEET, '<row r="2" spans="1:1">', '<row r="2" spans="1:1" hidden="true">'),
            (SHEET, "<sheetData>", '<cols><col min="3" max="3" width="5" hidden="true" customWidth="true"/></cols>'
                                   "<sheetData>"),
            (SHEET, '<c r="C1" t="b"><v>1</v></c><c r="D1"', '<c r="C1" t="b"><v>true</v></c><c r="E1" t="b"><v>false</v>'
                                                            '</c><c r="D1"'),
            ("xl/styles.xml", "<font><b/>", '<font><b val="false"/><i val="true"/>'),
        )
        cells, warnings = self.open(path)
        self.assertEqual(warnings, [])
        self.assertEqual((cells.is_row_hidden(1), cells.is_column_hidden(2)), (True, True))
        self.assertIs(cells.get("C1").value, True)
        self.assertIs(cells.get("E1").value, False)
        font = cells.get("D1").get_style().font
        self.assertEqual((font.is_bold, font.is_italic), (False, True))

    def test_numbers_read_as_their_text_says(self):
        # Texts of other writers: 17 and 16 digits, exponents, padding; cells, a cached result.
        texts = ["13436424.411240121", "0.30000000000000004", "8.022650611681835e-05", "6.16036E-08", "1e+22",
                 "2.2250738585072014e-308", "-9.137686533451937e-06", "123456789012345.6", " 7.559684001228e-08 "]
        row = "".join('<c r="%s1"><v>%s</v></c>' % (chr(ord("E") + i), text) for i, text in enumerate(texts))
        path = self.package((SHEET, '<c r="D1" s="1"><v>2.5</v></c>', '<c r="D1" s="1"><v>2.5</v></c>' + row),
                            (SHEET, '<c r="A2"><v>2</v></c>', '<c r="A2"><f>1/3</f><v>0.33333333333333331</v></c>'))
        cells, warnings = self.open(path)
        self.assertEqual(warnings, [])
        for i, text in enumerate(texts):
            self.assertEqual(cells.get(0, 4 + i).value, float(text), text)
        self.assertEqual(cells.get("A2").value, 1 / 3)
        self.assertEqual(cells.get("B1").value, "x")

    def test_cells_out_of_order_keep_their_inline_strings_and_numbers(self):
        # Cells of a row out of column order, and a cell given twice (the last one counts).
        late = ('<c r="F2" t="inlineStr"><is><t>late</t></is></c><c r="C2"><v>0.30000000000000004</v></c>'
                '<c r="E2" t="inlineStr"><is><t>first</t></is></c><c r="B2" t="inlineStr"><is><t>b</t></is></c>'
                '<c r="E2" t="inlineStr"><is><t>second</t></is></c>')
        path = self.package((SHEET, '<c r="A2"><v>2</v></c>', '<c r="G2"><v>1e-7</v></c><c r="A2"><v>2</v></c>' + late),
                            (SHEET, '<c r="B1" t="s"><v>0</v></c>', '<c r="B1" t="inlineStr"><is><t>y</t></is></c>'))
        cells, _ = self.open(path)
        expected = {"F2": "late", "C2": 0.1 + 0.2, "E2": "second", "B2": "b", "B1": "y", "G2": 1e-7, "A2": 2}
        self.assertEqual({name: cells.get(name).value for name in expected}, expected)

    def test_nested_runs_are_read_once(self):
        cells, _ = self.open(self.package((STRINGS, "<si><t>x</t></si>", "<si><r><r><t>ab</t></r><t>c</t></r></si>")))
        self.assertEqual(cells.get("B1").value, "abc")

    def test_texts_longer_than_a_file_holds_keep_their_values_and_the_workbook_saves(self):
        long = "+".join(["1"] * 4097)  # 8193 characters
        code = "0" * 256
        path = self.package(
            (SHEET, '<c r="A2"><v>2</v></c>', '<c r="A2"><f>%s</f><v>4097</v></c><c r="B2"><f>1+1</f><v>2</v></c>'
             '<c r="C2"><f t="array" ref="C2:C2">SUM(%s)</f><v>4097</v></c>' % (long, long)),
            ("xl/styles.xml", "<fonts", '<numFmts count="1"><numFmt numFmtId="164" formatCode="%s"/></numFmts><fonts' % code),
            ("xl/styles.xml", '<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/>',
             '<xf numFmtId="164" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1" applyNumberFormat="1"/>'))
        options = t.LoadOptions()
        warnings = recorded(options)
        wb = t.Workbook(path, options)
        too_long = "it is %d units long, longer than the 8192 a file holds"
        self.assertEqual(warnings(), [
            (t.WarningType.INVALID_DATA, "the number format 164 of the styles part is 256 units long, longer than "
                                         "the 255 a file holds; its cells show General"),
            (t.WarningType.FORMULA, 'sheet "Sheet1", cell A2: the formula =%s is kept as its value: %s'
             % (long[:256] + "...", too_long % 8193)),
            (t.WarningType.FORMULA, 'sheet "Sheet1", array formula in C2: kept as values: ' + too_long % 8198)])
        cells = wb.worksheets.get(0).duvov
        self.assertEqual([(cells.get(n).value, cells.get(n).formula) for n in ("A2", "B2", "C2")],
                         [(4097, None), (2, "=1+1"), (4097, None)])
        self.assertEqual((cells.get("D1").value, cells.get("D1").get_style().number), (2.5, 0))
        wb.save(self.path("saved.xlsx"))
        cells = t.Workbook(self.path("saved.xlsx")).worksheets.get(0).duvov
        self.assertEqual([cells.get(n).value for n in ("A2", "B2", "C2", "D1")], [4097, 2, 4097, 2.5])

    def test_merges_that_are_none_or_overlap_are_left_out_named(self):
        refs = ["A1:B2", "B2:C3", "C3:A1", "D1:XFD1048577", "E5:F6", "A1:B2", "H10:I11", "H9:I10", "K1"]
        merges = "".join('<mergeCell ref="%s"/>' % r for r in refs)
        path = self.package((SHEET, "</sheetData>", '</sheetData><mergeCells count="%d">%s</mergeCells>' % (len(refs), merges)))
        cells, warnings = self.open(path)
        left_out = 'sheet "Sheet1": a merged area was left out: '
        self.assertEqual(warnings, [(t.WarningType.INVALID_DATA, w) for w in [
            left_out + 'Invalid area "C3:A1": the first cell must be above and left of the last',
            left_out + 'Invalid cell name "XFD1048577": the last row is 1048576',
            'sheet "Sheet1": the merged area A1:B2 overlaps A1:B2 and was left out',
            'sheet "Sheet1": the merged area B2:C3 overlaps A1:B2 and was left out',
            'sheet "Sheet1": the merged area H10:I11 overlaps H9:I10 and was left out']])
        merged = dict((r, cells.get(r).get_merged_range().address if cells.get(r).is_merged else None)
                      for r in ["B2", "C3", "F6", "I11", "H9", "K1"])
        self.assertEqual(merged, {"B2": "A1:B2", "C3": None, "F6": "E5:F6", "I11": None, "H9": "H9:I10", "K1": None})

    def test_a_name_defined_twice_keeps_its_first_definition(self):
        names = ('<definedNames><definedName name="Rate">Sheet1!$A$1</definedName>'
                 '<definedName name="rate">Sheet1!$A$2</definedName>'
                 '<definedName name="Rate" localSheetId="0">Sheet1!$D$1</definedName></definedNames>')
        path = self.package(("xl/workbook.xml", "</sheets>", "</sheets>" + names))
        options = t.LoadOptions()
        warnings = recorded(options)
        wb = t.Workbook(path, options)
        self.assertEqual(warnings(), [(t.WarningType.DUPLICATE_DEFINED_NAME,
                                       'the defined name "rate" is defined twice: the second definition was left out')])
        self.assertEqual(sorted((n.text, n.refers_to) for n in wb.worksheets.names),
                         [("Rate", "=Sheet1!$A$1"), ("Rate", "=Sheet1!$D$1")])

    def test_damaged_packages(self):
        not_a_number = (SHEET, '<c r="A1"><v>1</v></c>', '<c r="A1"><v>1e999</v></c>')
        # name, edits, the error's text or None, the warnings, cells and the values they read
        cases = [
            # The only sheet leads nowhere: the book has none left.
            ("no sheet part", [(SHEET, "", None)],
             'the XLSX file has no worksheets: the sheet "Sheet1" of the workbook part leads to no worksheet (the part '
             '"xl/worksheets/sheet1.xml" is missing)', [], {}),
            ("no sheet relationship", [(RELS, SHEET_REL, "")],
             'the XLSX file has no worksheets: the sheet "Sheet1" of the workbook part leads to no worksheet (there is no '
             'relationship "rId1" in "xl/_rels/workbook.xml.rels")', [], {}),
            ("no workbook part", [("xl/workbook.xml", "", None)],
             'the XLSX package is damaged: its office document relationship leads to no workbook part (the part '
             '"xl/workbook.xml" is missing)', [], {}),
            ("a row beyond the sheet", [(SHEET, '<row r="2" spans="1:1"><c r="A2">', '<row r="1048577"><c>')],
             '"xl/worksheets/sheet1.xml": row 1048577 is beyond the last row of a sheet (1048576)', [], {}),
            ("a hidden row beyond the sheet", [(SHEET, "</sheetData>", '<row r="1048577" hidden="1"/></sheetData>')],
             '"xl/worksheets/sheet1.xml": row 1048577 is beyond the last row of a sheet (1048576)', [], {}),
            ("a cell beyond the sheet", [(SHEET, '<row r="2" spans="1:1"><c r="A2">', '<row r="1048577"><c r="A1048577">')],
             "the XLSX file is damaged (truncated or corrupted): not a cell address: A1048577", [], {}),
            ("a number out of range", [not_a_number], None,
             [(t.WarningType.INVALID_DATA, 'sheet "Sheet1", cell A1: the number 1e999 is out of range; it reads as #NUM!')],
             {"A1": "#NUM!", "A2": 2}),
            ("a shared string that does not exist", [(SHEET, '<c r="B1" t="s"><v>0</v></c>', '<c r="B1" t="s"><v>7</v></c>')],
             None, [(t.WarningType.INVALID_DATA, 'sheet "Sheet1", cell B1: there is no shared string 7 (the table holds 1); '
                                                 'the cell is left empty')], {"B1": None, "A1": 1}),
            ("a style that does not exist", [(SHEET, '<c r="D1" s="1">', '<c r="D1" s="9">')], None,
             [(t.WarningType.INVALID_DATA, 'sheet "Sheet1", cell D1: there is no cell style 9 (the file holds 2); the '
                                           'cell gets the default style')], {"D1": 2.5}),
        ]
        for name, edits, error, warnings, values in cases:
            with self.subTest(name):
                path = self.package(*edits)
                if error is not None:
                    with self.assertRaises(RuntimeError) as caught:
                        self.open(path)
                    self.assertIn("Orvane.Tabrix.TabrixException", caught.exception.args[0])
                    self.assertIn('Cannot open "%s": %s' % (path, error), caught.exception.args[0])
                    continue
                cells, got = self.open(path)
                self.assertEqual(got, warnings)
                for cell, value in values.items():
                    self.assertEqual(cells.get(cell).value, value, cell)

    def test_files_too_short_for_a_package_are_refused(self):
        for data, error in [(b"", "it is empty, not an XLSX package"), (b"P", "it holds 1 byte, too few for an XLSX package")]:
            with self.subTest(data=data):
                path = self.path("short.xlsx")
                with open(path, "wb") as f:
                    f.write(data)
                with self.assertRaises(RuntimeError) as caught:
                    t.Workbook(path)
                self.assertIn('Cannot open "%s": %s' % (path, error), caught.exception.args[0])


if __name__ == "__main__":
    unittest.main()
