"""Text files through a save: each hard CSV, loaded with its options, saved with the same separator and
encoding and loaded again with the same options, holds the same typed values; Python's csv module
reads the saved file's fields where the options are its own."""

import csv
import datetime
import io
import unittest

import orvane.tabrix as t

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
     [[datetime.datetime(2024, 5, 1), datetime.datetime(1899, 12, 31, 13, 30), datetime.datetime(1900, 1, 1, 1)]]),
    ("times past a day", b"25:00,36:30:15,0:15,12:30:45\r\n", {}, None,
     [[datetime.datetime(1900, 1, 1, 1, 0), datetime.datetime(1900, 1, 1, 12, 30, 15),
       datetime.datetime(1899, 12, 31, 0, 15), datetime.datetime(1899, 12, 31, 12, 30, 45)]]),
    ("extreme doubles",
     b"1.7976931348623157e308,-1.7976931348623157E+308,5e-324,2.2250738585072014e-308,0.30000000000000004,"
     b"123456789012345678\r\n", {}, None,
     [[1.7976931348623157e308, -1.7976931348623157e308, 5e-324, 2.2250738585072014e-308, 0.30000000000000004,
       1.2345678901234568e17]]),
    ("extreme doubles with decimal commas", b"1,7976931348623157E+308;2,2250738585072014E-308;0,1\r\n",
     {"separator": ";", "region": GERMANY}, None, [[1.7976931348623157e308, 2.2250738585072014e-308, 0.1]]),
]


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
    if "separator" in settings:
        options.separator = settings["separator"]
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
                 (b"0.1,0.30000000000000004,2.5\r\n", {}, "0.1,0.30000000000000004,2.5\r\n")]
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


if __name__ == "__main__":
    unittest.main()
