"""What a workbook holds about itself survives a save and an open: sheet and workbook protection with
their hashes, document properties, calculation settings, the default font, fonts without a colour
and row heights. openpyxl (the system interpreter's, in a subprocess) reads what the engine saves;
files it made (and Gnumeric, where installed) are opened, saved and read again. Also the number
separators of text and the refusal of flat OpenDocument files."""

import base64
import datetime
import hashlib
import json
import os
import shutil
import subprocess
import tempfile
import unittest
import zipfile
import xml.etree.ElementTree as ET

import orvane.tabrix as t

from tests.python.file_support import needs_openpyxl, run_openpyxl, system_env


# Prints, as openpyxl reads them, the settings of the first sheet and the workbook; the custom
# properties and the company from their parts (this openpyxl has no model of them).
READ_SCRIPT = r'''
import json, re, sys, warnings, zipfile
import openpyxl
warnings.simplefilter("ignore")
path = sys.argv[1]
wb = openpyxl.load_workbook(path)
ws = wb.worksheets[0]
p = ws.protection
out = {"sheet." + k: getattr(p, k) for k in (
    "sheet", "objects", "scenarios", "formatCells", "formatColumns", "formatRows", "insertColumns",
    "insertRows", "insertHyperlinks", "deleteColumns", "deleteRows", "selectLockedCells", "autoFilter",
    "sort", "pivotTables", "selectUnlockedCells", "password", "algorithmName", "hashValue", "saltValue",
    "spinCount")}
s = wb.security
for k in ("lockStructure", "lockWindows", "workbookPassword", "workbookAlgorithmName", "workbookHashValue",
          "workbookSaltValue", "workbookSpinCount"):
    out["book." + k] = getattr(s, k, None) if s is not None else None
pr = wb.properties
for k in ("title", "creator", "subject", "keywords", "description", "category"):
    out["props." + k] = getattr(pr, k)
out["props.created"] = pr.created.isoformat() if pr.created else None
out["props.modified"] = pr.modified.isoformat() if pr.modified else None
c = wb.calculation
for k in ("calcMode", "iterate", "iterateCount", "iterateDelta", "fullCalcOnLoad"):
    out["calc." + k] = getattr(c, k)
font = wb._fonts[0]
out["font0"] = [font.name, font.sz]
out["A1.color"] = None if ws["A1"].font.color is None else ws["A1"].font.color.rgb
out["A1.font"] = [ws["A1"].font.name, ws["A1"].font.sz]
out["row1.customHeight"] = bool(ws.row_dimensions[1].customHeight)
z = zipfile.ZipFile(path)
names = z.namelist()
app = z.read("docProps/app.xml").decode() if "docProps/app.xml" in names else ""
m = re.search(r"<Company>([^<]*)</Company>", app)
out["props.company"] = m.group(1) if m else None
custom = z.read("docProps/custom.xml").decode() if "docProps/custom.xml" in names else ""
out["custom"] = sorted(re.findall(r'name="([^"]*)"[^>]*><vt:(\w+)>([^<]*)</vt:', custom))
print(json.dumps(out, default=str))
'''


def modern_hash(password, salt, spins=100000):
    """The iterated SHA-512 digest of the file format: base64 of the hash after `spins` rounds."""
    h = hashlib.sha512(salt + password.encode("utf-16-le")).digest()
    for i in range(spins):
        h = hashlib.sha512(h + i.to_bytes(4, "little")).digest()
    return base64.b64encode(h).decode()


class Files(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def path(self, name):
        return os.path.join(self.tmp.name, name)

    def read(self, path):
        return json.loads(run_openpyxl(READ_SCRIPT, path))

    def assert_read(self, got, expected):
        for key, value in expected.items():
            with self.subTest(key=key):
                self.assertEqual(got[key], value)


@needs_openpyxl
class SetFromPython(Files):
    def saved(self):
        wb = t.Workbook()
        ws = wb.worksheets.get(0)
        cells = ws.duvov
        cells.get("A1").put_value("plain")
        cells.set_row_height(0, cells.standard_height)
        ws.protect(t.ProtectionType.ALL, "s3cret", None)
        ws.protection.allow_sorting = True
        ws.protection.allow_selecting_locked_cell = False
        wb.protect(t.ProtectionType.STRUCTURE, "b00k")
        p = wb.built_in_document_properties
        p.title, p.author, p.subject, p.keywords = "Sales", "Ann", "Q1", "money"
        p.comments, p.category, p.company = "checked", "reports", "ACME"
        p.created_universal_time = datetime.datetime(2020, 1, 2, 3, 4, 5)
        custom = wb.custom_document_properties
        custom.add("Reviewed", True)
        custom.add("Pages", 12)
        custom.add("Owner", "Bo")
        s = wb.settings
        s.calc_mode = t.CalcModeType.MANUAL
        s.iteration = True
        s.max_iteration = 50
        s.max_change = 0.01
        path = self.path("set.xlsx")
        wb.save(path)
        return path

    def test_openpyxl_reads_what_was_set(self):
        before = datetime.datetime.utcnow().replace(microsecond=0)
        got = self.read(self.saved())
        self.assert_read(got, {
            "sheet.sheet": True, "sheet.objects": True, "sheet.scenarios": True, "sheet.sort": False,
            "sheet.selectLockedCells": True, "sheet.formatCells": True, "sheet.autoFilter": True,
            "sheet.algorithmName": "SHA-512", "sheet.spinCount": 100000, "sheet.password": None,
            "book.lockStructure": True, "book.lockWindows": None, "book.workbookAlgorithmName": "SHA-512",
            "props.title": "Sales", "props.creator": "Ann", "props.subject": "Q1", "props.keywords": "money",
            "props.description": "checked", "props.category": "reports", "props.company": "ACME",
            "props.created": "2020-01-02T03:04:05",
            "custom": [["Owner", "lpwstr", "Bo"], ["Pages", "i4", "12"], ["Reviewed", "bool", "true"]],
            "calc.calcMode": "manual", "calc.iterate": True, "calc.iterateCount": 50, "calc.iterateDelta": 0.01,
            # Row 1 was given a height of its own, the standard one.
            "font0": ["Calibri", 11.0], "A1.color": None, "row1.customHeight": True,
        })
        # The hash is the format's digest of the password, never the password itself.
        salt = base64.b64decode(got["sheet.saltValue"])
        self.assertEqual(got["sheet.hashValue"], modern_hash("s3cret", salt))
        self.assertGreaterEqual(got["props.modified"], before.isoformat())
        with zipfile.ZipFile(self.saved()) as z:
            for name in z.namelist():
                self.assertNotIn(b"s3cret", z.read(name), name)

    def test_the_engine_reads_its_file_back(self):
        wb = t.Workbook(self.saved())
        ws = wb.worksheets.get(0)
        self.assertTrue(ws.is_protected)
        self.assertTrue(ws.protection.allow_sorting)
        self.assertFalse(ws.protection.allow_selecting_locked_cell)
        self.assertTrue(ws.protection.is_protected_with_password)
        self.assertEqual((wb.settings.is_protected, wb.settings.protection_type), (True, t.ProtectionType.STRUCTURE))
        self.assertEqual((wb.settings.calc_mode, wb.settings.formula_settings.calculation_mode),
                         (t.CalcModeType.MANUAL, t.CalcModeType.MANUAL))
        self.assertEqual(wb.built_in_document_properties.created_universal_time.replace(tzinfo=None),
                         datetime.datetime(2020, 1, 2, 3, 4, 5))
        self.assertEqual([(p.name, p.value) for p in wb.custom_document_properties],
                         [("Reviewed", True), ("Pages", 12), ("Owner", "Bo")])
        self.assertRaisesRegex(RuntimeError, r"^Proxy error\(Orvane.Tabrix.TabrixException\): The password is incorrect",
                               ws.unprotect, "wrong")
        ws.unprotect("s3cret")
        self.assertFalse(ws.is_protected)
        self.assertRaisesRegex(RuntimeError, "The password is incorrect", wb.unprotect, "wrong")
        wb.unprotect("b00k")
        self.assertFalse(wb.settings.is_protected)


@needs_openpyxl
class AllowEditRanges(Files):
    """A sheet's allow-edit ranges reach its part as <protectedRanges> and are read back."""

    def saved(self, book=None):
        wb = book or t.Workbook()
        if book is None:
            ws = wb.worksheets.get(0)
            ws.protect(t.ProtectionType.ALL)
            ranges = ws.allow_edit_ranges
            r = ranges[ranges.add("Inputs", 0, 0, 1, 1)]
            r.add_area(3, 3, 3, 3)
            r.password = "r4nge"
            ranges.add("Open", 2, 2, 2, 2)
        path = self.path("ranges%d.xlsx" % len(os.listdir(self.tmp.name)))
        wb.save(path)
        return path

    @staticmethod
    def ranges_in(path):
        ns = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
        with zipfile.ZipFile(path) as z:
            root = ET.fromstring(z.read("xl/worksheets/sheet1.xml"))
        order = [child.tag[len(ns):] for child in root]
        ranges_element = root.find(ns + "protectedRanges")
        return order, [dict(r.attrib) for r in ranges_element.findall(ns + "protectedRange")]

    def test_the_part_holds_them_after_the_protection(self):
        path = self.saved()
        order, ranges = self.ranges_in(path)
        self.assertEqual(order.index("protectedRanges"), order.index("sheetProtection") + 1)
        self.assertEqual([(r["name"], r["sqref"]) for r in ranges], [("Inputs", "A1:B2 D4"), ("Open", "C3")])
        inputs, open_ = ranges
        self.assertEqual((inputs["algorithmName"], inputs["spinCount"]), ("SHA-512", "100000"))
        self.assertEqual(inputs["hashValue"], modern_hash("r4nge", base64.b64decode(inputs["saltValue"])))
        self.assertNotIn("hashValue", open_)
        with zipfile.ZipFile(path) as z:
            for name in z.namelist():
                self.assertNotIn(b"r4nge", z.read(name), name)
        self.assertIs(self.read(path)["sheet.sheet"], True)  # openpyxl opens the part

    def test_the_engine_reads_them_back_and_keeps_the_digest(self):
        path = self.saved()
        back = t.Workbook(path)
        ranges = back.worksheets.get(0).allow_edit_ranges
        self.assertEqual([(r.name, [(a.start_row, a.start_column, a.end_row, a.end_column) for a in r.get_areas()],
                           r.is_protected_with_password) for r in ranges],
                         [("Inputs", [(0, 0, 1, 1), (3, 3, 3, 3)], True), ("Open", [(2, 2, 2, 2)], False)])
        # A digest read from a file is written back as it was.
        self.assertEqual(self.ranges_in(self.saved(back))[1], self.ranges_in(path)[1])

    def test_a_name_a_file_cannot_hold_is_refused(self):
        wb = t.Workbook()
        wb.worksheets.get(0).allow_edit_ranges.add("bad\x01", 0, 0, 0, 0)
        with self.assertRaises(RuntimeError) as caught:
            self.saved(wb)
        self.assertIn("the name of a protected range of sheet 'Sheet1' holds the character U+0001",
                      str(caught.exception))


# Makes the file of another writer: sheet protection with the legacy hash ("pw"), or with the
# iterated one given as salt and hash, workbook protection, properties, calculation settings, an
# Arial 10 cell without a colour and a row of the default height.
MAKE_SCRIPT = r'''
import datetime, sys
import openpyxl
from openpyxl.styles import Font
from openpyxl.workbook.protection import WorkbookProtection
path, salt, digest = sys.argv[1:4]
wb = openpyxl.Workbook()
ws = wb.active
ws["A1"] = "text"
ws["A1"].font = Font(name="Arial", sz=10)
ws.row_dimensions[1].height = None
p = ws.protection
p.sheet = True
p.formatColumns = False
p.deleteRows = False
if salt:
    p.algorithmName, p.saltValue, p.hashValue, p.spinCount = "SHA-512", salt, digest, 100000
else:
    p.password = "pw"
wb.security = WorkbookProtection(workbookPassword="bookpw", lockStructure=True, lockWindows=True)
wb.properties.title = "Made"
wb.properties.creator = "Cy"
wb.properties.created = datetime.datetime(2019, 5, 6, 7, 8, 9)
wb.calculation.calcMode = "manual"
wb.calculation.fullCalcOnLoad = False
wb.calculation.iterate = True
wb.calculation.iterateCount = 7
wb.save(path)
'''


@needs_openpyxl
class MadeElsewhere(Files):
    def made(self, salt=b""):
        path = self.path("made.xlsx")
        digest = modern_hash("m0dern", salt) if salt else ""
        run_openpyxl(MAKE_SCRIPT, path, base64.b64encode(salt).decode(), digest)
        return path

    def reopened(self, path):
        again = self.path("again.xlsx")
        t.Workbook(path).save(again)
        return again

    def test_a_round_trip_keeps_what_openpyxl_wrote(self):
        for salt in (b"", b"0123456789abcdef"):
            with self.subTest(modern=bool(salt)):
                source = self.made(salt)
                original = self.read(source)
                got = self.read(self.reopened(source))
                # The maximum change is written at its default, which the file left to the reader.
                kept = [k for k in original if k.startswith(("sheet.", "book.", "calc."))
                        and k not in ("calc.fullCalcOnLoad", "calc.iterateDelta")]
                self.assert_read(got, {k: original[k] for k in kept})
                self.assert_read(got, {
                    "props.title": "Made", "props.creator": "Cy", "props.created": "2019-05-06T07:08:09",
                    "calc.calcMode": "manual", "calc.iterateDelta": original["calc.iterateDelta"] or 0.001, "A1.color": None, "A1.font": ["Arial", 10.0],
                    "row1.customHeight": False,
                })

    def test_unprotect_on_a_reopened_file(self):
        for salt, password in ((b"", "pw"), (b"0123456789abcdef", "m0dern")):
            with self.subTest(password=password):
                wb = t.Workbook(self.made(salt))
                ws = wb.worksheets.get(0)
                self.assertTrue(ws.is_protected)
                self.assertTrue(ws.protection.allow_formatting_column)
                self.assertFalse(ws.protection.allow_formatting_row)
                self.assertTrue(ws.protection.is_deleting_rows_allowed)
                self.assertTrue(ws.protection.verify_password(password))
                self.assertRaisesRegex(RuntimeError, "The password is incorrect", ws.unprotect, password + "x")
                self.assertTrue(ws.is_protected)
                ws.unprotect(password)
                self.assertFalse(ws.is_protected)
                self.assertEqual(wb.settings.protection_type, t.ProtectionType.ALL)
                self.assertRaisesRegex(RuntimeError, "The password is incorrect", wb.unprotect, "nope")
                wb.unprotect("bookpw")

    def test_gnumeric_default_font_is_kept(self):
        if not shutil.which("ssconvert"):
            self.skipTest("Gnumeric (ssconvert) is not installed")
        source = self.made()
        converted = self.path("gnumeric.xlsx")
        subprocess.run(["ssconvert", source, converted], env=system_env(), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=180, check=True)
        original = self.read(converted)
        got = self.read(self.reopened(converted))
        self.assert_read(got, {k: original[k] for k in ("font0", "A1.font", "row1.customHeight")})
        self.assertEqual(got["A1.color"], original["A1.color"])


# A package as LibreOffice writes rich text: runs with fonts of their own in the shared strings.
RICH_PARTS = {
    "[Content_Types].xml": '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/'
    'package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.'
    'relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName='
    '"/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
    '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.'
    'spreadsheetml.sharedStrings+xml"/></Types>',
    "_rels/.rels": '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/'
    'package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
    'relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>',
    "xl/workbook.xml": '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/'
    'spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>'
    '<sheet name="Rich" sheetId="1" r:id="rId1"/></sheets></workbook>',
    "xl/_rels/workbook.xml.rels": '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.'
    'openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/'
    'officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http:'
    '//schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>'
    '</Relationships>',
    "xl/worksheets/sheet1.xml": '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.'
    'org/spreadsheetml/2006/main"><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>'
    '</row></sheetData></worksheet>',
    "xl/sharedStrings.xml": '<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/'
    'spreadsheetml/2006/main" count="2" uniqueCount="2"><si><r><rPr><b val="true"/><sz val="10"/><rFont val="Arial"/>'
    '</rPr><t>Bold</t></r><r><rPr><i val="true"/><sz val="14"/><color rgb="FFFF0000"/><rFont val="Arial"/></rPr>'
    '<t xml:space="preserve"> red</t></r></si><si><t>plain</t></si></sst>',
}


class RichText(Files):
    NS = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"

    def runs(self, path):
        """The runs of each shared string: (text, bold, italic, size, colour)."""
        import xml.etree.ElementTree as ET
        with zipfile.ZipFile(path) as z:
            root = ET.fromstring(z.read("xl/sharedStrings.xml"))
        out = []
        for si in root.findall(self.NS + "si"):
            runs = []
            for r in si.findall(self.NS + "r"):
                pr = r.find(self.NS + "rPr")
                size, color = pr.find(self.NS + "sz"), pr.find(self.NS + "color")
                runs.append((r.find(self.NS + "t").text, pr.find(self.NS + "b") is not None,
                             pr.find(self.NS + "i") is not None, float(size.get("val")),
                             None if color is None else color.get("rgb")))
            out.append(runs)
        return out

    def test_runs_are_kept_through_two_round_trips(self):
        source = self.path("rich.xlsx")
        with zipfile.ZipFile(source, "w") as z:
            for name, text in RICH_PARTS.items():
                z.writestr(name, text)
        expected = [("Bold", True, False, 10.0), (" red", False, True, 14.0)]
        path = source
        for step in ("first", "second"):
            with self.subTest(step=step):
                wb = t.Workbook(path)
                self.assertEqual(wb.worksheets.get(0).duvov.get("A1").value, "Bold red")
                path = self.path(step + ".xlsx")
                wb.save(path)
                runs = self.runs(path)
                self.assertEqual([r[:4] for r in runs[0]], expected)
                self.assertEqual(runs[0][1][4], "FFFF0000")
                self.assertEqual(runs[1], [])
        # A new value of the cell is plain text.
        wb = t.Workbook(path)
        wb.worksheets.get(0).duvov.get("A1").put_value("Bold red!")
        wb.save(self.path("changed.xlsx"))
        self.assertEqual(self.runs(self.path("changed.xlsx")), [[], []])


class TextSeparators(Files):
    def write(self, name, text):
        with open(self.path(name), "w", encoding="utf-8") as f:
            f.write(text)
        return self.path(name)

    def test_the_default_separators(self):
        s = t.Workbook().settings
        self.assertEqual((s.number_decimal_separator, s.number_group_separator), (".", ","))

    def test_fields_by_region(self):
        source = self.write("de.csv", "1.234,5;31.12.2024;-0,25;1.5;01.02.2023 13:30;3,5%\n")
        # region: the values read
        cases = [
            (t.CountryCode.GERMANY, [1234.5, datetime.datetime(2024, 12, 31), -0.25, "1.5",
                                     datetime.datetime(2023, 2, 1, 13, 30), 0.035]),
            (t.CountryCode.DEFAULT, ["1.234,5", "31.12.2024", "-0,25", 1.5, "01.02.2023 13:30", "3,5%"]),
        ]
        for region, expected in cases:
            with self.subTest(region=region):
                o = t.TxtLoadOptions()
                o.separator = ";"
                o.region = region
                cells = t.Workbook(source, o).worksheets.get(0).duvov
                self.assertEqual([cells.get(0, c).value for c in range(len(expected))], expected)

    def test_the_workbook_settings_read_and_write(self):
        source = self.write("in.csv", "2,5;1.000,75;24.12.2022\n")
        wb = t.Workbook()
        wb.settings.number_decimal_separator = ","
        self.assertEqual(wb.settings.number_group_separator, ".")
        cells = wb.worksheets.get(0).duvov
        cells.import_csv(source, ";", True, 0, 0)
        self.assertEqual([cells.get(0, c).value for c in range(3)], [2.5, 1000.75, datetime.datetime(2022, 12, 24)])
        o = t.TxtSaveOptions()
        o.separator = ";"
        out = os.path.join(self.tmp.name, "out.csv")
        wb.save(out, o)
        with open(out, encoding="utf-8") as f:
            self.assertEqual(f.read().splitlines()[0].split(";")[:2], ["2,5", "1000,75"])
        for bad in ("1", "-"):
            with self.subTest(bad=bad):
                self.assertRaisesRegex(RuntimeError, "separator cannot be", setattr, wb.settings,
                                       "number_decimal_separator", bad)

    def test_flat_opendocument_is_refused_by_name(self):
        path = self.write("sheet.fods", '<?xml version="1.0" encoding="UTF-8"?>\n<office:document '
                          'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" office:version="1.2" '
                          'office:mimetype="application/vnd.oasis.opendocument.spreadsheet"><office:body/>'
                          '</office:document>\n')
        self.assertRaisesRegex(RuntimeError, r"^Proxy error\(Orvane.Tabrix.TabrixException\): Cannot open .*"
                               r"flat OpenDocument spreadsheet \(FODS\)", t.Workbook, path)
        self.assertEqual(t.FileFormatUtil.detect_file_format(path).file_format_type, t.FileFormatType.FODS)


if __name__ == "__main__":
    unittest.main()
