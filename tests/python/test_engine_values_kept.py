"""Values at the edges of their types, from Python and from files: each is kept exactly (its digits,
its type, its day), or refused when set and named when read. Custom document properties, the days
of threaded comments, the values of cells (set from Python, saved and reopened as XLSX, read from files
and CSV)."""
import datetime
import decimal
import io
import math
import os
import re
import shutil
import tempfile
import unittest
import zipfile

import orvane.tabrix as t

from tests.python.book_support import recorded
from tests.python.file_support import excel_package, run_checked

BOOLEAN, DATE_TIME, DOUBLE, NUMBER, STRING = 0, 1, 2, 3, 4
CUSTOM = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties"
CUSTOM_TYPE = "application/vnd.openxmlformats-officedocument.custom-properties+xml"
FMTID = "{D5CDD505-2E9C-101B-9397-08002B2CF9AE}"


def saved_and_opened(wb):
    out = io.BytesIO()
    wb.save(out, t.SaveFormat.XLSX)
    data = out.getvalue()
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        part = z.read("docProps/custom.xml").decode("utf-8") if "docProps/custom.xml" in z.namelist() else ""
    return part, t.Workbook(io.BytesIO(data))


def same(a, b):
    """Equal, of one Python type, and of one sign for zeros."""
    if type(a) is not type(b) or a != b:
        return False
    return not isinstance(a, float) or math.copysign(1, a) == math.copysign(1, b)


class CustomPropertyValues(unittest.TestCase):
    # value set, the value and type read (before the save and after the reopen), the element saved
    KEPT = [
        (2 ** 31 - 1, 2 ** 31 - 1, NUMBER, "<vt:i4>2147483647</vt:i4>"),
        (-2 ** 31, -2 ** 31, NUMBER, "<vt:i4>-2147483648</vt:i4>"),
        (2 ** 31, 2 ** 31, NUMBER, "<vt:i8>2147483648</vt:i8>"),
        (-2 ** 31 - 1, -2 ** 31 - 1, NUMBER, "<vt:i8>-2147483649</vt:i8>"),
        (2 ** 53 - 1, 2 ** 53 - 1, NUMBER, "<vt:i8>9007199254740991</vt:i8>"),
        (2 ** 53 + 1, 2 ** 53 + 1, NUMBER, "<vt:i8>9007199254740993</vt:i8>"),
        (2 ** 63 - 1, 2 ** 63 - 1, NUMBER, "<vt:i8>9223372036854775807</vt:i8>"),
        (-2 ** 63, -2 ** 63, NUMBER, "<vt:i8>-9223372036854775808</vt:i8>"),
        (2 ** 63, 2 ** 63, NUMBER, "<vt:ui8>9223372036854775808</vt:ui8>"),
        (2 ** 64 - 1, 2 ** 64 - 1, NUMBER, "<vt:ui8>18446744073709551615</vt:ui8>"),
        (decimal.Decimal("12.345"), 12.345, DOUBLE, "<vt:r8>12.345</vt:r8>"),
        (0.1, 0.1, DOUBLE, "<vt:r8>0.1</vt:r8>"),
        (-0.0, -0.0, DOUBLE, "<vt:r8>-0</vt:r8>"),
        (1.7976931348623157e308, 1.7976931348623157e308, DOUBLE, "<vt:r8>1.7976931348623157E+308</vt:r8>"),
        (True, True, BOOLEAN, "<vt:bool>true</vt:bool>"),
        ("", "", STRING, "<vt:lpwstr></vt:lpwstr>"),
        ("x" * 32767, "x" * 32767, STRING, "<vt:lpwstr>%s</vt:lpwstr>" % ("x" * 32767)),
    ] + [(datetime.datetime(*day), datetime.datetime(*day), DATE_TIME,
          "<vt:filetime>%04d-%02d-%02dT00:00:00Z</vt:filetime>" % day[:3])
         for day in [(1850, 6, 1), (1899, 12, 31), (1900, 1, 1), (1900, 2, 28), (1900, 3, 1), (9999, 12, 31)]]

    def book(self, value):
        wb = t.Workbook()
        wb.custom_document_properties.add("p", "before")
        wb.custom_document_properties[0].value = value
        return wb

    def test_a_value_set_is_kept_through_the_save(self):
        for value, read, kind, element in self.KEPT:
            with self.subTest(value=repr(value)[:40]):
                wb = self.book(value)
                p = wb.custom_document_properties[0]
                self.assertTrue(same(p.value, read), p.value)
                self.assertEqual(p.type, kind)
                part, back = saved_and_opened(wb)
                self.assertIn(element, part)
                p = back.custom_document_properties[0]
                self.assertTrue(same(p.value, read), p.value)
                self.assertEqual(p.type, kind)

    def test_add_takes_numbers_as_value_does(self):
        # A whole number past Int32 reaches the Double overload, and stays a whole number; a
        # Decimal the Int32 overload takes, as the bindings choose it.
        for value, read, kind in [(2 ** 31, 2 ** 31, NUMBER), (-2 ** 40, -2 ** 40, NUMBER), (2 ** 53, 2 ** 53, NUMBER),
                                  (2 ** 64 - 2 ** 11, 2 ** 64 - 2 ** 11, NUMBER), (-2 ** 31, -2 ** 31, NUMBER),
                                  (2.5, 2.5, DOUBLE), (3.0, 3.0, DOUBLE), (-0.0, -0.0, DOUBLE),
                                  (decimal.Decimal("12.345"), 12, NUMBER)]:
            with self.subTest(value=value):
                wb = t.Workbook()
                p = wb.custom_document_properties.add("n", value)
                self.assertTrue(same(p.value, read), p.value)
                self.assertEqual(p.type, kind)
                _, back = saved_and_opened(wb)
                self.assertTrue(same(back.custom_document_properties[0].value, read))
                self.assertEqual(back.custom_document_properties[0].type, kind)

    def test_values_no_property_holds_are_refused_and_change_nothing(self):
        for value in [float("nan"), float("inf"), float("-inf"),
                      datetime.datetime(2024, 1, 1, tzinfo=datetime.timezone(datetime.timedelta(hours=14, minutes=1)))]:
            with self.subTest(value=value):
                wb = self.book(7)
                with self.assertRaises(RuntimeError) as caught:
                    wb.custom_document_properties[0].value = value
                self.assertRegex(caught.exception.args[0], r"^Proxy error\(System.ArgumentException\): DocumentProperty.Value: "
                                 r"A document property('s time)? (holds a finite number|is within 14:00 of UTC), not ")
                self.assertEqual(wb.custom_document_properties[0].value, 7)
        # What the variant converters refuse.
        for value in [2 ** 64, -2 ** 63 - 1, decimal.Decimal("1e400")]:
            with self.subTest(value=value):
                wb = self.book(7)
                with self.assertRaisesRegex(RuntimeError, "can't build integer value|value too large for .Net decimal"):
                    wb.custom_document_properties[0].value = value
                self.assertEqual(wb.custom_document_properties[0].value, 7)
        for value in [float("nan"), float("inf"), float("-inf")]:
            with self.subTest(added=value):
                wb = t.Workbook()
                with self.assertRaisesRegex(RuntimeError, "A document property holds a finite number, not (NaN|-?Infinity)"):
                    wb.custom_document_properties.add("n", value)
                self.assertEqual(len(wb.custom_document_properties), 0)

    def test_an_aware_time_is_kept_at_its_offset(self):
        zone = datetime.timezone(datetime.timedelta(hours=-14))
        wb = self.book(datetime.datetime(2024, 1, 1, 10, 0, tzinfo=zone))
        part, _ = saved_and_opened(wb)
        self.assertIn("<vt:filetime>2024-01-02T00:00:00Z</vt:filetime>", part)

    def test_to_int_names_a_number_outside_int32(self):
        wb = self.book(2 ** 40)
        self.assertRaisesRegex(RuntimeError, r"System.OverflowException\): The document property \"p\" holds "
                               r"1099511627776, which is outside Int32", wb.custom_document_properties[0].to_int)
        self.assertEqual(wb.custom_document_properties[0].to_double(), 2.0 ** 40)


class CustomPropertiesFromFiles(unittest.TestCase):
    # the value element as a file holds it, what is read (value, type; None for no property) and
    # the warning's end (None for none)
    READ = [
        ("<vt:i8>9223372036854775807</vt:i8>", (2 ** 63 - 1, NUMBER), None),
        ("<vt:i8>-9223372036854775808</vt:i8>", (-2 ** 63, NUMBER), None),
        ("<vt:ui8>18446744073709551615</vt:ui8>", (2 ** 64 - 1, NUMBER), None),
        ("<vt:ui8>18446744073709551616</vt:ui8>", (2.0 ** 64, DOUBLE),
         'ui8="18446744073709551616" is not a whole number: 1.84467440737096E+19 is read'),
        ("<vt:i8>9223372036854775808</vt:i8>", (2.0 ** 63, DOUBLE),
         'i8="9223372036854775808" is not a whole number: 9.22337203685478E+18 is read'),
        ("<vt:i4>2147483648</vt:i4>", (2 ** 31, NUMBER), 'i4="2147483648" is not a whole number: 2147483648 is read'),
        ("<vt:r8>9007199254740993</vt:r8>", (2.0 ** 53, DOUBLE), None),  # the double it names
        ("<vt:r8>-0</vt:r8>", (-0.0, DOUBLE), None),
        ("<vt:r8>NaN</vt:r8>", (0.0, DOUBLE), 'r8="NaN" is not a number as a file writes one: 0 is read'),
        ("<vt:r8>INF</vt:r8>", (0.0, DOUBLE), 'r8="INF" is not a number as a file writes one: 0 is read'),
        ("<vt:r8>1e999</vt:r8>", (0.0, DOUBLE), 'r8="1e999" is not a number as a file writes one: 0 is read'),
        ("<vt:filetime>2024-02-29T00:00:00Z</vt:filetime>", (datetime.datetime(2024, 2, 29), DATE_TIME), None),
        ("<vt:filetime>2024-02-30T00:00:00Z</vt:filetime>", None,
         'filetime="2024-02-30T00:00:00Z" is not a time as a file writes one (2024-05-06T07:08:09Z, an offset '
         'within 14:00): no property is read'),
        ("<vt:filetime>2023-02-29T00:00:00Z</vt:filetime>", None, "no property is read"),
        ("<vt:filetime>2024-01-01T10:00:00+14:00</vt:filetime>", (datetime.datetime(2023, 12, 31, 20), DATE_TIME), None),
        ("<vt:filetime>2024-01-01T10:00:00-14:01</vt:filetime>", None, "no property is read"),
        ("<vt:filetime>2024-01-01T10:00:00+99:99</vt:filetime>", None, "no property is read"),
        ("<vt:filetime>2024-01-01T24:00:00Z</vt:filetime>", None, "no property is read"),
        ("<vt:lpwstr></vt:lpwstr>", ("", STRING), None),
    ]

    @staticmethod
    def package(values, names=None):
        names = names or ["p%d" % i for i in range(len(values))]
        properties = "".join('<property fmtid="%s" pid="%d" name="%s">%s</property>' % (FMTID, i + 2, names[i], v)
                             for i, v in enumerate(values))
        custom = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n<Properties xmlns="http://schemas.'
                  'openxmlformats.org/officeDocument/2006/custom-properties" xmlns:vt="http://schemas.openxmlformats.'
                  'org/officeDocument/2006/docPropsVTypes">%s</Properties>' % properties)
        return excel_package([("Sheet1", "<sheetData/>")],
                             package_parts={"docProps/custom.xml": (CUSTOM_TYPE, CUSTOM, custom.encode("utf-8"))})

    def test_each_value_is_read_whole_or_named(self):
        options = t.LoadOptions()
        warnings = recorded(options)
        wb = t.Workbook(io.BytesIO(self.package([v for v, _, _ in self.READ])), options)
        read = {p.name: (p.value, p.type) for p in wb.custom_document_properties}
        named = [text for kind, text in warnings() if kind == t.WarningType.INVALID_DATA]
        for i, (element, want, warning) in enumerate(self.READ):
            with self.subTest(element):
                name = "p%d" % i
                if want is None:
                    self.assertNotIn(name, read)
                else:
                    self.assertTrue(same(read[name][0], want[0]) and read[name][1] == want[1], read[name])
                mine = [w for w in named if '"%s" ' % name in w]
                if warning is None:
                    self.assertEqual(mine, [])
                else:
                    self.assertEqual(len(mine), 1, mine)
                    self.assertTrue(mine[0].startswith('the part "docProps/custom.xml": the property "%s" ' % name), mine[0])
                    self.assertTrue(mine[0].endswith(warning), mine[0])

    def test_a_name_read_again_is_passed_over(self):
        data = self.package(["<vt:i4>1</vt:i4>", "<vt:i4>2</vt:i4>", "<vt:i4>3</vt:i4>"], ["p0", "P0", "p2"])
        wb = t.Workbook(io.BytesIO(data))
        self.assertEqual([(p.name, p.value) for p in wb.custom_document_properties], [("p0", 1), ("p2", 3)])


class ThreadedCommentDays(unittest.TestCase):
    DAYS = [(1900, 1, 1), (1900, 2, 28), (1900, 3, 1), (1904, 1, 1), (1904, 1, 2), (9999, 12, 31)]

    def test_a_created_time_reads_back_as_its_day_in_both_systems(self):
        for date1904 in (False, True):
            for day in self.DAYS:
                when = datetime.datetime(*day, hour=13, minute=5, second=7)
                with self.subTest(date1904=date1904, day=day):
                    wb = t.Workbook()
                    wb.settings.date1904 = date1904
                    author = wb.worksheets.threaded_comment_authors.add("Ann", "", "")
                    comments = wb.worksheets.get(0).comments
                    comments.add_threaded_comment("B2", "note", wb.worksheets.threaded_comment_authors[author])
                    entry = comments.get_threaded_comments("B2")[0]
                    if date1904 and day < (1904, 1, 1):
                        with self.assertRaises(RuntimeError):
                            entry.created_time = when
                        continue
                    entry.created_time = when
                    self.assertEqual(entry.created_time, when)
                    out = io.BytesIO()
                    wb.save(out, t.SaveFormat.XLSX)
                    back = t.Workbook(io.BytesIO(out.getvalue()))
                    self.assertEqual(back.worksheets.get(0).comments.get_threaded_comments("B2")[0].created_time, when)


def cell_saved_and_opened(wb, cell="B2"):
    """The value element of `cell` in the saved sheet part (None for none or a text's), and the workbook
    reopened."""
    out = io.BytesIO()
    wb.save(out, t.SaveFormat.XLSX)
    with zipfile.ZipFile(io.BytesIO(out.getvalue())) as z:
        sheet = z.read("xl/worksheets/sheet1.xml").decode("utf-8")
    found = re.search(r'<c r="%s"(?![^>]*t="(?:s|inlineStr)")[^>]*>(?:<f>[^<]*</f>)?<v>([^<]*)</v>' % cell, sheet)
    return found and found.group(1), t.Workbook(io.BytesIO(out.getvalue()))


def dated_book(date1904):
    wb = t.Workbook()
    wb.settings.date1904 = date1904
    return wb


class CellValues(unittest.TestCase):
    # value set, date system (None: both), the value read before the save, the <v> saved (None: a
    # text, written as one), the value read after the reopen
    KEPT = [(v, None, v, str(v), v) for v in [
        2 ** 31 - 1, -2 ** 31, 2 ** 31, -2 ** 31 - 1, 2 ** 53 - 1, 2 ** 53, 2 ** 53 + 1, -2 ** 53 - 1, 2 ** 63 - 1, -2 ** 63]] + [
        (decimal.Decimal("12.345"), None, 12.345, "12.345", 12.345),
        (decimal.Decimal("-0.5"), None, -0.5, "-0.5", -0.5),
        (decimal.Decimal("9007199254740993"), None, 2 ** 53 + 1, "9007199254740993", 2 ** 53 + 1),
        (decimal.Decimal("-9223372036854775808.000"), None, -2 ** 63, "-9223372036854775808", -2 ** 63),
        (0.1, None, 0.1, "0.1", 0.1),
        (2.5, None, 2.5, "2.5", 2.5),
        (1.7976931348623157e308, None, 1.7976931348623157e308, "1.7976931348623157E+308", 1.7976931348623157e308),
        (5e-324, None, 5e-324, "5E-324", 5e-324),
        # A whole double from 2^53 on is written with its exponent: its digits alone are an Int's.
        (2.0 ** 53, None, 2.0 ** 53, "9.007199254740992E+15", 2.0 ** 53),
        (-2.0 ** 63, None, -2.0 ** 63, "-9.223372036854776E+18", -2.0 ** 63),
        # A cell holds no negative zero (its files show none): -0.0 is 0, whole as every whole double
        # reopens.
        (-0.0, None, 0.0, "0", 0),
        ("", None, "", None, ""),
        ("x" * 32767, None, "x" * 32767, None, "x" * 32767),
        ("\U0001F600" * 16383 + "x", None, "\U0001F600" * 16383 + "x", None, "\U0001F600" * 16383 + "x"),
    ] + [(datetime.datetime(*day), False, datetime.datetime(*day), serial, datetime.datetime(*day))
         for day, serial in [((1899, 12, 31), "0"), ((1900, 1, 1), "1"), ((1900, 2, 28), "59"), ((1900, 3, 1), "61"),
                             ((1904, 1, 1), "1462"), ((9999, 12, 31, 23, 59, 59, 999000), "2958465.9999999884")]] + [
        (datetime.datetime(*day), True, datetime.datetime(*day), serial, datetime.datetime(*day))
        for day, serial in [((1904, 1, 1), "0"), ((1904, 2, 29), "59"), ((1904, 3, 1), "60"), ((9999, 12, 31), "2957003")]]

    # value set, date system (None: both), the start of the error's message
    REFUSED = [
        (float("nan"), None, "System.ArgumentException): A cell holds a finite number, not NaN."),
        (float("inf"), None, "System.ArgumentException): A cell holds a finite number, not Infinity."),
        (float("-inf"), None, "System.ArgumentException): A cell holds a finite number, not -Infinity."),
        (2 ** 63, None, "System.ArgumentException): A cell holds whole numbers from -9223372036854775808 to "
                        "9223372036854775807, not 9223372036854775808."),
        (2 ** 64 - 1, None, "System.ArgumentException): A cell holds whole numbers from -9223372036854775808 to "
                            "9223372036854775807, not 18446744073709551615."),
        ("x" * 32768, None, "System.ArgumentException): The text for cell B2 of sheet 'Sheet1' is 32,768 units long; "
                            "a file holds at most 32,767"),
        ("\U0001F600" * 16384, None, "System.ArgumentException): The text for cell B2 of sheet 'Sheet1' is 32,768 "
                                     "units long; a file holds at most 32,767"),
    ] + [(datetime.datetime(*day), True, "System.ArgumentOutOfRangeException): The date is before the first day of "
                                         "the 1904 date system, not %04d-%02d-%02d" % day)
         for day in [(1899, 12, 31), (1900, 1, 1), (1900, 2, 28), (1900, 3, 1), (1903, 12, 31)]]

    # How a value is put into B2 of a sheet's cells. put_value takes whole numbers past Int32 by its
    # Double overload, as the bindings choose it: those are left to `value` and Range.value.
    SETTERS = [
        ("value", lambda cells, v: setattr(cells.get("B2"), "value", v)),
        ("Range.value", lambda cells, v: setattr(cells.create_range("B2"), "value", [[v]])),
        ("put_value", lambda cells, v: cells.get("B2").put_value(v)),
    ]

    def each_setting(self, table, check):
        """check(a workbook of that date system, a function that puts the value into its cells, the rest
        of the case) for each case of a table, date system and setter that takes its value, each in its
        subTest."""
        for value, systems, *rest in table:
            for date1904 in (False, True) if systems is None else (systems,):
                for setter, put in self.SETTERS:
                    if setter == "put_value" and isinstance(value, int) and not -2 ** 31 <= value < 2 ** 31:
                        continue
                    with self.subTest(value=repr(value)[:40], date1904=date1904, setter=setter):
                        check(dated_book(date1904), lambda cells: put(cells, value), *rest)

    def test_a_value_set_is_kept_through_the_save(self):
        def check(wb, put, before, element, after):
            cells = wb.worksheets.get(0).duvov
            put(cells)
            self.assertTrue(same(cells.get("B2").value, before), repr(cells.get("B2").value)[:40])
            self.assertTrue(same(cells.create_range("B2:C2").value[0][0], before))
            saved, back = cell_saved_and_opened(wb)
            self.assertEqual(saved, element)
            read = back.worksheets.get(0).duvov.get("B2").value
            self.assertTrue(same(read, after), repr(read)[:40])
        self.each_setting(self.KEPT, check)

    def test_a_value_no_cell_holds_is_refused_and_changes_nothing(self):
        def check(wb, put, message):
            cells = wb.worksheets.get(0).duvov
            cells.get("B2").put_value(7)
            with self.assertRaises(RuntimeError) as caught:
                put(cells)
            # A property's setter names its member before the text.
            kind, text = message.split("): ", 1)
            self.assertRegex(caught.exception.args[0],
                             r"^Proxy error\(" + re.escape(kind) + r"\): (\w+\.\w+: )?" + re.escape(text))
            self.assertTrue(same(cells.get("B2").value, 7))
        self.each_setting(self.REFUSED, check)

    def test_gnumeric_reads_every_digit_saved(self):
        if not shutil.which("ssconvert"):
            self.skipTest("Gnumeric is not installed")
        values = [2 ** 53 + 1, -2 ** 53 - 1, 2 ** 63 - 1, -2 ** 63, 12345678901234567, 2.0 ** 53, 0.1]
        wb = t.Workbook()
        cells = wb.worksheets.get(0).duvov
        for i, v in enumerate(values):
            cells.get(i, 0).value = v
        with tempfile.TemporaryDirectory() as folder:
            source, text = os.path.join(folder, "digits.xlsx"), os.path.join(folder, "digits.csv")
            wb.save(source, t.SaveFormat.XLSX)
            run_checked(["ssconvert", source, text])
            with open(text) as f:
                self.assertEqual(f.read().split(), ["%d" % v if v != 0.1 else "0.1" for v in values])

    def test_a_text_too_long_is_named_by_its_cell_among_rows_and_areas(self):
        long_text = "y" * 40000
        wb = t.Workbook()
        cells = wb.worksheets.get(0).duvov
        cells.get("C3").put_value("before")
        for put, cell in [(lambda: setattr(cells.create_range("B2:C3"), "value", [[1, 2], [3, long_text]]), "C3"),
                          (lambda: cells.create_range("B2:C3").put_value(long_text, False, False), "B2"),
                          (lambda: cells.get("C3").put_value(long_text, True), "C3"),
                          (lambda: setattr(wb.worksheets.create_union_range("B2,C3", 0), "value", long_text), "B2"),
                          (lambda: wb.worksheets.create_union_range("B2,C3", 0).put_value(long_text, False, False), "B2"),
                          (lambda: cells.import_array(["a", long_text], 1, 1, True), "B3"),
                          (lambda: cells.import_array_list(["a", long_text], 1, 1, False), "C2"),
                          (lambda: cells.import_object_array([["a"], [1, long_text]], 1, 1, False), "C3")]:
            with self.subTest(cell=cell):
                with self.assertRaisesRegex(RuntimeError, r"The text for cell %s of sheet 'Sheet1' is 40,000 units long; "
                                                          r"a file holds at most 32,767" % cell):
                    put()
                self.assertEqual([cells.get("B2").value, cells.get("C3").value], [None, "before"])

    def test_serial_60_is_kept_in_both_systems(self):
        # In the 1900 system serial 60 is the 29 February 1900, which no datetime holds: it reads as
        # 1900-03-01 as serial 61 does, and holds 60 through the save; a file's date text of that day
        # is serial 60.
        for date1904, read in [(False, datetime.datetime(1900, 3, 1)), (True, datetime.datetime(1904, 3, 1))]:
            with self.subTest(date1904=date1904):
                wb = dated_book(date1904)
                cells = wb.worksheets.get(0).duvov
                cells.get("B2").put_value(60)
                dated = wb.create_style()
                dated.custom = "yyyy-mm-dd"
                cells.get("B2").set_style(dated)
                self.assertEqual(cells.get("B2").value, read)
                self.assertEqual(cells.get("B2").string_value, "1900-02-29" if not date1904 else "1904-03-01")
                saved, back = cell_saved_and_opened(wb)
                self.assertEqual(saved, "60")
                self.assertEqual(back.worksheets.get(0).duvov.get("B2").double_value, 60)
                self.assertEqual(back.worksheets.get(0).duvov.get("B2").value, read)


STYLES = ('<fonts count="1"><font/></fonts><fills count="1"><fill/></fills><borders count="1"><border/></borders>'
          '<cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="14" applyNumberFormat="1"/></cellXfs>')


class CellValuesFromFiles(unittest.TestCase):
    # the cell's attributes and value element as a file holds them, the date system (None: both),
    # what is read (value, serial or None) and the warning's end (None for none)
    READ = [
        ('><v>9007199254740993</v>', None, 2 ** 53 + 1, None),
        ('><v>-9007199254740993</v>', None, -2 ** 53 - 1, None),
        ('><v>9007199254740992</v>', None, 2 ** 53, None),
        ('><v> 9223372036854775807 </v>', None, 2 ** 63 - 1, None),
        ('><v>-9223372036854775808</v>', None, -2 ** 63, None),
        ('><v>9223372036854775808</v>', None, 2.0 ** 63, None),  # the double it names
        ('><v>9.007199254740993E+15</v>', None, 2.0 ** 53, None),
        ('><v>12.345</v>', None, 12.345, None),
        ('><v>-0</v>', None, 0, None),
        ('><v>NaN</v>', None, None, 'the value "NaN" is not a number as a file writes one; the cell is left empty'),
        ('><v>INF</v>', None, None, 'the value "INF" is not a number as a file writes one; the cell is left empty'),
        ('><v>-Infinity</v>', None, None, 'the value "-Infinity" is not a number as a file writes one; the cell is '
                                          'left empty'),
        ('><v>' + "9" * 50 + 'x</v>', None, None, 'the value "' + "9" * 40 + '..." is not a number as a file writes '
                                                   'one; the cell is left empty'),
        ('><v>1e999</v>', None, "#NUM!", "the number 1e999 is out of range; it reads as #NUM!"),
        ('><v></v>', None, None, None),
        ('><is><t></t></is>', None, None, None),
        (' t="inlineStr"><is><t></t></is>', None, "", None),
        (' t="inlineStr"><is><t>%s</t></is>' % ("x" * 32767), None, "x" * 32767, None),
    ] + [(' s="1"><v>%s</v>' % serial, False, datetime.datetime(*day), None)
         for serial, day in [("0", (1899, 12, 31)), ("1", (1900, 1, 1)), ("59", (1900, 2, 28)), ("61", (1900, 3, 1)),
                             ("2958465", (9999, 12, 31))]] + [
        (' s="1"><v>%s</v>' % serial, True, datetime.datetime(*day), None)
        for serial, day in [("0", (1904, 1, 1)), ("59", (1904, 2, 29)), ("60", (1904, 3, 1)), ("2957003", (9999, 12, 31))]] + [
        (' s="1"><v>2957004</v>', True, 2957004, None),  # past 9999-12-31: a number
        (' s="1"><v>-1</v>', None, -1, None),
    ] + [(' t="d"><v>%s</v>' % text, False, serial, None)
         for text, serial in [("1899-12-31", 0), ("1900-01-01", 1), ("1900-02-28", 59), ("1900-02-29", 60),
                              ("1900-03-01", 61), ("9999-12-31", 2958465)]] + [
        (' t="d"><v>%s</v>' % text, True, serial, None)
        for text, serial in [("1904-01-01", 0), ("1904-02-29", 59), ("1904-03-01", 60), ("9999-12-31", 2957003)]] + [
        (' t="d"><v>%s</v>' % text, True, None, 'the date "%s" is no day of the workbook\'s date system (1904-01-01 to '
                                                '9999-12-31); the cell is left empty' % text)
        for text in ["1899-12-31", "1900-02-29", "1903-12-31"]] + [
        (' t="d"><v>2023-02-29</v>', False, None, 'the date "2023-02-29" is no day of the workbook\'s date system '
                                                  '(1899-12-31 to 9999-12-31); the cell is left empty'),
    ]

    def test_each_value_is_read_whole_or_named(self):
        for date1904 in (False, True):
            cases = [case for case in self.READ if case[1] in (None, date1904)]
            rows = "".join('<row r="%d"><c r="A%d"%s</c></row>' % (i + 1, i + 1, case[0]) for i, case in enumerate(cases))
            data = excel_package([("Sheet1", "<sheetData>%s</sheetData>" % rows)], styles=STYLES,
                                 workbook_extra='<workbookPr date1904="1"/>' if date1904 else "")
            options = t.LoadOptions()
            warnings = recorded(options)
            cells = t.Workbook(io.BytesIO(data), options).worksheets.get(0).duvov
            named = [text for kind, text in warnings() if kind == t.WarningType.INVALID_DATA]
            for i, (element, _, want, warning) in enumerate(cases):
                with self.subTest(element=element[:60], date1904=date1904):
                    cell = cells.get(i, 0)
                    if element.startswith(' t="d"') and want is not None:
                        self.assertEqual((cell.type, cell.double_value), (t.CellValueType.IS_DATE_TIME, want))
                    else:
                        self.assertTrue(same(cell.value, want), repr(cell.value)[:60])
                    mine = [w for w in named if w.startswith('sheet "Sheet1", cell A%d: ' % (i + 1))]
                    self.assertEqual(mine, [] if warning is None else ['sheet "Sheet1", cell A%d: %s' % (i + 1, warning)])


class CellValuesOfCsv(unittest.TestCase):
    # a field, the value it loads as, the field saved
    FIELDS = [
        ("9007199254740993", 2 ** 53 + 1, "9007199254740993"),
        ("-9007199254740993", -2 ** 53 - 1, "-9007199254740993"),
        ("+9007199254740993", 2 ** 53 + 1, "9007199254740993"),
        ("9223372036854775807", 2 ** 63 - 1, "9223372036854775807"),
        ("-9223372036854775808", -2 ** 63, "-9223372036854775808"),
        ("9223372036854775808", 2.0 ** 63, "9223372036854775808"),  # the double it names
        ("2147483648", 2 ** 31, "2147483648"),
        ("12.345", 12.345, "12.345"),
        ("-0", 0, "0"),
        ("NaN", "NaN", "NaN"),
        ("1e999", "1e999", "1e999"),
        ("x" * 32767, "x" * 32767, "x" * 32767),
    ]

    def test_each_field_loads_whole_and_saves_as_loaded(self):
        folder = tempfile.mkdtemp()
        source, saved = os.path.join(folder, "in.csv"), os.path.join(folder, "out.csv")
        with open(source, "w", newline="") as f:
            f.write("".join(field + "\r\n" for field, _, _ in self.FIELDS))
        wb = t.Workbook(source, t.TxtLoadOptions())
        cells = wb.worksheets.get(0).duvov
        for i, (field, want, _) in enumerate(self.FIELDS):
            with self.subTest(field=field[:40]):
                self.assertTrue(same(cells.get(i, 0).value, want), repr(cells.get(i, 0).value)[:40])
        wb.save(saved, t.SaveFormat.CSV)
        with open(saved, newline="") as f:
            self.assertEqual(f.read().split("\r\n")[:len(self.FIELDS)], [out for _, _, out in self.FIELDS])

    def test_a_typed_text_keeps_every_digit(self):
        wb = t.Workbook()
        cells = wb.worksheets.get(0).duvov
        for i, (field, want, _) in enumerate(self.FIELDS[:-1]):
            with self.subTest(field=field[:40]):
                cells.get(i, 0).put_value(field, True)
                self.assertTrue(same(cells.get(i, 0).value, want), repr(cells.get(i, 0).value)[:40])


if __name__ == "__main__":
    unittest.main()
