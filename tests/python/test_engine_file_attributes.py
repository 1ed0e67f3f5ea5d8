"""Attributes of Excel's files that a round trip used to lose without a word: each in a small package
written here by hand as Excel writes it, opened, saved, and the save read back (by the engine, by
openpyxl, and by LibreOffice where what it reads shows). Settings whose meaning an edit changes
(the filter mode, a selection) are kept only while they hold."""

import io
import json
import os
import re
import shutil
import subprocess
import unittest
import zipfile

import orvane.pictora as pictora
import orvane.tabrix as t

from tests.python.book_support import OpenedFiles as Files, recorded
from tests.python.file_support import (CONVERTERS, Oracles, excel_package, has_openpyxl, run_openpyxl, system_env,
                                       with_parts)
from tests.python.support import soffice_command

HAS_OPENPYXL = has_openpyxl()
needs_openpyxl = unittest.skipUnless(HAS_OPENPYXL, "/usr/bin/python3 has no openpyxl (python3-openpyxl)")

_SML = "application/vnd.openxmlformats-officedocument.spreadsheetml."


def attributes(xml, element):
    """The attributes of the first `element` of `xml` (by their names as written), None without one."""
    m = re.search(r"<%s(\s[^>]*?)?/?>" % element, xml)
    return None if m is None else dict(re.findall(r'([\w:]+)="([^"]*)"', m.group(1) or ""))


_ROWS = ('<sheetData><row r="1"><c r="A1"><v>1</v></c></row><row r="2"><c r="A2"><v>2</v></c></row>'
         '<row r="3"><c r="A3"><v>3</v></c></row></sheetData>')


class Saves(Files, Oracles):
    """Packages opened without a warning, saved, and read back by the oracles."""

    def opened(self, data, name="source.xlsx", warned=()):
        options = t.LoadOptions()
        warnings = recorded(options)
        wb = t.Workbook(self.write(name, data), options)
        self.assertEqual([text for _, text in warnings()], list(warned))
        return wb

    def openpyxl(self, script, path):
        return json.loads(run_openpyxl("import json, sys, warnings, openpyxl\nwarnings.simplefilter('ignore')\n"
                                       "wb = openpyxl.load_workbook(sys.argv[1])\nws = wb.worksheets[0]\n" + script, path))


class SheetSettings(Saves):
    # A filtered sheet whose window was split, then frozen, with a selection Excel wrote without its
    # active cell.
    SHEET = ('<sheetPr filterMode="1"/><dimension ref="A1:A3"/><sheetViews><sheetView tabSelected="1" workbookViewId="0">'
             '<pane xSplit="1" ySplit="2" topLeftCell="B3" activePane="bottomRight" state="frozenSplit"/>'
             '<selection pane="topRight"/><selection pane="bottomLeft"/>'
             '<selection pane="bottomRight" sqref="C5:D6"/></sheetView></sheetViews>'
             '<sheetFormatPr defaultRowHeight="15"/>' + _ROWS +
             '<autoFilter ref="A1:A3"><filterColumn colId="0"><filters><filter val="2"/></filters></filterColumn>'
             '</autoFilter>')

    def test_filter_mode_frozen_split_and_a_selection_without_its_active_cell_are_kept(self):
        wb = self.opened(excel_package([("Sheet1", self.SHEET)]))
        path = self.saved(wb)
        sheet = self.part(path, "xl/worksheets/sheet1.xml")
        self.assertEqual(attributes(sheet, "sheetPr").get("filterMode"), "1")
        pane = attributes(sheet, "pane")
        self.assertEqual((pane["state"], pane["xSplit"], pane["ySplit"], pane["topLeftCell"]), ("frozenSplit", "1", "2", "B3"))
        selection = attributes(sheet, "selection")
        self.assertEqual((selection["pane"], selection["activeCell"], selection["sqref"]), ("bottomRight", "C5", "C5:D6"))
        if HAS_OPENPYXL:
            got = self.openpyxl("v = ws.sheet_view\nprint(json.dumps([ws.sheet_properties.filterMode, v.pane.state, "
                                "ws.freeze_panes, v.selection[-1].activeCell, v.selection[-1].sqref]))", path)
            self.assertEqual(got, [True, "frozenSplit", "B3", "C5", "C5:D6"])

    def test_they_hold_only_while_what_they_say_does(self):
        wb = self.opened(excel_package([("Sheet1", self.SHEET)]))
        ws = wb.worksheets.get(0)
        ws.duvov.insert_rows(0, 2)  # the selection moves with its cells
        ws.remove_auto_filter()     # and the sheet is no longer filtered
        sheet = self.part(self.saved(wb), "xl/worksheets/sheet1.xml")
        self.assertNotIn("filterMode", sheet)
        selection = attributes(sheet, "selection")
        self.assertEqual((selection["activeCell"], selection["sqref"]), ("C7", "C7:D8"))
        ws.duvov.delete_rows(6, 1)  # the active cell goes: the first cell is active
        sheet = self.part(self.saved(wb, "again.xlsx"), "xl/worksheets/sheet1.xml")
        selection = attributes(sheet, "selection")
        self.assertEqual((selection["activeCell"], selection["sqref"]), ("A1", "A1"))

    def test_column_widths_come_back_in_their_shortest_digits(self):
        cols = '<cols><col min="1" max="1" width="12.5" customWidth="1"/><col min="2" max="2" width="8.7109375" customWidth="1"/></cols>'
        wb = self.opened(excel_package([("Sheet1", cols + _ROWS)]))
        path = self.saved(wb)
        widths = re.findall(r'<col [^>]*width="([^"]+)"', self.part(path, "xl/worksheets/sheet1.xml"))
        self.assertEqual(widths, ["12.5", "8.7109375"])
        if HAS_OPENPYXL:
            got = self.openpyxl("print(json.dumps([ws.column_dimensions['A'].width, ws.column_dimensions['B'].width]))", path)
            self.assertEqual(got, [12.5, 8.7109375])


class BookSettings(Saves):
    APP = ('<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties" '
           'xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes"><Application>Microsoft Excel'
           '</Application><DocSecurity>2</DocSecurity><ScaleCrop>false</ScaleCrop><LinksUpToDate>false</LinksUpToDate>'
           '<SharedDoc>true</SharedDoc><HyperlinksChanged>true</HyperlinksChanged><AppVersion>16.0300</AppVersion></Properties>')

    def package(self, calc, sharing=""):
        data = excel_package([("Sheet1", _ROWS)], workbook_extra=sharing + '<workbookPr defaultThemeVersion="166925"/>')
        data = with_parts(data, {"docProps/app.xml": self.APP},
                          {"docProps/app.xml": "application/vnd.openxmlformats-officedocument.extended-properties+xml"},
                          rels={"_rels/.rels": [("rId9", "extended-properties", "docProps/app.xml")]})
        source = zipfile.ZipFile(io.BytesIO(data))
        workbook = source.read("xl/workbook.xml").decode().replace("</sheets>", "</sheets>" + calc)
        return with_parts(data, {"xl/workbook.xml": workbook})

    def test_calculation_settings_and_the_app_flags_are_kept(self):
        wb = self.opened(self.package('<calcPr calcId="191029" concurrentCalc="0" concurrentManualCount="2"/>'))
        path = self.saved(wb)
        calc = attributes(self.part(path, "xl/workbook.xml"), "calcPr")
        self.assertEqual((calc.get("concurrentCalc"), calc.get("concurrentManualCount"), calc.get("iterateDelta")),
                         ("0", "2", "0.001"))
        app = self.part(path, "docProps/app.xml")
        for element, value in (("DocSecurity", "2"), ("SharedDoc", "true"), ("HyperlinksChanged", "true")):
            with self.subTest(element=element):
                self.assertIn("<%s>%s</%s>" % (element, value, element), app)
        if HAS_OPENPYXL:
            got = self.openpyxl("c = wb.calculation\nprint(json.dumps([c.concurrentCalc, c.concurrentManualCount, "
                                "c.iterateDelta]))", path)
            self.assertEqual(got, [False, 2, 0.001])

    def test_the_write_protections_user_name_keeps_its_escapes(self):
        for written, read in (("Ann_x0001_Bo", "Ann\x01Bo"), ("_x005F_x0041_", "_x0041_"), ("A &amp; B", "A & B")):
            with self.subTest(written=written):
                sharing = '<fileSharing readOnlyRecommended="1" userName="%s"/>' % written
                wb = self.opened(self.package('<calcPr calcId="191029"/>', sharing))
                path = self.saved(wb)
                self.assertEqual(attributes(self.part(path, "xl/workbook.xml"), "fileSharing")["userName"], written)

    def test_the_default_maximum_change_is_written_for_libreoffice(self):
        # A file that leaves iterateDelta out means Excel's 0.001; LibreOffice reads 0.0001 there.
        wb = self.opened(self.package('<calcPr calcId="191029" iterate="1"/>'))
        path = self.saved(wb)
        name, program, command = CONVERTERS[1]
        converted = self.through(name, program, command, path)
        self.assertEqual(attributes(self.part(converted, "xl/workbook.xml"), "calcPr").get("iterateDelta"), "0.001")


class Comments(Saves):
    COMMENTS = ('<comments xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><authors><author>Ann'
                '</author></authors><commentList><comment ref="B2" authorId="0"><text><r><rPr><b/><sz val="9"/>'
                '<color indexed="81"/><rFont val="Tahoma"/><family val="2"/></rPr><t>Ann:</t></r><r><rPr><sz val="9"/>'
                '<color indexed="81"/><rFont val="Tahoma"/><family val="2"/></rPr><t xml:space="preserve"> a note</t></r>'
                '</text></comment></commentList></comments>')
    DRAWING = ('<xml xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office" '
               'xmlns:x="urn:schemas-microsoft-com:office:excel"><o:shapelayout v:ext="edit"><o:idmap v:ext="edit" data="1"/>'
               '</o:shapelayout><v:shapetype id="_x0000_t202" coordsize="21600,21600" o:spt="202" path="m,l,21600r21600,l21600,xe">'
               '<v:stroke joinstyle="miter"/><v:path gradientshapeok="t" o:connecttype="rect"/></v:shapetype>'
               '<v:shape id="_x0000_s1025" type="#_x0000_t202" style="position:absolute;margin-left:59.25pt;margin-top:1.5pt;'
               'width:200pt;height:100pt;z-index:1;visibility:hidden" fillcolor="#98fe97" o:insetmode="auto">'
               '<v:fill color2="#98fe97"/><v:shadow on="t" color="black" obscured="t"/><v:path o:connecttype="none"/>'
               '<v:textbox style="mso-direction-alt:auto"><div style="text-align:left"></div></v:textbox>'
               '<x:ClientData ObjectType="Note"><x:MoveWithCells/><x:SizeWithCells/><x:Anchor>2, 15, 0, 10, 6, 26, 7, 3'
               '</x:Anchor><x:AutoFill>False</x:AutoFill><x:Row>1</x:Row><x:Column>1</x:Column></x:ClientData></v:shape></xml>')

    def test_a_notes_colours_and_size_are_kept(self):
        data = excel_package([("Sheet1", _ROWS + '<legacyDrawing r:id="rId2"/>')])
        data = with_parts(
            data, {"xl/comments1.xml": self.COMMENTS, "xl/drawings/vmlDrawing1.vml": self.DRAWING},
            {"xl/comments1.xml": _SML + "comments+xml"},
            {"vml": "application/vnd.openxmlformats-officedocument.vmlDrawing"},
            {"xl/worksheets/_rels/sheet1.xml.rels": [("rId1", "comments", "../comments1.xml"),
                                                     ("rId2", "vmlDrawing", "../drawings/vmlDrawing1.vml")]})
        # The author's name is in a bold run of its own, which the note's one font leaves out.
        wb = self.opened(data, warned=['the comments part "xl/comments1.xml": the fonts of a note\'s runs after its first '
                                       "(the note's text is in one font) is not kept: a save leaves it out"])
        path = self.saved(wb)
        with zipfile.ZipFile(path) as z:
            comments = [z.read(n).decode() for n in z.namelist() if re.match(r"xl/comments\d*\.xml", n)][0]
            drawing = [z.read(n).decode() for n in z.namelist() if n.endswith(".vml")][0]
        self.assertIn('<color indexed="81"/>', comments)
        self.assertEqual(attributes(drawing, "v:shape")["fillcolor"], "#98fe97")
        # 200pt by 100pt from 15 pixels into column C and 10 into row 1: 267 pixels are four columns
        # of 64 and 26 into the fifth, 133 are seven rows of 20 and 3 into the eighth.
        self.assertEqual(re.search(r"<x:Anchor>([^<]*)</x:Anchor>", drawing).group(1), "2, 15, 0, 10, 6, 26, 7, 3")
        if HAS_OPENPYXL:
            got = self.openpyxl("print(json.dumps(ws['B2'].comment.text))", path)
            self.assertEqual(got, "Ann: a note")


class Formats(Saves):
    STYLES = ('<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>'
              '<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>'
              '<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>'
              '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
              '<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>'
              '<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>'
              '<dxfs count="2"><dxf><fill><patternFill patternType="darkGrid"><fgColor rgb="FF00FF00"/><bgColor rgb="FFFF0000"/>'
              '</patternFill></fill></dxf><dxf><fill><patternFill><bgColor rgb="FFFFC7CE"/></patternFill></fill></dxf></dxfs>')
    RULES = ('<conditionalFormatting sqref="A1:A3"><cfRule type="cellIs" dxfId="0" priority="1" operator="greaterThan">'
             '<formula>1</formula></cfRule><cfRule type="cellIs" dxfId="1" priority="2" operator="lessThan"><formula>1</formula>'
             '</cfRule></conditionalFormatting>')

    def test_a_differential_pattern_keeps_its_kind_and_both_colours(self):
        wb = self.opened(excel_package([("Sheet1", _ROWS + self.RULES)], styles=self.STYLES))
        path = self.saved(wb)
        dxfs = re.search(r"<dxfs.*</dxfs>", self.part(path, "xl/styles.xml")).group(0)
        self.assertIn('<patternFill patternType="darkGrid"><fgColor rgb="FF00FF00"/><bgColor rgb="FFFF0000"/></patternFill>', dxfs)
        self.assertIn('<patternFill patternType="solid"><bgColor rgb="FFFFC7CE"/></patternFill>', dxfs)
        if HAS_OPENPYXL:
            got = self.openpyxl("f = [d.fill for d in wb._differential_styles.dxf]\n"
                                "print(json.dumps([[x.patternType, x.fgColor.rgb, x.bgColor.rgb] for x in f]))", path)
            self.assertEqual(got[0], ["darkGrid", "FF00FF00", "FFFF0000"])
            self.assertEqual(got[1][0::2], ["solid", "FFFFC7CE"])

    def test_a_differential_side_of_a_colour_alone_draws_nothing_and_is_kept(self):
        styles = (self.STYLES.replace('<borders count="1"><border><left/>', '<borders count="2"><border><left/>')
                  .replace('</border></borders>', '</border><border><left style="thick"><color rgb="FFFF0000"/></left>'
                           '<right/><top/><bottom/><diagonal/></border></borders>')
                  .replace('</cellXfs>', '<xf numFmtId="0" fontId="0" fillId="0" borderId="1" xfId="0" applyBorder="1"/>'
                           '</cellXfs>').replace('<cellXfs count="1">', '<cellXfs count="2">')
                  .replace('<dxf><fill><patternFill patternType="darkGrid">', '<dxf><font><b/></font><border><left>'
                           '<color rgb="FF00FF00"/></left></border><fill><patternFill patternType="darkGrid">'))
        rows = _ROWS.replace('<c r="A3">', '<c r="A3" s="1">')
        wb = self.opened(excel_package([("Sheet1", rows + self.RULES)], styles=styles))
        shown = wb.worksheets.get(0).duvov.get(2, 0).get_display_style()  # the rule holds for 3
        sides = json.loads(shown.to_json())["Borders"]
        self.assertEqual((shown.font.is_bold, sides["Left"]["LineStyle"], sides["Left"]["Color"]),
                         (True, int(t.CellBorderType.THICK), "#FFFF0000"))
        dxfs = re.search(r"<dxfs.*</dxfs>", self.part(self.saved(wb), "xl/styles.xml")).group(0)
        self.assertIn('<left><color rgb="FF00FF00"/></left>', dxfs)

    def test_tints_sides_given_as_start_and_end_and_the_calculate_mark_are_kept(self):
        styles = ('<fonts count="2"><font><sz val="11"/><name val="Calibri"/></font><font><sz val="11"/>'
                  '<color rgb="FF00B050" tint="-0.499984740745262"/><name val="Calibri"/></font></fonts>'
                  '<fills count="3"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/>'
                  '</fill><fill><patternFill patternType="solid"><fgColor indexed="10" tint="0.5"/><bgColor indexed="64"/>'
                  '</patternFill></fill></fills><borders count="2"><border><left/><right/><top/><bottom/><diagonal/></border>'
                  '<border><start style="thin"><color rgb="FF0000FF"/></start><end style="double"><color auto="1"/></end>'
                  '<top/><bottom/><diagonal/></border></borders>'
                  '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
                  '<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
                  '<xf numFmtId="0" fontId="1" fillId="2" borderId="1" xfId="0" applyFont="1" applyFill="1" applyBorder="1"/>'
                  '</cellXfs><cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>')
        rows = ('<sheetData><row r="1"><c r="A1" s="1"><v>2</v></c><c r="B1"><f ca="1">A1*2</f><v>4</v></c></row>'
                '</sheetData>')
        wb = self.opened(excel_package([("Sheet1", rows)], styles=styles))
        style = wb.worksheets.get(0).duvov.get(0, 0).get_style()
        shown = [(c.r, c.g, c.b) for c in (style.font.color, style.foreground_color)]
        self.assertEqual(shown, [(0, 0x58, 0x28), (0xFF, 0x80, 0x80)])  # tinted, as LibreOffice shows them
        sides = json.loads(style.to_json())["Borders"]  # the start and end are the left and right
        self.assertEqual([(sides[k]["LineStyle"], sides[k]["Color"]) for k in ("Left", "Right")],
                         [(int(t.CellBorderType.THIN), "#FF0000FF"), (int(t.CellBorderType.DOUBLE), None)])
        path = self.saved(wb)
        self.assertIn('<f ca="1">A1*2</f>', self.part(path, "xl/worksheets/sheet1.xml"))
        if HAS_OPENPYXL:
            got = self.openpyxl("a = ws['A1']\nprint(json.dumps([a.font.color.rgb, a.font.color.tint, a.fill.fgColor.indexed, "
                                "a.fill.fgColor.tint, a.border.start.style, a.border.start.color.rgb, a.border.end.style, "
                                "ws['B1'].value]))", path)
            self.assertEqual(got, ["FF00B050", -0.499984740745262, 10, 0.5, "thin", "FF0000FF", "double", "=A1*2"])
            # LibreOffice shows the colours tinted (and writes them so).
            name, program, command = CONVERTERS[1]
            converted = self.through(name, program, command, path)
            got = self.openpyxl("a = ws['A1']\nprint(json.dumps([a.font.color.rgb, a.fill.fgColor.rgb]))", converted)
            self.assertEqual(got, ["FF005828", "FFFF8080"])

    def test_a_gradient_keeps_its_form_until_it_is_set_again(self):
        styles = ('<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts><fills count="3"><fill>'
                  '<patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill><fill>'
                  '<gradientFill degree="30"><stop position="0"><color rgb="FF0000FF"/></stop><stop position="0.4">'
                  '<color rgb="FF123456"/></stop><stop position="1"><color rgb="FFFFFF00"/></stop></gradientFill></fill>'
                  '</fills><borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>'
                  '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
                  '<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
                  '<xf numFmtId="0" fontId="0" fillId="2" borderId="0" xfId="0" applyFill="1"/></cellXfs>'
                  '<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>')
        rows = '<sheetData><row r="1"><c r="A1" s="1"><v>1</v></c><c r="B1" s="1"><v>2</v></c></row></sheetData>'

        HORIZONTAL, VERTICAL = 0, 1  # the gradient styles

        def shown(wb):  # what A1's gradient reports: its first two stops, in the direction nearest its degree
            g = wb.worksheets.get(0).duvov.get(0, 0).get_style().get_two_color_gradient_setting()
            return g.color1.to_argb(), g.color2.to_argb(), g.gradient_style_type

        wb = self.opened(excel_package([("Sheet1", rows)], styles=styles))
        self.assertEqual(shown(wb), (0xFF0000FF, 0xFF123456, VERTICAL))
        cell = wb.worksheets.get(0).duvov.get(0, 1)
        style = cell.get_style()
        style.set_two_color_gradient(pictora.Color.from_argb(0xFF010203), pictora.Color.from_argb(0xFF040506),
                                     HORIZONTAL, 1)
        cell.set_style(style)
        path = self.saved(wb)
        self.assertEqual(shown(t.Workbook(path)), (0xFF0000FF, 0xFF123456, VERTICAL))
        if HAS_OPENPYXL:
            got = self.openpyxl("print(json.dumps([[c.fill.degree, [[s.position, s.color.rgb] for s in c.fill.stop]] "
                                "for c in (ws['A1'], ws['B1'])]))", path)
            self.assertEqual(got, [[30, [[0, "FF0000FF"], [0.4, "FF123456"], [1, "FFFFFF00"]]],
                                   [90, [[0, "FF010203"], [1, "FF040506"]]]])

    def test_a_list_of_255_characters_inside_its_quotes_is_saved(self):
        items = ",".join(["abcd"] * 51)  # 254 characters
        for text in (items + "x", items + "xy"):
            formula = '"%s"' % text
            rules = ('<dataValidations count="1"><dataValidation type="list" allowBlank="1" sqref="B1">'
                     '<formula1>%s</formula1></dataValidation></dataValidations>' % formula.replace('"', "&quot;"))
            wb = self.opened(excel_package([("Sheet1", _ROWS + rules)]))
            with self.subTest(length=len(text)):
                if len(text) == 255:
                    path = self.saved(wb)
                    if HAS_OPENPYXL:
                        got = self.openpyxl("print(json.dumps(ws.data_validations.dataValidation[0].formula1))", path)
                        self.assertEqual(got, formula)
                else:
                    with self.assertRaises(Exception) as caught:
                        self.saved(wb)
                    self.assertIn("256", str(caught.exception))


class Texts(Saves):
    def test_texts_keep_nul_padding_and_the_places_links_lead_to(self):
        strings = ["<t>a_x0000_b</t>", "<t>x</t>"]
        sheet = ('<sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="str"><f>" padded "&amp;""</f>'
                 '<v xml:space="preserve"> padded </v></c><c r="C1" t="s"><v>1</v></c><c r="D1" t="s"><v>1</v></c>'
                 '<c r="E1" t="s"><v>1</v></c></row></sheetData>'
                 '<hyperlinks><hyperlink ref="C1" location="#Sheet1!A1" display="x"/><hyperlink ref="D1" location="#" display="x"/>'
                 '<hyperlink ref="E1" location="Target" display="x"/></hyperlinks>')
        wb = self.opened(excel_package([("Sheet1", sheet)], strings=strings, workbook_extra=""))
        cells = wb.worksheets.get(0).duvov
        self.assertEqual(cells.get("A1").value, "a\x00b")
        self.assertEqual(cells.get("B1").value, " padded ")
        path = self.saved(wb)
        self.assertIn("<t>a_x0000_b</t>", self.part(path, "xl/sharedStrings.xml"))
        part = self.part(path, "xl/worksheets/sheet1.xml")
        self.assertIn('<v xml:space="preserve"> padded </v>', part)
        links = re.findall(r"<hyperlink [^>]*>", part)
        self.assertEqual([attributes(l, "hyperlink").get("location") for l in links], ["#Sheet1!A1", "#", "Target"])
        self.assertTrue(all("r:id" not in l for l in links), links)
        if HAS_OPENPYXL:
            got = self.openpyxl("print(json.dumps([ws[c].hyperlink.location for c in ('C1', 'D1', 'E1')]))", path)
            self.assertEqual(got, ["#Sheet1!A1", "#", "Target"])

    def test_libreoffice_reads_the_nul_of_a_save(self):
        # As Excel does (openpyxl keeps the escape's text).
        sheet = '<sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1"><f>LEN(A1)</f><v>3</v></c></row></sheetData>'
        wb = self.opened(excel_package([("Sheet1", sheet)], strings=["<t>a_x0000_b</t>"]))
        self.assertEqual(wb.worksheets.get(0).duvov.get("A1").value, "a\x00b")
        saved = self.saved(wb)
        if not shutil.which("soffice"):
            self.skipTest("LibreOffice (soffice) is not installed")
        out = self.path("csv")
        subprocess.run(soffice_command(self.path("profile"), "--convert-to", "csv", "--outdir", out, saved),
                       env=system_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=180, check=True)
        with open(os.path.join(out, "saved.csv"), "rb") as f:
            self.assertEqual(f.read().strip(), b"a\x00b,3")

    def test_libreoffice_reads_a_padded_result_whole(self):
        sheet = '<sheetData><row r="1"><c r="A1" t="str"><f>" padded "&amp;""</f><v xml:space="preserve"> padded </v></c></row></sheetData>'
        wb = self.opened(excel_package([("Sheet1", sheet)]))
        name, program, command = CONVERTERS[1]
        converted = self.through(name, program, command, self.saved(wb))
        self.assertEqual(self.typed(converted)["A1"], ["s", " padded "])


class Formulas(Saves):
    def test_unknown_functions_keep_their_case_and_volatile_ones_their_mark(self):
        sheet = ('<sheetData><row r="1"><c r="A1"><f>Dofmt(2)</f><v>4</v></c><c r="B1"><f ca="1">NOW()</f><v>45000</v></c>'
                 '<c r="C1"><f ca="1">OFFSET(A2,0,0)</f><v>0</v></c><c r="D1"><f>A1+1</f><v>5</v></c></row></sheetData>')
        wb = self.opened_with_warning(excel_package([("Sheet1", sheet)]))
        path = self.saved(wb)
        part = self.part(path, "xl/worksheets/sheet1.xml")
        formulas = re.findall(r"<f( ca=\"1\")?>([^<]*)</f>", part)
        self.assertEqual(formulas, [("", "Dofmt(2)"), (' ca="1"', "NOW()"), (' ca="1"', "OFFSET(A2,0,0)"), ("", "A1+1")])
        if HAS_OPENPYXL:
            self.assertEqual(self.openpyxl("print(json.dumps(ws['A1'].value))", path), "=Dofmt(2)")

    def opened_with_warning(self, data):
        return Files.opened(self, data)

    def test_a_name_of_this_workbook_by_its_place_zero(self):
        sheet = ('<sheetData><row r="1"><c r="A1"><v>2</v></c><c r="B1"><f>[0]!Rate*3</f><v>6</v></c>'
                 '<c r="C1"><f>SUM([0]!Rate,1)</f><v>3</v></c></row></sheetData>')
        names = '<definedNames><definedName name="Rate">Sheet1!$A$1</definedName></definedNames>'
        data = excel_package([("Sheet1", sheet)])
        source = zipfile.ZipFile(io.BytesIO(data))
        workbook = source.read("xl/workbook.xml").decode().replace("</sheets>", "</sheets>" + names)
        wb = self.opened(with_parts(data, {"xl/workbook.xml": workbook}))
        cells = wb.worksheets.get(0).duvov
        self.assertEqual(cells.get("B1").formula, "=Rate*3")
        cells.get("A1").put_value(5)
        wb.calculate_formula()
        self.assertEqual((cells.get("B1").value, cells.get("C1").value), (15, 6))
        if HAS_OPENPYXL:
            got = self.openpyxl("print(json.dumps([ws['B1'].value, ws['C1'].value]))", self.saved(wb))
            self.assertEqual(got, ["=Rate*3", "=SUM(Rate,1)"])


if __name__ == "__main__":
    unittest.main()
