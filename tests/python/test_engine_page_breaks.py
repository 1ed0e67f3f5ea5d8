"""Manual page breaks: each way of adding one (the two collections' add overloads and
Worksheet.add_page_breaks), saved and read back by the engine, by openpyxl and from the sheet part;
breaks follow inserted and deleted rows and columns, and leave the lists through them."""

import json
import unittest
import zipfile

import orvane.tabrix as t

from tests.python.support import clr_error
from tests.python.book_support import Files
from tests.python.file_support import has_openpyxl, run_openpyxl

needs_openpyxl = unittest.skipUnless(has_openpyxl(), "/usr/bin/python3 has no openpyxl (python3-openpyxl)")

ALL_COLUMNS, ALL_ROWS = 16383, 1048575

# (case, what it does to the sheet, the horizontal breaks (row, first, last column), the vertical
# breaks (column, first, last row))
CASES = [
    ("a row", lambda ws: ws.horizontal_page_breaks.add(5), [(5, 0, ALL_COLUMNS)], []),
    ("a row of a cell", lambda ws: ws.horizontal_page_breaks.add(7, 3), [(7, 0, ALL_COLUMNS)], []),
    ("a row by a cell's name", lambda ws: ws.horizontal_page_breaks.add("C9"), [(8, 0, ALL_COLUMNS)], []),
    ("a row over some columns", lambda ws: ws.horizontal_page_breaks.add(4, 2, 6), [(4, 2, 6)], []),
    ("a column", lambda ws: ws.vertical_page_breaks.add(3), [], [(3, 0, ALL_ROWS)]),
    ("a column of a cell", lambda ws: ws.vertical_page_breaks.add(9, 2), [], [(2, 0, ALL_ROWS)]),
    ("a column by a cell's name", lambda ws: ws.vertical_page_breaks.add("E1"), [], [(4, 0, ALL_ROWS)]),
    ("a column over some rows", lambda ws: ws.vertical_page_breaks.add(10, 20, 6), [], [(6, 10, 20)]),
    ("both at a cell", lambda ws: ws.add_page_breaks("C5"), [(4, 0, ALL_COLUMNS)], [(2, 0, ALL_ROWS)]),
    ("only a row at a cell of column A", lambda ws: ws.add_page_breaks("A5"), [(4, 0, ALL_COLUMNS)], []),
    ("kept in order, one a line", lambda ws: [ws.horizontal_page_breaks.add(r) for r in (9, 3, 9)],
     [(3, 0, ALL_COLUMNS), (9, 0, ALL_COLUMNS)], []),
    ("rows inserted above move it", lambda ws: (ws.horizontal_page_breaks.add(5), ws.duvov.insert_rows(2, 3)),
     [(8, 0, ALL_COLUMNS)], []),
    ("rows inserted below leave it", lambda ws: (ws.horizontal_page_breaks.add(5), ws.duvov.insert_rows(5, 3)),
     [(8, 0, ALL_COLUMNS)], []),
    ("rows inserted further below leave it", lambda ws: (ws.horizontal_page_breaks.add(5), ws.duvov.insert_rows(6, 3)),
     [(5, 0, ALL_COLUMNS)], []),
    ("columns deleted before move it", lambda ws: (ws.vertical_page_breaks.add(5), ws.duvov.delete_columns(0, 2, True)),
     [], [(3, 0, ALL_ROWS)]),
    ("its column deleted takes it", lambda ws: (ws.vertical_page_breaks.add(5), ws.duvov.delete_columns(5, 1, True)),
     [], []),
    ("its span follows", lambda ws: (ws.vertical_page_breaks.add(10, 20, 6), ws.duvov.insert_rows(0, 5)),
     [], [(6, 15, 25)]),
    ("removed from the list", lambda ws: (ws.horizontal_page_breaks.add(5), ws.horizontal_page_breaks.add(6),
                                         ws.horizontal_page_breaks.pop(0)), [(6, 0, ALL_COLUMNS)], []),
]

READ = r'''
import json, sys
import openpyxl
print(json.dumps([[[[b.id, b.min or 0, b.max, bool(b.man)] for b in ws.row_breaks.brk],
                   [[b.id, b.min or 0, b.max, bool(b.man)] for b in ws.col_breaks.brk]]
                  for ws in openpyxl.load_workbook(sys.argv[1]).worksheets]))
'''


def breaks_of(ws):
    return ([(b.row, b.start_column, b.end_column) for b in ws.horizontal_page_breaks],
            [(b.column, b.start_row, b.end_row) for b in ws.vertical_page_breaks])


class PageBreaks(Files):
    def test_each_way_reaches_the_file_and_reads_back(self):
        # A sheet a case.
        wb = t.Workbook()
        for i, (case, change, rows, columns) in enumerate(CASES):
            ws = wb.worksheets[0] if i == 0 else wb.worksheets.get(wb.worksheets.add())
            change(ws)
            self.assertEqual(breaks_of(ws), (rows, columns), case)
        back = self.reopened(wb).worksheets
        read = json.loads(run_openpyxl(READ, self.path("saved.xlsx"))) if has_openpyxl() else None
        for i, (case, _, rows, columns) in enumerate(CASES):
            with self.subTest(case):
                self.assertEqual(breaks_of(back[i]), (rows, columns))
                if read is not None:
                    self.assertEqual(read[i], [[[*b, True] for b in rows], [[*b, True] for b in columns]])

    def test_a_files_breaks_are_kept_without_a_warning(self):
        wb = t.Workbook()
        wb.worksheets[0].duvov.get("A1").put_value(1)
        brk = ('<rowBreaks count="1" manualBreakCount="1"><brk id="4" max="16383" man="1"/></rowBreaks>'
               '<colBreaks count="1"><brk id="2" min="3" max="9" man="1"/></colBreaks>')
        edited = self.edited(wb, {"xl/worksheets/sheet1.xml": lambda s: s.replace("</worksheet>", brk + "</worksheet>")})
        self.assertEqual(breaks_of(edited.worksheets[0]), ([(4, 0, ALL_COLUMNS)], [(2, 3, 9)]))
        edited.save(self.path("again.xlsx"))
        with zipfile.ZipFile(self.path("again.xlsx")) as z:
            self.assertIn(brk.replace('<colBreaks count="1">', '<colBreaks count="1" manualBreakCount="1">'),
                          z.read("xl/worksheets/sheet1.xml").decode())

    def test_refusals(self):
        ws = t.Workbook().worksheets[0]
        h, v = ws.horizontal_page_breaks, ws.vertical_page_breaks
        cases = [
            ("row 0 starts no page", lambda: h.add(0), "System.ArgumentOutOfRangeException"),
            ("past the last row", lambda: h.add(ALL_ROWS + 1), "System.ArgumentOutOfRangeException"),
            ("a reversed span", lambda: v.add(9, 3, 2), "System.ArgumentOutOfRangeException"),
            ("a span past the sheet", lambda: h.add(2, 0, ALL_COLUMNS + 1), "System.ArgumentOutOfRangeException"),
            ("no cell name", lambda: v.add("nope"), "System.ArgumentException"),
        ]
        for case, call, error in cases:
            with self.subTest(case):
                self.assertTrue(clr_error(self, call).startswith("Proxy error(%s)" % error))
        self.assertEqual(breaks_of(ws), ([], []))
        for r in range(1, 1027):
            h.add(r)
        self.assertIn("at most 1026", clr_error(self, h.add, 2000))
        self.assertEqual(len(h), 1026)


if __name__ == "__main__":
    unittest.main()
