"""Links to other workbooks through files: a link openpyxl wrote (its file, sheets, names and kept
values) read, recalculated from the values it keeps, saved, and read back by openpyxl, by
LibreOffice where it is installed, and by the engine; links added and removed from Python."""

import io
import json
import os
import shutil
import subprocess
import tempfile
import unittest
import xml.dom.minidom
import zipfile

import orvane.tabrix as t

from tests.python.support import clr_error, soffice_command
from tests.python.book_support import recorded
from tests.python.file_support import needs_openpyxl, run_openpyxl, system_env


TARGET = "../data/prices & <co>.xlsx"
FORMULAS = {
    "A1": "=[1]Prices!B2*2",
    "A2": "=SUM([1]Prices!B2:B3)+B1",
    "A3": "='[1]Other sheet'!A1&\"!\"",
    "A4": "=[1]!Rate",
    "A5": "=[1]Prices!Z99",
}

# Writes an openpyxl workbook with one link (TARGET: sheets "Prices" with B2 = 10, B3 = 32 and
# "Other sheet" with A1 = "hi", the name Rate for Prices!$B$3, or the names of argv[4] (JSON)) and
# the formulas of argv[2] (JSON).
# As openpyxl writes a link made this way, its book names no relationship: the part has one.
MAKE_SCRIPT = r'''
import json, sys
import openpyxl
from openpyxl.packaging.relationship import Relationship
from openpyxl.workbook.external_link.external import (ExternalBook, ExternalCell, ExternalDefinedName,
    ExternalLink, ExternalRow, ExternalSheetData, ExternalSheetDataSet, ExternalSheetNames)
wb = openpyxl.Workbook()
ws = wb.active
for cell, formula in json.loads(sys.argv[2]).items():
    ws[cell] = formula
ws["B1"] = 1
rows = [ExternalRow(r=2, cell=[ExternalCell(r="B2", v="10")]), ExternalRow(r=3, cell=[ExternalCell(r="B3", v="32")])]
book = ExternalBook(sheetNames=ExternalSheetNames(sheetName=["Prices", "Other sheet"]),
    definedNames=[ExternalDefinedName(**n) for n in json.loads(sys.argv[4] if len(sys.argv) > 4 else
                                                                '[{"name": "Rate", "refersTo": "=Prices!$B$3"}]')],
    sheetDataSet=ExternalSheetDataSet(sheetData=[ExternalSheetData(sheetId=0, row=rows),
        ExternalSheetData(sheetId=1, row=[ExternalRow(r=1, cell=[ExternalCell(r="A1", t="str", v="hi")])])]))
link = ExternalLink(externalBook=book)
link.file_link = Relationship(type="externalLinkPath", Target=sys.argv[3], TargetMode="External")
wb._external_links.append(link)
wb.save(sys.argv[1])
'''

# Prints the links openpyxl reads (target, sheet names, names) and the first sheet's formulas.
READ_SCRIPT = r'''
import json, sys
import openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
links = [[l.file_link.Target, l.file_link.TargetMode, l.externalBook.sheetNames.sheetName,
          [[n.name, n.refersTo] for n in l.externalBook.definedNames]] for l in wb._external_links]
print(json.dumps({"links": links, "formulas": {c.coordinate: c.value for row in wb.active.iter_rows() for c in row
                                                if isinstance(c.value, str)}}))
'''

EXPECTED = {"A1": 20, "A2": 43, "A3": "hi!", "A4": 32, "A5": "#REF!"}


def shown(cell):
    v = cell.value
    return v if not isinstance(v, float) or v != int(v) else int(v)


@needs_openpyxl
class ThroughFiles(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.source = self.path("made.xlsx")
        run_openpyxl(MAKE_SCRIPT, self.source, json.dumps(FORMULAS), TARGET)

    def path(self, name):
        return os.path.join(self.tmp.name, name)

    def check_book(self, wb, values=EXPECTED):
        cells = wb.worksheets.get(0).duvov
        self.assertEqual({name: cells.get(name).formula for name in FORMULAS}, FORMULAS)
        self.assertEqual({name: shown(cells.get(name)) for name in values}, values)
        links = wb.worksheets.external_links
        self.assertEqual(links.count, 1)
        self.assertEqual((links[0].data_source, links[0].is_referred, links[0].is_visible), (TARGET, True, True))

    def test_read_recalculated_saved_and_read_back(self):
        options = t.LoadOptions()
        warnings = recorded(options)
        wb = t.Workbook(self.source, options)
        self.assertEqual(warnings(), [])
        self.check_book(wb)
        cells = wb.worksheets.get(0).duvov
        cells.get("B1").put_value(5)
        self.assertEqual(shown(cells.get("A2")), 47)
        saved = self.path("saved.xlsx")
        wb.save(saved)
        read = json.loads(run_openpyxl(READ_SCRIPT, saved))
        self.assertEqual(read["links"], [[TARGET, "External", ["Prices", "Other sheet"], [["Rate", "=Prices!$B$3"]]]])
        self.assertEqual({k: v for k, v in read["formulas"].items() if k in FORMULAS}, FORMULAS)
        with zipfile.ZipFile(saved) as package:
            rels = package.read("xl/externalLinks/_rels/externalLink1.xml.rels").decode()
            book = xml.dom.minidom.parseString(package.read("xl/workbook.xml"))
            types = package.read("[Content_Types].xml").decode()
        self.assertIn('Target="../data/prices &amp; &lt;co&gt;.xlsx"', rels)
        self.assertEqual([n.localName for n in book.documentElement.childNodes
                          if n.localName in ("sheets", "externalReferences", "definedNames", "calcPr")],
                         ["sheets", "externalReferences", "calcPr"])
        self.assertIn('PartName="/xl/externalLinks/externalLink1.xml"', types)
        again = t.Workbook(saved)
        self.check_book(again, dict(EXPECTED, A2=47))

    def test_precedents_name_the_linked_areas(self):
        cells = t.Workbook(self.source).worksheets.get(0).duvov
        areas = cells.get("A2").get_precedents()
        got = [(a.is_external_link, a.external_file_name, a.sheet_name, a.is_area, a.start_row, a.end_row,
                a.start_column, a.get_values()) for a in areas]
        self.assertEqual(got, [(True, TARGET, "Prices", True, 1, 2, 1, [[10], [32]]),
                               (False, None, "Sheet", False, 0, 0, 1, 1)])
        linked = cells.get("A3").get_precedents()[0]
        self.assertEqual((linked.sheet_name, linked.get_value(0, 0)), ("Other sheet", "hi"))
        # A cell the link keeps nothing of reads as formulas read it.
        self.assertEqual(cells.get("A5").get_precedents()[0].get_values(), "#REF!")

    def test_a_save_sorts_the_links_names_when_asked(self):
        names = [{"name": "rate", "refersTo": "=Prices!$B$3"}, {"name": "Beta", "refersTo": "=Prices!$B$2", "sheetId": 0},
                 {"name": "alpha", "refersTo": "=Prices!$B$2"}, {"name": "Gamma", "refersTo": "=Prices!$B$3"}]
        source = self.path("names.xlsx")
        run_openpyxl(MAKE_SCRIPT, source, json.dumps({"A1": "=[1]!rate+[1]!Gamma"}), TARGET, json.dumps(names))
        wb = t.Workbook(source)
        # the linked book's names first, then each sheet's, ignoring case
        for sort, order in [(False, ["rate", "Beta", "alpha", "Gamma"]), (True, ["alpha", "Gamma", "rate", "Beta"])]:
            with self.subTest(sort=sort):
                options = t.OoxmlSaveOptions()
                options.sort_external_names = sort
                self.assertEqual(options.sort_external_names, sort)
                saved = self.path("sorted.xlsx")
                wb.save(saved, options)
                read = json.loads(run_openpyxl(READ_SCRIPT, saved))
                self.assertEqual([n for n, _ in read["links"][0][3]], order)
                self.assertEqual(shown(t.Workbook(saved).worksheets.get(0).duvov.get("A1")), 64)

    def test_libreoffice_reads_what_is_saved(self):
        if not shutil.which("soffice"):
            self.skipTest("LibreOffice (soffice) is not installed")
        saved = self.path("saved.xlsx")
        t.Workbook(self.source).save(saved)
        out = self.path("lo")
        subprocess.run(soffice_command(self.path("profile"), "--convert-to", "xlsx", "--outdir", out, saved),
                       env=system_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=180, check=True)
        # LibreOffice keeps the link and its values, not the linked workbook's names.
        wb = t.Workbook(os.path.join(out, "saved.xlsx"))
        cells = wb.worksheets.get(0).duvov
        self.assertEqual({n: cells.get(n).formula for n in ("A1", "A2", "A3")},
                         {n: FORMULAS[n] for n in ("A1", "A2", "A3")})
        self.assertEqual({n: shown(cells.get(n)) for n in ("A1", "A2", "A3")}, {"A1": 20, "A2": 43, "A3": "hi!"})
        cells.get("B1").put_value(2)
        self.assertEqual(shown(cells.get("A2")), 44)
        self.assertEqual(wb.worksheets.external_links.count, 1)

    def test_a_link_not_kept_leaves_its_place(self):
        # A second link, to a DDE server, ahead of the workbook link: formulas naming [2] name the
        # workbook, which becomes [1]; the one naming the DDE link keeps its value.
        with zipfile.ZipFile(self.source) as package:
            parts = {n: package.read(n) for n in package.namelist()}
        parts["xl/externalLinks/externalLink2.xml"] = (
            b'<externalLink xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
            b'<ddeLink ddeService="srv" ddeTopic="t"/></externalLink>')
        parts["[Content_Types].xml"] = parts["[Content_Types].xml"].replace(
            b"</Types>", b'<Override PartName="/xl/externalLinks/externalLink2.xml" ContentType="application/'
            b'vnd.openxmlformats-officedocument.spreadsheetml.externalLink+xml"/></Types>')
        parts["xl/_rels/workbook.xml.rels"] = parts["xl/_rels/workbook.xml.rels"].replace(
            b"</Relationships>", b'<Relationship Type="http://schemas.openxmlformats.org/officeDocument/2006/'
            b'relationships/externalLink" Target="/xl/externalLinks/externalLink2.xml" Id="rId99"/></Relationships>')
        refs = b'<externalReference xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
        parts["xl/workbook.xml"] = parts["xl/workbook.xml"].replace(
            b"<externalReferences>", b"<externalReferences>" + refs + b'r:id="rId99"/>')
        sheet = parts["xl/worksheets/sheet1.xml"].decode()
        sheet = sheet.replace("[1]", "[2]").replace("<f>[2]Prices!Z99</f><v></v>", "<f>[1]!x</f><v>7</v>")
        # A shared formula's follower names the workbook link by its new place too.
        sheet = sheet.replace("</sheetData>", '<row r="20"><c r="A20"><f t="shared" ref="A20:A21" si="7">[2]Prices!B2*3'
                              '</f><v>30</v></c></row><row r="21"><c r="A21"><f t="shared" si="7"/><v>0</v></c></row>'
                              "</sheetData>")
        parts["xl/worksheets/sheet1.xml"] = sheet.encode()
        data = io.BytesIO()
        with zipfile.ZipFile(data, "w") as package:
            for name, content in parts.items():
                package.writestr(name, content)
        options = t.LoadOptions()
        warnings = recorded(options)
        wb = t.Workbook(io.BytesIO(data.getvalue()), options)
        said = [text for _, text in warnings()]
        self.assertEqual(len(said), 2, said)
        self.assertIn('"xl/externalLinks/externalLink2.xml" is not kept (it is a link to a DDE server', said[0])
        self.assertIn("cell A5: the formula =[1]!x is kept as its value", said[1])
        cells = wb.worksheets.get(0).duvov
        self.assertEqual((cells.get("A1").formula, shown(cells.get("A1"))), ("=[1]Prices!B2*2", 20))
        self.assertEqual((cells.get("A5").formula, cells.get("A5").value), (None, 7))
        self.assertEqual((cells.get("A20").formula, cells.get("A21").formula), ("=[1]Prices!B2*3", "=[1]Prices!B3*3"))

    def test_a_bad_link_part_is_left_out_with_a_warning(self):
        with zipfile.ZipFile(self.source) as package:
            parts = {n: package.read(n) for n in package.namelist()}
        part = "xl/externalLinks/externalLink1.xml"
        good = parts[part].decode()
        for bad, said in [
            (good.replace('r="B2"', 'r="B0"'), 'it keeps a value of the cell "B0"'),
            (good.replace('sheetId="1"', 'sheetId="7"'), "it keeps values of a sheet it does not list"),
            (good.replace("<v>10</v>", "<v>1e999</v>"), 'it keeps "1e999" as a number'),
            (good.replace('<definedName name="Rate"', '<definedName sheetId="5" name="Rate"'),
             'the name "Rate" names a sheet it does not list'),
            (good.replace('<sheetName val="Prices"/>', '<sheetName val=""/>'), "cannot be empty"),
            ('<externalLink xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"/>',
             "it holds no link to a workbook"),
        ]:
            with self.subTest(said=said):
                data = io.BytesIO()
                with zipfile.ZipFile(data, "w") as package:
                    for name, content in parts.items():
                        package.writestr(name, bad.encode() if name == part else content)
                options = t.LoadOptions()
                warnings = recorded(options)
                wb = t.Workbook(io.BytesIO(data.getvalue()), options)
                first = warnings()[0][1]
                self.assertIn('the external link part "%s" is not kept (' % part, first)
                self.assertIn(said, first)
                self.assertEqual(wb.worksheets.external_links.count, 0)
                self.assertIsNone(wb.worksheets.get(0).duvov.get("A1").formula)

class FromPython(unittest.TestCase):
    def setUp(self):
        self.wb = t.Workbook()
        self.links = self.wb.worksheets.external_links
        self.cells = self.wb.worksheets.get(0).duvov

    def test_formulas_name_links_by_place(self):
        self.links.add("a.xlsx", ["Data"])
        self.links.add("b.xlsx", ["Data"])
        self.links[1].add_external_name("Rate", "=Data!$A$1")
        self.cells.get("A1").formula = "=[2]Data!A1+[1]Data!A1"
        self.cells.get("A2").formula = "=[2]!Rate"
        self.cells.get("A4").formula = "=1+1"
        self.assertEqual([self.links[i].is_referred for i in (0, 1)], [True, True])
        self.assertEqual([self.cells.get(n).contains_external_link for n in ("A1", "A2", "A4")], [True, True, False])
        # Nothing is kept for the new links' cells.
        self.assertEqual(self.cells.get("A1").value, "#REF!")
        self.links.remove_at(0)
        self.assertEqual((self.cells.get("A1").formula, self.cells.get("A2").formula),
                         ("=[1]Data!A1+#REF!A1", "=[1]!Rate"))
        for refused in ("=[2]Data!A1", "=[1]Nope!A1"):
            self.assertIn("System.ArgumentException", clr_error(self, setattr, self.cells.get("A3"), "formula", refused))

    def test_removed_as_local_names_this_workbooks_sheet(self):
        self.wb.worksheets.add("Data").duvov.get("A1").put_value(4)
        self.links.add("a.xlsx", ["Data", "Gone"])
        self.cells.get("A1").formula = "=[1]Data!A1*2+[1]Gone!A1"
        self.links.remove_at(0, True)
        self.assertEqual(self.cells.get("A1").formula, "=Data!A1*2+#REF!A1")
        self.links.add("a.xlsx", ["Data"])
        self.cells.get("A2").formula = "=[1]Data!A1"
        self.links.clear(True)
        self.assertEqual((self.cells.get("A2").formula, shown(self.cells.get("A2"))), ("=Data!A1", 4))

    def test_a_link_without_a_file_is_refused(self):
        self.links.add("a.xlsx", ["Data"])
        said = clr_error(self, setattr, self.links[0], "data_source", "")
        self.assertIn("ExternalLink.DataSource: a link names its file", said)
        self.assertEqual(self.links[0].data_source, "a.xlsx")


if __name__ == "__main__":
    unittest.main()
