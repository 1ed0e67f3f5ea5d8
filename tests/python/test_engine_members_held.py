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

import orvane.pictora as pictora
import orvane.tabrix as t

from tests.python import book_support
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


def packaged(wb, part, edit):
    """The workbook saved, with one part of its package edited."""
    out = io.BytesIO()
    wb.save(out, t.SaveFormat.XLSX)
    edited = io.BytesIO()
    with zipfile.ZipFile(out) as z, zipfile.ZipFile(edited, "w") as w:
        for name in z.namelist():
            data = z.read(name)
            w.writestr(name, edit(data.decode("utf-8")).encode("utf-8") if name == part else data)
    return edited.getvalue()


def argb(value):
    return pictora.Color.from_argb(value - (1 << 32) if value >= 1 << 31 else value)


class KeptAtTheSave(unittest.TestCase):
    def test_underlines_a_file_cannot_hold_are_refused_and_the_others_kept(self):
        wb = t.Workbook()
        cells = wb.worksheets.get(0).duvov
        held = [t.FontUnderlineType.SINGLE, t.FontUnderlineType.DOUBLE, t.FontUnderlineType.ACCOUNTING,
                t.FontUnderlineType.DOUBLE_ACCOUNTING]
        for row, kept in enumerate(held):
            cell = cells.get(row, 0)
            style = cell.get_style()
            for lost in (t.FontUnderlineType.WAVE, t.FontUnderlineType.DOTTED, t.FontUnderlineType.WORDS):
                with self.subTest(value=lost):
                    message = clr_error(self, setattr, style.font, "underline", lost)
                    self.assertIn("Font.Underline", message)
                    self.assertIn(str(int(lost)), message)
                    self.assertEqual(style.font.underline, 0)
            style.font.underline = kept
            cell.set_style(style)
        back = reopened(wb).worksheets.get(0).duvov
        self.assertEqual([back.get(row, 0).get_style().font.underline for row in range(len(held))], [int(u) for u in held])

    def test_a_diagonals_colour_is_kept_with_a_line_or_without(self):
        wb = t.Workbook()
        cells = wb.worksheets.get(0).duvov
        for row, line in enumerate((t.CellBorderType.NONE, t.CellBorderType.THIN)):
            cell = cells.get(row, 0)
            style = cell.get_style()
            style.borders.diagonal_style = line
            style.borders.diagonal_color = argb(0xFFFF0000)
            cell.set_style(style)
        for book in (wb, reopened(wb)):
            for row in range(2):
                with self.subTest(row=row, reopened=book is not wb):
                    got = book.worksheets.get(0).duvov.get(row, 0).get_style().borders.diagonal_color
                    self.assertEqual(got.to_argb() & 0xFFFFFFFF, 0xFFFF0000)

    def test_the_first_visible_tab_is_one_of_the_books_sheets(self):
        wb = t.Workbook()
        message = clr_error(self, setattr, wb.settings, "first_visible_tab", 3)
        self.assertIn("FirstVisibleTab", message)
        self.assertIn("not 3", message)
        wb.worksheets.add()
        wb.settings.first_visible_tab = 1
        self.assertEqual(reopened(wb).settings.first_visible_tab, 1)

    def test_the_auto_filters_sort_comes_back_as_its_sorters_keys(self):
        wb = t.Workbook()
        ws = wb.worksheets.get(0)
        for row, (a, b) in enumerate([("k", "v"), (1, 3), (2, 1), (3, 2)]):
            ws.duvov.get(row, 0).put_value(a)
            ws.duvov.get(row, 1).put_value(b)
        ws.auto_filter.range = "A1:B4"
        ws.auto_filter.sorter.add_key(1, t.SortOrder.DESCENDING)
        ws.auto_filter.sorter.sort()
        back = reopened(wb).worksheets.get(0)
        keys = back.auto_filter.sorter.keys
        self.assertEqual([(k.index, k.order) for k in keys], [(1, int(t.SortOrder.DESCENDING))])
        self.assertEqual([back.duvov.get(r, 1).value for r in range(1, 4)], [3, 2, 1])

    def test_sort_conditions_beyond_a_files_64_are_named_when_read(self):
        wb = t.Workbook()
        wb.worksheets.get(0).duvov.get("A1").put_value(1)
        conditions = "".join('<sortCondition ref="A1:A9"/>' for _ in range(100))
        data = packaged(wb, "xl/worksheets/sheet1.xml",
                        lambda xml: xml.replace("</sheetData>", '</sheetData><sortState ref="A1:A9">' + conditions + "</sortState>"))
        options = t.LoadOptions()
        warnings = book_support.recorded(options)
        t.Workbook(io.BytesIO(data), options)
        self.assertTrue(any("beyond 64" in text for _, text in warnings()), warnings())


class RulesKept(unittest.TestCase):
    def rules(self, wb):
        ws = wb.worksheets.get(0)
        formats = ws.conditional_formattings
        rules = formats[formats.add()]
        rules.add_area(area("A1:A5"))
        rules.add_condition(t.FormatConditionType.CELL_VALUE, t.OperatorType.BETWEEN, "3", "8")
        rules.add_condition(t.FormatConditionType.CONTAINS_TEXT, t.OperatorType.NONE, None, None)
        rules[1].text = "ab"
        v = ws.validations[ws.validations.add(area("B1:B3"))]
        v.type = t.ValidationType.WHOLE_NUMBER
        v.operator = t.OperatorType.BETWEEN
        v.formula1, v.formula2 = "1", "9"
        return rules, v

    def test_a_change_that_would_leave_a_rule_incomplete_is_refused(self):
        wb = t.Workbook()
        rules, v = self.rules(wb)
        # (the object, the member, the value, what the refusal says)
        cases = [(rules[0], "formula2", "", "second formula"), (rules[0], "formula1", "", "without a formula"),
                 (rules[1], "text", "", "without a text"), (rules[0], "type", t.FormatConditionType.BEGINS_WITH, "10"),
                 (rules[0], "operator", t.OperatorType.NOT_BETWEEN, None), (v, "formula1", "", "without a formula")]
        for obj, member, value, words in cases:
            with self.subTest(member=member, value=value):
                before = getattr(obj, member)
                if words is None:  # a change that keeps the rule whole is taken
                    setattr(obj, member, value)
                    setattr(obj, member, before)
                    continue
                message = clr_error(self, setattr, obj, member, value)
                self.assertIn(words, message)
                self.assertEqual(getattr(obj, member), before)
        # The setters in a notation refuse as the properties do: (the object, the call, its arguments,
        # what the refusal says).
        calls = [(rules[0], "set_formula2", ("", False, False), "second formula"),
                 (rules[0], "set_formula1", (None, True, False), "without a formula"),
                 (rules[0], "set_formulas", ("=R1C1", "", True, False), "second formula"),
                 (v, "set_formula1", ("", False, False), "without a formula")]
        for obj, call, arguments, words in calls:
            with self.subTest(call=call, arguments=arguments):
                before = (obj.formula1, obj.formula2)
                self.assertIn(words, clr_error(self, getattr(obj, call), *arguments))
                self.assertEqual((obj.formula1, obj.formula2), before)
        back = reopened(wb).worksheets.get(0)
        kept = back.conditional_formattings[0]
        self.assertEqual([(kept[0].formula1, kept[0].formula2), kept[1].text], [("3", "8"), "ab"])
        self.assertEqual((back.validations[0].formula1, back.validations[0].formula2), ("1", "9"))


class IncompleteRulesLeftOut(unittest.TestCase):
    def test_a_rule_or_validation_made_without_what_its_kind_needs_is_named_and_left_out_at_the_save(self):
        wb = t.Workbook()
        ws = wb.worksheets.get(0)
        formats = ws.conditional_formattings
        rules = formats[formats.add()]
        rules.add_area(area("A1:A5"))
        # (the operator, the second formula given, whether the file holds the rule)
        cases = [(t.OperatorType.BETWEEN, None, False), (t.OperatorType.NOT_BETWEEN, "", False),
                 (t.OperatorType.BETWEEN, "8", True), (t.OperatorType.EQUAL, None, True)]
        for op, second, _ in cases:
            rules.add_condition(t.FormatConditionType.CELL_VALUE, op, "3", second)
        v = ws.validations[ws.validations.add(area("B2:B4"))]
        v.type = t.ValidationType.WHOLE_NUMBER  # before its formula, as the usual order sets them
        options = t.OoxmlSaveOptions()
        warnings = book_support.recorded(options, "Orvane.Tabrix.SaveOptions")
        out = io.BytesIO()
        wb.save(out, options)
        said = [text for _, text in warnings()]
        self.assertEqual(sum("a conditional format of A1:A5 between two values without its second formula" in w
                             for w in said), 2, said)
        self.assertTrue(any("a data validation of B2:B4 without a formula" in w for w in said), said)
        with zipfile.ZipFile(out) as z:
            sheet = z.read("xl/worksheets/sheet1.xml").decode("utf-8")
        self.assertEqual(re.findall(r"<formula>([^<]*)</formula>", sheet), ["3", "8", "3"])
        back = t.Workbook(io.BytesIO(out.getvalue())).worksheets.get(0)
        self.assertEqual([(r.operator, r.formula1, r.formula2) for r in back.conditional_formattings[0]],
                         [(int(op), "3", second or "") for op, second, kept in cases if kept])
        self.assertEqual(len(back.validations), 0)
        rules[0].formula2 = "8"  # the rule made whole is kept
        self.assertEqual(reopened(wb).worksheets.get(0).conditional_formattings[0][0].formula2, "8")

    def test_an_incomplete_rule_formats_no_cell_as_the_save_leaves_it_out(self):
        C, O = t.FormatConditionType, t.OperatorType
        wb = t.Workbook()
        ws = wb.worksheets.get(0)
        cells = ws.duvov
        for row, value in enumerate([3, 5, "ab"]):
            cells.get(row, 0).put_value(value)
        formats = ws.conditional_formattings
        rules = formats[formats.add()]
        rules.add_area(area("A1:A3"))
        # Each would hold for a cell were its missing part read as another: between 3 and 3 holds
        # for 3, not between them for 5, an empty text is in every text.
        for kind, op, formula in [(C.CELL_VALUE, O.BETWEEN, "3"), (C.CELL_VALUE, O.NOT_BETWEEN, "3"),
                                  (C.CONTAINS_TEXT, O.NONE, None)]:
            rules[rules.add_condition(kind, op, formula, None)].style.font.is_bold = True

        def bold(book):
            return [book.worksheets.get(0).duvov.get(r, 0).get_display_style().font.is_bold for r in range(3)]

        self.assertEqual((bold(wb), bold(reopened(wb))), ([False] * 3, [False] * 3))
        rules[0].formula2 = "4"  # made whole, it holds for 3 as the reopened workbook's does
        self.assertEqual((bold(wb), bold(reopened(wb))), ([True, False, False], [True, False, False]))


class ChangedAtOnce(unittest.TestCase):
    def test_values_a_member_would_not_read_back_are_refused(self):
        wb = t.Workbook()
        font = wb.worksheets.get(0).duvov.get("A1").get_style().font
        # (the object, the member, the value refused, a value taken)
        cases = [(wb.data_sorter, "key2", -2147483648, -1), (wb.data_sorter, "key1", -2, 4),
                 (font, "script_offset", 20.07, 30.0), (font, "script_offset", -1.0, -25.0),
                 (t.TxtLoadOptions(), "separator_string", "", ";"), (t.TxtSaveOptions(), "separator_string", "", ";"),
                 (wb.worksheets.get(0), "is_selected", False, True),
                 (wb.built_in_document_properties, "total_editing_time", 1.5, 2.0)]
        for obj, member, refused, taken in cases:
            with self.subTest(member=member, value=refused):
                before = getattr(obj, member)
                message = clr_error(self, setattr, obj, member, refused)
                self.assertEqual(getattr(obj, member), before)
                self.assertTrue(any(name in message for name in (member, "".join(w.title() for w in member.split("_")))),
                                message)
                setattr(obj, member, taken)
                self.assertEqual(getattr(obj, member), taken)

    def test_a_hidden_sheet_is_not_selected(self):
        wb = t.Workbook()
        other = wb.worksheets.get(wb.worksheets.add())
        other.is_visible = False
        self.assertIn("IsSelected", clr_error(self, setattr, other, "is_selected", True))
        self.assertFalse(other.is_selected)


class NotInert(unittest.TestCase):
    def test_a_style_set_under_a_new_name_becomes_the_cells_named_style(self):
        wb = t.Workbook()
        cell = wb.worksheets.get(0).duvov.get("A1")
        style = cell.get_style()
        style.name = "Mine"
        style.font.is_bold = True
        cell.set_style(style)
        for book in (wb, reopened(wb)):
            with self.subTest(reopened=book is not wb):
                got = book.worksheets.get(0).duvov.get("A1").get_style()
                self.assertEqual(got.parent_style.name, "Mine")
                self.assertTrue(got.font.is_bold)
                self.assertTrue(book.get_named_style("Mine").font.is_bold)

    def test_a_styles_gradient_setting_changes_the_style(self):
        wb = t.Workbook()
        cell = wb.worksheets.get(0).duvov.get("A1")
        style = cell.get_style()
        style.set_two_color_gradient(argb(0xFFFF0000), argb(0xFF0000FF), 1, 1)  # horizontal
        setting = style.get_two_color_gradient_setting()
        setting.color1 = argb(0xFF00FF00)
        cell.set_style(style)
        got = reopened(wb).worksheets.get(0).duvov.get("A1").get_style().get_two_color_gradient_setting()
        self.assertEqual((got.color1.to_argb() & 0xFFFFFFFF, got.color2.to_argb() & 0xFFFFFFFF), (0xFF00FF00, 0xFF0000FF))


class GradientVariants(unittest.TestCase):
    def test_a_linear_gradients_variant_is_kept_through_a_save(self):
        wb = t.Workbook()
        cells = wb.worksheets.get(0).duvov
        red, blue = argb(0xFFFF0000), argb(0xFF0000FF)
        # (style, variant, the saved degree, the saved stops' colours)
        cases = [(0, 1, 90, ["FFFF0000", "FF0000FF"]), (0, 2, 270, ["FFFF0000", "FF0000FF"]),
                 (1, 2, 180, ["FFFF0000", "FF0000FF"]), (0, 3, 90, ["FFFF0000", "FF0000FF", "FFFF0000"]),
                 (3, 4, 225, ["FF0000FF", "FFFF0000", "FF0000FF"]), (2, 3, 135, ["FFFF0000", "FF0000FF", "FFFF0000"])]
        for row, (style_type, variant, _, _) in enumerate(cases):
            cell = cells.get(row, 0)
            style = cell.get_style()
            style.set_two_color_gradient(red, blue, style_type, variant)
            cell.set_style(style)
        fills = re.findall(r'<gradientFill degree="(\d+)">(.*?)</gradientFill>', saved_part(wb, "xl/styles.xml"))
        self.assertEqual([(int(d), re.findall(r'rgb="(\w+)"', stops)) for d, stops in fills],
                         [(degree, stops) for _, _, degree, stops in cases])
        back = reopened(wb).worksheets.get(0).duvov
        for row, (style_type, variant, _, _) in enumerate(cases):
            with self.subTest(style=style_type, variant=variant):
                g = back.get(row, 0).get_style().get_two_color_gradient_setting()
                self.assertEqual((g.color1.to_argb() & 0xFFFFFFFF, g.color2.to_argb() & 0xFFFFFFFF,
                                  g.gradient_style_type, g.variant), (0xFFFF0000, 0xFF0000FF, style_type, variant))


class Copies(unittest.TestCase):
    def test_a_sheets_copy_carries_its_protected_ranges(self):
        wb = t.Workbook()
        ws = wb.worksheets.get(0)
        ws.allow_edit_ranges.add("r", 1, 1, 3, 2)
        ws.allow_edit_ranges[0].password = "pw"
        copy = wb.worksheets.get(wb.worksheets.add_copy(0))
        ws.allow_edit_ranges[0].name = "changed"  # the copy's range is its own
        for book in (wb, reopened(wb)):
            ranges = book.worksheets.get(1).allow_edit_ranges
            with self.subTest(reopened=book is not wb):
                self.assertEqual([(r.name, corners(r.cell_area), r.is_protected_with_password) for r in ranges],
                                 [("r", (1, 1, 3, 2), True)])
        self.assertEqual(len(copy.allow_edit_ranges), 1)

    def test_a_copied_area_whose_ends_cross_reads_as_the_same_text_typed(self):
        wb = t.Workbook()
        cells = wb.worksheets.get(0).duvov
        cells.get("G8").formula = "=MAX($C60:C64)*2"
        cells.create_range("F66").copy(cells.create_range("G8"))
        cells.get("F67").formula = "=MAX($C118:B122)*2"
        self.assertEqual(cells.get("F66").formula, "=MAX(B118:$C122)*2")
        self.assertEqual(cells.get("F67").formula, "=MAX(B118:$C122)*2")
        self.assertEqual(reopened(wb).worksheets.get(0).duvov.get("F66").formula, "=MAX(B118:$C122)*2")


class TextLimits(unittest.TestCase):
    def test_a_text_longer_than_a_file_holds_is_refused_when_set(self):
        wb = t.Workbook()
        ws = wb.worksheets.get(0)
        cell = ws.duvov.get("A1")
        style = cell.get_style()
        ws.hyperlinks.add("D4", 1, 1, "https://example.org/")
        rules = ws.conditional_formattings[ws.conditional_formattings.add()]
        rules.add_area(area("A1:A5"))
        rules.add_condition(t.FormatConditionType.CONTAINS_TEXT, t.OperatorType.NONE, None, None)
        rules[0].text = "ab"
        rules.add_condition(t.FormatConditionType.EXPRESSION, t.OperatorType.NONE, "=A1>0", None)
        v = ws.validations[ws.validations.add(area("B1:B3"))]
        v.type = t.ValidationType.WHOLE_NUMBER
        v.formula1 = "1"
        # (the object, the member, the longest text a file holds)
        cases = [(style.font, "name", 31), (style, "custom", 255), (ws.hyperlinks[0], "address", 2079),
                 (ws.hyperlinks[0], "screen_tip", 2079), (rules[0], "text", 255), (rules[1], "formula1", 8192),
                 (v, "input_title", 32), (v, "input_message", 255), (v, "error_title", 32), (v, "error_message", 255)]
        for obj, member, limit in cases:
            with self.subTest(member=member):
                before = getattr(obj, member)
                message = clr_error(self, setattr, obj, member, "x" * (limit + 1))
                self.assertIn("{:,} units".format(limit + 1), message)
                self.assertEqual(getattr(obj, member), before)
                setattr(obj, member, "x" * limit)
        cell.set_style(style)
        back = reopened(wb).worksheets.get(0)
        self.assertEqual(len(back.duvov.get("A1").get_style().font.name), 31)
        self.assertEqual(len(back.validations[0].input_message), 255)

    def test_a_link_must_name_its_file(self):
        wb = t.Workbook()
        link = wb.worksheets.external_links[wb.worksheets.external_links.add("book.xlsx", ["S"])]
        self.assertIn("DataSource", clr_error(self, setattr, link, "data_source", ""))
        self.assertEqual(link.data_source, "book.xlsx")


class NoteBoxes(unittest.TestCase):
    def test_a_notes_anchor_covers_the_size_its_box_says(self):
        wb = t.Workbook()
        ws = wb.worksheets.get(0)
        ws.comments[ws.comments.add("A1")].note = "default size"
        big = ws.comments[ws.comments.add("E10")]
        big.width, big.height = 200, 90  # pixels
        drawing = saved_part(wb, "xl/drawings/vmlDrawing1.vml")
        anchors = re.findall(r"<x:Anchor>([^<]*)</x:Anchor>", drawing)
        sizes = re.findall(r"width:([0-9.]+)pt;height:([0-9.]+)pt", drawing)
        self.assertEqual(sizes, [("108", "59.25"), ("150", "67.5")])
        # Default columns are 64 pixels wide and rows 20 high: 144 x 79 pixels from (15, 10) into
        # the column right of the cell and the row above, and 200 x 90.
        self.assertEqual(anchors, ["1, 15, 0, 10, 3, 31, 4, 9", "5, 15, 8, 10, 8, 23, 13, 0"])


if __name__ == "__main__":
    unittest.main()
