"""What Excel's files hold that a reader rarely meets, each in a small package written here by hand as
Excel writes it, opened, saved and read back by the engine and by openpyxl: a sheet entry that names
no part, a form control's picture, a second core properties part, a time-period rule's own formula,
a defined name the engine cannot read, a note's colour by name, hidden columns of no width, a
linked workbook's sheet named with '[', an OLE link's formulas, and attribute values holding white
space."""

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
            'the sheet "Module1" of the workbook part leads to no worksheet (its r:id is empty) and is not kept: a save leaves it out',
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


_REL_TYPE = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
_STYLES_TYPE = _SML + "styles+xml"
_NOTE = ('<comments xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><authors><author>Ann</author>'
         '</authors><commentList><comment ref="B2" authorId="0"><text><r><t>a note</t></r></text></comment>'
         '</commentList></comments>')
_LINK = ('<externalLink xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
         'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><externalBook r:id="rId1">'
         '<sheetNames><sheetName val="S"/></sheetNames><sheetDataSet><sheetData sheetId="0"><row r="1"><cell r="A1">'
         '<v>7</v></cell></row></sheetData></sheetDataSet></externalBook></externalLink>')
_LINK_RELS = ('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship '
              'Id="rId1" Type="%s" Target="Other.xlsx" TargetMode="External"/></Relationships>')


def one_font_styles(font, size):
    """The content of a styles part as Excel writes it whose normal font is `font` of `size` points."""
    return ('<fonts count="1"><font><sz val="%d"/><name val="%s"/></font></fonts><fills count="1"><fill>'
            '<patternFill patternType="none"/></fill></fills><borders count="1"><border/></borders>'
            '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
            '<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>'
            '<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>' % (size, font))


def note_drawing(client_data, shape_style="width:108pt;height:59.25pt", fill='fillcolor="#ffffe1"', inside=""):
    """A legacy drawing of one note's shape, as Excel writes it, with the client data given."""
    return ('<xml xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office" '
            'xmlns:x="urn:schemas-microsoft-com:office:excel"><v:shape id="_x0000_s1025" type="#_x0000_t202" '
            'style="position:absolute;margin-left:59.25pt;margin-top:1.5pt;%s;z-index:1;visibility:hidden" %s '
            'o:insetmode="auto">%s<x:ClientData ObjectType="Note">%s</x:ClientData></v:shape></xml>'
            % (shape_style, fill, inside, client_data))


def referring_package(drawing=None):
    """A package whose every reference leads to its part: Sheet2 with a note (its comments part and
    VML drawing) and a background picture, the shared strings and styles, the core properties and a
    linked workbook."""
    sheet2 = '<sheetData><row r="1"><c r="A1"><f>[1]S!A1</f><v>7</v></c></row></sheetData><legacyDrawing r:id="rId2"/><picture r:id="rId3"/>'
    styles = one_font_styles("Calibri", 11)
    core = Parts.CORE % ("Ann", "2020-01-02T03:04:05Z")
    data = excel_package(
        [("Sheet1", '<sheetData><row r="1"><c r="A1" t="s"><v>0</v></c></row></sheetData>'), ("Sheet2", sheet2)],
        strings=["<t>text</t>"], styles=styles, calc_pr='<externalReferences><externalReference r:id="rId5"/></externalReferences>',
        package_parts={"docProps/core.xml": ("application/vnd.openxmlformats-package.core-properties+xml",
                                             "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties", core)})
    data = with_parts(
        data, {"xl/comments1.xml": _NOTE, "xl/drawings/vmlDrawing1.vml": drawing or note_drawing("<x:Row>1</x:Row><x:Column>1</x:Column>"),
               "xl/externalLinks/externalLink1.xml": _LINK,
               "xl/externalLinks/_rels/externalLink1.xml.rels": _LINK_RELS % (_REL_TYPE + "externalLinkPath")},
        {"xl/comments1.xml": _SML + "comments+xml", "xl/externalLinks/externalLink1.xml": _SML + "externalLink+xml"},
        {"vml": "application/vnd.openxmlformats-officedocument.vmlDrawing", "png": "image/png"},
        {"xl/_rels/workbook.xml.rels": [("rId5", "externalLink", "externalLinks/externalLink1.xml")],
         "xl/worksheets/_rels/sheet2.xml.rels": [("rId1", "comments", "../comments1.xml"),
                                                 ("rId2", "vmlDrawing", "../drawings/vmlDrawing1.vml"),
                                                 ("rId3", "image", "../media/image1.png")]})
    return with_entry(data, "xl/media/image1.png", png_pixel())


def relationship_edited(rels_part, rid, target=None, external=False):
    """An edit of the relationship `rid` of `rels_part`: its target, made external or not."""
    def element(m):
        text = m.group(0)
        if target is not None:
            text = re.sub(r'Target="[^"]*"', 'Target="%s"' % target, text)
        return text.replace("/>", ' TargetMode="External"/>') if external else text

    def edit(body):
        return re.sub(r'<Relationship Id="%s"[^>]*/>' % rid, element, body.decode()).encode()
    return lambda data: repacked(data, rels_part, edit)


def rid_edited(part, old, new):
    """An edit of `part` that gives the reference r:id="old" the id `new`."""
    return lambda data: repacked(data, part, lambda body: body.replace(b'r:id="%s"' % old.encode(), b'r:id="%s"' % new.encode(), 1))


class References(Packages):
    BOOK_RELS, SHEET_RELS = "xl/_rels/workbook.xml.rels", "xl/worksheets/_rels/sheet2.xml.rels"
    # kind: how a warning names the reference, its relationships part and id, the part that names it
    # by id (None: found by its type), what it leads to, a relationship of another type there, and
    # what is left of the book when it is left out
    KINDS = {
        "sheet": ('the sheet "Sheet2" of the workbook part', BOOK_RELS, "rId2", "xl/workbook.xml", "worksheet",
                  "rId4", " and is not kept: a save leaves it out",
                  lambda wb: [wb.worksheets.get(i).name for i in range(len(wb.worksheets))] == ["Sheet1"]),
        "styles": ('the styles relationship "rId4" of the workbook part', BOOK_RELS, "rId4", None, "styles part", None,
                   " and is not read: the cells take the default style", lambda wb: True),
        "shared strings": ('the shared strings relationship "rId3" of the workbook part', BOOK_RELS, "rId3", None,
                           "shared strings part", None, " and is not read: the cells naming its strings are left empty",
                           lambda wb: wb.worksheets.get(0).duvov.get("A1").value is None),
        "comments": ('the comments relationship "rId1" of the sheet "Sheet2"', SHEET_RELS, "rId1", None, "comments part", None,
                     " and is not read: its notes are left out", lambda wb: len(wb.worksheets.get(1).comments) == 0),
        "VML drawing": ('the VML drawing relationship "rId2" of the sheet "Sheet2"', SHEET_RELS, "rId2", None, "VML drawing",
                        None, " and is not read: the notes keep the default box",
                        lambda wb: len(wb.worksheets.get(1).comments) == 1),
        "background picture": ('the background picture of the sheet "Sheet2"', SHEET_RELS, "rId3", "xl/worksheets/sheet2.xml",
                               "picture", "rId1", " and is not read: the picture is left out",
                               lambda wb: not wb.worksheets.get(1).background_image),
        "core properties": ('the core properties relationship "rId2" of the package', "_rels/.rels", "rId2", None,
                            "core properties part", None, " and is not read: its properties are left out",
                            lambda wb: wb.built_in_document_properties.author != "Ann"),
    }
    # what a reference is made to lead to: the edit of (rels part, id, r:id part), why it leads nowhere
    TARGETS = [
        ("a missing part", lambda rels, rid, by: relationship_edited(rels, rid, target="/xl/missing.xml"),
         'the part "xl/missing.xml" is missing'),
        ("an external target", lambda rels, rid, by: relationship_edited(rels, rid, target="http://example.com/x.xml", external=True),
         'it is the external target "http://example.com/x.xml"'),
        ("a part of another kind", lambda rels, rid, by: relationship_edited(
            rels, rid, target="/xl/worksheets/sheet1.xml" if rid == "rId4" and rels.startswith("xl/_") else "/xl/styles.xml"),
         None),
        ("no relationship", lambda rels, rid, by: rid_edited(by, rid, "rId99"), 'there is no relationship "rId99" in %s'),
        ("an empty r:id", lambda rels, rid, by: rid_edited(by, rid, ""), "its r:id is empty"),
        ("a relationship of another type", None, 'its relationship "%s" is of the type "%s"'),
    ]

    def test_each_reference_that_leads_nowhere_is_left_out_and_named(self):
        source = referring_package()
        wb, warnings = self.opened_with(source)
        self.assertEqual(warnings, [])
        for kind, (reference, rels, rid, by, noun, other, left, kept) in self.KINDS.items():
            for target, edit, why in self.TARGETS:
                if by is None and target in ("no relationship", "an empty r:id", "a relationship of another type"):
                    continue
                with self.subTest(kind=kind, target=target):
                    if target == "a relationship of another type":
                        edit = rid_edited(by, rid, other)
                        other_type = re.search(r'Id="%s" Type="([^"]+)"' % other, self.entry(source, rels)).group(1)
                        why = why % (other, other_type)
                    else:
                        edit = edit(rels, rid, by)
                    if target == "a part of another kind":
                        wrong = "xl/worksheets/sheet1.xml" if kind == "styles" else "xl/styles.xml"
                        why = 'the part "%s" is of the content type "%s"' % (
                            wrong, _SML + "worksheet+xml" if kind == "styles" else _STYLES_TYPE)
                    elif target == "no relationship":
                        why = why % ('"%s"' % rels if rels.startswith("xl/_") else "the sheet's relationships")
                    wb, warnings = self.opened_with(edit(source))
                    self.assertIn("%s leads to no %s (%s)%s" % (reference, noun, why, left), warnings)
                    self.assertTrue(kept(wb))
                    again = t.Workbook(self.saved(wb))
                    self.assertEqual(len(again.worksheets), len(wb.worksheets))

    def entry(self, data, name):
        with zipfile.ZipFile(io.BytesIO(data)) as z:
            return z.read(name).decode()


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


    def test_of_two_core_properties_parts_of_the_standard_relationship_the_first_is_read(self):
        standard = "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties"
        kind = "application/vnd.openxmlformats-package.core-properties+xml"
        parts = {"docProps/core.xml": (kind, standard, self.CORE % ("Ann", "2020-01-02T03:04:05Z")),
                 "docProps/core2.xml": (kind, standard, self.CORE % ("Bob", "2001-01-01T00:00:00Z"))}
        wb, warnings = self.opened_with(excel_package([("S", "<sheetData/>")], package_parts=parts))
        self.assertEqual(warnings, ['the part "docProps/core2.xml" (a second core properties part beside "docProps/core.xml") '
                                    'is not kept: a save leaves it out'])
        properties = wb.built_in_document_properties
        self.assertEqual((properties.author, properties.created_time.year), ("Ann", 2020))


class NoteBoxes(Packages):
    def opened_note(self, drawing):
        data = with_parts(
            excel_package([("S", '<sheetData/><legacyDrawing r:id="rId2"/>')]),
            {"xl/comments1.xml": _NOTE, "xl/drawings/vmlDrawing1.vml": drawing},
            {"xl/comments1.xml": _SML + "comments+xml"},
            {"vml": "application/vnd.openxmlformats-officedocument.vmlDrawing"},
            {"xl/worksheets/_rels/sheet1.xml.rels": [("rId1", "comments", "../comments1.xml"),
                                                     ("rId2", "vmlDrawing", "../drawings/vmlDrawing1.vml")]})
        return self.opened_with(data)

    def test_a_value_of_a_notes_drawing_past_the_sheet_or_the_box_is_named(self):
        cell = "<x:Row>1</x:Row><x:Column>1</x:Column>"
        passed = "a note's box x:%s is not a %s of the sheet, from 0 to %d: the box is passed over, and its note keeps its text"
        # the drawing's client data, the shape's style and fill, what is inside it; the warning; the
        # note's width and height (pixels) and fill read
        cases = [
            ("<x:Row>99999999999999999999</x:Row><x:Column>1</x:Column>", {},
             passed % ('Row="99999999999999999999"', "row", 1048575), (144, 79)),
            ("<x:Row>1048576</x:Row><x:Column>1</x:Column>", {}, passed % ('Row="1048576"', "row", 1048575), (144, 79)),
            ("<x:Row>1</x:Row><x:Column>-1</x:Column>", {}, passed % ('Column="-1"', "column", 16383), (144, 79)),
            ("<x:Column>1</x:Column>", {}, passed % ("Row (none)", "row", 1048575), (144, 79)),
            ("<x:Row>5</x:Row><x:Column>1</x:Column>", {}, "the note's box of B6 is of a cell without a note: it is passed over",
             (144, 79)),
            ("<x:Anchor>2, 15, 0, 10, 4, 15, 1048576, 4</x:Anchor>" + cell, {"shape_style": "width:150pt;height:60pt"},
             "the note's box of B2 x:Anchor=\"2, 15, 0, 10, 4, 15, 1048576, 4\" is not eight whole numbers of the sheet's "
             "columns, rows and offsets: a save places the box by its cell and size", (200, 80)),
            ("<x:Anchor>2, 15, 0</x:Anchor>" + cell, {},
             "the note's box of B2 x:Anchor=\"2, 15, 0\" is not eight whole numbers of the sheet's columns, rows and "
             "offsets: a save places the box by its cell and size", (144, 79)),
            (cell, {"shape_style": "width:-5pt;height:60pt"},
             "the note's box of B2 width:-5pt is not a length from 0 to 1000000pt: 108pt is read", (144, 80)),
            (cell, {"shape_style": "width:150pt;height:2e9pt"},
             "the note's box of B2 height:2e9pt is not a length from 0 to 1000000pt: 59.25pt is read", (200, 79)),
            (cell, {"fill": 'fillcolor="url(#pattern)"'},
             "the note's box of B2 fillcolor=\"url(#pattern)\" is no colour a box keeps: #ffffe1 is read", (144, 79)),
            (cell, {"inside": '<v:fill o:relid="rId1" o:title="image1" recolor="t" rotate="t" type="frame"/>'},
             "the note's box of B2 is filled with a picture or a gradient (type \"frame\"), which is not kept: the box is "
             "filled with its colour", (144, 79)),
        ]
        for client_data, shape, warning, size in cases:
            with self.subTest(client_data=client_data, shape=shape):
                wb, warnings = self.opened_note(note_drawing(client_data, **shape))
                self.assertEqual(warnings, ['sheet "S": the VML drawing "xl/drawings/vmlDrawing1.vml": ' + warning])
                comments = wb.worksheets.get(0).comments
                self.assertEqual([(c.note, c.width, c.height) for c in comments], [("a note", ) + size])
                again = t.Workbook(self.saved(wb)).worksheets.get(0).comments
                self.assertEqual([(c.note, c.width, c.height) for c in again], [("a note", ) + size])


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


    def test_a_name_of_a_sheet_quoted_as_formulas_quote_it_is_that_sheets(self):
        wb = t.Workbook()
        wb.worksheets.get(0).name = "O'Ren"
        names = wb.worksheets.names
        names.get(names.add("'O''Ren'!Local")).refers_to = "='O''Ren'!$A$1"
        wb.worksheets.get(0).duvov.create_range("B2:C3").name = "'O''Ren'!Area"
        self.assertEqual(sorted((n.text, n.refers_to) for n in names),
                         [("Area", "='O''Ren'!$B$2:$C$3"), ("Local", "='O''Ren'!$A$1")])
        self.assertIsNotNone(names.get("'O''Ren'!Local"))
        path = self.saved(wb)
        if HAS_OPENPYXL:
            read = openpyxl_reads("print(json.dumps(sorted([n.name, n.attr_text, n.localSheetId] "
                                  "for n in wb.defined_names.definedName)))", path)
            self.assertEqual(read, [["Area", "'O''Ren'!$B$2:$C$3", 0], ["Local", "'O''Ren'!$A$1", 0]])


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


    def test_the_default_width_of_a_base_in_another_normal_font_is_written_as_the_base(self):
        styles = one_font_styles("Verdana", 10)
        sheet = '<sheetFormatPr baseColWidth="10" defaultRowHeight="12.75"/><sheetData/>'
        wb, warnings = self.opened_with(excel_package([("S", sheet)], styles=styles))
        self.assertEqual(warnings, [])
        path = self.saved(wb)
        self.assertEqual(attributes(self.part(path, "xl/worksheets/sheet1.xml"), "sheetFormatPr"),
                         {"baseColWidth": "10", "defaultRowHeight": "12.75"})
        # A width of its own is written.
        wb.worksheets.get(0).duvov.standard_width = 12
        self.assertEqual(attributes(self.part(self.saved(wb), "xl/worksheets/sheet1.xml"), "sheetFormatPr")["defaultColWidth"],
                         "12.7109375")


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


    def test_the_path_of_a_linked_book_that_was_not_found_stays_so(self):
        missing = "http://schemas.microsoft.com/office/2006/relationships/xlExternalLinkPath/xlPathMissing"
        sheet = '<sheetData><row r="1"><c r="A1"><f>[1]Plain!A1</f><v>5</v></c></row></sheetData>'
        data = with_parts(
            excel_package([("S", sheet)], calc_pr='<externalReferences><externalReference r:id="rId9"/></externalReferences>'),
            {"xl/externalLinks/externalLink1.xml": self.LINK, "xl/externalLinks/_rels/externalLink1.xml.rels": _LINK_RELS % missing},
            {"xl/externalLinks/externalLink1.xml": _SML + "externalLink+xml"},
            rels={"xl/_rels/workbook.xml.rels": [("rId9", "externalLink", "externalLinks/externalLink1.xml")]})
        wb, warnings = self.opened_with(data)
        self.assertEqual(warnings, [])
        path = self.saved(wb)
        self.assertEqual(re.findall(r'Type="([^"]+)" Target="([^"]+)"', self.part(path, "xl/externalLinks/_rels/externalLink1.xml.rels")),
                         [(missing, "Other.xlsx")])
        self.assertEqual(t.Workbook(path).worksheets.get(0).duvov.get("A1").formula, "=[1]Plain!A1")
        # Named anew, the file is no longer the one not found.
        wb.worksheets.external_links[0].data_source = "Found.xlsx"
        self.assertEqual(re.findall(r'Type="[^"]+/([^/"]+)"', self.part(self.saved(wb), "xl/externalLinks/_rels/externalLink1.xml.rels")),
                         ["externalLinkPath"])


    def test_the_formulas_of_an_ole_link_stay_formulas_with_their_results(self):
        # Link 1 is an object of another program, link 2 a workbook: both keep their places.
        ole = ('<externalLink xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
               'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><oleLink r:id="rId1" '
               'progId="Word.Document.12"><oleItems><oleItem name="!OLE_LINK1" advise="1" preferPic="1"/></oleItems>'
               '</oleLink></externalLink>')
        ole_type = _REL_TYPE + "oleObject"
        sheet = ('<sheetData><row r="1"><c r="A1"><f t="array" ref="A1:B1">[1]!\'!OLE_LINK1\'</f><v>3</v></c>'
                 '<c r="B1"><v>4</v></c><c r="C1"><f>[2]!Rate+A1</f><v>10</v></c><c r="D1"><f>[1]!Item*2</f><v>5</v></c>'
                 '</row></sheetData>')
        refs = '<externalReferences><externalReference r:id="rId8"/><externalReference r:id="rId9"/></externalReferences>'
        data = with_parts(
            excel_package([("S", sheet)], calc_pr=refs),
            {"xl/externalLinks/externalLink1.xml": ole,
             "xl/externalLinks/_rels/externalLink1.xml.rels": (_LINK_RELS % ole_type).replace("Other.xlsx", "file:///C:\\Notes.docx"),
             "xl/externalLinks/externalLink2.xml": self.LINK,
             "xl/externalLinks/_rels/externalLink2.xml.rels": _LINK_RELS % (_REL_TYPE + "externalLinkPath")},
            {"xl/externalLinks/externalLink1.xml": _SML + "externalLink+xml",
             "xl/externalLinks/externalLink2.xml": _SML + "externalLink+xml"},
            rels={"xl/_rels/workbook.xml.rels": [("rId8", "externalLink", "externalLinks/externalLink1.xml"),
                                                 ("rId9", "externalLink", "externalLinks/externalLink2.xml")]})
        wb, warnings = self.opened_with(data)
        self.assertEqual(len(warnings), 1)
        self.assertIn('"xl/externalLinks/externalLink1.xml" links to an object of Word.Document.12', warnings[0])
        self.assertIn("keep the results the file holds", warnings[0])
        formula = "=[1]!'!OLE_LINK1'"

        def check(book):
            cells = book.worksheets.get(0).duvov
            cells.get("A3").put_value(1)  # calculated again: the link's results are the file's
            self.assertEqual([(cells.get(c).formula, cells.get(c).is_array_formula, cells.get(c).value) for c in ("A1", "B1")],
                             [(formula, True, 3), (formula, True, 4)])
            self.assertEqual([(cells.get(c).formula, cells.get(c).value) for c in ("C1", "D1")],
                             [("=[2]!Rate+A1", 10), ("=[1]!Item*2", 5)])

        check(wb)
        path = self.saved(wb)
        self.assertEqual(attributes(self.part(path, "xl/externalLinks/externalLink1.xml"), "oleLink"),
                         {"xmlns:r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships", "r:id": "rId1",
                          "progId": "Word.Document.12"})
        self.assertEqual(attributes(self.part(path, "xl/externalLinks/externalLink1.xml"), "oleItem"),
                         {"name": "!OLE_LINK1", "advise": "1", "preferPic": "1"})
        self.assertEqual(re.findall(r'Type="([^"]+)" Target="([^"]+)" TargetMode="([^"]+)"',
                                    self.part(path, "xl/externalLinks/_rels/externalLink1.xml.rels")),
                         [(ole_type, "file:///C:\\Notes.docx", "External")])
        self.assertIn('<c r="A1"><f t="array" ref="A1:B1">[1]!&apos;!OLE_LINK1&apos;</f><v>3</v></c>'.replace("&apos;", "\'"),
                      self.part(path, "xl/worksheets/sheet1.xml"))
        check(t.Workbook(path))
        # The link gone, so is what its formulas name.
        wb.worksheets.external_links.remove_at(0)
        self.assertEqual(wb.worksheets.get(0).duvov.get("C1").formula, "=[1]!Rate+A1")
        if HAS_OPENPYXL:
            # openpyxl keeps no OLE link's content, but reads its relationship and the array formula.
            read = openpyxl_reads("rel = wb._external_links[0].file_link\n"
                                  "a1 = wb.active['A1'].value\n"
                                  "print(json.dumps([rel.Type, rel.Target, rel.TargetMode, getattr(a1, 'text', a1),\n"
                                  "    getattr(a1, 'ref', None) or wb.active.formula_attributes['A1']['ref']]))", path)
            self.assertEqual(read, [ole_type, "file:///C:\\Notes.docx", "External", formula, "A1:B1"])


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
