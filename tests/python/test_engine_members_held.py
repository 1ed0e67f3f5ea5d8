"""Members hold only what a file keeps, refuse what is not valid, and do what their arguments say:
fonts' effects a cell's file holds none of, a link's original source, widths in inches, R1C1
references and external names, a filter's removal, inserts that leave other sheets' references, the
time a save stamps, a rule's area after a band is deleted, and a duration put in a cell."""

import datetime
import io
import math
import re
import unittest
import zipfile

import orvane.tabrix as t

from tests.python.support import clr_error


def reopened(wb):
    out = io.BytesIO()
    wb.save(out, t.SaveFormat.XLSX)
    return t.Workbook(io.BytesIO(out.getvalue()))


def saved_part(wb, part):
    out = io.BytesIO()
    wb.save(out, t.SaveFormat.XLSX)
    with zipfile.ZipFile(out) as z:
        return z.read(part).decode("utf-8")


def area(text):
    first, _, last = text.partition(":")
    return t.CellArea.create_cell_area(first, last or first)


def corners(a):
    return (a.start_row, a.start_column, a.end_row, a.end_column)


class FontEffects(unittest.TestCase):
    # (member, a value a cell's file holds none of, the one it holds)
    CASES = [("caps_type", int(t.TextCapsType.SMALL), int(t.TextCapsType.NONE)),
             ("caps_type", int(t.TextCapsType.ALL), int(t.TextCapsType.NONE)),
             ("strike_type", int(t.TextStrikeType.DOUBLE), int(t.TextStrikeType.SINGLE)),
             ("is_normalize_heights", True, False)]

    def test_effects_a_file_cannot_hold_are_refused_and_the_others_kept(self):
        wb = t.Workbook()
        cells = wb.worksheets.get(0).duvov
        for row, (name, lost, held) in enumerate(self.CASES):
            with self.subTest(member=name, value=lost):
                cell = cells.get(row, 0)
                style = cell.get_style()
                before = getattr(style.font, name)
                message = clr_error(self, setattr, style.font, name, lost)
                self.assertIn("Font.", message)
                self.assertEqual(getattr(style.font, name), before)
                setattr(style.font, name, held)
                cell.set_style(style)
        back = reopened(wb).worksheets.get(0).duvov
        for row, (name, _, held) in enumerate(self.CASES):
            self.assertEqual(getattr(back.get(row, 0).get_style().font, name), held, name)


class LinkSource(unittest.TestCase):
    def test_the_original_source_is_the_links_own_and_refuses_another(self):
        wb = t.Workbook()
        links = wb.worksheets.external_links
        link = links[links.add("book.xlsx", ["S"])]
        self.assertIn("OriginalDataSource", clr_error(self, setattr, link, "original_data_source", "archive/old.xlsx"))
        link.original_data_source = "book.xlsx"  # the value it holds is taken
        self.assertEqual(link.original_data_source, "book.xlsx")
        self.assertEqual(reopened(wb).worksheets.external_links[0].original_data_source, "book.xlsx")

    def test_an_external_name_must_be_a_defined_name(self):
        wb = t.Workbook()
        links = wb.worksheets.external_links
        link = links[links.add("book.xlsx", ["S"])]
        for bad in ("bad name", "", "1st", "A1", "R1C1", "TRUE"):
            with self.subTest(name=bad):
                clr_error(self, link.add_external_name, bad, "=S!$A$1")
        link.add_external_name("Rate", "=S!$A$1")
        self.assertIn('name="Rate"', saved_part(wb, "xl/externalLinks/externalLink1.xml"))


class Widths(unittest.TestCase):
    def test_widths_and_heights_that_are_no_size_are_refused(self):
        wb = t.Workbook()
        cells = wb.worksheets.get(0).duvov
        cells.standard_width_inch = 1.0
        before = cells.standard_width
        for value in (math.nan, -1.0, math.inf, -math.inf, 1e308):
            with self.subTest(value=value):
                clr_error(self, setattr, cells, "standard_width_inch", value)
                clr_error(self, cells.unhide_column, 0, value)
                clr_error(self, cells.unhide_row, 0, value)
                clr_error(self, cells.set_column_width_inch, 0, value)
        clr_error(self, setattr, cells, "standard_width_pixels", -1)
        self.assertEqual(cells.standard_width, before)
        cells.hide_column(0)
        cells.unhide_column(0, 0)  # a width of 0 keeps the column's
        self.assertFalse(cells.is_column_hidden(0))
        self.assertNotIn('defaultColWidth="0"', saved_part(wb, "xl/worksheets/sheet1.xml"))


class References(unittest.TestCase):
    def test_an_r1c1_reference_to_no_row_or_column_is_refused(self):
        wb = t.Workbook()
        names = wb.worksheets.names
        name = names[names.add("Nm")]
        name.refers_to = "=Sheet1!$B$2"
        for bad in ("=R0C1", "=R1C0", "=Sheet1!R0C1", "=R1C1:R0C2", "=R123456789C1", "=SUM(R0C1)"):
            with self.subTest(refers_to=bad):
                clr_error(self, setattr, name, "r1c1_refers_to", bad)
                self.assertEqual(name.refers_to, "=Sheet1!$B$2")
        name.r1c1_refers_to = "=Sheet1!R3C2"
        self.assertEqual(name.refers_to, "=Sheet1!$B$3")
        cell = wb.worksheets.get(0).duvov.get("D4")
        clr_error(self, setattr, cell, "r1c1_formula", "=R0C1+1")
        cell.r1c1_formula = "=R[-1]C+1"
        self.assertEqual(cell.formula, "=D3+1")


class FilterRemoval(unittest.TestCase):
    def test_removing_a_filter_of_a_column_outside_the_range_is_refused(self):
        ws = t.Workbook().worksheets.get(0)
        ws.auto_filter.range = "A1:B9"
        ws.auto_filter.add_filter(1, "y")
        for call in (lambda: ws.auto_filter.remove_filter(5), lambda: ws.auto_filter.remove_filter(5, "y"),
                     lambda: ws.auto_filter.remove_filter(-1), lambda: ws.auto_filter.match_non_blanks(5)):
            self.assertIn("outside the auto-filter's 2 columns", clr_error(self, call))
        ws.auto_filter.remove_filter(1)
        self.assertEqual(len(ws.auto_filter.filter_columns), 0)


class OtherSheetsReferences(unittest.TestCase):
    # (the edit, the formula of the other sheet after it with update_reference True, and False)
    CASES = [("insert_rows", (1, 2), "=Sheet1!C5"), ("insert_columns", (1, 2), "=Sheet1!E3"),
             ("delete_rows", (0, 1), "=Sheet1!C2"), ("delete_columns", (0, 1), "=Sheet1!B3"),
             ("insert_column", (1,), "=Sheet1!D3")]

    def test_update_reference_false_leaves_the_other_sheets_references(self):
        for method, args, moved in self.CASES:
            for update in (True, False):
                with self.subTest(method=method, update_reference=update):
                    wb = t.Workbook()
                    other = wb.worksheets.get(wb.worksheets.add())
                    other.duvov.get("A1").formula = "=Sheet1!C3"
                    sheet = wb.worksheets.get(0)
                    getattr(sheet.duvov, method)(*args, update)
                    self.assertEqual(other.duvov.get("A1").formula, moved if update else "=Sheet1!C3")
                    back = reopened(wb).worksheets.get(1).duvov.get("A1")
                    self.assertEqual(back.formula, moved if update else "=Sheet1!C3")


class SavedTime(unittest.TestCase):
    def test_a_save_stamps_the_live_books_last_saved_time(self):
        wb = t.Workbook()
        p = wb.built_in_document_properties
        p.last_saved_time = datetime.datetime(2001, 2, 3, 4, 5, 6)
        core = saved_part(wb, "docProps/core.xml")
        stamped = re.search(r"<dcterms:modified[^>]*>([^<]+)<", core).group(1)
        got = wb.built_in_document_properties.last_saved_universal_time
        self.assertEqual(got.strftime("%Y-%m-%dT%H:%M:%SZ"), stamped)
        self.assertEqual(reopened(wb).built_in_document_properties.last_saved_universal_time.year, got.year)


class RuleAreas(unittest.TestCase):
    def test_a_band_deleted_inside_a_rule_takes_its_cells_out_of_the_columns_it_spans(self):
        # (the band deleted, the rule's areas after it)
        cases = [("B13:C13", [(1, 1, 16, 2), (1, 3, 17, 4)]),      # B2:C17, D2:E18
                 ("B20:C20", [(1, 1, 17, 4)]),                     # below the rule: nothing
                 ("A13:F13", [(1, 1, 16, 4)]),                     # the whole width: one row less
                 ("B2:E18", [])]                                   # the whole rule goes
        for band, expected in cases:
            with self.subTest(band=band):
                wb = t.Workbook()
                ws = wb.worksheets.get(0)
                formats = ws.conditional_formattings
                rules = formats[formats.add()]
                rules.add_area(area("B2:E18"))
                rules.add_condition(t.FormatConditionType.EXPRESSION, t.OperatorType.NONE, "=B2>0", None)
                a = area(band)
                ws.duvov.delete_range(a.start_row, a.start_column, a.end_row, a.end_column, t.ShiftType.UP)
                got = sorted(corners(rules.get_cell_area(i)) for i in range(rules.range_count)) if len(formats) else []
                self.assertEqual(got, expected)
                back = reopened(wb).worksheets.get(0).conditional_formattings
                kept = back[0] if len(back) else None
                self.assertEqual(sorted(corners(kept.get_cell_area(i)) for i in range(kept.range_count)) if kept else [],
                                 expected)


class Durations(unittest.TestCase):
    def test_a_duration_is_days_in_an_elapsed_time_format(self):
        wb = t.Workbook()
        cells = wb.worksheets.get(0).duvov
        cases = [("A1", datetime.timedelta(hours=40), 40 / 24, "40:00:00"),
                 ("A2", datetime.timedelta(minutes=90, seconds=30), 5430 / 86400, "1:30:30"),
                 ("A3", datetime.timedelta(0), 0.0, "0:00:00")]
        for place, value, days, shown in cases:
            cells.get(place).put_value(value)
        styled = cells.get("A4")
        style = styled.get_style()
        style.custom = "0.00"
        styled.set_style(style)
        styled.put_value(datetime.timedelta(hours=36))  # a cell's own format stays
        for book in (wb, reopened(wb)):
            got = book.worksheets.get(0).duvov
            for place, _, days, shown in cases:
                with self.subTest(cell=place, reopened=book is not wb):
                    self.assertAlmostEqual(got.get(place).double_value, days, places=12)
                    self.assertEqual(got.get(place).string_value, shown)
                    self.assertEqual(got.get(place).get_style().number, 46)
            self.assertEqual(got.get("A4").string_value, "1.50")


if __name__ == "__main__":
    unittest.main()
