"""The theme is kept: a file's theme part is read, kept whole and written back; a new workbook writes a
default theme part. Theme colours of fonts, fills, borders and tabs show through the workbook's
theme, which get_theme_color and set_theme_color read and change. openpyxl reads the theme part
(`loaded_theme`), and LibreOffice shows the colours (its conversion to HTML names them)."""

import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET
import zipfile

import orvane.tabrix as t
from orvane import pictora

from tests.python.support import clr_error, soffice_command
from tests.python.file_support import excel_package, has_openpyxl, run_openpyxl, system_env

DRAWING = "http://schemas.openxmlformats.org/drawingml/2006/main"
THEME_TYPE = "application/vnd.openxmlformats-officedocument.theme+xml"
STYLES_TYPE = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"

# A theme as Excel writes one, with colours of its own (dk1 and lt1 as system colours).
THEME = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
         '<a:theme xmlns:a="%s" name="Mine"><a:themeElements><a:clrScheme name="Mine">'
         '<a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1>'
         '<a:lt1><a:sysClr val="window" lastClr="FFFFFF"/></a:lt1>'
         '<a:dk2><a:srgbClr val="44546A"/></a:dk2><a:lt2><a:srgbClr val="E7E6E6"/></a:lt2>'
         '<a:accent1><a:srgbClr val="C00000"/></a:accent1><a:accent2><a:srgbClr val="ED7D31"/></a:accent2>'
         '<a:accent3><a:srgbClr val="70AD47"/></a:accent3><a:accent4><a:srgbClr val="FFC000"/></a:accent4>'
         '<a:accent5><a:srgbClr val="5B9BD5"/></a:accent5><a:accent6><a:srgbClr val="264478"/></a:accent6>'
         '<a:hlink><a:srgbClr val="0563C1"/></a:hlink><a:folHlink><a:srgbClr val="954F72"/></a:folHlink>'
         '</a:clrScheme><a:fontScheme name="Mine">'
         '<a:majorFont><a:latin typeface="Calibri Light"/><a:ea typeface=""/><a:cs typeface=""/></a:majorFont>'
         '<a:minorFont><a:latin typeface="Calibri"/><a:ea typeface=""/><a:cs typeface=""/></a:minorFont>'
         '</a:fontScheme><a:fmtScheme name="Mine"><a:fillStyleLst>%s</a:fillStyleLst><a:lnStyleLst>%s</a:lnStyleLst>'
         '<a:effectStyleLst>%s</a:effectStyleLst><a:bgFillStyleLst>%s</a:bgFillStyleLst></a:fmtScheme>'
         '</a:themeElements><a:objectDefaults/><a:extraClrSchemeLst/></a:theme>') % (
    DRAWING, '<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>' * 3,
    '<a:ln w="6350"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln>' * 3,
    '<a:effectStyle><a:effectLst/></a:effectStyle>' * 3, '<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>' * 3)
THEME_BYTES = THEME.encode()

# Cell style 1: a font in accent1, a fill in accent2, a diagonal in accent5.
STYLES = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
          '<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
          '<fonts count="2"><font><sz val="11"/><color theme="1"/><name val="Calibri"/><family val="2"/>'
          '<scheme val="minor"/></font><font><sz val="11"/><color theme="4"/><name val="Calibri"/><family val="2"/>'
          '<scheme val="minor"/></font></fonts>'
          '<fills count="3"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill>'
          '<fill><patternFill patternType="solid"><fgColor theme="5"/><bgColor indexed="64"/></patternFill></fill></fills>'
          '<borders count="2"><border><left/><right/><top/><bottom/><diagonal/></border>'
          '<border diagonalDown="1"><left/><right/><top/><bottom/><diagonal style="thin"><color theme="8"/></diagonal></border></borders>'
          '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
          '<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
          '<xf numFmtId="0" fontId="1" fillId="2" borderId="1" xfId="0" applyFont="1" applyFill="1" applyBorder="1"/></cellXfs>'
          '<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>')

# The tab in accent3; A1 in cell style 1.
SHEET = ('<sheetPr><tabColor theme="6"/></sheetPr><sheetData><row r="1"><c r="A1" s="1" t="inlineStr">'
         '<is><t>themed</t></is></c></row></sheetData>')


def rgb(color):
    return "%02X%02X%02X" % (color.r, color.g, color.b)


def color(hex_rgb):
    v = int(hex_rgb, 16)
    return pictora.Color.from_argb(255, v >> 16, (v >> 8) & 255, v & 255)


def part(path, name):
    with zipfile.ZipFile(path) as z:
        return z.read(name)


# Prints the theme part openpyxl keeps of a workbook, as text ("" without one).
LOADED_THEME = r'''
import sys, openpyxl
theme = openpyxl.load_workbook(sys.argv[1]).loaded_theme
print((theme or b"").decode())
'''


class Theme(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.source = self.path("excel.xlsx")
        with open(self.source, "wb") as f:
            f.write(excel_package([("Sheet1", SHEET)], calc_pr='<calcPr calcId="191029"/>', line_end="\n",
                                  parts={"theme/theme1.xml": (THEME_TYPE, "theme", THEME_BYTES),
                                         "styles.xml": (STYLES_TYPE, "styles", STYLES.encode())}))

    def path(self, name):
        return os.path.join(self.tmp.name, name)

    def saved(self, wb, name="saved.xlsx"):
        out = self.path(name)
        wb.save(out)
        return out

    def shown_by_libreoffice(self, path):
        """The font and cell colours LibreOffice shows for A1, from its conversion to HTML."""
        if not shutil.which("soffice"):
            self.skipTest("LibreOffice (soffice) is not installed")
        folder = self.path("html")
        subprocess.run(soffice_command(self.path("profile"), "--convert-to", "html", "--outdir", folder, path),
                       env=system_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=180, check=True)
        with open(os.path.join(folder, os.path.splitext(os.path.basename(path))[0] + ".html"), errors="replace") as f:
            cell = re.search(r'<td[^>]*bgcolor="#([0-9A-Fa-f]{6})"[^>]*><font color="#([0-9A-Fa-f]{6})">themed',
                             f.read())
        self.assertIsNotNone(cell, "LibreOffice shows A1 without its colours")
        return cell.group(2).upper(), cell.group(1).upper()

    def test_the_files_theme_is_kept_whole_with_its_relationship_and_content_type(self):
        out = self.saved(t.Workbook(self.source))
        self.assertEqual(part(out, "xl/theme/theme1.xml"), THEME_BYTES)
        self.assertIn(b'PartName="/xl/theme/theme1.xml" ContentType="%s"' % THEME_TYPE.encode(),
                      part(out, "[Content_Types].xml"))
        self.assertRegex(part(out, "xl/_rels/workbook.xml.rels").decode(), r'relationships/theme" Target="theme/theme1.xml"')
        if has_openpyxl():
            self.assertEqual(run_openpyxl(LOADED_THEME, out).rstrip("\n"), THEME)

    def test_theme_colours_show_through_the_files_theme(self):
        wb = t.Workbook(self.source)
        sheet = wb.worksheets.get(0)
        style = sheet.duvov.get("A1").get_style()
        shown = (rgb(style.font.color), rgb(style.foreground_color), rgb(style.borders.diagonal_color),
                 rgb(sheet.tab_color), rgb(wb.get_theme_color(t.ThemeColorType.ACCENT1)),
                 rgb(wb.get_theme_color(t.ThemeColorType.BACKGROUND1)))
        self.assertEqual(shown, ("C00000", "ED7D31", "5B9BD5", "70AD47", "C00000", "FFFFFF"))
        self.assertEqual(style.font.theme_color.color_type, int(t.ThemeColorType.ACCENT1))

    def test_set_theme_color_rewrites_its_slot_in_the_kept_part(self):
        wb = t.Workbook(self.source)
        wb.set_theme_color(t.ThemeColorType.ACCENT1, color("123456"))
        self.assertEqual(rgb(wb.get_theme_color(t.ThemeColorType.ACCENT1)), "123456")
        self.assertEqual(rgb(wb.worksheets.get(0).duvov.get("A1").get_style().font.color), "123456")
        out = self.saved(wb)
        self.assertEqual(part(out, "xl/theme/theme1.xml"),
                         THEME_BYTES.replace(b'<a:srgbClr val="C00000"/>', b'<a:srgbClr val="123456"/>'))
        self.assertEqual(rgb(t.Workbook(out).get_theme_color(t.ThemeColorType.ACCENT1)), "123456")
        self.assertIn("System.ArgumentException", clr_error(self, wb.set_theme_color, 99, color("123456")))
        self.assertIn("System.ArgumentException",
                      clr_error(self, wb.set_theme_color, t.ThemeColorType.STYLE_COLOR, color("123456")))

    def test_every_member_and_to_json_show_the_workbooks_theme(self):
        for wb in (t.Workbook(), t.Workbook(self.source)):
            wb.set_theme_color(t.ThemeColorType.ACCENT1, color("123456"))
            cell = wb.worksheets.get(0).duvov.get("B2")
            style = cell.get_style()
            style.foreground_theme_color = t.ThemeColor(t.ThemeColorType.ACCENT1, 0)
            style.font.theme_color = t.ThemeColor(t.ThemeColorType.ACCENT1, 0)
            style.pattern = t.BackgroundType.SOLID
            cell.set_style(style)
            shown = cell.get_style()
            data = json.loads(shown.to_json())
            self.assertEqual((rgb(shown.foreground_color), "%08X" % (shown.foreground_argb_color & 0xFFFFFFFF),
                              rgb(shown.font.color), data["ForegroundColor"], data["Font"]["Color"]),
                             ("123456", "FF123456", "123456", "#FF123456", "#FF123456"))
            made = wb.create_tabrix_color()
            made.theme_color = t.ThemeColor(t.ThemeColorType.ACCENT1, 0)
            self.assertEqual((rgb(made.color), "%08X" % (made.argb & 0xFFFFFFFF)), ("123456", "FF123456"))

    def test_a_new_workbook_writes_a_default_theme(self):
        wb = t.Workbook()
        wb.set_theme_color(t.ThemeColorType.TEXT2, color("0A0B0C"))
        out = self.saved(wb)
        scheme = ET.fromstring(part(out, "xl/theme/theme1.xml")).find("{%s}themeElements/{%s}clrScheme" % (DRAWING, DRAWING))
        slots = [(slot.tag.split("}")[1], slot[0].get("val")) for slot in scheme]
        self.assertEqual(slots, [("dk1", "000000"), ("lt1", "FFFFFF"), ("dk2", "0A0B0C"), ("lt2", "EEECE1"),
                                 ("accent1", "4F81BD"), ("accent2", "C0504D"), ("accent3", "9BBB59"),
                                 ("accent4", "8064A2"), ("accent5", "4BACC6"), ("accent6", "F79646"),
                                 ("hlink", "0000FF"), ("folHlink", "800080")])
        self.assertEqual(rgb(t.Workbook(out).get_theme_color(t.ThemeColorType.TEXT2)), "0A0B0C")
        if has_openpyxl():
            self.assertEqual(run_openpyxl(LOADED_THEME, out).rstrip("\n").encode(), part(out, "xl/theme/theme1.xml"))

    def test_libreoffice_shows_the_files_theme_colours_from_the_save(self):
        self.assertEqual(self.shown_by_libreoffice(self.saved(t.Workbook(self.source))), ("C00000", "ED7D31"))

    def test_libreoffice_shows_colours_set_in_a_new_workbooks_theme(self):
        wb = t.Workbook()
        cell = wb.worksheets.get(0).duvov.get("A1")
        cell.put_value("themed")
        style = cell.get_style()
        style.font.theme_color = t.ThemeColor(t.ThemeColorType.ACCENT1, 0)
        style.foreground_theme_color = t.ThemeColor(t.ThemeColorType.ACCENT2, 0)
        style.pattern = t.BackgroundType.SOLID
        cell.set_style(style)
        wb.set_theme_color(t.ThemeColorType.ACCENT1, color("FF0000"))
        self.assertEqual(self.shown_by_libreoffice(self.saved(wb, "new.xlsx")), ("FF0000", "C0504D"))


if __name__ == "__main__":
    unittest.main()
