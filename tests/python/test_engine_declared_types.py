"""The workbook and sheet parts read by their declaration's types: a value not of its attribute's type
is named by a load warning (the element, the attribute, the value and what was expected), read as
the default and not written back; and the core part's time of the last save, which the member
reports until a save writes its own."""

import datetime
import re
import unittest
import zipfile

import orvane.tabrix as t

from tests.python import test_engine_vocabulary as vocabulary
from tests.python.book_support import OpenedFiles, recorded
from tests.python.file_support import excel_package

_SHEETS = [("Sheet1", "<sheetData/>"), ("Sheet2", "<sheetData/>")]
_PART = "the workbook part: the "
_UINT = "a whole number from 0 to 4294967295"
_BOOL = "a boolean (0, 1, true or false)"

# (what the workbook part holds before its sheets, after them, the warnings, the saved elements)
_CASES = [
    ('<workbookPr date1904="yes" showObjects="some" defaultThemeVersion="1x"/>', "",
     ['workbookPr date1904="yes" is not %s: 0 is read' % _BOOL,
      'workbookPr showObjects="some" is not one of all, placeholders, none: all is read',
      'workbookPr defaultThemeVersion="1x" is not %s: none is read' % _UINT],
     '<workbookPr defaultThemeVersion="124226"/>'),
    ('<bookViews><workbookView visibility="gone" activeTab="-1" showSheetTabs="2"/></bookViews>', "",
     ['workbookView visibility="gone" is not one of visible, hidden, veryHidden: visible is read',
      'workbookView activeTab="-1" is not %s: 0 is read' % _UINT,
      'workbookView showSheetTabs="2" is not %s: 1 is read' % _BOOL],
     '<workbookView xWindow="240" yWindow="15" windowWidth="16095" windowHeight="9660"/>'),
    # A calculation id that is no number was refused by the save; it is read as none.
    ("", '<calcPr calcId="abc" calcMode="sometimes" fullCalcOnLoad="maybe"/>',
     ['calcPr calcId="abc" is not %s: none is read' % _UINT,
      'calcPr calcMode="sometimes" is not one of manual, auto, autoNoTable: auto is read',
      'calcPr fullCalcOnLoad="maybe" is not %s: 0 is read' % _BOOL],
     '<calcPr calcId="124519" iterateDelta="0.001"/>'),
    ('<workbookProtection lockStructure="on" workbookHashValue="a*b" workbookSpinCount="-3"/>', "",
     ['workbookProtection lockStructure="on" is not %s: 0 is read' % _BOOL,
      'workbookProtection workbookHashValue="a*b" is not base64 data: none is read',
      'workbookProtection workbookSpinCount="-3" is not %s: none is read' % _UINT],
     None),
    # An element read and written whole keeps the values of its types, written as the type writes them.
    ("", '<smartTagPr embed="true" show="some"/><webPublishing dpi="+0120" vml="yes" characterSet="x"/>',
     ['smartTagPr show="some" is not one of all, none, noIndicator: all is read',
      'webPublishing vml="yes" is not %s: 0 is read' % _BOOL],
     '<smartTagPr embed="1" show="all"/><webPublishing vml="0" dpi="120" characterSet="x"/>'),
]


class TypedWorkbookPart(OpenedFiles):
    def test_a_value_not_of_its_type_is_named_read_as_the_default_and_not_written_back(self):
        for before, after, warned, written in _CASES:
            with self.subTest(before + after):
                options = t.LoadOptions()
                warnings = recorded(options)
                wb = t.Workbook(self.write("typed.xlsx", excel_package(_SHEETS, workbook_extra=before, calc_pr=after)),
                                options)
                self.assertEqual([text for kind, text in warnings() if kind == t.WarningType.INVALID_DATA],
                                 [_PART + w for w in warned])
                saved = self.part(self.saved(wb), "xl/workbook.xml")
                for w in warned:
                    self.assertNotIn(re.search(r' (\w+="[^"]*")', w).group(1), saved)
                if written:
                    self.assertIn(written, re.sub(r"<sheets>.*</sheets>|<bookViews>|</bookViews>", "", saved))

    def test_a_calculation_id_in_another_form_of_its_type_is_saved_as_its_number(self):
        for given, written in ((" 7 ", "7"), ("+7", "7"), ("0012", "0012")):
            with self.subTest(given):
                wb = self.opened(excel_package(_SHEETS, calc_pr='<calcPr calcId="%s"/>' % given))
                self.assertIn('<calcPr calcId="%s"' % written, self.part(self.saved(wb), "xl/workbook.xml"))

    def test_settings_read_as_their_defaults(self):
        wb = self.opened(excel_package(_SHEETS, workbook_extra='<workbookPr date1904="yes"/><bookViews><workbookView '
                                       'visibility="gone" showSheetTabs="2"/></bookViews>',
                                       calc_pr='<calcPr calcId="7" calcMode="sometimes" fullCalcOnLoad="maybe"/>'))
        s = wb.settings
        self.assertEqual((s.date1904, s.is_hidden, s.show_tabs, s.calc_mode), (False, False, True, t.CalcModeType.AUTOMATIC))

    def test_an_active_tab_past_the_sheets_is_named(self):
        options = t.LoadOptions()
        warnings = recorded(options)
        wb = t.Workbook(self.write("tab.xlsx", excel_package(
            _SHEETS, workbook_extra='<bookViews><workbookView activeTab="5"/></bookViews>')), options)
        self.assertEqual(wb.worksheets.active_sheet_index, 0)
        self.assertEqual([text for _, text in warnings()], [
            _PART + 'workbookView activeTab="5" is not the index of a sheet of the workbook, from 0 to 1: 0 is read'])

    def test_a_digest_without_its_hash_is_named(self):
        for element, attributes in (("fileSharing", ("algorithmName", "saltValue", "spinCount")),
                                    ("workbookProtection", ("workbookAlgorithmName", "workbookSaltValue",
                                                            "workbookSpinCount"))):
            with self.subTest(element):
                options = t.LoadOptions()
                warnings = recorded(options)
                given = 'algorithmName="SHA-512" saltValue="c2FsdA==" spinCount="1000"'
                if element == "workbookProtection":
                    given = 'workbookAlgorithmName="SHA-512" workbookSaltValue="c2FsdA==" workbookSpinCount="1000"'
                t.Workbook(self.write("digest.xlsx", excel_package(
                    _SHEETS, workbook_extra="<%s %s/>" % (element, given))), options)
                self.assertEqual(sorted(text for _, text in warnings()), sorted(
                    "the workbook part: the attribute %s of %s (a part of a password digest without its hash value) is "
                    "not kept: a save leaves it out" % (name, element) for name in attributes))


class TypedSheetPart(OpenedFiles):
    def test_a_value_not_of_its_type_is_named_read_as_the_default_and_not_written_back(self):
        sheet = ('<sheetViews><sheetView showGridLines="yes" view="wide" workbookViewId="0"/></sheetViews>'
                 '<cols><col min="1" max="1" width="20" customWidth="1" hidden="yes"/></cols><sheetData/>'
                 '<printOptions gridLines="on"/><pageSetup orientation="sideways" blackAndWhite="2"/>')
        options = t.LoadOptions()
        warnings = recorded(options)
        wb = t.Workbook(self.write("sheet.xlsx", excel_package([("Sheet1", sheet)])), options)
        named = [('sheetView showGridLines="yes"', _BOOL, "1"),
                 ('sheetView view="wide"', "one of normal, pageBreakPreview, pageLayout", "normal"),
                 ('col hidden="yes"', _BOOL, "0"), ('printOptions gridLines="on"', _BOOL, "0"),
                 ('pageSetup orientation="sideways"', "one of default, portrait, landscape", "default"),
                 ('pageSetup blackAndWhite="2"', _BOOL, "0")]
        self.assertEqual([text for _, text in warnings()],
                         ['sheet "Sheet1": the %s is not %s: %s is read' % case for case in named])
        ws = wb.worksheets[0]
        self.assertEqual((ws.is_gridlines_visible, ws.duvov.is_column_hidden(0), ws.page_setup.black_and_white),
                         (True, False, False))
        saved = self.part(self.saved(wb), "xl/worksheets/sheet1.xml")
        for given, _, _ in named:
            self.assertNotIn(given.split(" ")[1], saved)


    def test_a_value_of_its_type_with_blanks_around_it_is_read_as_that_value(self):
        sheet = ('<sheetViews><sheetView rightToLeft=" 1 " view="\tpageLayout " workbookViewId="0"/></sheetViews>'
                 '<sheetData/><printOptions gridLines=" true"/>')
        options = t.LoadOptions()
        warnings = recorded(options)
        wb = t.Workbook(self.write("blanks.xlsx", excel_package([("Sheet1", sheet)], workbook_extra='<workbookPr '
                                                                'date1904=" 1 "/>')), options)
        self.assertEqual(warnings(), [])
        self.assertTrue(wb.settings.date1904)
        saved = self.part(self.saved(wb), "xl/worksheets/sheet1.xml")
        for written in ('rightToLeft="1"', 'view="pageLayout"', 'gridLines="1"'):
            self.assertIn(written, saved)

    def test_a_first_cell_of_the_view_that_is_no_cell_is_named(self):
        for given, warned, written in (("x", True, None), ("A1:B2", True, None), ("XFE1", True, None),
                                       ("C5", False, 'topLeftCell="C5"')):
            with self.subTest(given):
                sheet = ('<sheetViews><sheetView topLeftCell="%s" workbookViewId="0"/></sheetViews><sheetData/>'
                         % given)
                options = t.LoadOptions()
                warnings = recorded(options)
                wb = t.Workbook(self.write("view.xlsx", excel_package([("Sheet1", sheet)])), options)
                self.assertEqual([text for _, text in warnings()],
                                 ['sheet "Sheet1": the sheetView topLeftCell="%s" is not a cell of the sheet: A1 is read'
                                  % given] if warned else [])
                saved = self.part(self.saved(wb), "xl/worksheets/sheet1.xml")
                if written:
                    self.assertIn(written, saved)
                else:
                    self.assertNotIn("topLeftCell", saved)

    def test_a_paper_size_that_is_no_size_is_named_and_read_as_none(self):
        sheet = '<sheetData/><pageSetup paperSize="9" paperWidth="210" paperHeight="x" orientation="portrait"/>'
        options = t.LoadOptions()
        warnings = recorded(options)
        wb = t.Workbook(self.write("paper.xlsx", excel_package([("Sheet1", sheet)])), options)
        self.assertEqual([text for _, text in warnings()],
                         ['sheet "Sheet1": the pageSetup paper%s is not a size like "210mm" or "8.5in": none is read'
                          % given for given in ('Width="210"', 'Height="x"')])
        setup = wb.worksheets[0].page_setup
        self.assertEqual((round(setup.paper_width, 2), round(setup.paper_height, 2)), (8.27, 11.69))  # A4's
        saved = self.part(self.saved(wb), "xl/worksheets/sheet1.xml")
        self.assertNotIn("paperWidth", saved)
        self.assertNotIn("paperHeight", saved)


class LastSaved(OpenedFiles):
    def test_the_member_reports_the_files_time_until_a_save_writes_its_own(self):
        core = ('<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" '
                'xmlns:dcterms="http://purl.org/dc/terms/" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">'
                '<dcterms:modified xsi:type="dcterms:W3CDTF">2024-05-06T07:08:09Z</dcterms:modified>'
                "</cp:coreProperties>")
        wb = self.opened(vocabulary.package({"part": "core", "xml": core}))
        read = datetime.datetime(2024, 5, 6, 7, 8, 9)
        self.assertEqual(wb.built_in_document_properties.last_saved_universal_time.replace(tzinfo=None), read)
        began = vocabulary._stamp_earliest()
        path = self.saved(wb)
        ended = vocabulary._stamp_latest()
        # The save writes the time of the save, as the program whose files these are does: it is
        # the time the workbook was last saved, which only the save knows.
        stamp = re.search(r"<dcterms:modified[^>]*>([^<]*)<", self.part(path, "docProps/core.xml")).group(1)
        self.assertTrue(began <= vocabulary._w3cdtf(stamp) <= ended, (began, stamp, ended))
        reopened = t.Workbook(path).built_in_document_properties.last_saved_universal_time
        self.assertEqual(reopened.replace(tzinfo=None), vocabulary._w3cdtf(stamp).replace(tzinfo=None))


if __name__ == "__main__":
    unittest.main()
