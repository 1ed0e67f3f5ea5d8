"""A sheet's outline summaries (outlinePr), the workbook's write protection (fileSharing), an
above-average rule's settings and a comment's shape size: each set through one object, read
through the other that reaches it, saved, and read back by the engine, by openpyxl and from the
package's parts. A write-protection password is a digest a file holds: it is checked, and written
back as read."""

import base64
import hashlib
import json
import struct
import unittest
import zipfile

import orvane.tabrix as t

from tests.python.book_support import Files
from tests.python.file_support import has_openpyxl, run_openpyxl


def outline(wb):
    return wb.worksheets[0].outline


def sharing(wb):
    return wb.settings.write_protection


def above(wb):
    return wb.worksheets[0].conditional_formattings[0][0].above_average


def comment(wb):
    return wb.worksheets[0].comments[0]


def shape(wb):
    return comment(wb).comment_shape


def other_comment(wb):
    return wb.worksheets[0].comments[1]


def other_shape(wb):
    return other_comment(wb).comment_shape


# (member, object set, attribute set, value, object read, attribute read, value read, part, text
# the part holds, what openpyxl reads)
CASES = [
    ("summary row below", outline, "summary_row_below", False, outline, "summary_row_below", False,
     "xl/worksheets/sheet1.xml", 'summaryBelow="0"', False),
    ("summary column right", outline, "summary_column_right", False, outline, "summary_column_right", False,
     "xl/worksheets/sheet1.xml", 'summaryRight="0"', False),
    ("write protection's author", sharing, "author", "Ann Author", sharing, "author", "Ann Author",
     "xl/workbook.xml", 'userName="Ann Author"', "Ann Author"),
    ("read-only recommended", sharing, "recommend_read_only", True, sharing, "recommend_read_only", True,
     "xl/workbook.xml", 'readOnlyRecommended="1"', True),
    ("below the average", above, "is_above_average", False, above, "is_above_average", False,
     "xl/worksheets/sheet1.xml", 'aboveAverage="0"', False),
    ("the average counts", above, "is_equal_average", True, above, "is_equal_average", True,
     "xl/worksheets/sheet1.xml", 'equalAverage="1"', True),
    ("standard deviations", above, "std_dev", 2, above, "std_dev", 2,
     "xl/worksheets/sheet1.xml", 'stdDev="2"', 2),
    ("a shape's width is its comment's", shape, "width", 200, comment, "width", 200,
     "xl/drawings/vmlDrawing1.vml", "width:150pt", None),
    ("a comment's height is its shape's", comment, "height", 120, shape, "height", 120,
     "xl/drawings/vmlDrawing1.vml", "height:90pt", None),
    ("a shape's size in points", other_shape, "height_pt", 45.0, other_comment, "height_inch", 0.625,
     "xl/drawings/vmlDrawing1.vml", "height:45pt", None),
]

READ = r'''
import json, sys, zipfile
import openpyxl
from openpyxl.packaging.workbook import WorkbookPackage
from openpyxl.xml.functions import fromstring
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
rule = ws.conditional_formatting._cf_rules[list(ws.conditional_formatting._cf_rules)[0]][0]
with zipfile.ZipFile(sys.argv[1]) as z:
    sharing = WorkbookPackage.from_tree(fromstring(z.read("xl/workbook.xml"))).fileSharing
print(json.dumps({
    "summary row below": ws.sheet_properties.outlinePr.summaryBelow,
    "summary column right": ws.sheet_properties.outlinePr.summaryRight,
    "write protection's author": sharing.userName,
    "read-only recommended": sharing.readOnlyRecommended,
    "below the average": rule.aboveAverage,
    "the average counts": rule.equalAverage,
    "standard deviations": rule.stdDev,
}))
'''


def book():
    wb = t.Workbook()
    ws = wb.worksheets[0]
    formats = ws.conditional_formattings[ws.conditional_formattings.add()]
    formats.add_area(t.CellArea.create_cell_area(0, 0, 9, 0))
    formats.add_condition(t.FormatConditionType.ABOVE_AVERAGE)
    ws.comments.add("B2")
    ws.comments.add("D4")
    return wb


def digest(password, salt, spins):
    """The salted, iterated SHA-512 of a password, as spreadsheet programs write it."""
    h = hashlib.sha512(salt + password.encode("utf-16-le")).digest()
    for i in range(spins):
        h = hashlib.sha512(h + struct.pack("<I", i)).digest()
    return base64.b64encode(h).decode()


class SettingsReachTheFile(Files):
    def test_each_member_set_read_saved_and_read_back(self):
        wb = book()
        for member, setter, name, value, getter, read_name, read_value, _, _, _ in CASES:
            with self.subTest(member):
                self.assertNotEqual(getattr(getter(wb), read_name), read_value)
                setattr(setter(wb), name, value)
                self.assertEqual(getattr(getter(wb), read_name), read_value)
        back = self.reopened(wb)
        with zipfile.ZipFile(self.path("saved.xlsx")) as z:
            parts = {n: z.read(n).decode("utf-8") for n in z.namelist()}
        read = json.loads(run_openpyxl(READ, self.path("saved.xlsx"))) if has_openpyxl() else {}
        for member, setter, name, value, getter, read_name, read_value, part, text, by_openpyxl in CASES:
            with self.subTest(member):
                self.assertEqual(getattr(setter(back), name), value)
                self.assertEqual(getattr(getter(back), read_name), read_value)
                self.assertIn(text, parts[part])
                if by_openpyxl is not None and read:
                    self.assertEqual(read[member], by_openpyxl)

    def test_a_files_write_password_is_checked_and_kept_as_a_digest(self):
        salt = bytes(range(16))
        hashed = digest("open sesame", salt, 100000)
        attrs = ('<fileSharing readOnlyRecommended="1" userName="Bo" algorithmName="SHA-512" hashValue="%s" '
                 'saltValue="%s" spinCount="100000"/>' % (hashed, base64.b64encode(salt).decode()))
        wb = self.edited(t.Workbook(), {"xl/workbook.xml": lambda s: s.replace("<workbookPr", attrs + "<workbookPr", 1)})
        wp = wb.settings.write_protection
        self.assertEqual((wp.author, wp.recommend_read_only, wp.is_write_protected), ("Bo", True, True))
        self.assertTrue(wp.validate_password("open sesame"))
        self.assertFalse(wp.validate_password("Open sesame"))
        wb.save(self.path("again.xlsx"))
        with zipfile.ZipFile(self.path("again.xlsx")) as z:
            text = z.read("xl/workbook.xml").decode("utf-8")
        self.assertIn(attrs, text)
        self.assertNotIn("open sesame", text)
        self.assertFalse(t.Workbook().settings.write_protection.is_write_protected)

    def test_refusals(self):
        wb = book()
        for call in (lambda: setattr(above(wb), "std_dev", -1), lambda: setattr(shape(wb), "width", -5)):
            with self.assertRaises(RuntimeError) as caught:
                call()
            self.assertIn("System.ArgumentOutOfRangeException", caught.exception.args[0])
        self.assertEqual((above(wb).std_dev, comment(wb).width), (0, 144))


if __name__ == "__main__":
    unittest.main()
