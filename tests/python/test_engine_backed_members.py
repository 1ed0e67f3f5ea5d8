"""Members of engine-backed types that the engine answers: each one set, then read through another
member, and, where a file holds it, read from an XLSX package (one saved here, or one whose parts
are written by hand) and kept through a save and a reopen where the writer writes it."""

import datetime
import re
import unittest
import zipfile

import orvane.tabrix as t

from tests.python.book_support import Files, OpenedFiles
from tests.python.file_support import excel_package


def area(name):
    first, _, last = name.partition(":")
    return t.CellArea.create_cell_area(first, last or first)


def corners(a):
    return (a.start_row, a.start_column, a.end_row, a.end_column)


class PageSetupFields(Files):
    def test_set_then_read(self):
        ps = t.Workbook().worksheets.get(0).page_setup
        self.assertEqual((ps.black_and_white, ps.print_draft, ps.print_copies, ps.print_quality), (False, False, 1, 0))
        self.assertEqual(ps.print_comments, t.PrintCommentsType.PRINT_NO_COMMENTS)
        self.assertEqual(ps.print_errors, t.PrintErrorsType.PRINT_ERRORS_DISPLAYED)
        for name, value in [("black_and_white", True), ("print_draft", True), ("print_copies", 4),
                            ("print_quality", 300), ("print_comments", t.PrintCommentsType.PRINT_SHEET_END),
                            ("print_errors", t.PrintErrorsType.PRINT_ERRORS_NA)]:
            setattr(ps, name, value)
            self.assertEqual(getattr(ps, name), value, name)
        # The sheet's page setup is one: another read of it sees the change.
        again = ps
        self.assertEqual(again.print_copies, 4)

    def test_bad_values_are_refused_and_change_nothing(self):
        ps = t.Workbook().worksheets.get(0).page_setup
        for name, value in [("print_copies", 0), ("print_copies", 32768), ("print_quality", -1),
                            ("print_comments", 3), ("print_errors", 4)]:
            before = getattr(ps, name)
            with self.assertRaises(RuntimeError, msg=name):
                setattr(ps, name, value)
            self.assertEqual(getattr(ps, name), before, name)

    def test_paper_size_in_inches_turns_with_the_orientation(self):
        ps = t.Workbook().worksheets.get(0).page_setup
        self.assertEqual((ps.paper_width, ps.paper_height), (8.5, 11.0))
        ps.paper_size = t.PaperSizeType.PAPER_A4
        self.assertAlmostEqual(ps.paper_width, 210 / 25.4, places=3)
        self.assertAlmostEqual(ps.paper_height, 297 / 25.4, places=3)
        ps.orientation = t.PageOrientationType.LANDSCAPE
        self.assertAlmostEqual(ps.paper_width, 297 / 25.4, places=3)

    def test_copy_and_a_custom_paper(self):
        book = t.Workbook()
        first, second = book.worksheets.get(0), book.worksheets.get(book.worksheets.add())
        ps = first.page_setup
        ps.orientation, ps.print_copies, ps.print_area = t.PageOrientationType.LANDSCAPE, 2, "A1:C9"
        ps.custom_paper_size(5, 7.5)
        self.assertEqual((ps.paper_size, ps.paper_width, ps.paper_height), (t.PaperSizeType.CUSTOM, 7.5, 5.0))
        for bad in ((0, 5), (5, -1)):
            with self.assertRaises(RuntimeError):
                ps.custom_paper_size(*bad)
        second.page_setup.copy(ps, None)
        q = second.page_setup
        self.assertEqual((q.orientation, q.print_copies, q.print_area, q.paper_width), (ps.orientation, 2, "$A$1:$C$9", 7.5))
        q.print_copies = 3
        self.assertEqual(ps.print_copies, 2)

    def test_read_from_the_sheet_part(self):
        book = t.Workbook()
        book.worksheets.get(0).duvov.get("A1").put_value(1)
        setup = ('<pageSetup paperSize="9" orientation="portrait" blackAndWhite="1" draft="true" '
                 'cellComments="asDisplayed" errors="dash" copies="3" horizontalDpi="600" verticalDpi="600" '
                 'paperWidth="100mm" paperHeight="8in"/>')

        def add_setup(part):
            return re.sub(r"(<pageMargins[^>]*/>)", lambda m: m.group(1) + setup, part, count=1)

        back = self.edited(book, {"xl/worksheets/sheet1.xml": add_setup})
        ps = back.worksheets.get(0).page_setup
        self.assertEqual((ps.black_and_white, ps.print_draft, ps.print_copies, ps.print_quality), (True, True, 3, 600))
        self.assertEqual(ps.print_comments, t.PrintCommentsType.PRINT_IN_PLACE)
        self.assertEqual(ps.print_errors, t.PrintErrorsType.PRINT_ERRORS_DASH)
        self.assertEqual(ps.paper_size, t.PaperSizeType.PAPER_A4)
        # The custom size the part holds is the paper's.
        self.assertAlmostEqual(ps.paper_width, 100 / 25.4, places=6)
        self.assertAlmostEqual(ps.paper_height, 8.0)
        # Values out of what the attributes hold are left at their defaults.
        bad = '<pageSetup copies="-2" horizontalDpi="x" cellComments="sideways" errors="loud"/>'
        back = self.edited(book, {"xl/worksheets/sheet1.xml": lambda p: add_setup(p).replace(setup, bad)}, "bad.xlsx")
        ps = back.worksheets.get(0).page_setup
        self.assertEqual((ps.print_copies, ps.print_quality), (1, 0))
        self.assertEqual(ps.print_comments, t.PrintCommentsType.PRINT_NO_COMMENTS)
        self.assertEqual(ps.print_errors, t.PrintErrorsType.PRINT_ERRORS_DISPLAYED)


CORE = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties"
 xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/"
 xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<dc:title>T</dc:title><dc:language>fr-FR</dc:language><cp:revision>7</cp:revision>
<cp:contentType>Report</cp:contentType><cp:version>2.1</cp:version>
<cp:lastPrinted>2024-03-04T05:06:07Z</cp:lastPrinted>
<dcterms:created xsi:type="dcterms:W3CDTF">2024-01-02T03:04:05Z</dcterms:created>
</cp:coreProperties>'''

APP = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties"
 xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes">
<Template>plain.xltx</Template><TotalTime>42</TotalTime><Pages>3</Pages><Words>120</Words>
<Characters>600</Characters><Application>Hand Made</Application><DocSecurity>0</DocSecurity>
<Lines>12</Lines><Paragraphs>4</Paragraphs><ScaleCrop>true</ScaleCrop><Company>C</Company>
<LinksUpToDate>1</LinksUpToDate><CharactersWithSpaces>700</CharactersWithSpaces>
<HyperlinkBase>https://example.org/base/</HyperlinkBase><AppVersion>16.0300</AppVersion>
</Properties>'''


class DocumentPropertyFields(Files):
    TEXTS = ["language", "content_type", "hyperlink_base", "name_of_application", "revision_number", "template",
             "version", "document_version"]
    COUNTS = ["characters", "characters_with_spaces", "lines", "pages", "paragraphs", "words"]

    def test_set_then_read(self):
        book = t.Workbook()
        p = book.built_in_document_properties
        for i, name in enumerate(self.TEXTS):
            setattr(p, name, "text %d" % i)
        for i, name in enumerate(self.COUNTS):
            setattr(p, name, 10 + i)
        p.total_editing_time = 90.0
        p.scale_crop = True
        p.links_up_to_date = True
        when = datetime.datetime(2024, 5, 6, 7, 8, 9)
        p.last_printed_universal_time = when
        # Read again through a new read of the collection.
        q = book.built_in_document_properties
        self.assertEqual([getattr(q, n) for n in self.TEXTS], ["text %d" % i for i in range(len(self.TEXTS))])
        self.assertEqual([getattr(q, n) for n in self.COUNTS], [10 + i for i in range(len(self.COUNTS))])
        self.assertEqual((q.total_editing_time, q.scale_crop, q.links_up_to_date), (90.0, True, True))
        self.assertEqual(q.last_printed_universal_time.replace(tzinfo=None), when)
        # The local time and the universal one are one setting.
        offset = q.last_printed - q.last_printed_universal_time.replace(tzinfo=None)
        self.assertEqual(offset.total_seconds() % 900, 0)
        for name, value in [("pages", -1), ("words", -5), ("total_editing_time", -1.0)]:
            with self.assertRaises(RuntimeError, msg=name):
                setattr(q, name, value)
        self.assertEqual(q.pages, 13)

    def test_read_from_the_properties_parts(self):
        back = self.edited(t.Workbook(), {"docProps/core.xml": lambda _: CORE, "docProps/app.xml": lambda _: APP})
        p = back.built_in_document_properties
        got = {n: getattr(p, n) for n in self.TEXTS + self.COUNTS + ["total_editing_time", "scale_crop",
                                                                   "links_up_to_date", "title", "company"]}
        self.assertEqual(got, {
            "language": "fr-FR", "content_type": "Report", "hyperlink_base": "https://example.org/base/",
            "name_of_application": "Hand Made", "revision_number": "7", "template": "plain.xltx",
            "version": "16.0300", "document_version": "2.1", "characters": 600,
            "characters_with_spaces": 700, "lines": 12, "pages": 3, "paragraphs": 4, "words": 120,
            "total_editing_time": 42.0, "scale_crop": True, "links_up_to_date": True, "title": "T", "company": "C"})
        self.assertEqual(p.last_printed_universal_time.replace(tzinfo=None), datetime.datetime(2024, 3, 4, 5, 6, 7))


class CalculationSettings(Files):
    def test_set_then_read_through_both_objects_and_the_file(self):
        book = t.Workbook()
        settings = book.settings
        formulas = settings.formula_settings
        self.assertEqual((formulas.calculate_on_save, formulas.force_full_calculation, formulas.precision_as_displayed),
                         (True, False, False))
        formulas.calculate_on_save = False
        settings.force_full_calculate = True
        formulas.precision_as_displayed = True
        self.assertEqual((settings.recalculate_before_save, formulas.force_full_calculation,
                          settings.precision_as_displayed), (False, True, True))
        book.save(self.path("calc.xlsx"))
        with zipfile.ZipFile(self.path("calc.xlsx")) as z:
            calc = re.search(r"<calcPr[^>]*>", z.read("xl/workbook.xml").decode("utf-8")).group(0)
        for attribute in ('calcOnSave="0"', 'forceFullCalc="1"', 'fullPrecision="0"'):
            self.assertIn(attribute, calc)
        back = t.Workbook(self.path("calc.xlsx")).settings
        self.assertEqual((back.recalculate_before_save, back.force_full_calculate, back.precision_as_displayed),
                         (False, True, True))


class RuleFormulas(Files):
    def test_validation_formulas_in_both_notations(self):
        book = t.Workbook()
        sheet = book.worksheets.get(0)
        validations = sheet.validations
        v = validations[validations.add(area("B2:C3"))]
        v.type = t.ValidationType.CUSTOM
        v.formula1 = "=$A$1*2"
        self.assertEqual(v.get_formula1(False, False), v.formula1)
        v.set_formula1("=R1C1+R[1]C", True, False)
        self.assertEqual(v.formula1, "$A$1+B3")
        self.assertEqual(v.get_formula1(False, False), "$A$1+B3")
        self.assertEqual(v.get_formula1(True, False), "R1C1+R[1]C")
        # At another cell of the rule its relative references move with it.
        self.assertEqual(v.get_formula1(False, False, 3, 3), "$A$1+D5")
        self.assertEqual(v.get_formula1(True, False, 3, 3), "R1C1+R[1]C")
        v.set_formula2("B2", False, False)
        self.assertEqual((v.formula2, v.get_formula2(True, False)), ("B2", "RC"))
        with self.assertRaises(RuntimeError):
            v.set_formula1("=R[", True, False)
        self.assertEqual(v.formula1, "$A$1+B3")
        back = self.reopened(book).worksheets.get(0).validations[0]
        self.assertEqual((back.formula1, back.get_formula1(True, False)), ("$A$1+B3", "R1C1+R[1]C"))

    def test_validation_bounds_as_values_and_a_copy(self):
        book = t.Workbook()
        sheet = book.worksheets.get(0)
        validations = sheet.validations
        v = validations[validations.add(area("B2:C3"))]
        v.type, v.operator = t.ValidationType.WHOLE_NUMBER, t.OperatorType.BETWEEN
        v.value1, v.value2 = 5, "=$A$1*2"
        self.assertEqual((v.formula1, v.formula2, v.value1, v.value2), ("5", "$A$1*2", 5.0, "$A$1*2"))
        v.value2 = None
        self.assertEqual((v.formula2, v.value2), ("", None))
        w = validations[validations.add(area("E5"))]
        w.copy(v, None)
        self.assertEqual((w.type, w.formula1, [corners(a) for a in w.areas]), (v.type, "5", [(4, 4, 4, 4)]))
        back = self.reopened(book).worksheets.get(0).validations
        self.assertEqual((back[0].value1, back[1].value1), (5.0, 5.0))

    def test_format_condition_formulas_in_both_notations(self):
        book = t.Workbook()
        formats = book.worksheets.get(0).conditional_formattings
        rules = formats[formats.add()]
        rules.add_area(area("C3:D9"))
        rule = rules[rules.add_condition(t.FormatConditionType.EXPRESSION)]
        rule.set_formula1("=RC[-1]>R1C1", True, False)
        self.assertEqual(rule.formula1, "B3>$A$1")
        self.assertEqual((rule.get_formula1(False, False), rule.get_formula1(True, False)), ("B3>$A$1", "RC[-1]>R1C1"))
        self.assertEqual(rule.get_formula1(4, 3), "C5>$A$1")
        self.assertEqual(rule.get_formula1(False, False, 4, 3), "C5>$A$1")
        rule.set_formulas("=1", "=R[1]C", True, False)
        self.assertEqual((rule.formula1, rule.formula2, rule.get_formula2(2, 3)), ("1", "C4", "D4"))
        with self.assertRaises(RuntimeError):
            rule.set_formulas("=2", "=R[", True, False)
        self.assertEqual((rule.formula1, rule.formula2), ("1", "C4"))
        rule.set_formula2("=C3", False, False)
        self.assertEqual(rule.get_formula2(True, False), "RC")
        rule.set_formula1("=RC>0", True, False)
        back = self.reopened(book).worksheets.get(0).conditional_formattings[0][0]
        self.assertEqual((back.formula1, back.get_formula1(True, False)), ("C3>0", "RC>0"))

    def test_top10_settings(self):
        book = t.Workbook()
        formats = book.worksheets.get(0).conditional_formattings
        rules = formats[formats.add()]
        rules.add_area(area("E1:E9"))
        rule = rules[rules.add_condition(t.FormatConditionType.TOP10)]
        top = rule.top10
        self.assertEqual((top.rank, top.is_percent, top.is_bottom), (10, False, False))
        top.rank, top.is_percent, top.is_bottom = 3, True, True
        self.assertEqual((rule.top10.rank, rule.top10.is_percent, rule.top10.is_bottom), (3, True, True))
        for bad in (0, 1001):
            with self.assertRaises(RuntimeError):
                top.rank = bad
        self.assertEqual(top.rank, 3)
        back = self.reopened(book).worksheets.get(0).conditional_formattings[0][0].top10
        self.assertEqual((back.rank, back.is_percent, back.is_bottom), (3, True, True))


class SheetParts(Files):
    def test_protection_copy(self):
        book = t.Workbook()
        first, second = book.worksheets.get(0), book.worksheets.get(book.worksheets.add())
        first.protection.allow_sorting = True
        first.protection.allow_deleting_row = True
        first.protection.allow_selecting_locked_cell = False
        first.protection.password = "pw"
        second.protection.copy(first.protection)
        p = second.protection
        self.assertEqual((p.is_sorting_allowed, p.allow_deleting_row, p.allow_selecting_locked_cell),
                         (True, True, False))
        self.assertTrue(p.verify_password("pw"))
        self.assertFalse(second.is_protected)
        with self.assertRaises(RuntimeError):
            p.copy(None)

    def test_protected_range_areas(self):
        ranges = t.Workbook().worksheets.get(0).allow_edit_ranges
        r = ranges[ranges.add("Inputs", 1, 0, 4, 2)]
        r.add_area(9, 0, 9, 3)
        self.assertEqual([corners(a) for a in r.get_areas()], [(1, 0, 4, 2), (9, 0, 9, 3)])

    def test_auto_filter_range(self):
        book = t.Workbook()
        sheet = book.worksheets.get(0)
        self.assertFalse(sheet.has_autofilter)
        self.assertEqual(corners(sheet.auto_filter.get_cell_area()), (0, 0, 0, 0))
        sheet.auto_filter.range = "B2:D20"
        self.assertTrue(sheet.has_autofilter)
        self.assertEqual(corners(sheet.auto_filter.get_cell_area()), (1, 1, 19, 3))
        back = self.reopened(book).worksheets.get(0)
        self.assertTrue(back.has_autofilter)
        self.assertEqual(corners(back.auto_filter.get_cell_area()), (1, 1, 19, 3))
        back.auto_filter.range = None
        self.assertFalse(back.has_autofilter)
        sheet.auto_filter.add_filter(0, "x")
        sheet.remove_auto_filter()
        self.assertFalse(sheet.has_autofilter)
        self.assertEqual(len(sheet.auto_filter.filter_columns), 0)

    def test_filter_columns_hold_the_criteria(self):
        book = t.Workbook()
        sheet = book.worksheets.get(0)
        f = sheet.auto_filter
        f.range = "A1:D20"
        f.add_filter(0, "red")
        f.add_filter(0, "blue")
        f.match_blanks(0)
        f.custom(1, t.FilterOperatorType.GREATER_THAN, 5)
        f.custom(2, t.FilterOperatorType.BEGINS_WITH, "ab", True, t.FilterOperatorType.NOT_EQUAL, "abc")

        def seen(columns):
            out = []
            for c in columns:
                flt = c.filter
                if c.filter_type == t.FilterType.MULTIPLE_FILTERS:
                    out.append((c.field_index, "values", list(flt), flt.match_blank))
                else:
                    self.assertEqual(c.filter_type, t.FilterType.CUSTOM_FILTERS)
                    out.append((c.field_index, "custom", flt.both,
                                [(k.filter_operator_type, k.criteria) for k in flt]))
            return out

        expected = [(0, "values", ["red", "blue"], True),
                    (1, "custom", False, [(t.FilterOperatorType.GREATER_THAN, 5.0)]),
                    (2, "custom", True, [(t.FilterOperatorType.BEGINS_WITH, "ab"), (t.FilterOperatorType.NOT_EQUAL, "abc")])]
        self.assertEqual(seen(f.filter_columns), expected)
        self.assertEqual(len(sheet.auto_filter.filter_columns), 3)
        # Read from the saved file: the reader keeps the same criteria.
        back = self.reopened(book).worksheets.get(0).auto_filter
        self.assertEqual(seen(back.filter_columns), expected)
        # Changed through the objects: the auto-filter's columns change.
        columns = f.filter_columns
        values = columns[0].filter
        values.add("green")
        values.match_blank = False
        self.assertEqual(list(values), ["red", "blue", "green"])
        self.assertEqual(seen(f.filter_columns)[0], (0, "values", ["red", "blue", "green"], False))
        third = columns.get_by_index(2)
        third.filter.both = False
        third.filter[1].set_criteria(t.FilterOperatorType.LESS_THAN, 9)
        third.filter[0].criteria = "xy"
        columns[1].field_index = 3
        # The columns stay in the order of their fields.
        self.assertEqual(seen(f.filter_columns)[1:],
                         [(2, "custom", False, [(t.FilterOperatorType.BEGINS_WITH, "xy"), (t.FilterOperatorType.LESS_THAN, 9.0)]),
                          (3, "custom", False, [(t.FilterOperatorType.GREATER_THAN, 5.0)])])
        with self.assertRaises(RuntimeError):
            columns[1].field_index = 3  # the column of another filter
        with self.assertRaises(RuntimeError):
            columns[0].filter_type = t.FilterType.TOP10
        del columns[0]
        self.assertEqual([c.field_index for c in f.filter_columns], [2, 3])
        f.show_all()
        self.assertEqual(len(columns), 0)
        with self.assertRaises(RuntimeError):
            third.field_index  # its filter is gone

    def test_row_height_matched(self):
        book = t.Workbook()
        cells = book.worksheets.get(0).duvov
        row = cells.rows[2]
        self.assertTrue(row.is_height_matched)
        row.height = 30
        self.assertFalse(row.is_height_matched)
        row.is_height_matched = True
        self.assertEqual((row.is_height_matched, row.height), (True, cells.standard_height))
        row.is_height_matched = False
        self.assertEqual((row.is_height_matched, row.height), (False, cells.standard_height))
        cells.rows[4].height = 40
        back = self.reopened(book).worksheets.get(0).duvov.rows
        # Row 2 keeps a height of its own, the standard one.
        self.assertEqual([back[i].is_height_matched for i in (2, 3, 4)], [False, True, False])
        self.assertEqual(back[2].height, cells.standard_height)

    def test_rich_text_read_from_the_shared_strings(self):
        book = t.Workbook()
        cells = book.worksheets.get(0).duvov
        cells.get("A1").put_value("abcd")
        cells.get("B1").put_value("plain")
        runs = '<si><r><t>ab</t></r><r><rPr><b/></rPr><t>cd</t></r></si>'
        back = self.edited(book, {"xl/sharedStrings.xml": lambda part: part.replace("<si><t>abcd</t></si>", runs)})
        cells = back.worksheets.get(0).duvov
        self.assertEqual((cells.get("A1").is_rich_text(), cells.get("B1").is_rich_text()), (True, False))
        cells.get("A1").put_value("other")
        self.assertFalse(cells.get("A1").is_rich_text())

    def test_refresh_hides_the_rows_the_filters_leave_out(self):
        book = t.Workbook()
        sheet = book.worksheets.get(0)
        cells = sheet.duvov
        rows = [("name", "count"), ("Apple", 3), ("pear", 12), ("apricot", 7), (None, 5), ("plum", 20)]
        for r, (name, count) in enumerate(rows):
            if name is not None:
                cells.get(r, 0).put_value(name)
            cells.get(r, 1).put_value(count)
        f = sheet.auto_filter
        f.range = "A1:B6"
        cases = [
            (lambda: (f.add_filter(0, "apple"), f.add_filter(0, "PLUM")), [2, 3, 4]),
            (lambda: f.match_blanks(0), [1, 2, 3, 5]),
            (lambda: f.match_non_blanks(0), [4]),
            (lambda: f.custom(1, t.FilterOperatorType.GREATER_THAN, 6), [1, 4]),
            (lambda: f.custom(1, t.FilterOperatorType.GREATER_OR_EQUAL, 5, True,
                              t.FilterOperatorType.LESS_THAN, 20), [1, 5]),
            (lambda: f.custom(0, t.FilterOperatorType.BEGINS_WITH, "ap"), [2, 4, 5]),
            (lambda: f.custom(0, t.FilterOperatorType.EQUAL, "p*"), [1, 3, 4]),
            (lambda: f.custom(0, t.FilterOperatorType.NOT_CONTAINS, "p"), [1, 2, 3, 5]),
        ]
        cells.rows[9].is_hidden = True  # outside the range: the filter leaves it alone
        for i, (set_filter, left_out) in enumerate(cases):
            with self.subTest(case=i):
                f.show_all()
                self.assertEqual([r for r in range(10) if cells.rows[r].is_hidden], [9])
                set_filter()
                self.assertEqual(list(f.refresh(False)), left_out)
                self.assertEqual([r for r in range(10) if cells.rows[r].is_hidden], [9])
                self.assertEqual(list(f.refresh()), left_out)
                self.assertEqual([r for r in range(10) if cells.rows[r].is_hidden], left_out + [9])
        f.show_all()
        self.assertEqual(list(f.refresh()), [])
        self.assertEqual([r for r in range(10) if cells.rows[r].is_hidden], [9])

    def test_hyperlink_text_after_a_reopen(self):
        book = t.Workbook()
        sheet = book.worksheets.get(0)
        sheet.duvov.get("A3").put_value("Example")
        sheet.hyperlinks.add("A3", 1, 1, "https://example.org/")
        self.assertEqual(sheet.hyperlinks[0].text_to_display, "Example")
        sheet.hyperlinks.add("B3", 1, 1, "https://example.org/b")
        sheet.hyperlinks[1].text_to_display = "Shown"
        links = self.reopened(book).worksheets.get(0).hyperlinks
        self.assertEqual([link.text_to_display for link in links], ["Example", "Shown"])


class SettingsKeptAsRead(OpenedFiles):
    """What a package says that a member reports otherwise (or not at all) is saved as read, and the
    member says the same before and after the save, until an edit changes it."""

    _VIEW = '<sheetViews><sheetView workbookViewId="0"/></sheetViews>'

    def reopened(self, data_or_book, name):
        book = self.opened(data_or_book, name + ".xlsx") if isinstance(data_or_book, bytes) else data_or_book
        path = self.saved(book, name + "-saved.xlsx")
        return t.Workbook(path), self.part(path, "xl/worksheets/sheet1.xml")

    def test_a_links_own_text_is_kept_while_its_cell_shows_what_it_showed(self):
        data = excel_package([("Sheet1", self._VIEW + '<sheetData><row r="1"><c r="A1"><v>1</v></c><c r="B1"><v>2</v></c>'
                                         '<c r="C1"><v>3</v></c></row></sheetData><hyperlinks>'
                                         '<hyperlink ref="A1" location="Sheet1!B2" display="Kept"/>'
                                         '<hyperlink ref="B1" location="Sheet1!B2" display="Edited"/>'
                                         '<hyperlink ref="C1" location="Sheet1!B2" display="Stale"/></hyperlinks>')])
        displays = lambda part: re.findall(r'<hyperlink ref="(\w+)"[^>]* display="([^"]*)"', part)
        book, part = self.reopened(data, "links")
        # The member shows the cell's text, as read and after the save.
        self.assertEqual([link.text_to_display for link in self.opened(data).worksheets.get(0).hyperlinks], ["1", "2", "3"])
        self.assertEqual([link.text_to_display for link in book.worksheets.get(0).hyperlinks], ["1", "2", "3"])
        self.assertEqual(displays(part), [("A1", "Kept"), ("B1", "Edited"), ("C1", "Stale")])
        links = book.worksheets.get(0).hyperlinks
        links[1].text_to_display = "New"
        book.worksheets.get(0).duvov.get("C1").put_value(5)
        again, part = self.reopened(book, "edited")
        self.assertEqual(displays(part), [("A1", "Kept"), ("B1", "New"), ("C1", "5")])
        self.assertEqual([link.text_to_display for link in again.worksheets.get(0).hyperlinks], ["1", "New", "5"])

    def test_a_refused_edit_of_a_links_text_keeps_its_own_text(self):
        # The cell is part of an array: clearing the link's text is refused and changes nothing.
        data = excel_package([("Sheet1", self._VIEW + '<sheetData><row r="1"><c r="A1"><f t="array" ref="A1:A2">'
                                         'B1:B2</f><v>1</v></c><c r="B1"><v>1</v></c></row><row r="2"><c r="A2">'
                                         '<v>2</v></c><c r="B2"><v>2</v></c></row></sheetData><hyperlinks>'
                                         '<hyperlink ref="A1" location="Sheet1!B2" display="Kept"/></hyperlinks>')])
        book = self.opened(data, "array-link.xlsx")
        with self.assertRaises(RuntimeError):
            book.worksheets.get(0).hyperlinks[0].text_to_display = ""
        _, part = self.reopened(book, "array-link")
        self.assertEqual(re.findall(r'<hyperlink ref="(\w+)"[^>]* display="([^"]*)"', part), [("A1", "Kept")])

    def test_the_printers_orientation_is_kept_until_one_is_set(self):
        data = excel_package([("Sheet1", self._VIEW + '<sheetData/><pageMargins left="0.7" right="0.7" top="0.75" '
                                         'bottom="0.75" header="0.3" footer="0.3"/><pageSetup orientation="default"/>')])
        orientation = lambda part: re.search(r'<pageSetup[^>]* orientation="(\w+)"', part).group(1)
        book, part = self.reopened(data, "default")
        self.assertEqual(orientation(part), "default")
        self.assertEqual(book.worksheets.get(0).page_setup.orientation, t.PageOrientationType.PORTRAIT)
        for kind, written in [(t.PageOrientationType.PORTRAIT, "portrait"), (t.PageOrientationType.LANDSCAPE, "landscape")]:
            book.worksheets.get(0).page_setup.orientation = kind
            again, part = self.reopened(book, written)
            self.assertEqual((orientation(part), again.worksheets.get(0).page_setup.orientation), (written, kind))

    def test_the_parts_of_a_digest_without_its_hash_are_kept_and_make_no_password(self):
        parts = 'algorithmName="SHA-512" saltValue="c2FsdA==" spinCount="1000"'
        # DAA7 is the older form's verifier of "secret".
        for legacy in ("", ' password="DAA7"'):
            with self.subTest(legacy=legacy):
                data = excel_package([("Sheet1", self._VIEW + '<sheetData/><sheetProtection%s %s sheet="1"/>' % (legacy, parts))])
                book, part = self.reopened(data, "parts%d" % len(legacy))
                saved = re.search(r"<sheetProtection [^>]*>", part).group(0)
                for attribute in parts.split() + legacy.split():
                    self.assertIn(attribute, saved)
                protection = book.worksheets.get(0).protection
                self.assertEqual((protection.is_protected_with_password, protection.verify_password("secret")),
                                 (bool(legacy), bool(legacy)))


if __name__ == "__main__":
    unittest.main()
