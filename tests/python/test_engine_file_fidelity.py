"""Files as other programs wrote them keep what they hold: a cell's link to its named style, dates
of type d, XML line ends against escaped CRs. Packages are written here by hand, as Excel writes
them, or by openpyxl (the system interpreter's), which also reads the engine's saves."""

import datetime
import json
import unittest

import orvane.tabrix as t

from tests.python.book_support import OpenedFiles as Files
from tests.python.file_support import excel_package, has_openpyxl, run_openpyxl

HAS_OPENPYXL = has_openpyxl()
needs_openpyxl = unittest.skipUnless(HAS_OPENPYXL, "/usr/bin/python3 has no openpyxl (python3-openpyxl)")



class DatesAndLineEnds(Files):
    def test_cells_of_type_d_read_as_dates_and_save_as_dates(self):
        cases = [  # (the cell's text, the value read)
            ("2014-02-14T08:27:48.765", datetime.datetime(2014, 2, 14, 8, 27, 48, 765000)),
            ("2014-02-14", datetime.datetime(2014, 2, 14)),
            ("2014-02-14T08:27:48Z", datetime.datetime(2014, 2, 14, 8, 27, 48)),
            ("1999-12-31T23:59", datetime.datetime(1999, 12, 31, 23, 59)),
            ("not a date", None),
            ("2014-02-14T25:00:00", None),
            ("9999-12-31T12:00", datetime.datetime(9999, 12, 31, 12)),  # the last day's times are dates
        ]
        row = "".join('<c r="%s1" t="d"><v>%s</v></c>' % (chr(65 + i), text) for i, (text, _) in enumerate(cases))
        wb = self.opened(excel_package([("S", "<sheetData><row r=\"1\">%s</row></sheetData>" % row)]))
        cells = wb.worksheets.get(0).duvov
        for i, (text, expected) in enumerate(cases):
            with self.subTest(text=text):
                self.assertEqual(cells.get("%s1" % chr(65 + i)).value, expected)
        path = self.saved(wb)
        again = t.Workbook(path).worksheets.get(0).duvov
        self.assertEqual([again.get("A1").value, again.get("G1").value], [cases[0][1], cases[6][1]])
        if HAS_OPENPYXL:
            got = self.openpyxl_values(path, ["A1", "D1"])
            self.assertEqual([v for v, _ in got], [repr(cases[0][1]), repr(cases[3][1])])

    def test_line_ends_read_as_lf_and_escaped_crs_stay(self):
        strings = ["<t>abc\r\ndef</t>", "<t>x\ry</t>", "<t>e_x000D_f&#13;g</t>", "<t>_x000D_\r\n</t>"]
        cells = "".join('<c r="A%d" t="s"><v>%d</v></c>' % (i + 1, i) for i in range(len(strings)))
        sheet = '<sheetData><row r="1">%s<c r="B1" t="inlineStr"><is><t>i\r\nj&#13;</t></is></c></row></sheetData>' % cells
        wb = self.opened(excel_package([("S", sheet)], strings=strings))
        c = wb.worksheets.get(0).duvov
        got = [c.get("A%d" % (i + 1)).value for i in range(len(strings))] + [c.get("B1").value]
        self.assertEqual(got, ["abc\ndef", "x\ny", "e\rf\rg", "\r\n", "i\nj\r"])
        saved = self.saved(wb)
        self.assertNotIn("abc_x000D_", self.part(saved, "xl/sharedStrings.xml"))
        again = t.Workbook(saved).worksheets.get(0).duvov
        self.assertEqual([again.get("A%d" % (i + 1)).value for i in range(len(strings))] + [again.get("B1").value], got)


@needs_openpyxl
class NamedStyles(Files):
    def test_a_cell_keeps_its_named_style_both_ways(self):
        source = self.path("named.xlsx")
        run_openpyxl("import sys, openpyxl\nfrom openpyxl.styles import NamedStyle, Font\n"
                  "wb = openpyxl.Workbook(); ws = wb.active\n"
                  "mine = NamedStyle(name='Mine'); mine.font = Font(italic=True); wb.add_named_style(mine)\n"
                  "ws['A1'] = 'x'; ws['A1'].style = 'Mine'; ws['A2'] = 'plain'\n"
                  "ws['A3'] = 3; ws['A3'].style = 'Mine'; ws['A3'].number_format = '0.00'\n"
                  "wb.save(sys.argv[1])", source)
        wb = t.Workbook(source)
        cells = wb.worksheets.get(0).duvov
        self.assertEqual([cells.get(r).get_style().parent_style.name for r in ("A1", "A2", "A3")],
                         ["Mine", "Normal", "Mine"])
        self.assertTrue(cells.get("A3").get_style().font.is_italic)
        got = self.openpyxl_values(self.saved(wb), ["A1", "A2", "A3"])
        self.assertEqual([style for _, style in got], ["Mine", "Normal", "Mine"])


# Row and column settings as openpyxl writes and reads them.
OUTLINE_WRITE = r'''
import sys, openpyxl
wb = openpyxl.Workbook(); ws = wb.active
ws.sheet_format.defaultColWidth = 20.5
ws.column_dimensions["B"].width = 13.3
ws.column_dimensions["C"].width = 9.140625
for r in range(1, 8):
    ws.cell(row=r, column=1, value=r)
ws.row_dimensions.group(2, 4, hidden=True, outline_level=1)
ws.row_dimensions[5].collapsed = True
ws.column_dimensions.group("D", "E", hidden=True)
ws.column_dimensions["F"].collapsed = True
wb.save(sys.argv[1])
'''
OUTLINE_READ = r'''
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(json.dumps({
    "default_width": ws.sheet_format.defaultColWidth,
    "widths": {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth},
    "columns": {k: [d.outline_level, bool(d.hidden), bool(d.collapsed)] for k, d in ws.column_dimensions.items()},
    "rows": {str(k): [d.outline_level, bool(d.hidden), bool(d.collapsed)] for k, d in ws.row_dimensions.items()},
}))
'''


@needs_openpyxl
class RowsAndColumns(Files):
    def test_outlines_collapsed_and_widths_are_written_back_as_read(self):
        source = self.path("outline.xlsx")
        run_openpyxl(OUTLINE_WRITE, source)
        before = json.loads(run_openpyxl(OUTLINE_READ, source))
        after = json.loads(run_openpyxl(OUTLINE_READ, self.saved(t.Workbook(source))))
        self.assertEqual(after, before)
        self.assertEqual(before["default_width"], 20.5)
        self.assertTrue(before["rows"]["5"][2] and before["columns"]["F"][2])

if __name__ == "__main__":
    unittest.main()
