"""Text files through a save: each hard CSV, loaded with its options, saved with the same separator and
encoding and loaded again with the same options, holds the same typed values; Python's csv module
reads the saved file's fields where the options are its own."""

import csv
import datetime
import io
import json
import os
import shutil
import subprocess
import tempfile
import unittest

import orvane.tabrix as t

from tests.python.file_support import Oracles, has_openpyxl, run_openpyxl, system_env
from tests.python.support import soffice_command

S = t.TxtLoadStyleStrategy
GERMANY, UK = t.CountryCode.GERMANY, t.CountryCode.UNITED_KINGDOM

# name, file bytes, load settings, encoding saved with (None: UTF-8), typed values of the first load
# (None where only the round trip is checked).
CASES = [
    ("quotes", b'"say ""hi""",plain,"a,b",""\r\n" padded ","in""side",x\r\n', {}, None,
     [["say \"hi\"", "plain", "a,b"], [" padded ", 'in"side', "x"]]),
    ("line ends inside quotes", b'"two\nlines","cr\r\nlf",end\n"last\rone",2\n', {}, None,
     [["two\nlines", "cr\r\nlf", "end"], ["last\rone", 2, None]]),
    ("utf-16 with its mark", "caf\u00e9,\u20ac 5,\U0001F600\r\n".encode("utf-16"), {"encoding": "UTF-16"}, "UTF-16",
     [["caf\u00e9", "\u20ac 5", "\U0001F600"]]),
    ("windows-1252", "caf\u00e9;\u201cq\u201d;1,5\r\n".encode("cp1252"),
     {"encoding": "Windows-1252", "separator": ";", "region": GERMANY}, "Windows-1252",
     [["caf\u00e9", "\u201cq\u201d", 1.5]]),
    ("tab separated", b"a\tb c\t7\r\n\t\"x\ty\"\t-0.5\r\n", {"separator": "\t"}, None,
     [["a", "b c", 7], [None, "x\ty", -0.5]]),
    ("pipe separated", b"1|2,5|x,y\r\n", {"separator": "|"}, None, [[1, "2,5", "x,y"]]),
    ("decimal commas", b"1,5;-1.234,25;3;0,001\r\n", {"separator": ";", "region": GERMANY}, None,
     [[1.5, -1234.25, 3, 0.001]]),
    ("german dates", b"01.02.2024;31.12.2024 13:45;31.12.2024 13:45:30\r\n", {"separator": ";", "region": GERMANY},
     None, [[datetime.datetime(2024, 2, 1), datetime.datetime(2024, 12, 31, 13, 45),
             datetime.datetime(2024, 12, 31, 13, 45, 30)]]),
    ("british dates", b"01/02/2024,31/12/24\r\n", {"region": UK}, None,
     [[datetime.datetime(2024, 2, 1), datetime.datetime(2024, 12, 31)]]),
    ("month first and iso dates", b"5/1/2024,2024-03-01,5/1/2024 9:05 PM,2024-03-01 08:00:15\r\n", {}, None,
     [[datetime.datetime(2024, 5, 1), datetime.datetime(2024, 3, 1), datetime.datetime(2024, 5, 1, 21, 5),
       datetime.datetime(2024, 3, 1, 8, 0, 15)]]),
    ("dates shown as written", b"01.02.2024;2024-03-01;25:00\r\n",
     {"separator": ";", "region": GERMANY, "load_style_strategy": S.EXACT_FORMAT}, None,
     [[datetime.datetime(2024, 2, 1), datetime.datetime(2024, 3, 1), datetime.datetime(1900, 1, 1, 1, 0)]]),
    ("dates without formats", b"5/1/2024,13:30,25:00\r\n", {"load_style_strategy": S.NONE}, None,
     [[45413, 0.5625, 1.0416666666666667]]),
    ("times past a day", b"25:00,36:30:15,0:15,12:30:45\r\n", {}, None,
     [[datetime.datetime(1900, 1, 1, 1, 0), datetime.datetime(1900, 1, 1, 12, 30, 15),
       datetime.datetime(1899, 12, 31, 0, 15), datetime.datetime(1899, 12, 31, 12, 30, 45)]]),
    ("extreme doubles",
     b"1.7976931348623157e308,-1.7976931348623157E+308,5e-324,2.2250738585072014e-308,0.30000000000000004,"
     b"123456789012345678\r\n", {}, None,
     [[1.7976931348623157e308, -1.7976931348623157e308, 5e-324, 2.2250738585072014e-308, 0.30000000000000004,
       123456789012345678]]),  # a whole number's digits Int64 holds, every one
    ("extreme doubles with decimal commas", b"1,7976931348623157E+308;2,2250738585072014E-308;0,1\r\n",
     {"separator": ";", "region": GERMANY}, None, [[1.7976931348623157e308, 2.2250738585072014e-308, 0.1]]),
    ("fractions of a second", b"12:30:45.5,25:00:00.25,2/29/2024 13:45:30.125\r\n", {}, None,
     [[datetime.datetime(1899, 12, 31, 12, 30, 45, 500000), datetime.datetime(1900, 1, 1, 1, 0, 0, 250000),
       datetime.datetime(2024, 2, 29, 13, 45, 30, 125000)]]),
    ("fractions of a second with decimal commas", b"12:30:45,5;01.02.2024 13:45:30,25\r\n",
     {"separator": ";", "region": GERMANY}, None,
     [[datetime.datetime(1899, 12, 31, 12, 30, 45, 500000), datetime.datetime(2024, 2, 1, 13, 45, 30, 250000)]]),
    ("percentages", b"12.345%,0.5%,50%,-2.5%,1e-5%\r\n", {}, None, [[0.12345, 0.005, 0.5, -0.025, 1e-07]]),
    # Without formats, dates and times are the numbers they are (a date is a number of a date format).
    ("seconds without formats", b"2024-03-01 08:00:15,12:30:45.5,5/1/2024 9:05 PM,2024-03-01\r\n",
     {"load_style_strategy": S.NONE}, None, [[45352.333506944444, 0.5213599537037037, 45413.87847222222, 45352]]),
    ("a subnormal double shown as written", b"5e-324,1.50\r\n", {"load_style_strategy": S.EXACT_FORMAT}, None,
     [[5e-324, 1.5]]),
    ("shift_jis with a separator of two characters", "\u65e5\u672c||1.5||\"a||b\"\r\n".encode("shift_jis"),
     {"encoding": "Shift_JIS", "separator_string": "||"}, "Shift_JIS", [["\u65e5\u672c", 1.5, "a||b"]]),
]

# The rows LibreOffice reads too, from the text saved, with the same separator and the language of
# the row's region.
LIBREOFFICE_LANGUAGES = {"quotes": 1033, "line ends inside quotes": 1033, "month first and iso dates": 1033,
                         "times past a day": 1033, "extreme doubles": 1033, "fractions of a second": 1033,
                         "percentages": 1033, "decimal commas": 1031, "german dates": 1031,
                         "extreme doubles with decimal commas": 1031, "fractions of a second with decimal commas": 1031,
                         "british dates": 2057}

# The first sheet's values as openpyxl reads them: numbers, texts and Booleans as they are, dates and
# times as serial numbers (from 1899-12-30).
SERIALS_SCRIPT = r'''
import datetime, json, sys, openpyxl
EPOCH = datetime.datetime(1899, 12, 30)
out = []
for path in sys.argv[1:]:
    rows = []
    for row in openpyxl.load_workbook(path).worksheets[0].iter_rows():
        values = []
        for c in row:
            v = c.value
            if isinstance(v, datetime.datetime):
                v = ["d", (v - EPOCH).total_seconds() / 86400]
            elif isinstance(v, datetime.timedelta):
                v = ["d", v.total_seconds() / 86400]
            elif isinstance(v, datetime.time):
                v = ["d", (v.hour * 3600 + v.minute * 60 + v.second + v.microsecond / 1e6) / 86400]
            values.append(v)
        rows.append(values)
    out.append(rows)
print(json.dumps(out))
'''


def load_options(settings):
    options = t.TxtLoadOptions()
    for key, value in settings.items():
        setattr(options, key, value)
    return options


def typed_values(wb):
    cells = wb.worksheets.get(0).duvov
    return [[(cells.get(r, c).type, cells.get(r, c).value) for c in range(cells.max_data_column + 1)]
            for r in range(cells.max_data_row + 1)]


def saved(wb, settings, encoding):
    options = t.TxtSaveOptions()
    for key in ("separator", "separator_string"):
        if key in settings:
            setattr(options, key, settings[key])
    if encoding:
        options.encoding = encoding
    out = io.BytesIO()
    wb.save(out, options)
    return out.getvalue()


class TextRoundTrip(unittest.TestCase):
    def test_hard_files_keep_their_typed_values(self):
        for name, data, settings, encoding, expected in CASES:
            with self.subTest(name):
                first = t.Workbook(io.BytesIO(data), load_options(settings))
                values = typed_values(first)
                if expected is not None:
                    self.assertEqual([[v for _, v in row] for row in values],
                                     [row + [None] * (len(values[0]) - len(row)) for row in expected])
                text = saved(first, settings, encoding)
                again = t.Workbook(io.BytesIO(text), load_options(settings))
                self.assertEqual(typed_values(again), values, text)
                if settings.get("separator", ",") in ",;\t|" and not encoding:
                    # Python's csv module reads the saved file into as many rows and fields.
                    rows = list(csv.reader(io.StringIO(text.decode("utf-8"), newline=""),
                                           delimiter=settings.get("separator", ",")))
                    self.assertEqual(len(rows), len(values), text)

    def test_what_the_saved_text_writes(self):
        # A day-first region writes its dates day first, with its separator; an elapsed time its hours
        # past a day; a double that 15 digits do not give back its shortest exact text.
        cases = [(b"01.02.2024;25:00;1,7976931348623157E+308\r\n", {"separator": ";", "region": GERMANY},
                  "01.02.2024;25:00:00;1,7976931348623157E+308\r\n"),
                 (b"31/12/2024\r\n", {"region": UK}, "31/12/2024\r\n"),
                 (b"0.1,0.30000000000000004,2.5\r\n", {}, "0.1,0.30000000000000004,2.5\r\n"),
                 # A fraction of a second with the region's decimal separator; a percentage with its decimals.
                 (b"12:30:45,5;25:00:00,25;12,345%\r\n", {"separator": ";", "region": GERMANY},
                  "12:30:45,5;25:00:00,25;12,345%\r\n"),
                 # Without formats, a date's and a time's number with its seconds and their fraction.
                 (b"2024-03-01 08:00:15,12:30:45.5,12.345%\r\n", {"load_style_strategy": S.NONE},
                  "45352.333506944444,0.5213599537037037,0.12345\r\n")]
        for data, settings, text in cases:
            with self.subTest(text=text):
                wb = t.Workbook(io.BytesIO(data), load_options(settings))
                self.assertEqual(saved(wb, settings, None).decode("utf-8"), text)

    def test_built_in_formats_of_dates_and_times(self):
        # BUILT_IN: the short date (14), with a time (22), a time (21), an elapsed time (46); NONE: none.
        data = b"2024-03-01,5/1/2024,5/1/2024 13:45,12:30,25:00\r\n"
        for strategy, numbers in [(S.BUILT_IN, [14, 14, 22, 21, 46]), (S.NONE, [0, 0, 0, 0, 0])]:
            with self.subTest(strategy=strategy):
                cells = t.Workbook(io.BytesIO(data), load_options({"load_style_strategy": strategy})).worksheets.get(0).duvov
                self.assertEqual([cells.get(0, c).get_style().number for c in range(5)], numbers)
        cells = t.Workbook(io.BytesIO(data), load_options({})).worksheets.get(0).duvov
        self.assertEqual([cells.get(0, c).string_value for c in range(5)],
                         ["3/1/2024", "5/1/2024", "5/1/2024 13:45", "12:30:00", "25:00:00"])

    def test_dates_put_without_a_style_are_written_as_they_show(self):
        # A date put into a General cell takes the format its cell is saved with (a date with a time,
        # a time), and a text file writes it as that format shows it, as it writes the cell reopened.
        wb = t.Workbook()
        cells = wb.worksheets.get(0).duvov
        values = [datetime.datetime(2024, 2, 29, 13, 45, 30), datetime.datetime(1899, 12, 31, 6, 30, 15, 250000),
                  datetime.datetime(2024, 2, 29, 13, 45)]
        for c, value in enumerate(values):
            cells.get(0, c).put_value(value)
        self.assertEqual([cells.get(0, c).string_value for c in range(3)],
                         ["2/29/2024 13:45", "6:30:15", "2/29/2024 13:45"])
        self.assertEqual([cells.get(0, c).get_style().number for c in range(3)], [22, 21, 22])
        text = saved(wb, {}, None)
        self.assertEqual(text, b"2/29/2024 13:45,6:30:15,2/29/2024 13:45\r\n")
        out = io.BytesIO()
        wb.save(out, t.SaveFormat.XLSX)
        self.assertEqual(saved(t.Workbook(io.BytesIO(out.getvalue())), {}, None), text)
        again = t.Workbook(io.BytesIO(text), load_options({})).worksheets.get(0).duvov
        self.assertEqual([again.get(0, c).value for c in range(3)],
                         [datetime.datetime(2024, 2, 29, 13, 45), datetime.datetime(1899, 12, 31, 6, 30, 15),
                          datetime.datetime(2024, 2, 29, 13, 45)])


# Numbers of General (a cell holds each as a double): 15 to 17 significant digits, the edges of the range,
# integers past 2^53, negative zero, and the text a few of them are written as.
GENERAL_NUMBERS = [(123456789012345, "123456789012345"), (1234567890123456, None), (2 ** 53 + 2, "9007199254740994"),
                   (-(2 ** 60), "-1152921504606846976"), (100000.0, "100000"), (123456789.12345679, None),
                   (1 / 3, "0.3333333333333333"), (0.1 + 0.2, "0.30000000000000004"), (12345678901234567.0, None),
                   (1e15, None), (0.0001, "0.0001"), (-2.5e-7, "-2.5E-07"), (1e20, "1E+20"), (5e-324, "5E-324"),
                   (2.2250738585072014e-308, None), (1.7976931348623157e308, None), (-0.0, "0"), (1e-300, None)]

# Numbers in other formats, written as the cell shows them.
FORMATTED_NUMBERS = [(0.123456789, "0.00%"), (1234.5678, "0.00"), (1234567.891, "#,##0"), (45352.75, "yyyy-mm-dd hh:mm"),
                     (123456789012345, '0" units"'), (1 / 3, "# ?/?")]


class NumbersSavedAsText(unittest.TestCase):
    def book(self):
        wb = t.Workbook()
        cells = wb.worksheets.get(0).duvov
        for row, (value, _) in enumerate(GENERAL_NUMBERS):
            cells.get(row, 0).put_value(value)
        for row, (value, code) in enumerate(FORMATTED_NUMBERS):
            cells.get(row, 1).put_value(value)
            style = wb.create_style()
            style.custom = code
            cells.get(row, 1).set_style(style)
        return wb

    def rows(self, wb, options, delimiter=","):
        out = io.BytesIO()
        wb.save(out, options)
        return list(csv.reader(io.StringIO(out.getvalue().decode("utf-8"), newline=""), delimiter=delimiter))

    def test_general_keeps_every_digit_and_formats_show_as_the_cell(self):
        wb = self.book()
        cells = wb.worksheets.get(0).duvov
        shown = [cells.get(row, 1).string_value for row in range(len(FORMATTED_NUMBERS))]
        for save, delimiter in [(t.SaveFormat.CSV, ","), (t.SaveFormat.TSV, "\t"), (t.SaveFormat.TAB_DELIMITED, "\t")]:
            with self.subTest(save=save):
                rows = self.rows(wb, t.TxtSaveOptions(save), delimiter)
                for (value, text), row in zip(GENERAL_NUMBERS, rows):
                    self.assertEqual(float(row[0]), value, row[0])
                    if text is not None:
                        self.assertEqual(row[0], text)
                self.assertEqual([row[1] for row in rows[:len(shown)]], shown)
        self.assertEqual(shown[:3], ["12.35%", "1234.57", "1,234,568"])

    def test_without_formats_every_number_writes_its_digits(self):
        options = t.TxtSaveOptions(t.SaveFormat.CSV)
        options.format_strategy = t.CellValueFormatStrategy.NONE
        rows = self.rows(self.book(), options)
        self.assertEqual([float(row[0]) for row in rows[:len(GENERAL_NUMBERS)]],
                         [value for value, _ in GENERAL_NUMBERS])
        # A date stays a date; the other formats' numbers are written whole.
        numbers = [(value, row[1]) for (value, code), row in zip(FORMATTED_NUMBERS, rows) if "yy" not in code]
        self.assertEqual([float(text) for _, text in numbers], [value for value, _ in numbers])

    def test_a_text_file_opened_and_saved_keeps_its_numbers(self):
        fields = ["123456789012345", "1234567890123456", "9007199254740993", "99999999999999999999", "0.1",
                  "0.30000000000000004", "-1.5E+300", "1e-300", "4.9406564584124654e-324", "-0", "123456.7890123456"]
        data = ",".join(fields).encode() + b"\r\n"
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "numbers.csv")
            with open(path, "wb") as f:
                f.write(data)
            wb = t.Workbook(path, t.TxtLoadOptions())
            wb.save(path, t.SaveFormat.CSV)
            with open(path, "rb") as f:
                first = f.read()
        row, = csv.reader(io.StringIO(first.decode("utf-8"), newline=""))
        self.assertEqual([float(x) for x in row], [float(x) for x in fields])
        self.assertEqual(row[:4], ["123456789012345", "1234567890123456", "9007199254740993", "1E+20"])
        out = io.BytesIO()
        t.Workbook(io.BytesIO(first), t.TxtLoadOptions()).save(out, t.SaveFormat.CSV)
        self.assertEqual(out.getvalue(), first)


class TextReadByLibreOffice(Oracles):
    def test_libreoffice_reads_the_saved_text_as_the_engine_does(self):
        if not shutil.which("soffice") or not has_openpyxl():
            self.skipTest("LibreOffice or openpyxl is not installed")
        ours, converted = {}, {}
        for name, data, settings, encoding, _ in CASES:
            if name not in LIBREOFFICE_LANGUAGES:
                continue
            source = self.write("%d.csv" % len(ours), saved(t.Workbook(io.BytesIO(data), load_options(settings)),
                                                            settings, encoding))
            cells = t.Workbook(source, load_options(settings)).worksheets.get(0).duvov
            ours[name] = [[cells.get(r, c) for c in range(cells.max_data_column + 1)]
                          for r in range(cells.max_data_row + 1)]
            language = LIBREOFFICE_LANGUAGES[name]
            converted.setdefault((ord(settings.get("separator", ",")), language), []).append((name, source))
        theirs = {}
        for (separator, language), files in converted.items():
            # Text delimiter ", UTF-8, from line 1, special numbers (dates, times, scientific) detected.
            options = "--infilter=Text - txt - csv (StarCalc):%d,34,76,1,,%d,false,true" % (separator, language)
            subprocess.run(soffice_command(self.path("profile"), options, "--convert-to", "xlsx", "--outdir",
                                           self.path("lo")) + [source for _, source in files],
                           env=system_env(), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=600)
            paths = [os.path.join(self.path("lo"), os.path.basename(source)[:-4] + ".xlsx") for _, source in files]
            theirs.update(zip([name for name, _ in files], json.loads(run_openpyxl(SERIALS_SCRIPT, *paths))))
        for name, rows in ours.items():
            with self.subTest(name):
                self.assertEqual(len(theirs[name]), len(rows))
                for row, their_row in zip(rows, theirs[name]):
                    for cell, their in zip(row, their_row + [None] * len(row)):
                        value = cell.value
                        if isinstance(value, datetime.datetime):
                            self.assertEqual(their[0], "d", (value, their))
                            self.assertAlmostEqual(their[1], cell.double_value, delta=1e-8)
                        elif isinstance(value, str):
                            # LibreOffice ends each line of a text with LF.
                            self.assertEqual(their, value.replace("\r\n", "\n").replace("\r", "\n"))
                        elif value is None or abs(value) < 2.2250738585072014e-308:
                            continue  # LibreOffice holds no subnormal double
                        else:
                            # LibreOffice's XLSX keeps 15 significant digits.
                            self.assertAlmostEqual(their / value, 1, delta=1e-14, msg=(value, their))


if __name__ == "__main__":
    unittest.main()
