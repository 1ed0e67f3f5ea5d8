"""Hostile files and formulas: each one gives its exact error (or opens, with what it asks for
clamped to the sheet) within a bound of time and of memory, and the process lives on."""

import io
import os
import re
import resource
import struct
import tempfile
import time
import unittest
import zipfile

import orvane.tabrix as t

from tests.python import support
from tests.python.book_support import in_part, recorded, repacked, saved
from tests.python.file_support import PART_FORMS, declared_namespaces, excel_package, four_letter_texts

SECONDS = 20      # per case, generous for the sanitizer build
MEGABYTES = 300   # growth of the process's peak resident memory per case


def sheet_cells(xml):
    return in_part("xl/worksheets/sheet1.xml", b'<sheetData>', b'<sheetData>' + xml)


def sheet_padded(megabytes):
    """A sheet part that inflates to `megabytes` of blanks from about a thousandth of that."""
    pad = b" " * (megabytes << 20)
    return in_part("xl/worksheets/sheet1.xml", b"<sheetData>", b"<sheetData>" + pad)


def declared_smaller(part, size):
    """The package with the sizes `part` declares (local header and central directory) set to `size`."""
    def build():
        data = bytearray(sheet_padded(1)())
        name = part.encode()
        for signature, at in ((b"PK\x03\x04", 22), (b"PK\x01\x02", 24)):
            start = 0
            while True:
                start = data.find(signature, start)
                if start < 0:
                    break
                name_at = start + (30 if signature == b"PK\x03\x04" else 46)
                if data[name_at:name_at + len(name)] == name:
                    struct.pack_into("<I", data, start + at, size)
                start += 4
        return bytes(data)
    return build


BILLION_LAUGHS = (b'<?xml version="1.0"?><!DOCTYPE sst [<!ENTITY a "aaaaaaaaaa">'
                  b'<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">]>')
EXTERNAL = b'<?xml version="1.0"?><!DOCTYPE workbook SYSTEM "file:///etc/passwd">'
XML_DECL = b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
NOT_WELL_FORMED = 'Cannot open the stream: the part "%s" is not well-formed XML (line %d: %s)'
DTD = ('Cannot open the stream: the part "%s" holds a document type declaration (DTD); '
       'XLSX parts never hold one and none is read')


def ratio_of(data, part):
    info = zipfile.ZipFile(io.BytesIO(data)).getinfo(part)
    return info.file_size // info.compress_size


# Plain rows, so that what follows them is past the first pieces a part is read in.
PLAIN_ROWS = b"".join(b'<row r="%d"><c r="A%d"><v>1</v></c></row>' % (r, r) for r in range(2, 5000))

# name, the file's bytes, the exact message of the TabrixException (or a function of those bytes that
# gives it)
FILE_CASES = [
    ("reference beyond U+10FFFF in the shared strings", in_part("xl/sharedStrings.xml", b"<t>x</t>", b"<t>a&#x110000;b</t>"),
     NOT_WELL_FORMED % ("xl/sharedStrings.xml", 2, "xmlParseCharRef: character reference out of bounds")),
    ("reference to 0x7FFFFFFF in a sheet", sheet_cells(b'<row r="2"><c r="A2" t="inlineStr"><is><t>&#x7FFFFFFF;</t></is></c></row>'),
     NOT_WELL_FORMED % ("xl/worksheets/sheet1.xml", 2, "xmlParseCharRef: character reference out of bounds")),
    ("reference to U+0000 in an attribute", in_part("xl/workbook.xml", b'name="Sheet1"', b'name="S&#0;"'),
     NOT_WELL_FORMED % ("xl/workbook.xml", 2, "xmlParseCharRef: invalid xmlChar value 0")),
    ("reference to a lone surrogate", in_part("xl/sharedStrings.xml", b"<t>x</t>", b"<t>&#xD800;</t>"),
     NOT_WELL_FORMED % ("xl/sharedStrings.xml", 2, "xmlParseCharRef: invalid xmlChar value 55296")),
    ("reference beyond U+10FFFF in a processing instruction",
     in_part("xl/sharedStrings.xml", b"<t>x</t>", b'<t>x<?pi a="&#x110000;"?></t>'),
     'Cannot open the stream: the part "xl/sharedStrings.xml" is not well-formed XML (a processing '
     'instruction holds &#x110000;, which names no character)'),
    ("entity expansion in a DTD", in_part("xl/sharedStrings.xml", XML_DECL, BILLION_LAUGHS),
     DTD % "xl/sharedStrings.xml"),
    ("an external entity's DTD", in_part("xl/workbook.xml", XML_DECL, EXTERNAL),
     DTD % "xl/workbook.xml"),
    ("an undeclared entity", in_part("xl/sharedStrings.xml", b"<t>x</t>", b"<t>&xxe;</t>"),
     NOT_WELL_FORMED % ("xl/sharedStrings.xml", 2, "Entity 'xxe' not defined")),
    ("a truncated part", in_part("xl/sharedStrings.xml", b"</si></sst>", b"</si></sst"),
     NOT_WELL_FORMED % ("xl/sharedStrings.xml", 2, "expected '>'")),
    ("a zip bomb (a sheet inflating 1000 times its size)", sheet_padded(64),
     lambda data: 'Cannot open the stream: the part "xl/worksheets/sheet1.xml" inflates %d times its compressed '
                  'size, over the limit of 200 (a zip bomb)' % ratio_of(data, "xl/worksheets/sheet1.xml")),
    ("a part inflating past the size it declares", declared_smaller("xl/worksheets/sheet1.xml", 100),
     'Cannot open the stream: the XLSX file is damaged (truncated or corrupted): the part '
     '"xl/worksheets/sheet1.xml" inflates to more than its declared size'),
]


def attributes(count, before=b""):
    """The sheet's <sheetData> with `count` attributes (after `before`, one per line)."""
    return in_part("xl/worksheets/sheet1.xml", b"<sheetData>",
                   b"<sheetData " + before + b"\n".join(b"a%d='%d'" % (i, i) for i in range(count)) + b">")


CROWDED = ('Cannot open the stream: the part "xl/worksheets/sheet1.xml" gives the element sheetData more than 256 '
           'attributes, which no XLSX part does')
CUT_SHORT = 'Cannot open the stream: the part "xl/sharedStrings.xml" is cut short: it ends before %s'
FILE_CASES += [
    # libxml2 checks each attribute of a tag against every one before it: refused past a bound.
    ("an element of 257 attributes", attributes(257), CROWDED),
    ("an element of 60,000 attributes", attributes(60000), CROWDED),
    ("an element of 60,000 attributes after a declaration", attributes(60000, b'xmlns:q="urn:q" '), CROWDED),
    ("an element of 60,000 attributes past plain rows",
     sheet_cells(PLAIN_ROWS + b'<row r="5000" ' + b" ".join(b'a%d="1"' % i for i in range(60000)) + b"/>"),
     CROWDED.replace("sheetData", "row")),
    # A part that ends with elements open, in the forms a reader is given.
    ("a part cut after an item", in_part("xl/sharedStrings.xml", b"</si></sst>", b"</si>"),
     CUT_SHORT % "its element sst is closed"),
    ("a part cut in a text", in_part("xl/sharedStrings.xml", b"<t>x</t></si></sst>", b"<t>x"),
     CUT_SHORT % "its element sst is closed"),
    ("a part cut after its declaration",
     lambda: repacked(saved(), "xl/sharedStrings.xml", lambda body: body[:body.index(b"?>") + 2]),
     CUT_SHORT % "its root element"),
]

# The declarations the screen takes out of libxml2's sight: judged as libxml2 judges them.
REPEATED = ('Cannot open the stream: the part "xl/worksheets/sheet1.xml" is not well-formed XML (the namespace '
            'declaration xmlns:q is repeated in one tag)')
FILE_CASES += [
    ("a repeated declaration", in_part("xl/worksheets/sheet1.xml", b"<sheetData>", b'<sheetData xmlns:q="urn:a" xmlns:q="urn:b">'),
     REPEATED),
    ("a repeated declaration, one with a reference",
     in_part("xl/worksheets/sheet1.xml", b"<sheetData>", b'<sheetData xmlns:q="urn:a" xmlns:q="urn:&amp;">'), REPEATED),
    ("a declaration after a value without a space",
     in_part("xl/worksheets/sheet1.xml", b"<sheetData>", b'<sheetData a="1"xmlns:q="urn:a">'),
     NOT_WELL_FORMED % ("xl/worksheets/sheet1.xml", 2, "attributes construct error")),
    ("a declaration without a value", in_part("xl/worksheets/sheet1.xml", b"<sheetData>", b'<sheetData xmlns:q>'),
     NOT_WELL_FORMED % ("xl/worksheets/sheet1.xml", 2, "Specification mandates value for attribute xmlns:q")),
    ("a declaration in a comment of two hyphens",
     in_part("xl/worksheets/sheet1.xml", b"<sheetData>", b'<!-- <a xmlns:b="--"> --><sheetData>'),
     NOT_WELL_FORMED % ("xl/worksheets/sheet1.xml", 2, "Double hyphen within comment")),
]
FILE_CASES += [
    ("a repeated declaration past plain rows", sheet_cells(PLAIN_ROWS + b'<row r="5000" xmlns:q="urn:a" xmlns:q="urn:b"/>'),
     REPEATED),
    ("a declaration in a comment of two hyphens past plain rows",
     sheet_cells(PLAIN_ROWS + b'<!-- <a xmlns:b="--"> --><row r="5000"/>'),
     NOT_WELL_FORMED % ("xl/worksheets/sheet1.xml", 2, "Double hyphen within comment")),
]


def one_part_compressed(part, method):
    """The package with only `part` compressed by zipfile's `method` (the others deflated)."""
    def build():
        src = zipfile.ZipFile(io.BytesIO(saved()))
        out = io.BytesIO()
        with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as dst:
            for name in src.namelist():
                dst.writestr(name, src.read(name), compress_type=method if name == part else zipfile.ZIP_DEFLATED)
        return out.getvalue()
    return build


# Every part is read through one inflation: another method is refused by the part and the method's name.
FILE_CASES += [
    ("%s compressed with %s" % (part, name), one_part_compressed(part, method),
     'Cannot open the stream: the part "%s" is compressed with %s, which the package reader does not take '
     '(only stored and deflated parts)' % (part, text))
    for part in ("xl/worksheets/sheet1.xml", "xl/workbook.xml", "[Content_Types].xml", "xl/sharedStrings.xml")
    for name, method, text in (("bzip2", zipfile.ZIP_BZIP2, "bzip2 (method 12)"),
                               ("LZMA", zipfile.ZIP_LZMA, "LZMA (method 14)"))
]

def encoded(part, encoding, old=b"", new=b"", bom=b"", declared=None):
    """The package with `part` (its `old` replaced by `new`) written in `encoding`, its declaration
    naming `declared` (the encoding by default)."""
    def edit(body):
        text = body.replace(old, new, 1).decode("utf-8")
        text = text.replace('encoding="UTF-8"', 'encoding="%s"' % (declared or encoding), 1)
        return bom + text.encode(encoding)
    return lambda: repacked(saved(), part, edit)


FILE_CASES += [
    ("an encoding the reader does not know", encoded("xl/styles.xml", "utf-8", declared="x-klingon"),
     'Cannot open the stream: the part "xl/styles.xml" declares the encoding "x-klingon", which the reader does not know'),
]

def wide_strings(encoding, bom, declared, text):
    """The shared strings in `encoding`, the first item's text `text` (lone surrogates kept)."""
    def edit(body):
        body = body.decode().replace('encoding="UTF-8"', 'encoding="%s"' % declared, 1).replace(">x<", ">%s<" % text, 1)
        return bom + body.encode(encoding, "surrogatepass")
    return lambda: repacked(saved(), "xl/sharedStrings.xml", edit)


NO_CHARACTER = 'Cannot open the stream: the part "xl/sharedStrings.xml" holds %s, which is no character in its encoding %s'
FILE_CASES += [
    ("a lone surrogate in UTF-16", wide_strings("utf-16-le", b"\xff\xfe", "UTF-16", "a\ud800b"),
     lambda data: NO_CHARACTER % ("a lone surrogate 0xD800 at byte %d" % surrogate_at(data, b"\x00\xd8"), "UTF-16LE")),
    ("a lone trail surrogate in UTF-16 without a mark", wide_strings("utf-16-be", b"", "UTF-16", "\udc00"),
     lambda data: NO_CHARACTER % ("a lone surrogate 0xDC00 at byte %d" % surrogate_at(data, b"\xdc\x00"), "UTF-16BE")),
    ("a value past U+10FFFF in UTF-32", lambda: repacked(wide_strings("utf-32-le", b"\xff\xfe\0\0", "UTF-32", "\U0010ffff")(),
                                                         "xl/sharedStrings.xml", lambda b: b.replace(b"\xff\xff\x10\x00", b"\x00\x00\x11\x00")),
     lambda data: NO_CHARACTER % ("the value 0x110000, past U+10FFFF, at byte %d" % surrogate_at(data, b"\x00\x00\x11\x00"),
                                  "UTF-32LE")),
]


def strings_with(text, declared=None):
    """The shared strings with `text` (bytes, as written) for the first item's, declaring `declared`."""
    def edit(body):
        if declared:
            body = body.replace(b'encoding="UTF-8"', b'encoding="%s"' % declared.encode(), 1)
        return body.replace(b">x<", b">" + text + b"<", 1)
    return lambda: repacked(saved(), "xl/sharedStrings.xml", edit)


# Bytes no character of the part's encoding stands for, named by the byte and where it stands, as
# libxml2's own words ("not proper UTF-8", or nothing) would not.
FILE_CASES += [
    ("%s in %s" % (what, declared or "UTF-8"), strings_with(text, declared),
     lambda data, text=text, declared=declared, shown=shown: NO_CHARACTER % (
         "%s at byte %d" % (shown, zipfile.ZipFile(io.BytesIO(data)).read("xl/sharedStrings.xml").find(b">" + text) + 1),
         '"%s"' % declared if declared else "UTF-8"))
    for what, text, declared, shown in (
        ("a byte that leads nothing", b"\xff", None, "the byte 0xFF"),
        ("the form of a surrogate", b"\xed\xa0\x80", None, "the surrogate 0xD800"),
        ("a byte the code page leaves out", b"\x81", "windows-1252", "the byte 0x81"),
        ("a lead byte without its trail", b"\x81", "Shift_JIS", "the byte 0x81"))
]


def surrogate_at(data, unit):
    """The byte offset of `unit` in the shared strings part, at a unit's boundary."""
    body = zipfile.ZipFile(io.BytesIO(data)).read("xl/sharedStrings.xml")
    at = body.find(unit)
    while at % len(unit):
        at = body.find(unit, at + 1)
    return at


# Numbers of a sheet part out of range: refused by the value as written, never wrapped or cut.
BEYOND = 'Cannot open the stream: "xl/worksheets/sheet1.xml": row %s is beyond the last row of a sheet (1048576)'
OUT_OF_RANGE = ('Cannot open the stream: the part "xl/worksheets/sheet1.xml" holds the %s "%s", which is not a '
                'whole number from %s')
FILE_CASES += [
    ("a row number of %d digits" % len(r), sheet_cells(b'<row r="' + r.encode() + b'"><c><v>1</v></c></row>'), BEYOND % r)
    for r in ("4294967297", "9223372036854775808", "99999999999999999999", "4" * 201)
] + [
    ("a negative row number", sheet_cells(b'<row r="-1"><c><v>1</v></c></row>'),
     OUT_OF_RANGE % ("row number", "-1", "1 to 1048576")),
    ("a style index past 64 bits", sheet_cells(b'<row r="2"><c r="B2" s="9223372036854775808"><v>1</v></c></row>'),
     OUT_OF_RANGE % ("style index", "9223372036854775808", "0 to 9223372036854775807")),
    ("a row style index of 20 digits",
     sheet_cells(b'<row r="2" s="18446744073709551617" customFormat="1"><c r="B2"><v>1</v></c></row>'),
     OUT_OF_RANGE % ("style index", "18446744073709551617", "0 to 9223372036854775807")),
    ("a shared formula id of 20 digits",
     sheet_cells(b'<row r="2"><c r="B2"><f t="shared" ref="B2:B3" si="99999999999999999999">1</f></c></row>'),
     OUT_OF_RANGE % ("shared formula id", "99999999999999999999", "0 to 9223372036854775807")),
    ("a column span bound that is no number",
     in_part("xl/worksheets/sheet1.xml", b"<sheetData>", b'<cols><col min="1e3" max="2" width="3" customWidth="1"/></cols><sheetData>'),
     OUT_OF_RANGE % ("column number", "1e3", "1 to 16384")),
]

# Every part read as a tree is checked in the pass that reads it, with the refusals of the parts
# checked before they are read. (root: the part's root element as written)
TREE_PARTS = [("[Content_Types].xml", "Types"), ("_rels/.rels", "Relationships"),
              ("xl/_rels/workbook.xml.rels", "Relationships"), ("xl/workbook.xml", "workbook"),
              ("xl/styles.xml", "styleSheet"), ("xl/theme/theme1.xml", "a:theme"),
              ("docProps/core.xml", "cp:coreProperties"), ("docProps/app.xml", "Properties")]
FILE_CASES += [
    case
    for part, root in TREE_PARTS
    for case in (
        ("a DTD in %s" % part, in_part(part, b"?>", b"?><!DOCTYPE x>"), DTD % part),
        ("%s cut short" % part, lambda part=part: repacked(saved(), part, lambda body: body[:body.rindex(b"</")]),
         'Cannot open the stream: the part "%s" is cut short: it ends before its element %s is closed' % (part, root)),
        ("a reference to no character in %s" % part, in_part(part, b"?>\n<", b"?>\n<x a='&#xD800;'/><"),
         NOT_WELL_FORMED % (part, 2, "xmlParseCharRef: invalid xmlChar value 55296")))
]

# name, the file's bytes, what is read from the workbook it opens as, what that is
OPEN_CASES = [
    ("a merge of the whole sheet",
     in_part("xl/worksheets/sheet1.xml", b"</sheetData>",
             b'</sheetData><mergeCells count="1"><mergeCell ref="A1:XFD1048576"/></mergeCells>'),
     lambda cells: cells.get("XFD1048576").get_merged_range().address, "A1:XFD1048576"),
    ("200,000 merged areas",
     in_part("xl/worksheets/sheet1.xml", b"</sheetData>",
             b"</sheetData><mergeCells>" + b"".join(b'<mergeCell ref="C%d:D%d"/>' % (r, r) for r in range(1, 200001))
             + b"</mergeCells>"),
     lambda cells: cells.get("D200000").get_merged_range().address, "C200000:D200000"),
    ("a column span to 2147483647",
     in_part("xl/worksheets/sheet1.xml", b"<sheetData>",
             b'<cols><col min="1" max="2147483647" width="20" customWidth="1"/></cols><sheetData>'),
     lambda cells: cells.get_column_width(16383) == cells.get_column_width(0) > 19, True),
    ("an array formula over the whole sheet",
     in_part("xl/worksheets/sheet1.xml", b'<c r="A1" t="s"><v>0</v></c>',
             b'<c r="A1"><f t="array" ref="A1:XFD1048576">1+1</f><v>2</v></c>'),
     lambda cells: (cells.get("A1").value, cells.get("A1").formula), (2, None)),
]


class Bounded(unittest.TestCase):
    def bounded(self, name, call):
        """Runs call() within the bounds of time and memory; returns what it returns."""
        peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        start = time.monotonic()
        result = call()
        took = time.monotonic() - start
        grew = (resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - peak) // 1024
        self.assertLess(took, SECONDS, "%s took %.1f s" % (name, took))
        self.assertLess(grew, MEGABYTES, "%s took %d MB more" % (name, grew))
        return result


class HostileFiles(Bounded):
    def test_each_file_gives_its_error_within_bounds(self):
        for name, build, expected in FILE_CASES:
            with self.subTest(name):
                data = build()
                if callable(expected):
                    expected = expected(data)

                def attempt():
                    try:
                        t.Workbook(io.BytesIO(data))
                    except RuntimeError as e:
                        return e.args[0]
                error = self.bounded(name, attempt)
                self.assertIsNotNone(error)
                self.assertIn("Orvane.Tabrix.TabrixException", error)
                self.assertIn(expected, error)

    def test_each_file_opens_clamped_within_bounds(self):
        for name, build, read, expected in OPEN_CASES:
            with self.subTest(name):
                data = build()
                wb = self.bounded(name, lambda: t.Workbook(io.BytesIO(data)))
                cells = wb.worksheets.get(0).duvov
                self.assertEqual(read(cells), expected)
                self.bounded(name + " (saved again)", lambda: wb.save(io.BytesIO(), t.SaveFormat.XLSX))

    # what a sheet is given, what the file it saves holds when opened again
    SAVE_CASES = [
        ("a merge of the whole sheet", lambda ws: ws.duvov.merge(0, 0, 1048576, 16384),
         lambda ws: ws.duvov.get("XFD1048576").get_merged_range().address, "A1:XFD1048576"),
        ("a comment where rows are 0 high",
         lambda ws: (setattr(ws.duvov, "standard_height", 0), ws.comments.add("B2")),
         lambda ws: (len(ws.comments), ws.duvov.standard_height), (1, 0)),
    ]

    def test_saves_cost_what_the_sheet_holds(self):
        for name, edit, read, expected in self.SAVE_CASES:
            with self.subTest(name):
                data = self.bounded(name, lambda: saved(lambda wb: edit(wb.worksheets.get(0))))
                ws = self.bounded(name, lambda: t.Workbook(io.BytesIO(data))).worksheets.get(0)
                self.assertEqual(ws.duvov.get("A1").value, "x")
                self.assertEqual(read(ws), expected)


# Opens the file at `path` (a CSV in `encoding`, when one is given) in a child process, its address space
# limited unless the sanitizer's shadow memory takes it, and prints the first cell's value (or the
# error's text) and the growth of the peak resident memory in MB.
CONVERT_IN_CHILD = """
import io, resource
import orvane.tabrix as t
path, encoding, limited = %r, %r, %r
if limited:
    with open("/proc/self/status") as status:
        size = next(int(line.split()[1]) * 1024 for line in status if line.startswith("VmSize:"))
    resource.setrlimit(resource.RLIMIT_AS, (size + (1 << 30), resource.getrlimit(resource.RLIMIT_AS)[1]))
before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
try:
    data = io.BytesIO(open(path, "rb").read())
    if encoding:
        options = t.TxtLoadOptions()
        options.encoding = encoding
        wb = t.Workbook(data, options)
    else:
        wb = t.Workbook(data)
    print(ascii(wb.worksheets.get(0).duvov.get("A1").value))
except (RuntimeError, MemoryError) as e:
    print(ascii(str(e)))
print((resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before) // 1024)
"""

HELD_PAIR = "\u304b\u309a"  # a kana and the mark it combines with: one character of JIS X 0213
TAMIL = "\u0bb8\u0bcd\u0bb0\u0bc0"  # TSCII's one byte 82, which its converter gives out in steps
# name, the file's bytes, the encoding of a CSV (None: a package), the first cell's text
CONVERSION_CASES = [
    ("a shared string of 3,000 held pairs in EUC-JISX0213", strings_with(b"\xa4\xf7" * 3000, "EUC-JISX0213"), None,
     HELD_PAIR * 3000),
    ("a shared string of 3,000 held pairs in SHIFT_JISX0213", strings_with(b"\x82\xf5" * 3000, "SHIFT_JISX0213"), None,
     HELD_PAIR * 3000),
    ("a CSV field of 3,000 held pairs in EUC-JISX0213", lambda: b"\xa4\xf7" * 3000, "EUC-JISX0213", HELD_PAIR * 3000),
    ("a TSCII shared string past 4,096 bytes", strings_with(b"\x82" * 2000, "TSCII"), None, TAMIL * 2000),
    ("a TSCII CSV field past 4,096 bytes", lambda: b"\x82" * 2000, "TSCII", TAMIL * 2000),
]


class HostileConversions(unittest.TestCase):
    """Texts in encodings whose converters keep state across characters: each reads as its whole
    text does, in memory of the order of the text."""

    def test_each_text_reads_whole_within_bounds(self):
        limited = "ASAN_OPTIONS" not in os.environ
        for name, build, encoding, expected in CONVERSION_CASES:
            with self.subTest(name):
                with tempfile.NamedTemporaryFile(delete=False) as f:
                    f.write(build())
                try:
                    result = support.run_python(CONVERT_IN_CHILD % (f.name, encoding, limited), timeout=SECONDS * 3)
                finally:
                    os.unlink(f.name)
                self.assertEqual(result.returncode, 0, "%s: the child ended with %d\n%s" % (name, result.returncode,
                                                                                             result.stderr[-2000:]))
                value, grew = result.stdout.splitlines()[-2:]
                self.assertEqual(eval(value), expected)
                self.assertLess(int(grew), MEGABYTES, "%s took %s MB more" % (name, grew))


# Transitional names of the format and the Strict names of the same (namespaces, relationship types).
STRICT_NAMES = [
    ("http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties",
     "http://purl.oclc.org/ooxml/officeDocument/relationships/extendedProperties"),
    ("http://schemas.openxmlformats.org/officeDocument/2006/relationships",
     "http://purl.oclc.org/ooxml/officeDocument/relationships"),
    ("http://schemas.openxmlformats.org/officeDocument/2006/extended-properties",
     "http://purl.oclc.org/ooxml/officeDocument/extendedProperties"),
    ("http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes",
     "http://purl.oclc.org/ooxml/officeDocument/docPropsVTypes"),
    ("http://schemas.openxmlformats.org/spreadsheetml/2006/main", "http://purl.oclc.org/ooxml/spreadsheetml/main"),
]


class PartForms(unittest.TestCase):
    """Parts as XML may write them: in any encoding it allows, and packages of the Strict form."""

    def test_a_declared_encoding_is_honoured(self):
        sheet, strings, book = "xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/workbook.xml"
        inline = '<sheetData><row r="3"><c r="A3" t="inlineStr"><is><t>caf\xe9 \xa9</t></is></c></row>'.encode()
        cases = [
            # name, the package, (sheet name, A1, A3)
            ("a sheet in ISO-8859-1", encoded(sheet, "iso-8859-1", b"<sheetData>", inline), ("Sheet1", "x", "caf\xe9 \xa9")),
            ("shared strings in windows-1252", encoded(strings, "cp1252", b">x<", ">\u20acuro\u2019s<".encode(), declared="windows-1252"),
             ("Sheet1", "\u20acuro\u2019s", None)),
            ("a sheet name in ISO-8859-1", encoded(book, "iso-8859-1", b'name="Sheet1"', 'name="Donn\xe9es"'.encode()),
             ("Donn\xe9es", "x", None)),
            ("shared strings in UTF-16 with a byte order mark",
             encoded(strings, "utf-16-le", b">x<", "> \u00e7a \U0001F600<".encode(), bom=b"\xff\xfe", declared="UTF-16"),
             ("Sheet1", " \u00e7a \U0001F600", None)),
            ("a sheet in UTF-16 without one", encoded(sheet, "utf-16-be", b"<sheetData>", inline, declared="UTF-16"),
             ("Sheet1", "x", "caf\xe9 \xa9")),
            ("shared strings in UTF-32 with a byte order mark",
             encoded(strings, "utf-32-le", b">x<", "> \u00e7a \U0001F600<".encode(), bom=b"\xff\xfe\0\0", declared="UTF-32"),
             ("Sheet1", " \u00e7a \U0001F600", None)),
            ("a sheet in UTF-32 without one", encoded(sheet, "utf-32-be", b"<sheetData>", inline, declared="UTF-32"),
             ("Sheet1", "x", "caf\xe9 \xa9")),
        ]
        for name, build, expected in cases:
            with self.subTest(name):
                ws = t.Workbook(io.BytesIO(build())).worksheets.get(0)
                self.assertEqual((ws.name, ws.duvov.get("A1").value, ws.duvov.get("A3").value), expected)

    def test_a_sheet_and_strings_under_other_names_read_as_at_their_own(self):
        # The screen checks the parts by the names Excel gives them before they are read; under other
        # names they are checked as they are read: the same cells, or the same refusal.
        from tests.python.file_support import excel_package

        rows = '<sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1"><v>2.5</v></c></row></sheetData>'
        base = excel_package([("Data", rows)], ["<t>a\r\nb</t>"])
        names = [(b"worksheets/sheet1.xml", b"data/cells.xml"), (b"sharedStrings.xml", b"texts.xml")]

        def outcome(data, moved):
            if moved:
                src = zipfile.ZipFile(io.BytesIO(data))
                out = io.BytesIO()
                with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
                    for name in src.namelist():
                        body, name = src.read(name), name.encode()
                        for old, new in names:
                            body, name = body.replace(old, new), name.replace(old, new)
                        z.writestr(name.decode(), body)
                data = out.getvalue()
            try:
                ws = t.Workbook(io.BytesIO(data)).worksheets.get(0)
                return ws.duvov.get("A1").value, ws.duvov.get("B1").value
            except RuntimeError as e:
                message = e.args[0]
                for old, new in names:
                    message = message.replace(new.decode(), old.decode())
                return message

        sheet, strings = "xl/worksheets/sheet1.xml", "xl/sharedStrings.xml"
        for name, part, edit in [("as written", sheet, lambda b: b),
                                 ("tags that do not match", sheet, lambda b: b.replace(b"</sheetData>", b"</sheetDat>")),
                                 ("a DTD", strings, lambda b: b.replace(b"<sst", b"<!DOCTYPE s><sst")),
                                 ("cut short", strings, lambda b: b[:b.rindex(b"</")])]:
            with self.subTest(name):
                data = repacked(base, part, edit)
                self.assertEqual(outcome(data, True), outcome(data, False))
                self.assertEqual(isinstance(outcome(data, False), tuple), name == "as written")

    def test_elements_and_attributes_of_other_namespaces_are_not_read(self):
        main = b"http://schemas.openxmlformats.org/spreadsheetml/2006/main"
        row = (b'<row r="2" xmlns:q="urn:other" xmlns:m="' + main + b'">'
               b'<q:c r="B2"><q:v>9</q:v></q:c>'                         # no cell of the format
               b'<c r="C2" q:t="s"><v>0</v></c>'                          # its type of another namespace
               b'<m:c r="D2"><m:v>7</m:v></m:c>'                          # the format's, by a prefix
               b'<c r="E2" xmlns:r="urn:other" t="inlineStr"><is><q:t>no</q:t><t>yes</t></is></c>'
               b'<c r="F2"><q:f>1+1</q:f><v>5</v></c></row>')
        strings = in_part("xl/sharedStrings.xml", b"<t>x</t>", b'<q:t xmlns:q="urn:other">no</q:t><t>x</t>')
        ws = t.Workbook(io.BytesIO(repacked(sheet_cells(row)(), "xl/sharedStrings.xml",
                                            lambda body: zipfile.ZipFile(io.BytesIO(strings())).read(
                                                "xl/sharedStrings.xml")))).worksheets.get(0)
        cells = ws.duvov
        self.assertEqual([cells.get(n).value for n in ("A1", "B2", "C2", "D2", "E2", "F2")], ["x", None, 0, 7, "yes", 5])
        self.assertIsNone(cells.get("F2").formula)

    def test_a_strict_package_opens_as_a_transitional_one(self):
        wb = t.Workbook()
        ws = wb.worksheets.get(0)
        ws.name = "Data"
        ws.duvov.get("A1").value = "text"
        ws.duvov.get("B2").value = 2.5
        ws.duvov.get("C3").formula = "=B2*2"
        wb.worksheets.names.add("Nm")
        wb.worksheets.names.get(0).refers_to = "=Data!$B$2"
        out = io.BytesIO()
        wb.save(out, t.SaveFormat.XLSX)

        def strict(body):
            for transitional, strict_name in STRICT_NAMES:
                body = body.replace(transitional.encode(), strict_name.encode())
            return body.replace(b"<workbook ", b'<workbook conformance="strict" ', 1)
        data = out.getvalue()
        for part in zipfile.ZipFile(io.BytesIO(data)).namelist():
            data = repacked(data, part, strict)
        self.assertNotIn(b"schemas.openxmlformats.org/spreadsheetml",
                         zipfile.ZipFile(io.BytesIO(data)).read("xl/workbook.xml"))
        opened = t.Workbook(io.BytesIO(data))
        cells = opened.worksheets.get(0).duvov
        self.assertEqual((opened.worksheets.get(0).name, cells.get("A1").value, cells.get("B2").value,
                          cells.get("C3").formula, cells.get("C3").value, opened.worksheets.names.get(0).refers_to),
                         ("Data", "text", 2.5, "=B2*2", 5, "=Data!$B$2"))

    def test_the_forms_of_one_package_are_mended_together(self):
        # A relationship part in the Strict form with absolute targets and CR LF between its elements,
        # shared strings in UTF-16 and a sheet, both with CR LF in a text: each part is read as the
        # screen mended it. The reader keeps 16 MB of a package's parts as text: after a first part that
        # takes all but a few bytes of it the rest are inflated again where they are read, and a part
        # past it is not kept at all.
        from tests.python.file_support import excel_package

        rows = ('<sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t>c\r\nd</t></is></c>'
                '<c r="C1"><v>2.5</v></c></row></sheetData>')
        base = zipfile.ZipFile(io.BytesIO(excel_package([("Data", rows)], ["<t>a\r\nb</t>"])))

        def mended(body, name):
            if name == "xl/_rels/workbook.xml.rels":
                for transitional, strict_name in STRICT_NAMES:
                    body = body.replace(transitional.encode(), strict_name.encode())
                return body.replace(b'Target="', b'Target="/xl/').replace(b"/><", b"/>\r\n<")
            if name == "xl/sharedStrings.xml":
                return b"\xff\xfe" + body.decode().replace('encoding="UTF-8"', 'encoding="UTF-16"').encode("utf-16-le")
            return body

        held = 16 << 20
        for first_parts in ((), (held - 64,), (held - 64, held + 64)):
            with self.subTest(first_parts=first_parts):
                out = io.BytesIO()
                with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
                    for i, size in enumerate(first_parts, start=1):
                        z.writestr("customXml/item%d.xml" % i, b"<i>" + os.urandom((size - 7) // 2).hex().encode() + b"</i>")
                    for name in base.namelist():
                        z.writestr(name, mended(base.read(name), name))
                ws = t.Workbook(io.BytesIO(out.getvalue())).worksheets.get(0)
                cells = ws.duvov
                self.assertEqual((ws.name, cells.get("A1").value, cells.get("B1").value, cells.get("C1").value),
                                 ("Data", "a\nb", "c\nd", 2.5))


class PartsPastWhatIsHeld(unittest.TestCase):
    """The screen holds 16 MB of a package's parts as text; a sheet part past that is checked as the
    sheet reader reads it. Each package opens as its form under that size does: the same refusal,
    or the same cells and warnings."""

    SHEET = "xl/worksheets/sheet1.xml"
    ROWS = ('<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1"><v>2.5</v></c></row>'
            '<row r="2"><c r="A2" t="inlineStr"><is><t>two</t></is></c></row>')

    @classmethod
    def setUpClass(cls):
        # Comments of numbers, which deflate some 5 times: the part is no zip bomb.
        cls.padding = "".join("<!-- row %d holds %d -->" % (i, i * 7919) for i in range(500000))

    def package(self, sheet, edits, padded):
        """A package of one sheet (`sheet` inside <worksheet>) and one shared string, the sheet past
        what is held when `padded` (before its first row), each (part, edit) applied to its bytes."""
        if padded:
            sheet = sheet.replace("<sheetData>", "<sheetData>" + self.padding, 1)
        data = excel_package([("Data", sheet)], ["<t>one</t>"])
        if padded:  # else the two forms would both be held, and compare nothing
            self.assertGreater(len(zipfile.ZipFile(io.BytesIO(data)).read(self.SHEET)), 16 << 20)
        for part, edit in edits:
            data = repacked(data, part, edit)
        return data

    def outcome(self, data):
        options = t.LoadOptions()
        warnings = recorded(options)
        try:
            cells = t.Workbook(io.BytesIO(data), options).worksheets.get(0).duvov
        except RuntimeError as e:
            return re.sub(r"at byte \d+", "at byte N", e.args[0])  # past the padding, or not
        return ([cells.get(name).value if cells.get(name) else None for name in ("A1", "B1", "A2", "C3")],
                cells.get_column_width(4), warnings())

    def test_a_sheet_part_past_what_is_held_reads_as_a_held_one(self):
        sheet = lambda *rows: "<sheetData>%s%s</sheetData>" % (self.ROWS, "".join(rows))
        edit = lambda old, new: (self.SHEET, lambda body: body.replace(old, new, 1))
        utf16 = (self.SHEET, lambda body: b"\xff\xfe" + body.replace(b'encoding="UTF-8"', b'encoding="UTF-16"')
                 .decode().encode("utf-16-le"))
        wide_rows = '<cols><col min="3" max="99999" width="20" customWidth="1"/></cols>' + sheet(
            '<row r="3"><c r="C3"><f t="array" ref="C3:Z1000000">1+1</f><v>2</v></c></row>')
        # name, the sheet's content, edits, whether it opens
        cases = [
            ("read as it is", sheet(), [], True),
            ("in UTF-16", sheet(), [utf16], True),
            ("CR LF and a lone CR in a text", sheet('<row r="3"><c r="C3" t="inlineStr"><is><t>a\r\nb\rc</t></is></c></row>'),
             [], True),
            ("a span past the sheet and an array formula over too many cells", wide_rows, [], True),
            ("cut short", sheet(), [(self.SHEET, lambda body: body[:-20])], False),
            ("a DTD", sheet(), [edit(b"<worksheet", b"<!DOCTYPE worksheet><worksheet")], False),
            ("a repeated declaration", sheet('<row r="3" xmlns:q="urn:a" xmlns:q="urn:b"/>'), [], False),
            ("a lone surrogate in UTF-16", sheet(), [utf16, (self.SHEET, lambda body: body[:-40] + b"\x00\xd8" + body[-40:])],
             False),
            ("a row past the sheet before the part is cut short", sheet('<row r="1048577"/>'),
             [(self.SHEET, lambda body: body[:-20])], False),
            ("a DTD in the workbook part after the sheet part is cut short", sheet(),
             [(self.SHEET, lambda body: body[:-20]), ("xl/workbook.xml", lambda body: body.replace(
                 b"<workbook", b"<!DOCTYPE w><workbook", 1))], False),
        ]
        for name, content, edits, opens in cases:
            with self.subTest(name):
                held = self.outcome(self.package(content, edits, False))
                self.assertEqual(isinstance(held, tuple), opens, held)
                self.assertEqual(self.outcome(self.package(content, edits, True)), held)


    def test_other_parts_past_what_is_held_are_screened_before_they_are_read(self):
        # The theme part is read whole, the workbook part as a tree: past what is held, each is
        # screened before its reader takes it.
        theme = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n<a:theme xmlns:a="%s" name="T">%s'
                 '<a:themeElements><a:clrScheme name="C"><a:accent1><a:srgbClr val="123456"/></a:accent1></a:clrScheme>'
                 '</a:themeElements></a:theme>' % ("http://schemas.openxmlformats.org/drawingml/2006/main", "%s"))
        theme_part = lambda body: {"theme/theme1.xml": ("application/vnd.openxmlformats-officedocument.theme+xml", "theme",
                                                        body.encode())}
        dtd = lambda body: body.replace(b"<workbook", b"<!DOCTYPE w><workbook", 1)
        # name, the theme's padding and the workbook part's edit, given the padding
        cases = [
            ("a theme read as it is", lambda pad: (theme % pad, None)),
            ("a theme with a DTD", lambda pad: ("<!DOCTYPE t>" + theme % pad, None)),
            ("a theme naming no character", lambda pad: (theme.replace('name="T"', 'name="&#x110000;"') % pad, None)),
            ("a workbook part with a DTD", lambda pad: (theme % "", lambda body: dtd(body).replace(b"<sheets>", pad.encode() + b"<sheets>", 1))),
        ]
        for name, form in cases:
            with self.subTest(name):
                outcomes = []
                for pad in ("", self.padding):
                    body, book_edit = form(pad)
                    data = excel_package([("Data", "<sheetData>%s</sheetData>" % self.ROWS)], ["<t>one</t>"],
                                         parts=theme_part(body))
                    if book_edit:
                        data = repacked(data, "xl/workbook.xml", book_edit)
                    outcomes.append(self.outcome(data))
                self.assertEqual(outcomes[1], outcomes[0])
                self.assertEqual(isinstance(outcomes[0], tuple), name == "a theme read as it is", outcomes[0])


class LinearCost(unittest.TestCase):
    """Shapes whose cost once grew past what the file holds read as their plain forms do (what they
    cost beside those forms is bench/bench_part_forms.py's)."""

    def test_a_converted_part_reads_as_its_utf8_form(self):
        strings = in_part("xl/sharedStrings.xml", b"<si>", four_letter_texts(3000) + b"<si>")()
        part = zipfile.ZipFile(io.BytesIO(strings)).read("xl/sharedStrings.xml")

        def values(data):
            cells = t.Workbook(io.BytesIO(data)).worksheets.get(0).duvov
            return [cells.get(r, 0).value for r in range(3)]
        plain = values(strings)
        for name, form in PART_FORMS:
            with self.subTest(name):
                self.assertEqual(values(repacked(strings, "xl/sharedStrings.xml", lambda body: form(part))), plain)

    def test_namespace_declarations_in_scope_leave_the_cells_as_they_are(self):
        many = declared_namespaces(saved(), 10000, 1000)
        cells = t.Workbook(io.BytesIO(many)).worksheets.get(0).duvov
        self.assertEqual((cells.get("A1").value, cells.get("A2").value, cells.get("A1001").value), ("x", 2, 1001))


def calc_pr(attributes):
    """The workbook part's calcPr with `attributes` in place of those it names."""
    def edit(body):
        for name in re.findall(rb"(\w+)=", attributes):
            body = re.sub(rb" " + name + rb'="[^"]*"', b"", body)
        return body.replace(b"<calcPr", b"<calcPr " + attributes, 1)
    return lambda: repacked(saved(), "xl/workbook.xml", edit)


def row_breaks(*breaks):
    xml = b"".join(b"<brk %s/>" % b for b in breaks)
    return in_part("xl/worksheets/sheet1.xml", b"</worksheet>",
                   b'<rowBreaks count="%d" manualBreakCount="%d">%s</rowBreaks></worksheet>' % (len(breaks), len(breaks), xml))


CALC = "the workbook part's calcPr %s is not %s: %s is read"
BREAK = "sheet \"Sheet1\": the row break %s is no break of the sheet's rows and is left out"
SHEET = "sheet \"Sheet1\": the %s is not %s: %s is read"
BOOK_VIEW = "the workbook part's workbookView %s is not %s: %s is read"


class CorrectedValues(unittest.TestCase):
    """Each value of a file read otherwise than written is a load warning naming the item and the
    value as written."""

    def warned(self, data):
        options = t.LoadOptions()
        warnings = recorded(options)
        wb = t.Workbook(io.BytesIO(data), options)
        return wb, [text for kind, text in warnings() if kind == t.WarningType.INVALID_DATA]

    def test_calculation_settings(self):
        cases = [
            (b'iterateDelta="0x10"', "max_change", 0.001,
             CALC % ('iterateDelta="0x10"', "a number of 0 or more, below 1e300", "0.001")),
            (b'iterateDelta="NaN"', "max_change", 0.001,
             CALC % ('iterateDelta="NaN"', "a number of 0 or more, below 1e300", "0.001")),
            (b'iterateDelta="1e300"', "max_change", 0.001,
             CALC % ('iterateDelta="1e300"', "a number of 0 or more, below 1e300", "0.001")),
            (b'iterateCount="0"', "max_iteration", 100,
             CALC % ('iterateCount="0"', "a whole number from 1 to 32767", "100")),
            (b'iterateCount="40000"', "max_iteration", 100,
             CALC % ('iterateCount="40000"', "a whole number from 1 to 32767", "100")),
            (b'iterateCount="7.5"', "max_iteration", 7,
             CALC % ('iterateCount="7.5"', "a whole number from 1 to 32767", "7")),
            (b'concurrentManualCount="2000"', None, None,
             CALC % ('concurrentManualCount="2000"', "a whole number from 1 to 1024", "none")),
        ]
        for attributes, setting, value, warning in cases:
            with self.subTest(attributes.decode()):
                wb, warnings = self.warned(calc_pr(attributes)())
                if setting:
                    self.assertEqual(getattr(wb.settings, setting), value)
                self.assertEqual(warnings, [warning])
        wb, warnings = self.warned(calc_pr(b'iterateDelta="0.25" iterateCount="7"')())
        self.assertEqual((wb.settings.max_change, warnings), (0.25, []))
        # A whole number as the file's other whole numbers are read: blanks around it and a sign.
        wb, warnings = self.warned(calc_pr(b'iterateCount=" +7 " concurrentManualCount="+2"')())
        self.assertEqual((wb.settings.max_iteration, warnings), (7, []))

    def test_sheet_and_window_settings(self):
        sheet, book = "xl/worksheets/sheet1.xml", "xl/workbook.xml"
        whole, number = "a whole number from %s to %s", "a number from %s to %s"
        cases = [
            # part, what is put in place of what, what is read then, the warnings
            (sheet, (rb'<pageMargins left="0.7" right="0.7" top="0.75"', b'<pageMargins left="x" right="0x10" top="50"'),
             lambda wb: wb.worksheets[0].page_setup.right_margin, 0.7 * 2.54,
             [SHEET % ('pageMargins left="x"', number % (0, 49), "0.7"),
              SHEET % ('pageMargins right="0x10"', number % (0, 49), "0.7"),
              SHEET % ('pageMargins top="50"', number % (0, 49), "0.75")]),
            (sheet, (b"</worksheet>", b'<pageSetup scale="5" fitToWidth="2.5" copies="x"/></worksheet>'),
             lambda wb: wb.worksheets[0].page_setup.zoom, 100,
             [SHEET % ('pageSetup scale="5"', whole % (10, 400), "100"),
              SHEET % ('pageSetup fitToWidth="2.5"', whole % (0, 32767), "2"),
              SHEET % ('pageSetup copies="x"', whole % (1, 32767), "1")]),
            (sheet, (rb'<sheetFormatPr defaultRowHeight="15"/>', b'<sheetFormatPr defaultRowHeight="500" defaultColWidth="abc"/>'),
             lambda wb: wb.worksheets[0].duvov.standard_height, 15,
             [SHEET % ('sheetFormatPr defaultRowHeight="500"', number % (0, 409), "the default"),
              SHEET % ('sheetFormatPr defaultColWidth="abc"', number % (0, 256), "the default")]),
            (sheet, (b"<sheetView ", b'<sheetView zoomScale="1000" '), lambda wb: wb.worksheets[0].zoom, 100,
             [SHEET % ('sheetView zoomScale="1000"', whole % (10, 400), "100")]),
            (book, (rb'windowWidth="16095"', b'windowWidth="-5" tabRatio="2000"'), lambda wb: wb.settings.window_width, 0,
             [BOOK_VIEW % ('windowWidth="-5"', whole % (0, 4294967295), "0"),
              BOOK_VIEW % ('tabRatio="2000"', whole % (0, 1000), "1000")]),
        ]
        for part, (old, new), read, value, expected in cases:
            with self.subTest(new.decode()):
                wb, warnings = self.warned(repacked(saved(), part, lambda body: body.replace(old, new, 1)))
                self.assertEqual(warnings, expected)
                self.assertAlmostEqual(read(wb), value)

    def test_page_breaks_outside_the_sheet(self):
        left_out = [b'id="-1"', b'id="1099511627776"', b'id="1048577"', b'id="x"', b"", b'id="9" min="5" max="3"']
        wb, warnings = self.warned(row_breaks(b'id="4"', *(left_out + [b'id="7"']))())
        self.assertEqual([b.row for b in wb.worksheets[0].horizontal_page_breaks], [4, 7])
        self.assertEqual(warnings, [BREAK % (b.decode() if b else "without an id") for b in left_out])


    def test_styles_part(self):
        fonts = ('<fonts count="2"><font><sz val="11"/><name val="Calibri"/></font>'
                 '<font><sz val="%s"/><color theme="1" tint="%s"/><name val="Arial"/></font></fonts>')
        fills = ('<fills count="3"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/>'
                 '</fill><fill><gradientFill degree="%s"><stop position="0"><color rgb="FFFF0000"/></stop>'
                 '<stop position="1"><color rgb="FF0000FF"/></stop></gradientFill></fill></fills>')
        formats = ('<borders count="1"><border/></borders><cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" '
                   'borderId="0"/></cellStyleXfs><cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" '
                   'xfId="0"/><xf numFmtId="0" %s>%s</xf></cellXfs><dxfs count="1"><dxf><font><color rgb="FFFF0000" tint="%s"/>'
                   '</font></dxf></dxfs>')
        ids = 'fontId="1" fillId="2" borderId="0" xfId="0"'
        style = lambda wb: wb.worksheets[0].duvov.get("A1").get_style()
        part = "the styles part: the %s is not %s: %s is read"
        tint = "a number from -1 to 1"
        index = "the index of %s of the part, from 0 to %d"
        cases = [
            # what the part gives: font size, colour tint, gradient degree, the second format's ids and
            # alignment, the differential format's tint; what the cell's style reads then; the warnings
            (("0x10", "2", "45", ids, "", "1.5"), lambda wb: (style(wb).font.size, style(wb).font.theme_color.tint), (16, 1),
             [part % ('sz val="0x10"', "a number above 0, at most 409", "16"), part % ('color tint="2"', tint, "1"),
              part % ('color tint="1.5"', tint, "1")]),
            (("500", "x", "0x2D", ids, "", "0"), lambda wb: (style(wb).font.size, style(wb).font.theme_color.tint), (409, 0),
             [part % ('sz val="500"', "a number above 0, at most 409", "409"),
              part % ('color tint="x"', tint, "0"),
              part % ('gradientFill degree="0x2D"', "a number", "0")]),
            (("12", "0.5", "90", 'fontId="7" fillId="-1" borderId="x" xfId="3"', "", "0"),
             lambda wb: (style(wb).font.name, style(wb).font.size), ("Calibri", 11),
             [part % ('xf 1 of cellXfs fontId="7"', index % ("a font", 1), "the default font"),
              part % ('xf 1 of cellXfs fillId="-1"', index % ("a fill", 2), "no fill"),
              part % ('xf 1 of cellXfs borderId="x"', index % ("a border", 0), "no border"),
              part % ('xf 1 of cellXfs xfId="3"', index % ("a named style's format", 0), "no named style")]),
            (("12", "0.5", "90", ids, '<alignment indent="300" textRotation="200" readingOrder="3"/>', "0"),
             lambda wb: (style(wb).indent_level, style(wb).rotation_angle, style(wb).text_direction),
             (250, 90, t.TextDirectionType.CONTEXT),
             [part % ('alignment of the xf 1 of cellXfs indent="300"', "a whole number from 0 to 250", "250"),
              part % ('alignment of the xf 1 of cellXfs textRotation="200"', "a whole number from 0 to 180, or 255", "90"),
              part % ('alignment of the xf 1 of cellXfs readingOrder="3"', "a whole number from 0 to 2", "0")]),
        ]
        sheet = '<sheetData><row r="1"><c r="A1" s="1"><v>1</v></c></row></sheetData>'
        for (size, font_tint, degree, xf_ids, alignment, dxf_tint), read, value, expected in cases:
            with self.subTest(xf_ids + alignment):
                styles = fonts % (size, font_tint) + fills % degree + formats % (xf_ids, alignment, dxf_tint)
                wb, warnings = self.warned(excel_package([("Sheet1", sheet)], styles=styles))
                self.assertEqual(warnings, expected)
                self.assertEqual(read(wb), value)
        wb, warnings = self.warned(excel_package([("Sheet1", sheet)], styles=fonts % ("12.5", "-0.25") + fills % "90"
                                                 + formats % (ids, "", "0.4")))
        self.assertEqual((style(wb).font.double_size, warnings), (12.5, []))

    def test_sheet_items(self):
        whole, number = "a whole number from %s to %s", "a number from %s to %s"
        view = '<sheetViews><sheetView workbookViewId="0"><pane %s/></sheetView></sheetViews>'
        freeze = 'topLeftCell="C3" activePane="bottomRight" state="frozen" '
        rules = ('<sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData><conditionalFormatting sqref="A1:A3">'
                 '<cfRule type="%s" %s><formula>1</formula></cfRule></conditionalFormatting>')
        validation = ('<sheetData/><dataValidations count="1"><dataValidation type="whole" %s sqref="B1"><formula1>1'
                      '</formula1></dataValidation></dataValidations>')
        sheet = lambda wb: wb.worksheets[0]
        rule = lambda wb: sheet(wb).conditional_formattings[0][0]

        def frozen(wb):
            lists = [[], [], [], []]
            return (sheet(wb).get_freezed_panes(*lists),) + tuple(l[0] if l else None for l in lists[2:])
        cases = [
            # the worksheet's content, what is read then, the warnings
            (view % (freeze + 'xSplit="2.5" ySplit="3"'), frozen, (True, 3, 2),
             [SHEET % ('pane xSplit="2.5"', whole % (0, 16384), "2")]),
            (view % (freeze + 'xSplit="2" ySplit="x"'), lambda wb: sheet(wb).pane_state, t.PaneStateType.NORMAL,
             [SHEET % ('pane ySplit="x"', whole % (0, 1048576), "no frozen pane")]),
            (view % 'xSplit="-5" ySplit="900" state="split"', lambda wb: sheet(wb).pane_state, t.PaneStateType.NORMAL,
             [SHEET % ('pane xSplit="-5"', number % (0, 2000000000), "no split")]),
            ('<cols><col min="1" max="2" width="300" outlineLevel="9" customWidth="1"/><col min="3" max="3" width="-2" '
             'customWidth="1"/></cols><sheetData/>', lambda wb: (sheet(wb).duvov.get_column_width(0), sheet(wb).duvov.get_column_width(2) != 0), (255, True),
             [SHEET % ('col outlineLevel="9"', whole % (0, 7), "7"), SHEET % ('col width="300"', number % (0, 256), "255"),
              SHEET % ('col width="-2"', number % (0, 256), "the default")]),
            ('<sheetData><row r="1" ht="500" customHeight="1" outlineLevel="x"><c r="A1"><v>1</v></c></row>'
             '<row r="2" ht="abc" customHeight="1" outlineLevel="8"/></sheetData>',
             lambda wb: (sheet(wb).duvov.get_row_height(0), sheet(wb).duvov.get_row_height(1)), (409, 15),
             [SHEET % ('row 1 outlineLevel="x"', whole % (0, 7), "0"), SHEET % ('row 1 ht="500"', number % (0, 409), "409"),
              SHEET % ('row 2 outlineLevel="8"', whole % (0, 7), "7"), SHEET % ('row 2 ht="abc"', number % (0, 409), "the default")]),
            (rules % ("top10", 'priority="x" rank="1e3" dxfId="4"'), lambda wb: rule(wb).priority, 0,
             [SHEET % ('cfRule of A1:A3 priority="x"', whole % (-2147483648, 2147483647), "0"),
              SHEET % ('cfRule of A1:A3 rank="1e3"', whole % (-2147483648, 2147483647), "1"),
              SHEET % ('cfRule of A1:A3 dxfId="4"', "the index of a differential format of the styles part, which has none", "no format")]),
            (rules % ("cellIs", 'priority="1" operator="bigger"'), lambda wb: rule(wb).operator, t.OperatorType.BETWEEN,
             [SHEET % ('cfRule of A1:A3 operator="bigger"', "one of between, equal, greaterThan, greaterThanOrEqual, lessThan, "
                       "lessThanOrEqual, notBetween, notEqual", "between")]),
            ('<sheetData/><autoFilter ref="A0:B"/>', lambda wb: sheet(wb).auto_filter.range, None,
             ['sheet "Sheet1": the autoFilter ref="A0:B" is no area of the sheet and is left out']),
            (validation % 'operator="big" errorStyle="loud"', lambda wb: sheet(wb).validations[0].alert_style, t.ValidationAlertType.STOP,
             [SHEET % ('dataValidation of B1 operator="big"', "one of between, equal, greaterThan, greaterThanOrEqual, lessThan, "
                       "lessThanOrEqual, notBetween, notEqual", "between"),
              SHEET % ('dataValidation of B1 errorStyle="loud"', "one of information, stop, warning", "stop")]),
        ]
        for content, read, value, expected in cases:
            with self.subTest(content[:90]):
                wb, warnings = self.warned(excel_package([("Sheet1", content)], styles=""))
                self.assertEqual(warnings, expected)
                self.assertEqual(read(wb), value)

    def test_links_and_comments(self):
        def notes(wb):
            comments = wb.worksheets.get(0).comments
            for cell in ("B2", "C3", "D4"):
                comments[comments.add(cell)].note = cell
            wb.worksheets.get(0).hyperlinks.add("A1", 1, 1, "https://example.org/")
        edits = [(b'ref="C3"', b'ref="ZZZ0"'), (b'ref="B2" authorId="0"', b'ref="B2" authorId="9"'),
                 (b'ref="D4" authorId="0"', b'ref="B2" authorId="0"'), (b'<hyperlink ref="A1"', b'<hyperlink ref="A0"')]

        def edit(part):
            def apply(body):
                for old, new in edits:
                    body = body.replace(old, new)
                return body
            return lambda data: repacked(data, part, apply)
        data = edit("xl/worksheets/sheet1.xml")(edit("xl/comments1.xml")(saved(notes)))
        wb, warnings = self.warned(data)
        self.assertEqual([c.note for c in wb.worksheets[0].comments], ["B2"])
        self.assertEqual(len(wb.worksheets[0].hyperlinks), 0)
        self.assertEqual(warnings, [
            'sheet "Sheet1": the hyperlink ref="A0" is no area of the sheet and is left out',
            'sheet "Sheet1": the comment of B2 authorId="9" is not the index of an author of the part, from 0 to 0: no '
            "author is read",
            'sheet "Sheet1": the comment ref="ZZZ0" is no cell of the sheet and is left out',
            'sheet "Sheet1": the comment of B2 is the second of its cell and is left out'] + [
            # The boxes of the notes left out have no note.
            'sheet "Sheet1": the VML drawing "xl/drawings/vmlDrawing1.vml": the note\'s box of %s is of a cell without a '
            'note: it is passed over' % cell for cell in ("C3", "D4")])

    def test_document_properties_and_font_families(self):
        def properties(wb):
            wb.custom_document_properties.add("Budget", 5)
            wb.custom_document_properties.add("Rate", 2.5)
        data = repacked(saved(properties), "docProps/custom.xml",
                        lambda body: body.replace(b"<vt:i4>5<", b"<vt:i4>5x<").replace(b"<vt:r8>2.5<", b"<vt:r8>0x10<"))
        data = repacked(data, "docProps/app.xml", lambda body: body.replace(b"<DocSecurity>0<", b"<DocSecurity>-4<"))
        data = repacked(data, "xl/styles.xml", lambda body: body.replace(b'<family val="2"/>', b'<family val="x"/>'))
        wb, warnings = self.warned(data)
        custom = wb.custom_document_properties
        self.assertEqual([(p.name, p.value) for p in custom], [("Budget", 5), ("Rate", 16)])
        self.assertEqual(warnings, [
            'the part "docProps/app.xml": the DocSecurity="-4" is not a whole number from 0 to 2147483647: 0 is read',
            'the part "docProps/custom.xml": the property "Budget" i4="5x" is not a whole number: 5 is read',
            'the part "docProps/custom.xml": the property "Rate" r8="0x10" is not a number as a file writes one: 16 is read',
            'the styles part: the family val="x" is not a whole number from -2147483648 to 2147483647: 0 is read'])

    def test_a_custom_whole_number_outside_its_type_is_named(self):
        def properties(wb):
            wb.custom_document_properties.add("Budget", 5)
        data = repacked(saved(properties), "docProps/custom.xml",
                        lambda body: body.replace(b"<vt:i4>5</vt:i4>", b"<vt:i1>300</vt:i1>"))
        wb, warnings = self.warned(data)
        self.assertEqual([(p.name, p.value) for p in wb.custom_document_properties], [("Budget", 300)])
        self.assertEqual(warnings, [
            'the part "docProps/custom.xml": the property "Budget" i1="300" is not a whole number: 300 is read'])
        out = io.BytesIO()
        wb.save(out, t.SaveFormat.XLSX)
        with zipfile.ZipFile(io.BytesIO(out.getvalue())) as package:
            self.assertIn(b"<vt:i4>300</vt:i4>", package.read("docProps/custom.xml"))

    def test_workbook_names_and_sheet_states(self):
        names = "".join('<definedName name="%s" localSheetId="%s">Sheet1!$A$1</definedName>' % case
                        for case in (("a", "5"), ("b", "-3"), ("c_x", "1x"), ("d", "1")))
        sheets = [("Sheet1", "<sheetData/>"), ('Two" state="shown', "<sheetData/>"), ('Three" state="hidden', "<sheetData/>")]
        wb, warnings = self.warned(excel_package(sheets, calc_pr="<definedNames>%s</definedNames>" % names))
        name = "the workbook part's definedName \"%s\" localSheetId=\"%s\" is not the index of a sheet of the workbook, from 0 to 2: %s"
        self.assertEqual(warnings, [
            name % ("a", "5", "the name is left out"), name % ("b", "-3", "a name of the workbook is read"),
            name % ("c_x", "1x", 'a name of the sheet "Two" is read'),
            'the workbook part\'s sheet "Two" state="shown" is not one of visible, hidden, veryHidden: visible is read'])
        self.assertEqual([w.is_visible for w in wb.worksheets], [True, True, False])
        self.assertEqual(sorted((n.text, n.sheet_index) for n in wb.worksheets.names), [("b", 0), ("c_x", 2), ("d", 2)])


class TextSaves(Bounded):
    def test_a_lone_far_cell_costs_its_lines(self):
        wb = t.Workbook()
        wb.worksheets.get(0).duvov.get("XFD1048576").value = 5
        out = io.BytesIO()
        self.bounded("a CSV save of XFD1048576", lambda: wb.save(out, t.SaveFormat.CSV))
        data = out.getvalue()
        self.assertEqual(data.count(b"\r\n"), 1048576)
        self.assertTrue(data.endswith(b"\r\n" + b"," * 16383 + b"5\r\n"))

    def test_a_text_past_the_limit_is_refused_before_it_is_written(self):
        wb = t.Workbook()
        wb.worksheets.get(0).duvov.get("XFD1048576").value = 5
        options = t.TxtSaveOptions(t.SaveFormat.CSV)
        options.keep_separators_for_blank_row = True  # 16,383 commas a line: 17 GB
        with self.assertRaises(RuntimeError) as caught:
            self.bounded("a CSV save of 17 GB", lambda: wb.save(io.BytesIO(), options))
        self.assertIn("Cannot save the stream: the text would be larger than 2048 MB, the most a text file the "
                      "engine reads may hold", caught.exception.args[0])


class HostileFormulas(Bounded):
    CASES = [
        # formula, what the cell shows
        ('=TEXT(1E+300,"yyyy-mm-dd")', "#VALUE!"),
        ('=TEXT(2.51E+307,"[h]:mm")', "#VALUE!"),
        ('=TEXT(1E+300,"0' + "%" * 160 + '")', "#VALUE!"),
        ('=TEXT(0.5,"# ?/77777777777777777777")', " 500000000000000/1000000000000000"),
        # 15 significant digits, zeros past them, as a spreadsheet shows them
        ('=TEXT(1E+300,"0.' + "0" * 120 + '")', "1" + "0" * 300 + "." + "0" * 120),
        ('=TEXT(1E-300,"0,,,,.00E+00")', "0.00E+00"),
        ('=TEXT(1E-300,"' + "?" * 301 + '.00E+00")', " " * 299 + "10.00E-301"),
    ]

    def test_each_formula_gives_its_value_within_bounds(self):
        cell = t.Workbook().worksheets.get(0).duvov.get("A1")
        for formula, shown in self.CASES:
            with self.subTest(formula[:40]):
                cell.formula = formula
                self.assertEqual(self.bounded(formula[:40], lambda: cell.string_value), shown)


if __name__ == "__main__":
    unittest.main()
