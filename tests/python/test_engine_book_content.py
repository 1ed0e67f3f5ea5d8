"""The workbook's members over its content: replacing values in every sheet, copying and combining
workbooks, the style pool, the palette, the settings the workbook part keeps, the names' order,
scopes and uses, properties linked to cells, and the members of features the engine does not model,
which refuse instead of reporting success."""

import os
import unittest
import zipfile

import orvane.pictora as pictora
import orvane.tabrix as t

from tests.python.support import clr_error
from tests.python.book_support import Files
from tests.python.file_support import has_openpyxl, run_openpyxl

NOT_SUPPORTED = "Proxy error(System.NotSupportedException): "


def color(r, g, b):
    return pictora.Color.from_argb(255, r, g, b)


def argb(c):
    return (c.r, c.g, c.b)


class Saved(Files):
    def part(self, name, part):
        with zipfile.ZipFile(self.path(name)) as z:
            return z.read(part).decode("utf-8")

    def openpyxl(self, script, name="saved.xlsx"):
        """What /usr/bin/python3 prints running `script` with `wb` the saved book opened by openpyxl."""
        if not has_openpyxl():
            self.skipTest("openpyxl is not installed")
        return run_openpyxl("import openpyxl\nwb = openpyxl.load_workbook(%r)\n%s" % (self.path(name), script)).strip()


def filled(values):
    """A book whose first sheet holds values[i] in row i of column A."""
    wb = t.Workbook()
    cells = wb.worksheets.get(0).duvov
    for row, value in enumerate(values):
        cells.get(row, 0).put_value(value)
    return wb, cells


def column(cells, rows):
    return [cells.get(row, 0).value for row in range(rows)]


class Replace(unittest.TestCase):
    def test_each_overload_changes_the_cells_it_names(self):
        options = t.ReplaceOptions()
        options.case_sensitive = False
        entire = t.ReplaceOptions()
        entire.case_sensitive = True
        entire.match_entire_cell_contents = True
        cases = [
            ("text in texts", ["Dear NAME, NAME", "NAME", "name", 3], ("NAME", "Ann"),
             2, ["Dear Ann, Ann", "Ann", "name", 3]),
            ("a whole number", ["QTY", "QTY of QTY", 1], ("QTY", 5), 2, [5, "5 of 5", 1]),
            ("a fraction", ["P", "xPx"], ("P", 2.5), 2, [2.5, "x2.5x"]),
            ("texts down", ["LIST", "keep", "keep", "end"], ("LIST", ["a", "b", "c"], True), 3,
             ["a", "b", "c", "end"]),
            ("texts across", ["ROW", "keep"], ("ROW", ["a", "b"], False), 2, ["a", "keep"]),
            ("any values down", ["X", None, None], ("X", (1.5, 2, True), True), 3, [1.5, 2, True]),
            ("a logical value", [True, False, "True"], (True, "yes"), 1, ["yes", False, "True"]),
            ("a number", [4, 4.0, "4", 5], (4, "four"), 2, ["four", "four", "4", 5]),
            ("a number by itself", [4, 4.0], (4, 4.0), 2, [4, 4]),
            ("ignoring case", ["Abc abc ABC", "x"], ("abc", "-", options), 1, ["- - -", "x"]),
            ("the whole cell", ["abc", "abc d"], ("abc", "-", entire), 1, ["-", "abc d"]),
        ]
        for name, before, args, count, after in cases:
            with self.subTest(name):
                wb, cells = filled(before)
                self.assertEqual(wb.replace(*args), count)
                self.assertEqual(column(cells, len(after)), after)

    def test_every_sheet_and_no_formula(self):
        wb, cells = filled(["TAG"])
        other = wb.worksheets.add("Other").duvov
        other.get(0, 0).put_value("TAG")
        other.get(1, 0).formula = '="TAG"'
        self.assertEqual(wb.replace("TAG", "done"), 2)
        self.assertEqual((cells.get(0, 0).value, other.get(0, 0).value), ("done", "done"))
        self.assertEqual(other.get(1, 0).formula, '="TAG"')

    def test_refused_requests_change_nothing(self):
        wb, cells = filled(["x"])
        regex = t.ReplaceOptions()
        regex.regex_key = True
        self.assertIn("System.ArgumentException", clr_error(self, wb.replace, "", "y"))
        self.assertIn(NOT_SUPPORTED, clr_error(self, wb.replace, "x", "y", regex))
        self.assertEqual(cells.get(0, 0).value, "x")

    def test_a_book_without_texts_still_checks_the_placeholder(self):
        # The sheets are empty or hold no text: nothing is walked, yet each overload refuses as on a
        # filled book, and a non-ASCII placeholder is found in a text put later.
        for name, before in (("empty", []), ("numbers only", [1, 2.5])):
            for by in ("y", 3, 2.5):
                with self.subTest(name, by=by):
                    wb, _ = filled(before)
                    self.assertIn("System.ArgumentException", clr_error(self, wb.replace, "", by))
                    self.assertIn("System.ArgumentNullException", clr_error(self, wb.replace, None, by))
                    self.assertEqual(wb.replace("x", by), 0)
        wb, cells = filled([1])
        self.assertEqual(wb.replace("\u00e9t\u00e9", "summer"), 0)
        cells.get(1, 0).put_value("l'\u00e9t\u00e9 \u00c9T\u00c9")
        self.assertEqual(wb.replace("\u00e9t\u00e9", "summer"), 1)
        self.assertEqual(cells.get(1, 0).value, "l'summer \u00c9T\u00c9")


class CopyAndCombine(Saved):
    def source(self):
        src = t.Workbook()
        sheets = src.worksheets
        sheets.get(0).duvov.get("A1").put_value(21)
        other = sheets.add("Other")
        other.duvov.get("A1").formula = "=Sheet1!A1*2"
        sheets.names.add("Total")
        sheets.names.get("Total").refers_to = "=Other!$A$1"
        style = src.create_style()
        style.font.is_bold = True
        other.duvov.get("B1").set_style(style)
        return src

    def test_combine_appends_the_sheets_with_their_references(self):
        wb, _ = filled([1])
        source = self.source()
        source.worksheets.get(0).visibility_type = t.VisibilityType.VERY_HIDDEN
        wb.combine(source)
        sheets = wb.worksheets
        self.assertEqual([s.visibility_type for s in sheets],
                         [t.VisibilityType.VISIBLE, t.VisibilityType.VERY_HIDDEN, t.VisibilityType.VISIBLE])
        self.assertEqual([s.name for s in sheets], ["Sheet1", "Sheet1 (2)", "Other"])
        cell = sheets.get("Other").duvov.get("A1")
        self.assertEqual((cell.formula, cell.value), ("='Sheet1 (2)'!A1*2", 42))
        self.assertEqual(sheets.names.get("Total").refers_to, "=Other!$A$1")
        self.assertTrue(sheets.get("Other").duvov.get("B1").get_style().font.is_bold)
        back = self.reopened(wb)
        self.assertEqual(back.worksheets.get("Other").duvov.get("A1").value, 42)
        self.assertIn("System.ArgumentException", clr_error(self, wb.combine, wb))

    def test_copy_replaces_the_content_and_leaves_the_source(self):
        src = self.source()
        src.settings.date1904 = True
        src.worksheets.external_links.add("other.xlsx", ["Data"])
        wb, cells = filled(["gone"])
        old_link = wb.worksheets.external_links[wb.worksheets.external_links.add("gone.xlsx", ["X"])]
        wb.copy(src)
        links = wb.worksheets.external_links
        self.assertEqual([link.data_source for link in links], ["other.xlsx"])
        links[0].data_source = "moved.xlsx"
        self.assertEqual(src.worksheets.external_links[0].data_source, "other.xlsx")
        self.assertIn("InvalidOperationException", clr_error(self, lambda: old_link.data_source))
        self.assertEqual([s.name for s in wb.worksheets], ["Sheet1", "Other"])
        self.assertEqual(wb.worksheets.get("Other").duvov.get("A1").value, 42)
        self.assertTrue(wb.settings.date1904)
        self.assertIn("InvalidOperationException", clr_error(self, lambda: cells.get(0, 0).value))
        wb.worksheets.get(0).duvov.get("A1").put_value(1)
        self.assertEqual(src.worksheets.get("Other").duvov.get("A1").value, 42)
        self.assertEqual(wb.worksheets.get("Other").duvov.get("A1").value, 2)
        wb.copy(src, t.CopyOptions())
        self.assertEqual(wb.worksheets.get("Other").duvov.get("A1").value, 42)


class StylePool(unittest.TestCase):
    def test_unused_styles_go_and_cells_keep_theirs(self):
        wb, cells = filled([1, 2])
        for row, bold in ((0, True), (1, False)):
            style = wb.create_style()
            style.font.is_bold = bold
            style.font.size = 20 + row
            cells.get(row, 0).set_style(style)
        plain = wb.create_style()
        cells.get(1, 0).set_style(plain)
        italic = wb.create_style()
        italic.font.is_italic = True
        cells.get_row(5).set_style(italic)
        underlined = wb.create_style()
        underlined.font.underline = t.FontUnderlineType.SINGLE
        cells.columns.get_column_by_index(3).set_style(underlined)
        before = wb.count_of_styles_in_pool
        wb.remove_unused_styles()
        self.assertLess(wb.count_of_styles_in_pool, before)
        self.assertEqual(wb.count_of_styles_in_pool, 4)  # the default, the bold cell's, the row's, the column's
        self.assertTrue(cells.get(0, 0).get_style().font.is_bold)
        self.assertEqual(cells.get(0, 0).get_style().font.size, 20)
        self.assertFalse(cells.get(1, 0).get_style().font.is_bold)
        self.assertTrue(cells.get(5, 7).get_style().font.is_italic)
        self.assertEqual(cells.get(9, 3).get_style().font.underline, t.FontUnderlineType.SINGLE)


class Palette(Saved):
    def test_change_read_match_save_and_reopen(self):
        wb = t.Workbook()
        self.assertEqual(len(wb.colors), 56)
        self.assertEqual(argb(wb.colors[2]), (255, 0, 0))
        self.assertFalse(wb.is_color_in_palette(color(1, 2, 3)))
        wb.change_palette(color(1, 2, 3), 3)
        self.assertEqual(argb(wb.colors[3]), (1, 2, 3))
        self.assertTrue(wb.is_color_in_palette(color(1, 2, 3)))
        self.assertEqual(argb(wb.get_matching_color(color(2, 3, 4))), (1, 2, 3))
        self.assertEqual(argb(wb.get_matching_color(color(250, 5, 5))), (255, 0, 0))
        for index in (-1, 56):
            self.assertIn("ArgumentOutOfRangeException", clr_error(self, wb.change_palette, color(0, 0, 0), index))
        back = self.reopened(wb)
        self.assertEqual(argb(back.colors[3]), (1, 2, 3))
        self.assertEqual(argb(back.colors[4]), argb(t.Workbook().colors[4]))
        self.assertEqual(self.openpyxl("print(wb._colors[11])"), "FF010203")

    def test_colours_given_by_index_show_through_the_palette(self):
        wb, cells = filled(["x"])
        style = wb.create_style()
        style.font.color = color(255, 0, 0)
        style.foreground_color = color(255, 0, 0)
        style.pattern = t.BackgroundType.SOLID
        cells.get(0, 0).set_style(style)
        back = self.edited(wb, {"xl/styles.xml": lambda d: d.replace('rgb="FFFF0000"', 'indexed="10"')})
        read = back.worksheets.get(0).duvov.get(0, 0).get_style()
        self.assertEqual((argb(read.font.color), argb(read.foreground_color)), ((255, 0, 0), (255, 0, 0)))
        back.change_palette(color(1, 2, 3), 2)
        read = back.worksheets.get(0).duvov.get(0, 0).get_style()
        self.assertEqual((argb(read.font.color), argb(read.foreground_color)), ((1, 2, 3), (1, 2, 3)))
        self.assertEqual(read.font.argb_color & 0xFFFFFF, 0x010203)
        back.save(self.path("again.xlsx"))
        self.assertIn('indexed="10"', self.part("again.xlsx", "xl/styles.xml"))

    def test_a_standard_palette_writes_none(self):
        wb = t.Workbook()
        wb.save(self.path("saved.xlsx"))
        self.assertNotIn("indexedColors", self.part("saved.xlsx", "xl/styles.xml"))

    def test_theme_colours_are_the_default_themes(self):
        wb = t.Workbook()
        self.assertEqual(argb(wb.get_theme_color(t.ThemeColorType.ACCENT1)), (79, 129, 189))
        self.assertIn("System.ArgumentException", clr_error(self, wb.get_theme_color, 99))


RIBBON = ('<customUI xmlns="http://schemas.microsoft.com/office/2006/01/customui"><ribbon><tabs>'
          '<tab id="t" label="Mine"/></tabs></ribbon></customUI>')


class WorkbookPartSettings(Saved):
    def test_set_read_save_and_reopen(self):
        cases = [
            ("absolute_path", lambda wb: wb, "C:\\Books\\", None),
            ("is_refresh_all_connections", lambda wb: wb.worksheets, True, False),
            ("ole_size", lambda wb: wb.worksheets, "B2:H20", None),
            ("ribbon_xml", lambda wb: wb, RIBBON, None),
        ]
        for name, owner, value, default in cases:
            with self.subTest(name):
                wb = t.Workbook()
                self.assertEqual(getattr(owner(wb), name), default)
                setattr(owner(wb), name, value)
                self.assertEqual(getattr(owner(wb), name), value)
                self.assertEqual(getattr(owner(self.reopened(wb)), name), value)
        wb = t.Workbook()
        wb.worksheets.set_ole_size(0, 9, 1, 3)
        self.assertEqual(wb.worksheets.ole_size, "B1:D10")
        wb.worksheets.ole_size = None
        self.assertIsNone(self.reopened(wb).worksheets.ole_size)
        self.assertIn("ArgumentException", clr_error(self, wb.worksheets.set_ole_size, 5, 1, 0, 0))

    def test_the_ribbon_is_a_part_of_its_own_and_must_be_xml(self):
        wb = t.Workbook()
        wb.ribbon_xml = RIBBON
        wb.save(self.path("saved.xlsx"))
        self.assertEqual(self.part("saved.xlsx", "customUI/customUI.xml"), RIBBON)
        self.assertIn("ui/extensibility", self.part("saved.xlsx", "_rels/.rels"))
        for bad in ("<customUI>", "<!DOCTYPE x><x/>", "text"):
            with self.subTest(bad):
                self.assertIn("System.ArgumentException): Workbook.RibbonXml: The ribbon XML", clr_error(self, setattr, wb, "ribbon_xml", bad))
                self.assertEqual(wb.ribbon_xml, RIBBON)
        wb.ribbon_xml = None
        self.assertIsNone(self.reopened(wb).ribbon_xml)

    def test_the_workbook_part_other_programs_read(self):
        wb = t.Workbook()
        wb.absolute_path = "/srv/books/"
        wb.worksheets.is_refresh_all_connections = True
        wb.worksheets.ole_size = "A1:C3"
        wb.save(self.path("saved.xlsx"))
        part = self.part("saved.xlsx", "xl/workbook.xml")
        self.assertIn('refreshAllConnections="1"', part)
        self.assertIn('url="/srv/books/"', part)
        self.assertIn('<oleSize ref="A1:C3"/>', part)
        self.assertEqual(self.openpyxl("print(wb.sheetnames)"), "['Sheet1']")


    def test_read_from_parts_other_programs_write(self):
        wb = self.edited(t.Workbook(), {
            "xl/workbook.xml": lambda d: d.replace("<bookViews>", (
                '<mc:AlternateContent xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006">'
                '<mc:Choice Requires="x15ac"><x15ac:absPath xmlns:x15ac="http://schemas.microsoft.com/office/'
                'spreadsheetml/2010/11/ac" url="D:\\Data\\"/></mc:Choice></mc:AlternateContent><bookViews>'
            )).replace("</workbook>", '<oleSize ref="C3"/></workbook>'),
            "xl/styles.xml": lambda d: d.replace("</styleSheet>", (
                '<colors><indexedColors>' + '<rgbColor rgb="FF000000"/>' * 8 +
                '<rgbColor rgb="FF102030"/><rgbColor rgb="nonsense"/></indexedColors></colors></styleSheet>')),
        })
        self.assertEqual(wb.absolute_path, "D:\\Data\\")
        self.assertEqual(wb.worksheets.ole_size, "C3:C3")
        standard = t.Workbook().colors
        self.assertEqual([argb(c) for c in wb.colors[:3]], [(16, 32, 48), argb(standard[1]), argb(standard[2])])
        for ref in ("nonsense", "B2:A1", "A1:XFE1"):
            with self.subTest(ref):
                wb = self.edited(t.Workbook(), {"xl/workbook.xml": lambda d: d.replace("</workbook>", '<oleSize ref="%s"/></workbook>' % ref)})
                self.assertIsNone(wb.worksheets.ole_size)


class Names(unittest.TestCase):
    def book(self):
        wb = t.Workbook()
        sheets = wb.worksheets
        sheets.add("Two")
        names = sheets.names
        for text, refers in (("zeta", "=Sheet1!$A$1"), ("Alpha", "=Sheet1!$B$1"), ("Two!alpha", "=Sheet1!$B$1"),
                             ("Two!Local", "=Two!$C$3"), ("Rel", "=Sheet1!B2"), ("Rate", "=0.5")):
            names.add(text)
            names.get(text).refers_to = refers
        return wb, sheets, names

    def test_sort_orders_by_text_the_workbooks_first(self):
        wb, sheets, names = self.book()
        sheets.sort_names()
        self.assertEqual([n.full_text for n in names], ["Alpha", "Two!alpha", "Two!Local", "Rate", "Rel", "zeta"])
        self.assertEqual(names.get("zeta").refers_to, "=Sheet1!$A$1")

    def test_is_referred_by_cells_and_names_in_their_scope(self):
        wb, sheets, names = self.book()
        sheets.get(0).duvov.get("D1").formula = "=zeta*2"
        sheets.get("Two").duvov.get("D1").formula = "=alpha+Rate"
        names.add("Twice")
        names.get("Twice").refers_to = "=Rel*2"
        cases = {"zeta": True, "Alpha": False, "Two!alpha": True, "Rate": True, "Rel": True,
                 "Two!Local": False, "Twice": False}
        for text, referred in cases.items():
            with self.subTest(text):
                self.assertIs(names.get(text).is_referred, referred)
        sheets.get(0).duvov.get("D1").formula = "=1"
        self.assertFalse(names.get("zeta").is_referred)

    def test_filter_by_scope(self):
        wb, sheets, names = self.book()
        texts = lambda found: sorted(n.full_text for n in found)
        self.assertEqual(len(names.filter(t.NameScopeType.ALL, 0)), 6)
        self.assertEqual(texts(names.filter(t.NameScopeType.WORKBOOK, 0)), ["Alpha", "Rate", "Rel", "zeta"])
        self.assertEqual(texts(names.filter(t.NameScopeType.WORKSHEET, 1)), ["Two!Local", "Two!alpha"])
        self.assertEqual(len(names.filter(t.NameScopeType.WORKSHEET, 0)), 0)
        self.assertIn("ArgumentOutOfRangeException", clr_error(self, names.filter, t.NameScopeType.WORKSHEET, 2))

    def test_range_where_a_cell_reads_the_name(self):
        wb, sheets, names = self.book()
        self.assertEqual(names.get("Rel").get_range(0, 2, 3).address, "E4")
        self.assertEqual(names.get("zeta").get_range(1, 5, 5).address, "A1")
        self.assertIsNone(names.get("Rate").get_range(0, 0, 0))
        self.assertIsNone(names.get("Rel").get_range(0, t.Workbook().settings.max_row, 0))

    def test_duplicates_of_workbook_names_go(self):
        wb, sheets, names = self.book()
        sheets.get("Two").duvov.get("A1").formula = "=alpha"
        names.remove_duplicate_names()
        self.assertEqual(sorted(n.full_text for n in names), ["Alpha", "Rate", "Rel", "Two!Local", "zeta"])
        self.assertTrue(names.get("Alpha").is_referred)


class LinkedProperties(Saved):
    def test_link_update_both_ways_save_and_reopen(self):
        wb, cells = filled(["first"])
        wb.worksheets.names.add("Source")
        wb.worksheets.names.get("Source").refers_to = "=Sheet1!$A$1"
        props = wb.custom_document_properties
        linked = props.add_link_to_content("Linked", "Source")
        own = props.add("Own", "text")
        self.assertEqual((linked.value, linked.is_linked_to_content, linked.source), ("first", True, "Source"))
        self.assertEqual((own.is_linked_to_content, own.source), (False, None))
        cells.get(0, 0).put_value(12)
        self.assertEqual(linked.value, "first")
        props.update_linked_property_value()
        self.assertEqual(linked.value, 12)
        linked.value = "from the property"
        props.update_linked_range()
        self.assertEqual(cells.get(0, 0).value, "from the property")
        back = self.reopened(wb).custom_document_properties
        found = [p for p in back if p.name == "Linked"][0]
        self.assertEqual((found.value, found.source), ("from the property", "Source"))
        self.assertIn('linkTarget="Source"', self.part("saved.xlsx", "docProps/custom.xml"))
        self.assertIn("System.ArgumentException", clr_error(self, props.add_link_to_content, "Bad", "Nowhere"))


class Refused(unittest.TestCase):
    def test_members_of_features_without_a_model(self):
        wb = t.Workbook()
        sheets = wb.worksheets
        cases = [
            ("Workbook.import_xml", lambda: wb.import_xml("map.xml", "Sheet1", 0, 0)),
            ("Workbook.set_digital_signature", lambda: wb.set_digital_signature(t.digitalsignatures.DigitalSignatureCollection())),
            ("Workbook.add_digital_signature", lambda: wb.add_digital_signature(t.digitalsignatures.DigitalSignatureCollection())),
            ("WorksheetCollection.xml_maps", lambda: setattr(sheets, "xml_maps", sheets.xml_maps)),
            ("Workbook.export_xml", lambda: wb.export_xml("Map", "out.xml")),
            ("Workbook.set_encryption_options", lambda: wb.set_encryption_options(t.EncryptionType.STRONG_CRYPTOGRAPHIC_PROVIDER, 128)),
            ("Workbook.protect_shared_workbook", lambda: wb.protect_shared_workbook("pw")),
            ("Workbook.unprotect_shared_workbook", lambda: wb.unprotect_shared_workbook("pw")),
            ("Workbook.custom_theme", lambda: wb.custom_theme("Mine", [color(1, 2, 3)] * 12)),
            ("Workbook.copy_theme", lambda: wb.copy_theme(t.Workbook())),
            ("Workbook.update_linked_data_source", lambda: wb.update_linked_data_source([t.Workbook()])),
            ("Workbook.interrupt_monitor", lambda: setattr(wb, "interrupt_monitor", t.InterruptMonitor())),
            # A load holds the interpreter's lock: no other thread could interrupt it.
            ("LoadOptions.interrupt_monitor", lambda: setattr(t.LoadOptions(), "interrupt_monitor", t.InterruptMonitor())),
            ("LoadOptions.interrupt_monitor", lambda: setattr(t.TxtLoadOptions(), "interrupt_monitor", t.InterruptMonitor())),
            ("WorksheetCollection.register_add_in_function", lambda: sheets.register_add_in_function("a.xlam", "F", False)),
            ("WorksheetCollection.register_add_in_function", lambda: sheets.register_add_in_function(1, "F")),
        ]
        for member, call in cases:
            with self.subTest(member):
                message = clr_error(self, call)
                self.assertTrue(message.startswith(NOT_SUPPORTED), message)
                self.assertIn(member, message)
        wb.interrupt_monitor = None
        options = t.LoadOptions()
        options.interrupt_monitor = None
        self.assertEqual((wb.interrupt_monitor, options.interrupt_monitor), (None, None))
        # What the plain model answers is the truth for them: the engine keeps none of these.
        self.assertEqual((wb.is_digitally_signed, wb.has_macro, wb.has_revisions), (False, False, False))

    def test_personal_information_goes(self):
        wb = t.Workbook()
        props = wb.built_in_document_properties
        props.author, props.title, props.manager = "Ann", "Kept", "Bob"
        wb.remove_personal_information()
        self.assertEqual((props.author, props.title, props.manager), ("", "Kept", ""))


class SmallValues(unittest.TestCase):
    def test_cell_areas_compare_by_their_corners(self):
        a = t.CellArea.create_cell_area(1, 1, 2, 2)
        cases = [((1, 1, 2, 2), 0), ((0, 5, 9, 9), 1), ((1, 2, 1, 2), -1), ((1, 1, 2, 3), -1)]
        for corners, sign in cases:
            with self.subTest(corners):
                self.assertEqual(a.compare_to(t.CellArea.create_cell_area(*corners)), sign)
        self.assertEqual(a.compare_to(None), 1)
        self.assertIn("System.ArgumentException", clr_error(self, a.compare_to, 3))

    def test_a_package_in_the_clear_has_no_password(self):
        import io
        stream = io.BytesIO()
        t.Workbook().save(stream, t.SaveFormat.XLSX)
        stream.seek(0)
        self.assertFalse(t.FileFormatUtil.verify_password(stream, "secret"))


if __name__ == "__main__":
    unittest.main()
