"""What Excel's files hold that a reader rarely meets, each in a small package written here by hand as
Excel writes it, opened, saved and read back by the engine and by openpyxl: a sheet entry that names
no part, a form control's picture, a second core properties part, a time-period rule's own formula,
a defined name the engine cannot read, a note's colour by name, hidden columns of no width, a
linked workbook's sheet named with '[', and attribute values holding white space."""

import datetime
import io
import json
import re
import struct
import unittest
import zipfile
import zlib

import orvane.tabrix as t

from tests.python.book_support import OpenedFiles, recorded
from tests.python.file_support import excel_package, has_openpyxl, repacked, run_openpyxl, with_parts

HAS_OPENPYXL = has_openpyxl()

_SML = "application/vnd.openxmlformats-officedocument.spreadsheetml."
_MC = "http://schemas.openxmlformats.org/markup-compatibility/2006"


def attributes(xml, element):
    """The attributes of the first `element` of `xml`, by their names as written."""
    m = re.search(r"<%s(\s[^>]*?)?/?>" % element, xml)
    return None if m is None else dict(re.findall(r'([\w:]+)="([^"]*)"', m.group(1) or ""))


def openpyxl_reads(script, path):
    """What `script` prints as JSON, run by openpyxl over the workbook at `path` (as `wb`)."""
    return json.loads(run_openpyxl("import json, sys, warnings, openpyxl\nwarnings.simplefilter('ignore')\n"
                                   "wb = openpyxl.load_workbook(sys.argv[1])\n" + script, path))


def with_entry(data, name, content):
    """The package `data` with the entry `name` added, holding `content` (text or bytes) as given."""
    out = io.BytesIO(data)
    with zipfile.ZipFile(out, "a") as z:
        z.writestr(name, content)
    return out.getvalue()


def png_pixel():
    """The bytes of a PNG picture of one white pixel."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"\x00\xff\xff\xff")) + chunk(b"IEND", b""))


class Packages(OpenedFiles):
    def opened_with(self, data):
        """The workbook `data` holds, and the texts of the warnings its load gave."""
        options = t.LoadOptions()
        warnings = recorded(options)
        wb = t.Workbook(self.write("source.xlsx", data), options)
        return wb, [text for _, text in warnings()]


class Sheets(Packages):
    def test_a_sheet_entry_naming_no_part_is_left_out_with_its_warning(self):
        # A macro sheet of an older format, listed between two worksheets; the names local to the
        # sheets after it keep their sheets.
        names = ('<definedNames><definedName name="Mine" localSheetId="1">Module1!$A$1</definedName>'
                 '<definedName name="Here" localSheetId="2">Sheet2!$A$1</definedName></definedNames>')
        data = excel_package([("Sheet1", "<sheetData/>"), ("Sheet2", '<sheetData><row r="1"><c r="A1"><v>7</v></c></row></sheetData>')],
                             calc_pr=names)
        data = repacked(data, "xl/workbook.xml", lambda body: body.replace(
            b'<sheet name="Sheet2"', b'<sheet name="Module1" sheetId="3" state="veryHidden" r:id=""/><sheet name="Sheet2"'))
        wb, warnings = self.opened_with(data)
        self.assertEqual(warnings, [
            'the sheet "Module1" of the workbook part names no part (its r:id is empty) and is not kept: a save leaves it out',
            'the defined name "Mine" of the sheet "Module1", which is not kept, is not kept: a save leaves it out'])
        self.assertEqual([wb.worksheets.get(i).name for i in range(len(wb.worksheets))], ["Sheet1", "Sheet2"])
        path = self.saved(wb)
        self.assertNotIn("Module1", self.part(path, "xl/workbook.xml"))
        again = t.Workbook(path)
        self.assertEqual(again.worksheets.get(1).duvov.get("A1").value, 7)
        if HAS_OPENPYXL:
            read = openpyxl_reads("print(json.dumps([wb.sheetnames, [[n.name, n.attr_text, n.localSheetId] "
                                  "for n in wb.defined_names.definedName]]))", path)
            self.assertEqual(read, [["Sheet1", "Sheet2"], [["Here", "Sheet2!$A$1", 1]]])


class Parts(Packages):
    def test_a_form_controls_picture_is_named_and_the_background_kept(self):
        # A button whose picture its controlPr names, on a sheet with a background picture.
        controls = ('<mc:AlternateContent xmlns:mc="%s"><mc:Choice Requires="x14"><controls><mc:AlternateContent '
                    'xmlns:mc="%s"><mc:Choice Requires="x14"><control shapeId="1025" r:id="rId2" name="Button 1">'
                    '<controlPr defaultSize="0" print="0" autoFill="0" autoPict="0" macro="[0]!Macro1" r:id="rId3">'
                    '<anchor moveWithCells="1" sizeWithCells="1"><from><xdr:col xmlns:xdr="http://schemas.openxmlformats.org/'
                    'drawingml/2006/spreadsheetDrawing">1</xdr:col></from></anchor></controlPr></control></mc:Choice>'
                    '</mc:AlternateContent></controls></mc:Choice></mc:AlternateContent>') % (_MC, _MC)
        sheet = '<sheetData/><legacyDrawing r:id="rId1"/><picture r:id="rId4"/>' + controls
        data = with_parts(
            excel_package([("Sheet1", sheet)]),
            {"xl/drawings/vmlDrawing1.vml": "<xml/>", "xl/media/image1.emf": "EMF",
             "xl/ctrlProps/ctrlProp1.xml": '<formControlPr xmlns="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main" '
                                          'objectType="Button" lockText="1"/>'},
            {"xl/ctrlProps/ctrlProp1.xml": "application/vnd.ms-excel.controlproperties+xml"},
            {"vml": "application/vnd.openxmlformats-officedocument.vmlDrawing", "emf": "image/x-emf", "png": "image/png"},
            {"xl/worksheets/_rels/sheet1.xml.rels": [("rId1", "vmlDrawing", "../drawings/vmlDrawing1.vml"),
                                                     ("rId2", "ctrlProp", "../ctrlProps/ctrlProp1.xml"),
                                                     ("rId3", "image", "../media/image1.emf"),
                                                     ("rId4", "image", "../media/image2.png")]})
        wb, warnings = self.opened_with(with_entry(data, "xl/media/image2.png", png_pixel()))
        dropped = sorted(re.findall(r'^the part "([^"]+)" \(([^)]+)\) is not kept', w)[0] for w in warnings)
        self.assertEqual(dropped, [("xl/ctrlProps/ctrlProp1.xml", "form control"), ("xl/drawings/vmlDrawing1.vml", "VML drawing"),
                                   ("xl/media/image1.emf", "picture")])
        with zipfile.ZipFile(self.saved(wb)) as z:
            self.assertEqual([z.read(n) for n in z.namelist() if n.startswith("xl/media/")], [png_pixel()])

    CORE = ('<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" '
            'xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" '
            'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><dc:creator>%s</dc:creator>'
            '<dcterms:created xsi:type="dcterms:W3CDTF">%s</dcterms:created></cp:coreProperties>')

    def test_the_core_properties_of_the_standard_relationship_are_read(self):
        standard = "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties"
        misspelt = "http://schemas.openxmlformats.org/officedocument/2006/relationships/metadata/core-properties"
        kind = "application/vnd.openxmlformats-package.core-properties+xml"
        right = self.CORE % ("Ann", "2020-01-02T03:04:05Z")
        wrong = self.CORE % ("Old template", "2001-01-01T00:00:00Z")
        # The package's relationships are listed by name: the misspelt one after the standard, then before.
        for parts in ({"docProps/core.xml": (kind, standard, right), "docProps/core2.xml": (kind, misspelt, wrong)},
                      {"docProps/core.xml": (kind, misspelt, wrong), "docProps/core2.xml": (kind, standard, right)}):
            misspelt_part = [name for name, (_, rel, _) in parts.items() if rel == misspelt][0]
            with self.subTest(misspelt=misspelt_part):
                wb, warnings = self.opened_with(excel_package([("S", "<sheetData/>")], package_parts=parts))
                self.assertEqual(warnings, ['the part "%s" (core properties of a relationship of the type "%s" beside '
                                            'the standard one) is not kept: a save leaves it out' % (misspelt_part, misspelt)])
                properties = wb.built_in_document_properties
                self.assertEqual((properties.author, properties.created_time.year), ("Ann", 2020))
                if HAS_OPENPYXL:
                    read = openpyxl_reads("print(json.dumps([wb.properties.creator, wb.properties.created.isoformat()]))",
                                          self.saved(wb))
                    self.assertEqual(read, ["Ann", "2020-01-02T03:04:05"])


class Rules(Packages):
    STYLES = ('<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts><fills count="2"><fill>'
              '<patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>'
              '<borders count="1"><border/></borders><cellStyleXfs count="1"><xf/></cellStyleXfs><cellXfs count="1">'
              '<xf xfId="0"/></cellXfs><dxfs count="1"><dxf><font><b/></font></dxf></dxfs>')

    def test_a_time_period_rule_keeps_its_formula_until_its_period_is_set(self):
        # As another program wrote the rule: false for 10 December on 15 January, which the file's
        # program does not read (it tells the period by its name).
        formula = "AND(MONTH(A1)=MONTH(TODAY())-1,OR(YEAR(A1)=YEAR(TODAY()),AND(MONTH(A1)=1,YEAR(A1)=YEAR(TODAY())-1)))"
        sheet = ('<sheetData/><conditionalFormatting sqref="A1:A5"><cfRule type="timePeriod" dxfId="0" priority="1" '
                 'timePeriod="lastMonth"><formula>%s</formula></cfRule></conditionalFormatting>' % formula)
        wb, warnings = self.opened_with(excel_package([("S", sheet)], styles=self.STYLES))
        self.assertEqual(warnings, [])
        written = lambda: re.search(r"<formula>([^<]*)</formula>", self.part(self.saved(wb), "xl/worksheets/sheet1.xml")).group(1)
        self.assertEqual(written(), formula)
        if HAS_OPENPYXL:
            read = openpyxl_reads("print(json.dumps([[r.type, r.timePeriod, r.formula] for cf in wb.active.conditional_formatting "
                                  "for r in cf.rules]))", self.path("saved.xlsx"))
            self.assertEqual(read, [["timePeriod", "lastMonth", [formula]]])
        # A day of last month shows the rule's format whatever the file's formula says.
        today = datetime.date.today()
        last_month = (today.replace(day=1) - datetime.timedelta(days=1)).replace(day=10)
        cells = wb.worksheets.get(0).duvov
        cells.get("A1").put_value(datetime.datetime(last_month.year, last_month.month, last_month.day))
        self.assertTrue(cells.get("A1").get_display_style().font.is_bold)
        rule = wb.worksheets.get(0).conditional_formattings[0][0]
        rule.time_period = t.TimePeriodType.NEXT_MONTH
        self.assertEqual(written(), "AND(MONTH(A1)=MONTH(EDATE(TODAY(),1)),YEAR(A1)=YEAR(EDATE(TODAY(),1)))")


class Names(Packages):
    def test_formulas_using_a_name_left_out_keep_their_values(self):
        names = '<definedNames><definedName name="CommissionTotal">SUM(Sheet1!$B$1:$B$2</definedName></definedNames>'
        sheet = ('<sheetData><row r="1"><c r="A1"><f t="array" ref="A1">CommissionTotal</f><v>42</v></c>'
                 '<c r="B1"><f>CommissionTotal*2</f><v>84</v></c><c r="C1"><f>SUM(1,2)</f><v>3</v></c></row></sheetData>')
        wb, warnings = self.opened_with(excel_package([("Sheet1", sheet)], calc_pr=names))
        self.assertEqual(len(warnings), 1)
        self.assertTrue(warnings[0].startswith('the defined name "CommissionTotal" was left out: '), warnings)
        self.assertTrue(warnings[0].endswith(": the formulas that use it keep their values"), warnings)
        cells = wb.worksheets.get(0).duvov
        self.assertEqual([(cells.get(c).formula, cells.get(c).value) for c in ("A1", "B1", "C1")],
                         [(None, 42), (None, 84), ("=SUM(1,2)", 3)])
        path = self.saved(wb)
        self.assertNotIn("CommissionTotal", self.part(path, "xl/worksheets/sheet1.xml"))
        if HAS_OPENPYXL:
            read = openpyxl_reads("print(json.dumps([wb.active[c].value for c in ('A1', 'B1', 'C1')]))", path)
            self.assertEqual(read, [42, 84, "=SUM(1,2)"])


class SheetParts(Packages):
    NOTE = ('<comments xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><authors><author>Ann</author>'
            '</authors><commentList><comment ref="B2" authorId="0"><text><r><t>a note</t></r></text></comment>'
            '</commentList></comments>')
    DRAWING = ('<xml xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office" '
               'xmlns:x="urn:schemas-microsoft-com:office:excel"><v:shapetype id="_x0000_t202" coordsize="21600,21600" '
               'o:spt="202" path="m,l,21600r21600,l21600,xe"/><v:shape id="_x0000_s1025" type="#_x0000_t202" '
               'style="position:absolute;margin-left:59.25pt;margin-top:1.5pt;width:108pt;height:59.25pt;z-index:1;'
               'visibility:hidden" fillcolor="%s" o:insetmode="auto"><v:fill color2="%s"/><x:ClientData ObjectType="Note">'
               '<x:Anchor>2, 15, 0, 10, 4, 15, 4, 4</x:Anchor><x:Row>1</x:Row><x:Column>1</x:Column></x:ClientData>'
               '</v:shape></xml>')

    def test_a_notes_colour_is_written_as_the_file_named_it(self):
        for fill in ("infoBackground", "infoBackground [80]", "#98fe97 [42]", "#98FE97", "#98fe97"):
            with self.subTest(fill=fill):
                data = with_parts(
                    excel_package([("Sheet1", '<sheetData/><legacyDrawing r:id="rId2"/>')]),
                    {"xl/comments1.xml": self.NOTE, "xl/drawings/vmlDrawing1.vml": self.DRAWING % (fill, fill)},
                    {"xl/comments1.xml": _SML + "comments+xml"},
                    {"vml": "application/vnd.openxmlformats-officedocument.vmlDrawing"},
                    {"xl/worksheets/_rels/sheet1.xml.rels": [("rId1", "comments", "../comments1.xml"),
                                                             ("rId2", "vmlDrawing", "../drawings/vmlDrawing1.vml")]})
                wb, warnings = self.opened_with(data)
                self.assertEqual(warnings, [])
                with zipfile.ZipFile(self.saved(wb)) as z:
                    drawing = [z.read(n).decode() for n in z.namelist() if n.endswith(".vml")][0]
                self.assertEqual(attributes(drawing, "v:shape")["fillcolor"], fill)

    def test_hidden_columns_of_no_width_keep_it(self):
        sheet = ('<cols><col min="2" max="2" width="20.7109375" customWidth="1"/>'
                 '<col min="15" max="18" width="0" hidden="1" customWidth="1"/></cols><sheetData/>')
        wb, warnings = self.opened_with(excel_package([("S", sheet)]))
        self.assertEqual(warnings, [])
        columns = re.findall(r"<col [^>]*>", self.part(self.saved(wb), "xl/worksheets/sheet1.xml"))
        self.assertEqual(columns, ['<col min="2" max="2" width="20.7109375" customWidth="1"/>',
                                   '<col min="15" max="18" width="0" hidden="1" customWidth="1"/>'])
        if HAS_OPENPYXL:
            read = openpyxl_reads("d = wb.active.column_dimensions['O']\n"
                                  "print(json.dumps([d.min, d.max, d.width, d.hidden]))", self.path("saved.xlsx"))
            self.assertEqual(read, [15, 18, 0, True])
        # Shown again, such a column takes the standard width.
        column = wb.worksheets.get(0).duvov.columns.get_column_by_index(15)
        self.assertEqual((column.is_hidden, column.width), (True, 0))
        column.is_hidden = False
        self.assertEqual(column.width, wb.worksheets.get(0).duvov.standard_width)


class Links(Packages):
    LINK = ('<externalLink xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
            'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><externalBook r:id="rId1">'
            '<sheetNames><sheetName val="[AC 6 IIS Burd"/><sheetName val="Plain"/></sheetNames><definedNames>'
            '<definedName name="Rate" refersTo="=\'[AC 6 IIS Burd\'!$B$2"/></definedNames><sheetDataSet>'
            '<sheetData sheetId="0"><row r="2"><cell r="B2"><v>7</v></cell></row></sheetData><sheetData sheetId="1"/>'
            '</sheetDataSet></externalBook></externalLink>')

    def test_a_linked_sheet_named_with_a_bracket_keeps_its_link_and_names(self):
        sheet = ('<sheetData><row r="1"><c r="A1"><f>\'[1][AC 6 IIS Burd\'!B2*2</f><v>14</v></c>'
                 '<c r="B1"><f>Burd+[1]!Rate</f><v>14</v></c></row></sheetData>')
        book = ('<externalReferences><externalReference r:id="rId9"/></externalReferences><definedNames>'
                '<definedName name="Burd">\'[1][AC 6 IIS Burd\'!$B$2</definedName></definedNames>')
        data = with_parts(
            excel_package([("S", sheet)], calc_pr=book),
            {"xl/externalLinks/externalLink1.xml": self.LINK},
            {"xl/externalLinks/externalLink1.xml": _SML + "externalLink+xml"},
            rels={"xl/_rels/workbook.xml.rels": [("rId9", "externalLink", "externalLinks/externalLink1.xml")]})
        data = with_entry(data, "xl/externalLinks/_rels/externalLink1.xml.rels",
                          '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship '
                          'Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/externalLinkPath" '
                          'Target="Burden.xlsx" TargetMode="External"/></Relationships>')
        wb, warnings = self.opened_with(data)
        self.assertEqual(warnings, [])
        formulas = {"A1": "='[1][AC 6 IIS Burd'!B2*2", "B1": "=Burd+[1]!Rate"}

        def check(book):
            cells = book.worksheets.get(0).duvov
            cells.get("A2").put_value(1)  # the links' values are read again
            self.assertEqual({c: (cells.get(c).formula, cells.get(c).value) for c in formulas},
                             {"A1": (formulas["A1"], 14), "B1": (formulas["B1"], 14)})
            self.assertEqual(book.worksheets.names.get("Burd").refers_to, "='[1][AC 6 IIS Burd'!$B$2")

        check(wb)
        path = self.saved(wb)
        check(t.Workbook(path))
        if HAS_OPENPYXL:
            read = openpyxl_reads("link = wb._external_links[0].externalBook\n"
                                  "print(json.dumps([link.sheetNames.sheetName, [n.refersTo for n in link.definedNames], "
                                  "wb.active['A1'].value, wb.defined_names['Burd'].attr_text]))", path)
            self.assertEqual(read, [["[AC 6 IIS Burd", "Plain"], ["='[AC 6 IIS Burd'!$B$2"], formulas["A1"],
                                    "'[1][AC 6 IIS Burd'!$B$2"])


class AttributeValues(Packages):
    def test_white_space_in_attribute_values_reads_as_xml_normalises_it(self):
        # A raw tab, line feed and CR LF are each a space; those written as references stay.
        value = "a\tb\nc\r\nd&#9;e&#10;f&#13;g"
        read = "a b c d\te\nf\rg"
        sheet = ('<sheetData/><dataValidations count="1"><dataValidation type="list" allowBlank="1" showInputMessage="1" '
                 'prompt="%s" sqref="A1"><formula1>"x,y"</formula1></dataValidation></dataValidations><hyperlinks>'
                 '<hyperlink ref="B1" location="S!A1" tooltip="%s" display="go"/></hyperlinks>') % (value, value)
        names = '<definedNames><definedName name="N" comment="%s">S!$A$1</definedName></definedNames>' % value

        def values(book):
            ws = book.worksheets.get(0)
            return [ws.validations[0].input_message, ws.hyperlinks[0].screen_tip, book.worksheets.names.get("N").comment]

        wb, warnings = self.opened_with(excel_package([("S", sheet)], calc_pr=names))
        self.assertEqual(warnings, [])
        self.assertEqual(values(wb), [read] * 3)
        path = self.saved(wb)
        self.assertEqual(values(t.Workbook(path)), [read] * 3)
        if HAS_OPENPYXL:
            got = openpyxl_reads("ws = wb.active\nprint(json.dumps([ws.data_validations.dataValidation[0].prompt, "
                                 "ws['B1'].hyperlink.tooltip]))", path)
            self.assertEqual(got, [read] * 2)


if __name__ == "__main__":
    unittest.main()
