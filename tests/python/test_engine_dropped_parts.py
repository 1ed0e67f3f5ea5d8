"""A load names every part of a package that the engine keeps no model of, and so a save leaves out:
one warning each, with the part's path and its kind, told by the package's content types and
relationships. Parts the engine reads, or that every save writes anew, give none."""

import io
import os
import re
import tempfile
import unittest
import zipfile

import orvane.tabrix as t

from tests.python.book_support import recorded
from tests.python.file_support import needs_openpyxl, run_openpyxl


REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
ML = "application/vnd.openxmlformats-officedocument.spreadsheetml."
SHEET = "xl/worksheets/sheet1.xml"
WORKBOOK = "xl/workbook.xml"

# A chart, a picture, a table and a comment, as openpyxl writes them.
OPENPYXL_SCRIPT = r'''
import sys, openpyxl
from openpyxl.chart import BarChart, Reference
from openpyxl.comments import Comment
from openpyxl.drawing.image import Image
from openpyxl.worksheet.table import Table
from PIL import Image as Picture
wb = openpyxl.Workbook()
ws = wb.active
ws.append(["name", "count"])
for i in range(3):
    ws.append(["n%d" % i, i])
ws["D1"].comment = Comment("a note", "someone")
ws.add_table(Table(displayName="Counts", ref="A1:B4"))
chart = BarChart()
chart.add_data(Reference(ws, min_col=2, min_row=1, max_row=4), titles_from_data=True)
ws.add_chart(chart, "F2")
Picture.new("RGB", (4, 4), "red").save(sys.argv[2])
ws.add_image(Image(sys.argv[2]), "F20")
wb.save(sys.argv[1])
'''


def with_parts(base, parts):
    """`base` (package bytes) with each (path, content type, source part, relationship type, data) added:
    an Override for its type and a relationship from the source part ("" for the package). A
    relationship type is one of REL's unless it is a whole URI."""
    source = zipfile.ZipFile(io.BytesIO(base))
    names = source.namelist()
    files = {name: source.read(name).decode() if name.endswith((".xml", ".rels")) else source.read(name)
             for name in names}
    for number, (path, content_type, owner, rel_type, data) in enumerate(parts):
        files["[Content_Types].xml"] = files["[Content_Types].xml"].replace(
            "</Types>", '<Override PartName="/%s" ContentType="%s"/></Types>' % (path, content_type))
        folder, _, name = owner.rpartition("/")
        rels = (folder + "/" if folder else "") + "_rels/" + name + ".rels"
        if rels not in files:
            files[rels] = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.'
                           'openxmlformats.org/package/2006/relationships"></Relationships>')
        files[rels] = files[rels].replace("</Relationships>", '<Relationship Id="rIdDropped%d" Type="%s%s" '
                                          'Target="/%s"/></Relationships>'
                                          % (number, "" if "://" in rel_type else REL, rel_type, path))
        files[path] = data
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as target:
        for name, data in files.items():
            target.writestr(name, data)
    return out.getvalue()


# The parts the engine keeps no model of: path, content type, source part, relationship type, the
# kind named.
DROPPED = [
    ("xl/pivotTables/pivotTable1.xml", ML + "pivotTable+xml", SHEET, "pivotTable", "pivot table"),
    ("xl/pivotCache/pivotCacheDefinition1.xml", ML + "pivotCacheDefinition+xml", WORKBOOK,
     "pivotCacheDefinition", "pivot cache"),
    ("xl/pivotCache/pivotCacheRecords1.xml", ML + "pivotCacheRecords+xml",
     "xl/pivotCache/pivotCacheDefinition1.xml", "pivotCacheRecords", "pivot cache records"),
    ("xl/slicers/slicer1.xml", "application/vnd.ms-excel.slicer+xml", SHEET, "slicer", "slicer"),
    ("xl/slicerCaches/slicerCache1.xml", "application/vnd.ms-excel.slicerCache+xml", WORKBOOK,
     "slicerCache", "slicer cache"),
    ("xl/timelines/timeline1.xml", "application/vnd.ms-excel.timeline+xml", SHEET, "timeline", "timeline"),
    ("xl/timelineCaches/timelineCache1.xml", "application/vnd.ms-excel.timelineCache+xml", WORKBOOK,
     "timelineCache", "timeline cache"),
    ("xl/vbaProject.bin", "application/vnd.ms-office.vbaProject", WORKBOOK, "vbaProject", "VBA project"),
    ("xl/connections.xml", ML + "connections+xml", WORKBOOK, "connections", "external connections"),
    ("xl/queryTables/queryTable1.xml", ML + "queryTable+xml", "xl/tables/table1.xml", "queryTable",
     "query table"),
    ("xl/tables/table1.xml", ML + "table+xml", SHEET, "table", "table"),
    ("customXml/item1.xml", "application/xml", WORKBOOK, "customXml", "custom XML"),
    ("customXml/itemProps1.xml", "application/vnd.openxmlformats-officedocument.customXmlProperties+xml",
     "customXml/item1.xml", "customXmlProps", "custom XML properties"),
    ("xl/printerSettings/printerSettings1.bin", ML + "printerSettings", SHEET, "printerSettings",
     "printer settings"),
    ("xl/chartsheets/sheet2.xml", ML + "chartsheet+xml", WORKBOOK, "chartsheet", "chart sheet"),
    ("xl/ctrlProps/ctrlProp1.xml", "application/vnd.ms-excel.controlproperties+xml", SHEET, "ctrlProp",
     "form control"),
    ("xl/activeX/activeX1.xml", "application/vnd.ms-office.activeX+xml", SHEET, "control", "ActiveX control"),
    ("xl/embeddings/oleObject1.bin", "application/vnd.openxmlformats-officedocument.oleObject", SHEET,
     "oleObject", "embedded object"),
    ("docProps/thumbnail.jpeg", "image/jpeg", "", "metadata/thumbnail", "picture"),
    # A picture only the notes' VML drawing reaches (a note's picture fill).
    ("xl/media/image7.png", "image/png", "xl/drawings/vmlDrawing1.vml", "image", "picture"),
    # The header and footer's VML drawing of a sheet whose notes have one of their own.
    ("xl/drawings/vmlDrawing9.vml", "application/vnd.openxmlformats-officedocument.vmlDrawing", SHEET,
     "vmlDrawing", "VML drawing"),
    ("xl/strange.dat", "application/x-strange", WORKBOOK, "strange", "part of type application/x-strange"),
    # An add-in's task panes and the web extension they show, as Excel names them.
    ("xl/webextensions/taskpanes.xml", "application/vnd.ms-office.webextensiontaskpanes+xml", "",
     "http://schemas.microsoft.com/office/2011/relationships/webextensiontaskpanes", "task panes"),
    ("xl/webextensions/webextension1.xml", "application/vnd.ms-office.webextension+xml",
     "xl/webextensions/taskpanes.xml", "http://schemas.microsoft.com/office/2011/relationships/webextension",
     "web extension"),
]


class DroppedParts(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def path(self, name):
        return os.path.join(self.tmp.name, name)

    def open(self, source):
        options = t.LoadOptions()
        warnings = recorded(options)
        book = t.Workbook(source, options)
        return book, warnings()

    def dropped(self, warnings):
        """The (part, kind) pairs the warnings name; every warning must be of that form."""
        out = []
        for kind, text in warnings:
            self.assertEqual(kind, t.WarningType.LIMITATION, text)
            self.assertTrue(text.startswith('the part "') and text.endswith(") is not kept: a save leaves it out"), text)
            part, _, rest = text[len('the part "'):].partition('" (')
            out.append((part, rest[:-len(") is not kept: a save leaves it out")]))
        return sorted(out)

    def saved(self, book):
        out = io.BytesIO()
        book.save(out, t.SaveFormat.XLSX)
        return out.getvalue()

    def base(self):
        book = t.Workbook()
        sheet = book.worksheets.get(0)
        sheet.duvov.get("A1").put_value(1)
        sheet.comments.add("B2")
        return self.saved(book)

    def test_what_the_engine_keeps_gives_no_warning(self):
        # The engine's own file: a theme, the properties, a comment with its VML drawing.
        book, warnings = self.open(io.BytesIO(self.base()))
        self.assertEqual(warnings, [])
        self.assertEqual(len(book.worksheets.get(0).comments), 1)

    def test_each_kind_of_part_the_engine_keeps_no_model_of_is_named(self):
        x = "<x/>"
        cases = DROPPED
        package = with_parts(self.base(), [(path, content_type, owner, rel, x)
                                           for path, content_type, owner, rel, _ in cases])
        book, warnings = self.open(io.BytesIO(package))
        self.assertEqual(self.dropped(warnings), sorted((path, kind) for path, _, _, _, kind in cases))
        # What is kept still is.
        self.assertEqual(book.worksheets.get(0).duvov.get("A1").value, 1)
        self.assertEqual(len(book.worksheets.get(0).comments), 1)
        # The save leaves them out, and the file it makes opens without a warning.
        saved = self.saved(book)
        left = set(zipfile.ZipFile(io.BytesIO(saved)).namelist())
        self.assertEqual(left & {path for path, _, _, _, _ in cases}, set())
        self.assertEqual(self.open(io.BytesIO(saved))[1], [])

    def test_a_part_no_reader_takes_is_named_whatever_it_holds(self):
        # No reader takes these parts, so none checks them: XML that no reader could read leaves the
        # workbook readable, each part named as it is when well-formed.
        for name, body in (("cut short", b"<x><y>"), ("a DTD", b"<!DOCTYPE x [<!ENTITY a 'a'>]><x>&a;</x>"),
                           ("a reference to no character", b"<x a='&#0;'/>"), ("tags that do not match", b"<x></y>"),
                           ("a lone surrogate in UTF-16", b"\xff\xfe<\0x\0>\0\x00\xd8<\0/\0x\0>\0")):
            with self.subTest(name):
                package = with_parts(self.base(), [(path, content_type, owner, rel, body)
                                                   for path, content_type, owner, rel, _ in DROPPED])
                book, warnings = self.open(io.BytesIO(package))
                self.assertEqual(self.dropped(warnings), sorted((path, kind) for path, _, _, _, kind in DROPPED))
                self.assertEqual(book.worksheets.get(0).duvov.get("A1").value, 1)

    def test_a_chart_sheet_is_left_out_whole(self):
        # A chart sheet between two worksheets, the second of them active and named by a local name;
        # another local name of the chart sheet.
        chart = ('<chartsheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
                 '<sheetViews><sheetView workbookViewId="0"/></sheetViews></chartsheet>')
        book = t.Workbook()
        book.worksheets.add("Last").duvov.get("A1").put_value(3)
        package = with_parts(self.saved(book), [("xl/chartsheets/sheet9.xml", ML + "chartsheet+xml", WORKBOOK,
                                                 "chartsheet", chart)])
        files = {name: zipfile.ZipFile(io.BytesIO(package)).read(name)
                 for name in zipfile.ZipFile(io.BytesIO(package)).namelist()}
        workbook = files[WORKBOOK].decode()
        first = workbook.index("<sheet ", workbook.index("<sheets>"))
        second = workbook.index("<sheet ", first + 1)
        workbook = workbook[:second] + '<sheet name="Chart1" sheetId="9" r:id="rIdDropped0"/>' + workbook[second:]
        names = ('<definedNames><definedName name="here" localSheetId="2">Last!$A$1</definedName>'
                 '<definedName name="there" localSheetId="1">Sheet1!$A$1</definedName></definedNames>')
        workbook = workbook.replace("</sheets>", "</sheets>" + names, 1)
        workbook = re.sub(r"<workbookView ([^>]*?)/>", r'<workbookView activeTab="2" \1/>', workbook, count=1)
        files[WORKBOOK] = workbook.encode()
        out = io.BytesIO()
        with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as target:
            for name, data in files.items():
                target.writestr(name, data)
        book, warnings = self.open(io.BytesIO(out.getvalue()))
        self.assertEqual([text for _, text in warnings], [
            'the part "xl/chartsheets/sheet9.xml" (chart sheet) is not kept: a save leaves it out',
            'the defined name "there" of the sheet "Chart1", which is not kept, is not kept: a save leaves it out'])
        self.assertEqual([book.worksheets.get(i).name for i in range(len(book.worksheets))], ["Sheet1", "Last"])
        self.assertEqual(book.worksheets.active_sheet_index, 1)
        self.assertEqual(book.worksheets.get(1).duvov.get("A1").value, 3)
        # The save holds the two worksheets and nothing of the chart sheet.
        saved = self.saved(book)
        self.assertFalse([name for name in zipfile.ZipFile(io.BytesIO(saved)).namelist() if "chart" in name])
        again, warnings = self.open(io.BytesIO(saved))
        self.assertEqual(warnings, [])
        self.assertEqual(len(again.worksheets), 2)

    @needs_openpyxl
    def test_drawings_charts_pictures_and_tables_openpyxl_writes(self):
        path = self.path("made.xlsx")
        run_openpyxl(OPENPYXL_SCRIPT, path, self.path("red.png"))
        _, warnings = self.open(path)
        self.assertEqual(self.dropped(warnings), [
            ("xl/charts/chart1.xml", "chart"),
            ("xl/drawings/drawing1.xml", "drawing"),
            ("xl/media/image1.png", "picture"),
            ("xl/tables/table1.xml", "table"),
        ])


if __name__ == "__main__":
    unittest.main()
