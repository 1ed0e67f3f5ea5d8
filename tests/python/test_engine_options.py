"""What the load, save and find options do over the engine: each setting read back, then its effect
on a text load, a text or XLSX save, or a search; the switches the engine cannot honour refuse the
value they cannot keep, naming the member."""

import io
import os
import re
import tempfile
import unittest
import zipfile

import orvane.tabrix as t
from tests.python.support import clr_error
from tests.python.file_support import has_openpyxl, run_openpyxl

V = t.CellValueType


def configured(options, settings):
    for key, value in settings.items():
        setattr(options, key, value)
        got = getattr(options, key)
        if not hasattr(value, "start_row"):
            assert got == value, (key, got, value)
    return options


def load_text(data, **settings):
    return t.Workbook(io.BytesIO(data), configured(t.TxtLoadOptions(), settings))


def saved_text(wb, **settings):
    out = io.BytesIO()
    wb.save(out, configured(t.TxtSaveOptions(), settings))
    return out.getvalue().decode("utf-8")


class TextLoad(unittest.TestCase):
    def test_load_settings(self):
        # (settings, content, cell, expected value, expected CellValueType)
        cases = [
            ({}, b"a,,b\r\n", "C1", "b", V.IS_STRING),
            ({"treat_consecutive_delimiters_as_one": True}, b"a,,b\r\n", "B1", "b", V.IS_STRING),
            ({"treat_consecutive_delimiters_as_one": True}, b'"x",,"y"\r\n', "B1", "y", V.IS_STRING),
            ({"has_text_qualifier": False}, b'"x,y",z\r\n', "A1", '"x', V.IS_STRING),
            ({"has_text_qualifier": False}, b'"x,y",z\r\n', "C1", "z", V.IS_STRING),
            ({}, b"'123\r\n", "A1", "'123", V.IS_STRING),
            ({"treat_quote_prefix_as_value": False}, b"'123\r\n", "A1", "123", V.IS_STRING),
            ({}, b"2024-05-01\r\n", "A1", None, V.IS_DATE_TIME),
            ({"convert_date_time_data": False}, b"2024-05-01\r\n", "A1", "2024-05-01", V.IS_STRING),
            ({"convert_date_time_data": False}, b"12.5\r\n", "A1", 12.5, V.IS_NUMERIC),
            ({"convert_numeric_data": False}, b"2024-05-01,7\r\n", "B1", "7", V.IS_STRING),
            ({"convert_numeric_data": False}, b"2024-05-01,7\r\n", "A1", None, V.IS_DATE_TIME),
            ({}, b"12345678901234567890\r\n", "A1", None, V.IS_NUMERIC),
            ({"keep_precision": True}, b"12345678901234567890\r\n", "A1", "12345678901234567890", V.IS_STRING),
            ({"keep_precision": True}, b"123456789012345\r\n", "A1", 123456789012345, V.IS_NUMERIC),
            ({"is_multi_encoded": True}, "\u00e9\r\n".encode() + "\u00e8\u20ac\r\n".encode("cp1252"), "A1", "\u00e9",
             V.IS_STRING),
            ({"is_multi_encoded": True}, "\u00e9\r\n".encode() + "\u00e8\u20ac\r\n".encode("cp1252"), "A2",
             "\u00e8\u20ac", V.IS_STRING),
            # Without it the whole file is one legacy text.
            ({}, "\u00e9\r\n".encode() + "\u00e8\r\n".encode("cp1252"), "A1", "\u00c3\u00a9", V.IS_STRING),
        ]
        for settings, data, cell, value, kind in cases:
            with self.subTest(settings=settings, data=data, cell=cell):
                got = load_text(data, **settings).worksheets.get(0).duvov.get(cell)
                self.assertEqual(got.type, kind)
                if value is not None:
                    self.assertEqual(got.value, value)

    def test_quote_prefix_and_style_strategy(self):
        cells = load_text(b"'007\r\n", treat_quote_prefix_as_value=False).worksheets.get(0).duvov
        self.assertTrue(cells.get("A1").get_style().quote_prefix)
        for strategy, number in [(t.TxtLoadStyleStrategy.BUILT_IN, 9), (t.TxtLoadStyleStrategy.NONE, 0)]:
            with self.subTest(strategy=strategy):
                cell = load_text(b"50%,12:30\r\n", load_style_strategy=strategy).worksheets.get(0).duvov.get("A1")
                self.assertEqual(cell.value, 0.5)
                self.assertEqual(cell.get_style().number, number)
        self.assertEqual(t.TxtLoadOptions().load_style_strategy, t.TxtLoadStyleStrategy.BUILT_IN)
        # ExactFormat: each value shows as its field writes it.
        cases = [("1,234.50", 1234.5, "#,##0.00"), ("5.0%", 0.05, "0.0%"), ("2.5E+3", 2500, "0.0E+0"),
                 ("1.25E+10", 1.25e10, "0.00E+00"), ("2024-05-01", None, "yyyy-mm-dd"), ("5/1/2024", None, "m/d/yyyy"),
                 ("09:05:30", None, "hh:mm:ss"), ("5/1/24 9:05 PM", None, "m/d/yy h:mm AM/PM"), ("42", 42, "")]
        for field, value, code in cases:
            with self.subTest(field=field):
                data = ('"%s"\r\n' % field).encode()
                wb = load_text(data, load_style_strategy=t.TxtLoadStyleStrategy.EXACT_FORMAT)
                cell = wb.worksheets.get(0).duvov.get("A1")
                if value is not None:
                    self.assertEqual(cell.value, value)
                self.assertEqual(cell.get_style().custom, code)
                self.assertEqual(cell.string_value, field)
        british = load_text(b"31/12/2024\r\n", load_style_strategy=t.TxtLoadStyleStrategy.EXACT_FORMAT,
                            region=t.CountryCode.UNITED_KINGDOM).worksheets.get(0).duvov.get("A1")
        self.assertEqual((british.get_style().custom, british.string_value), ("dd/mm/yyyy", "31/12/2024"))

    def test_extend_to_next_sheet(self):
        data = b"\n" * 1048576 + b"past,the end\n"
        message = clr_error(self, load_text, data)
        self.assertIn("more than 1048576 lines", message)
        wb = load_text(data, extend_to_next_sheet=True)
        self.assertEqual(len(wb.worksheets), 2)
        self.assertEqual(wb.worksheets.get(1).duvov.get("B1").value, "the end")


class TextSave(unittest.TestCase):
    def setUp(self):
        self.wb = t.Workbook()
        cells = self.wb.worksheets.get(0).duvov
        cells.get("B2").put_value("x")
        cells.get("C2").put_value(1)
        cells.get("B4").put_value("y")
        cells.get("D4").put_value("'z")
        style = cells.get("B4").get_style()
        style.quote_prefix = True
        cells.get("B4").set_style(style)
        other = self.wb.worksheets.add("Other")
        other.duvov.get("A1").put_value("second")

    def test_save_settings(self):
        cases = [
            ({}, "\r\n,x,1,\r\n\r\n,y,,'z\r\n"),
            ({"keep_separators_for_blank_row": True}, ",,,\r\n,x,1,\r\n,,,\r\n,y,,'z\r\n"),
            ({"trim_leading_blank_row_and_column": True}, "x,1,\r\n\r\ny,,'z\r\n"),
            ({"trim_tailing_blank_duvov": True}, "\r\n,x,1\r\n\r\n,y,,'z\r\n"),
            ({"export_quote_prefix": True}, "\r\n,x,1,\r\n\r\n,'y,,'z\r\n"),
            ({"export_area": t.CellArea.create_cell_area("B2", "C3")}, "x,1\r\n\r\n"),
            ({"export_all_sheets": True}, "\r\n,x,1,\r\n\r\n,y,,'z\r\nsecond\r\n"),
        ]
        for settings, expected in cases:
            with self.subTest(settings=settings):
                self.assertEqual(saved_text(self.wb, **settings), expected)

    def test_export_area_reads_back(self):
        options = t.TxtSaveOptions()
        options.export_area = t.CellArea.create_cell_area("B2", "D9")
        got = options.export_area
        self.assertEqual((got.start_row, got.start_column, got.end_row, got.end_column), (1, 1, 8, 3))


class FindSettings(unittest.TestCase):
    def setUp(self):
        self.wb = t.Workbook()
        self.cells = self.wb.worksheets.get(0).duvov
        for name, value in [("A1", 42), ("B1", "42"), ("C1", "apple"), ("A2", "Apple pie"), ("B2", 42.5)]:
            self.cells.get(name).put_value(value)
        bold = self.cells.get("A2").get_style()
        bold.font.is_bold = True
        self.cells.get("A2").set_style(bold)
        self.cells.get("B2").set_style(bold)
        self.bold = bold

    def find_all(self, what, **settings):
        options = configured(t.FindOptions(), settings)
        found, cell = [], None
        while True:
            cell = self.cells.find(what, cell, options)
            if cell is None:
                return found
            found.append(cell.name)
            self.assertLess(len(found), 10)

    def test_settings_read_back(self):
        options = t.FindOptions()
        defaults = [("case_sensitive", False), ("is_case_sensitive", False), ("look_at_type", t.LookAtType.CONTAINS),
                    ("look_in_type", t.LookInType.FORMULAS), ("search_next", True), ("search_backward", False),
                    ("seach_order_by_rows", True), ("regex_key", False), ("value_type_sensitive", False),
                    ("convert_numeric_data", False), ("style", None)]
        for key, value in defaults:
            self.assertEqual(getattr(options, key), value, key)
        options.case_sensitive = True
        self.assertTrue(options.is_case_sensitive)  # one setting, two names
        options.style = self.bold
        self.assertTrue(options.style.font.is_bold)
        options.style = None
        self.assertIsNone(options.style)

    def test_find_settings(self):
        entire = {"look_at_type": t.LookAtType.ENTIRE_CONTENT}
        cases = [
            ("42.0", entire, []),
            ("42.0", dict(convert_numeric_data=True, **entire), ["A1", "B1"]),
            ("42", dict(convert_numeric_data=True, value_type_sensitive=True, **entire), ["A1"]),
            ("apple", {"search_next": False}, ["A2", "C1"]),
            ("apple", {"style": self.bold}, ["A2"]),
            (None, {"style": self.bold}, ["A2", "B2"]),
            ("APPLE", {"case_sensitive": True}, []),
        ]
        for what, settings, expected in cases:
            with self.subTest(what=what, settings=settings):
                self.assertEqual(self.find_all(what, **settings), expected)


class LoadSettings(unittest.TestCase):
    def test_paper_size_and_standard_font(self):
        xlsx = io.BytesIO()
        t.Workbook().save(xlsx, t.SaveFormat.XLSX)
        options = t.LoadOptions()
        options.set_paper_size(t.PaperSizeType.PAPER_A4)
        wb = t.Workbook(io.BytesIO(xlsx.getvalue()), options)
        self.assertEqual(wb.worksheets.get(0).page_setup.paper_size, t.PaperSizeType.PAPER_A4)

        text = configured(t.TxtLoadOptions(), {"standard_font": "Arial", "standard_font_size": 14.0})
        wb = t.Workbook(io.BytesIO(b"a,50%\r\n"), text)
        for name in ("A1", "B1"):
            font = wb.worksheets.get(0).duvov.get(name).get_style().font
            self.assertEqual((font.name, font.size), ("Arial", 14))
        self.assertIsNone(t.LoadOptions().standard_font)
        self.assertIn("System.ArgumentOutOfRangeException",
                      clr_error(self, setattr, t.LoadOptions(), "standard_font_size", 0.0))

    def test_auto_filter_applied_on_load(self):
        wb = t.Workbook()
        sheet = wb.worksheets.get(0)
        for row, value in enumerate(["fruit", "apple", "plum", "apple", "pear"]):
            sheet.duvov.get(row, 0).put_value(value)
        sheet.auto_filter.range = "A1:A5"
        sheet.auto_filter.add_filter(0, "apple")
        out = io.BytesIO()
        wb.save(out, t.SaveFormat.XLSX)
        for applied, hidden in [(False, []), (True, [2, 4])]:
            with self.subTest(applied=applied):
                options = configured(t.LoadOptions(), {"auto_filter": applied})
                rows = t.Workbook(io.BytesIO(out.getvalue()), options).worksheets.get(0).duvov.rows
                self.assertEqual([r for r in range(6) if rows[r].is_hidden], hidden)

    def test_encrypted_workbook_is_refused_by_name(self):
        # A compound file holding an EncryptedPackage stream, as password-protected packages are.
        signature = b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1"
        content = signature + b"\0" * 504 + "EncryptedPackage".encode("utf-16-le") + b"\0" * 64
        options = t.LoadOptions()
        options.password = "secret"
        self.assertIsNone(options.password)  # never kept in the clear
        message = clr_error(self, t.Workbook, io.BytesIO(content), options)
        self.assertIn("it is an encrypted workbook, and the engine cannot decrypt it (the password given is not used)",
                      message)

    def test_switches_the_engine_cannot_honour(self):
        cases = [
            (t.LoadOptions, "check_data_valid", True),
            (t.LoadOptions, "check_excel_restriction", False),
            (t.LoadOptions, "ignore_not_printed", False),
            (t.LoadOptions, "keep_unparsed_data", False),
            (t.LoadOptions, "parsing_formula_on_open", True),
            (t.LoadOptions, "parsing_pivot_cached_records", False),
            (t.OoxmlSaveOptions, "update_zoom", False),
        ]
        for make, name, fixed in cases:
            with self.subTest(name=name):
                options = make()
                self.assertIs(getattr(options, name), fixed)
                setattr(options, name, fixed)
                message = clr_error(self, setattr, options, name, not fixed)
                self.assertIn("System.NotSupportedException", message)
                member = "".join(part.capitalize() for part in name.split("_"))
                self.assertRegex(message, r"\w+Options\.%s cannot be %s: " % (member, not fixed))
                self.assertIs(getattr(options, name), fixed)

    def test_objects_the_engine_has_no_use_for(self):
        cases = [
            (t.LoadOptions, "auto_fitter_options", lambda: t.AutoFitterOptions(), "LoadOptions.AutoFitterOptions"),
        ]
        for make, name, value, member in cases:
            with self.subTest(name=name):
                options = make()
                message = clr_error(self, setattr, options, name, value())
                self.assertIn("System.NotSupportedException", message)
                self.assertIn(member + " cannot be", message)


class LoadFilterParts(unittest.TestCase):
    def setUp(self):
        wb = t.Workbook()
        sheet = wb.worksheets.get(0)
        cells = sheet.duvov
        cells.get("A1").put_value("text")
        cells.get("A2").put_value(5)
        cells.get("A3").formula = "=A2*2"
        cells.get("A4").put_value(True)
        style = cells.get("A1").get_style()
        style.font.is_bold = True
        cells.get("A1").set_style(style)
        cells.merge(0, 2, 2, 2)
        sheet.validations.add(t.CellArea.create_cell_area("E1", "E2"))
        sheet.hyperlinks.add("F1", 1, 1, "https://example.org/")
        wb.worksheets.names[wb.worksheets.names.add("Total")].refers_to = "=Sheet1!$A$2"
        wb.worksheets.add("Other").duvov.get("A1").formula = "=LEN(Sheet1!A1)"
        out = io.BytesIO()
        wb.save(out, t.SaveFormat.XLSX)
        self.xlsx = out.getvalue()

    def loaded(self, parts):
        options = t.LoadOptions()
        options.load_filter = t.LoadFilter(parts)
        self.assertEqual(options.load_filter.load_data_filter_options, parts)
        wb = t.Workbook(io.BytesIO(self.xlsx), options)
        sheet = wb.worksheets.get(0)
        cells = sheet.duvov
        return {
            "values": [cells.get(name).value for name in ("A1", "A2", "A3", "A4")],
            "formula": cells.get("A3").formula,
            "bold": cells.get("A1").get_style().font.is_bold,
            "kept": [len(cells.merged_duvov), len(sheet.validations), len(sheet.hyperlinks),
                     len(wb.worksheets.names)],
        }

    def test_filters(self):
        P = t.LoadDataFilterOptions
        everything = {"values": ["text", 5, 10, True], "formula": "=A2*2", "bold": True, "kept": [1, 1, 1, 1]}
        cell_data = dict(everything, bold=False, kept=[0, 0, 0, 0])
        cases = [
            (P.ALL, everything),
            (P.CELL_DATA, cell_data),
            (P.CELL_DATA | P.STYLE | P.MERGED_AREA | P.DATA_VALIDATION | P.HYPERLINKS | P.DEFINED_NAMES, everything),
            (P.CELL_STRING, dict(cell_data, values=["text", None, None, None], formula=None)),
            (P.CELL_NUMERIC, dict(cell_data, values=[None, 5, 10, None], formula=None)),
            (P.CELL_NUMERIC | P.FORMULA, dict(cell_data, values=[None, 5, 10, None])),
            (P.SHEET_DATA, dict(everything, kept=[1, 1, 1, 0])),
        ]
        for parts, expected in cases:
            with self.subTest(parts=parts):
                self.assertEqual(self.loaded(int(parts)), expected)
        self.assertEqual(t.LoadFilter().load_data_filter_options, P.ALL)
        # A formula kept as its value keeps the value the file gave it, whatever the filter drops
        # on another sheet; one kept as a formula is calculated from what is left.
        for parts, value in [(P.CELL_NUMERIC, 4), (P.CELL_NUMERIC | P.FORMULA, 0)]:
            options = t.LoadOptions()
            options.load_filter = t.LoadFilter(int(parts))
            other = t.Workbook(io.BytesIO(self.xlsx), options).worksheets.get(1).duvov.get("A1")
            self.assertEqual(other.value, value)


class SaveSettings(unittest.TestCase):
    def workbook(self):
        wb = t.Workbook()
        cells = wb.worksheets.get(0).duvov
        for row in range(300):
            cells.get(row, 0).put_value("row %d of a sheet with text that repeats %d" % (row, row % 7))
        for name in ("zeta", "Alpha", "mid"):
            wb.worksheets.names[wb.worksheets.names.add(name)].refers_to = "=Sheet1!$A$1"
        return wb

    def test_clear_data_create_directory_and_sort_names(self):
        with tempfile.TemporaryDirectory() as folder:
            wb = self.workbook()
            options = configured(t.OoxmlSaveOptions(), {"create_directory": True, "sort_names": True})
            path = os.path.join(folder, "made", "here", "book.xlsx")
            wb.save(path, options)
            with zipfile.ZipFile(path) as package:
                names = re.findall(r'<definedName name="([^"]+)"', package.read("xl/workbook.xml").decode())
            self.assertEqual(names, ["Alpha", "mid", "zeta"])
            self.assertIn("System.IO.DirectoryNotFoundException",
                          clr_error(self, wb.save, os.path.join(folder, "not", "made.xlsx"), t.OoxmlSaveOptions()))

            cleared = configured(t.TxtSaveOptions(), {"clear_data": True})
            wb.save(os.path.join(folder, "book.csv"), cleared)
            self.assertIsNone(wb.worksheets.get(0).duvov.get("A1").value)
            with open(os.path.join(folder, "book.csv"), encoding="utf-8") as f:
                self.assertTrue(f.read().startswith("row 0 of a sheet"))
            self.assertEqual(t.Workbook(path).worksheets.get(0).duvov.get("A300").value,
                             "row 299 of a sheet with text that repeats 5")

    def test_cached_file_folder(self):
        wb = self.workbook()
        with tempfile.TemporaryDirectory() as folder:
            options = configured(t.OoxmlSaveOptions(), {"cached_file_folder": folder})
            out = io.BytesIO()
            wb.save(out, options)  # a stream save makes its package in the folder
            self.assertEqual(t.Workbook(io.BytesIO(out.getvalue())).worksheets.get(0).duvov.get("A1").value,
                             "row 0 of a sheet with text that repeats 0")
            self.assertEqual(os.listdir(folder), [])
            options.cached_file_folder = os.path.join(folder, "missing")
            message = clr_error(self, wb.save, io.BytesIO(), options)
            self.assertIn("System.IO.DirectoryNotFoundException", message)
            self.assertIn(os.path.join(folder, "missing"), message)
        self.assertIsNone(t.OoxmlSaveOptions().cached_file_folder)

    @unittest.skipUnless(has_openpyxl(), "/usr/bin/python3 has no openpyxl (Debian package python3-openpyxl)")
    def test_merge_areas(self):
        wb = t.Workbook()
        validations = wb.worksheets.get(0).validations
        v = validations[validations.add(t.CellArea.create_cell_area("A1", "A2"))]
        for first, last in [("A3", "A4"), ("B1", "B4"), ("D1", "D1"), ("C7", "C9")]:
            v.add_area(t.CellArea.create_cell_area(first, last))
        read = "import openpyxl, sys; ws = openpyxl.load_workbook(sys.argv[1]).active; " \
               "print([sorted(str(dv.sqref).split()) for dv in ws.data_validations.dataValidation])"
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "kept.xlsx")
            wb.save(path, t.OoxmlSaveOptions())
            self.assertEqual(run_openpyxl(read, path).strip(), "[['A1:A2', 'A3:A4', 'B1:B4', 'C7:C9', 'D1']]")
            self.assertEqual(len(v.areas), 5)
            wb.save(path, configured(t.OoxmlSaveOptions(), {"merge_areas": True}))
            self.assertEqual(run_openpyxl(read, path).strip(), "[['A1:B4', 'C7:C9', 'D1']]")
            self.assertEqual(len(v.areas), 3)

    def test_export_cell_name(self):
        wb = t.Workbook()
        cells = wb.worksheets.get(0).duvov
        for name, value in [("A1", "a"), ("B1", 2), ("D1", "d"), ("E1", True), ("B3", 3.5)]:
            cells.get(name).put_value(value)
        for names, refs in [(True, ["A1", "B1", "D1", "E1", "B3"]), (False, ["D1", "B3"])]:
            with self.subTest(names=names):
                out = io.BytesIO()
                wb.save(out, configured(t.OoxmlSaveOptions(), {"export_cell_name": names}))
                with zipfile.ZipFile(io.BytesIO(out.getvalue())) as package:
                    sheet = package.read("xl/worksheets/sheet1.xml").decode()
                self.assertEqual(re.findall(r'<c r="([A-Z]+[0-9]+)"', sheet), refs)
                back = t.Workbook(io.BytesIO(out.getvalue())).worksheets.get(0).duvov
                self.assertEqual([back.get(n).value for n in ("A1", "B1", "C1", "D1", "E1", "B3")],
                                 ["a", 2, None, "d", True, 3.5])
                if has_openpyxl():
                    with tempfile.TemporaryDirectory() as folder:
                        path = os.path.join(folder, "names.xlsx")
                        with open(path, "wb") as f:
                            f.write(out.getvalue())
                        read = "import openpyxl, sys; ws = openpyxl.load_workbook(sys.argv[1]).active; " \
                               "print([ws[n].value for n in ('A1', 'B1', 'C1', 'D1', 'E1', 'B3')])"
                        self.assertEqual(run_openpyxl(read, path).strip(), "['a', 2, None, 'd', True, 3.5]")

    def test_compression_type(self):
        wb = self.workbook()
        sizes = {}
        for level in (t.OoxmlCompressionType.LEVEL1, t.OoxmlCompressionType.LEVEL9):
            options = configured(t.OoxmlSaveOptions(), {"compression_type": level})
            out = io.BytesIO()
            wb.save(out, options)
            sizes[level] = len(out.getvalue())
            self.assertEqual(t.Workbook(io.BytesIO(out.getvalue())).worksheets.get(0).duvov.get("A2").value,
                             "row 1 of a sheet with text that repeats 1")
        self.assertLess(sizes[t.OoxmlCompressionType.LEVEL9], sizes[t.OoxmlCompressionType.LEVEL1])
        self.assertEqual(t.OoxmlSaveOptions().compression_type, t.OoxmlCompressionType.LEVEL1)


if __name__ == "__main__":
    unittest.main()
