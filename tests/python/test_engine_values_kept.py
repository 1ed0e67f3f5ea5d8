"""Values at the edges of their types, from Python and from files: each is kept exactly (its digits,
its type, its day), or refused when set and named when read. Custom document properties, the days
of threaded comments."""
import datetime
import decimal
import io
import math
import unittest
import zipfile

import orvane.tabrix as t

from tests.python.book_support import recorded
from tests.python.file_support import excel_package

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


if __name__ == "__main__":
    unittest.main()
