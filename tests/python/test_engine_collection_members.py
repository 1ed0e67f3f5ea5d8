"""The typed-list members of the engine's collections (index_of, last_index_of, binary_search,
copy_to, contains, remove and equality of two reads of one element) answer over the engine's items,
the same for every collection; a removal shows through another member and after a save and a
reopen. Deleted elements let their memory go with their last wrapper (in a child process)."""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

import orvane.tabrix as t


def area(name):
    return t.CellArea.create_cell_area(name, name)


CELLS = ("A1", "B2", "C3")


def add_validation(c, name):
    v = c[c.add(area(name))]
    v.type = t.ValidationType.WHOLE_NUMBER
    v.operator = t.OperatorType.GREATER_THAN
    v.formula1 = "=1"


def add_conditional_format(c, name):
    rules = c[c.add()]
    rules.add_area(area(name))
    rules.add_condition(t.FormatConditionType.CELL_VALUE, t.OperatorType.GREATER_THAN, "=5", None)


def add_comment(c, name):
    c[c.add(name)].note = "note " + name


def add_name(c, name):
    c[c.add(name)].refers_to = "=1"


def add_sheet(c, name):
    if c[0].name == "Sheet1":
        c[0].name = name
    else:
        c.add(name)


# (collection, its getter on a workbook, adding an element for a name, the element's key, the three
# names, whether an XLSX file keeps the elements)
COLLECTIONS = [
    ("validations", lambda wb: wb.worksheets[0].validations, add_validation,
     lambda x: x.areas[0].start_row, CELLS, True),
    ("conditional formats", lambda wb: wb.worksheets[0].conditional_formattings, add_conditional_format,
     lambda x: x.get_cell_area(0).start_row, CELLS, True),
    ("allow-edit ranges", lambda wb: wb.worksheets[0].allow_edit_ranges, lambda c, n: c.add(n, 0, 0, 1, 1),
     lambda x: x.name, ("ra", "rb", "rc"), True),
    ("hyperlinks", lambda wb: wb.worksheets[0].hyperlinks, lambda c, n: c.add(n, 1, 1, "https://example.org/" + n),
     lambda x: x.address, CELLS, True),
    ("comments", lambda wb: wb.worksheets[0].comments, add_comment, lambda x: x.note, CELLS, True),
    ("names", lambda wb: wb.worksheets.names, add_name, lambda x: x.text, ("na", "nb", "nc"), True),
    ("custom document properties", lambda wb: wb.custom_document_properties, lambda c, n: c.add(n, n.upper()),
     lambda x: x.name, ("pa", "pb", "pc"), True),
    ("cell watches", lambda wb: wb.worksheets[0].cell_watches, lambda c, n: c.add(n), lambda x: x.cell_name,
     CELLS, True),
    ("worksheets", lambda wb: wb.worksheets, add_sheet, lambda x: x.name, ("Sa", "Sb", "Sc"), True),
    ("threaded comment authors", lambda wb: wb.worksheets.threaded_comment_authors,
     lambda c, n: c.add(n, "", ""), lambda x: x.name, ("ua", "ub", "uc"), False),
]


class CollectionMembers(unittest.TestCase):
    @staticmethod
    def each():
        """(label, workbook, the collection holding three elements, key, getter or None)."""
        for label, get, add, key, names, kept in COLLECTIONS:
            wb = t.Workbook()
            c = get(wb)
            for name in names:
                add(c, name)
            yield label, wb, c, key, (get if kept else None)

    def test_searches_and_equality_answer_over_the_engine_items(self):
        for label, _, c, key, _ in self.each():
            with self.subTest(collection=label):
                a, b, z = c[0], c[1], c[2]
                cases = [
                    (lambda: c[1] == c[1], True),
                    (lambda: c[0] == c[1], False),
                    (lambda: c[1] in c, True),
                    (lambda: c.index_of(b, 0), 1),
                    (lambda: c.index_of(b, 2), -1),
                    (lambda: c.index_of(z, 1, 2), 2),
                    (lambda: c.index_of(z, 0, 2), -1),
                    (lambda: c.index_of(None, 0), -1),
                    (lambda: c.last_index_of(b), 1),
                    (lambda: c.last_index_of(b, 0), -1),
                    (lambda: c.last_index_of(a, 2, 3), 0),
                    (lambda: c.last_index_of(z, 1), -1),
                    # The middle element is the first one compared: found without an order.
                    (lambda: c.binary_search(b), 1),
                    (lambda: c.index(c[2]), 2),
                    (lambda: c.count(c[0]), 1),
                ]
                for i, (call, expected) in enumerate(cases):
                    self.assertEqual(call(), expected, "case %d" % i)
                copied = [None, None, None]
                c.copy_to(copied)
                self.assertEqual([key(x) for x in copied], [key(x) for x in c])
                self.assertTrue(all(x == y for x, y in zip(copied, c)))

    def test_positions_out_of_the_list_are_refused(self):
        for label, _, c, _, _ in self.each():
            with self.subTest(collection=label):
                b = c[1]
                for call in (lambda: c.index_of(b, 4), lambda: c.index_of(b, 1, 3), lambda: c.last_index_of(b, 3),
                             lambda: c.last_index_of(b, 1, 3)):
                    with self.assertRaises(RuntimeError) as caught:
                        call()
                    self.assertIn("System.ArgumentOutOfRangeException", str(caught.exception))

    def test_remove_of_a_read_element_removes_it_from_the_engine(self):
        with tempfile.TemporaryDirectory() as tmp:
            for label, wb, c, key, reread in self.each():
                with self.subTest(collection=label):
                    first, last = key(c[0]), key(c[2])
                    c.remove(c[1])
                    self.assertEqual([key(x) for x in c], [first, last])
                    if reread is not None:
                        path = os.path.join(tmp, "removed.xlsx")
                        wb.save(path)
                        self.assertEqual([key(x) for x in reread(t.Workbook(path))], [first, last])


class DocumentPropertyLists(unittest.TestCase):
    def test_index_of_a_name_is_its_position(self):
        p = t.Workbook().custom_document_properties
        p.add("First", "1")
        p.add("Second", 2)
        cases = [("First", 0), ("second", 1), ("missing", -1), (None, -1)]
        for name, expected in cases:
            with self.subTest(name=name):
                self.assertEqual(p.index_of(name), expected)

    def test_names_are_found_after_removals_and_reorders(self):
        # The look-ups by name follow the list through every change of its places.
        p = t.Workbook().custom_document_properties
        for name in ("A", "b", "C", "d"):
            p.add(name, name)
        del p[1]
        p.reverse()
        self.assertEqual([(x.name, p.index_of(x.name.swapcase())) for x in p], [("d", 0), ("C", 1), ("A", 2)])
        self.assertEqual(p.index_of("b"), -1)
        p.add("c", 5)  # the property of the name, in its own case and place
        p.add("B", 1)
        self.assertEqual([(x.name, x.value) for x in p], [("d", "d"), ("C", 5), ("A", "A"), ("B", 1)])
        p.clear()
        self.assertEqual((p.index_of("a"), p.add("a", 1).name, p.index_of("A")), (-1, "a", 0))

    def test_built_in_properties_are_a_typed_list(self):
        wb = t.Workbook()
        b = wb.built_in_document_properties
        b.title = "The title"
        b.pages = 7
        names = [x.name for x in b]
        self.assertEqual(len(b), len(names))
        self.assertEqual(b[0].name, "Title")
        self.assertEqual(b[b.index_of("Title")].value, "The title")
        self.assertEqual(b[b.index_of("pages")].value, 7)
        self.assertEqual(b[b.index_of("Pages")], b[b.index_of("Pages")])
        self.assertEqual((b.index_of(b[2], 0), b.last_index_of(b[2]), b.index_of(b[2], 3)), (2, 2, -1))
        # An element's value is the collection's: set through one, read through the other.
        b[b.index_of("Subject")].value = "Set through the list"
        self.assertEqual(b.subject, "Set through the list")
        with self.assertRaises(RuntimeError) as caught:
            b.remove(b[0])
        self.assertIn("System.NotSupportedException", str(caught.exception))


class CellRules(unittest.TestCase):
    """A cell's validation and conditional formats are the sheet's elements over it."""

    def test_a_cell_finds_the_rules_over_it(self):
        sheet = t.Workbook().worksheets[0]
        cells = sheet.duvov
        validations = sheet.validations
        validations.add(t.CellArea.create_cell_area("B2", "C3"))
        validations.add(area("E5"))
        formats = sheet.conditional_formattings
        formats[formats.add()].add_area(t.CellArea.create_cell_area("A1", "C3"))
        formats[formats.add()].add_area(t.CellArea.create_cell_area("C3", "D4"))
        cases = [("C3", 0, [0, 1]), ("E5", 1, None), ("A1", None, [0]), ("D4", None, [1]), ("Z9", None, None)]
        for name, validation, conditions in cases:
            with self.subTest(cell=name):
                cell = cells.get(name)
                found = cell.get_validation()
                self.assertEqual(found, None if validation is None else validations[validation])
                found = cell.get_format_conditions()
                self.assertEqual(None if found is None else [formats.index(x) for x in found], conditions)
        # Deleted, the validation is no cell's any more.
        validations.remove_a_cell(4, 4)
        self.assertIsNone(cells.get("E5").get_validation())

    def test_the_worksheets_find_ranges_by_name_and_make_them(self):
        wb = t.Workbook()
        sheets = wb.worksheets
        sheets.add("Two")
        names = sheets.names
        for text, refers_to in [("Rate", "=Sheet1!$B$2"), ("Two!Local", "=Two!$C$3:$D$4"),
                                ("Pair", "=Sheet1!$A$1,Sheet1!$C$1"), ("Local", "=Sheet1!$E$5")]:
            names[names.add(text)].refers_to = refers_to
        cases = [
            (("Rate",), "Sheet1!B2"), (("Two!Local",), "Two!C3:D4"), (("Local",), "Sheet1!E5"),
            (("Local", 1, False), "Two!C3:D4"), (("Local", 0, False), "Sheet1!E5"), (("Pair",), None),
            (("Missing",), None),
        ]
        for arguments, expected in cases:
            with self.subTest(arguments=arguments):
                found = sheets.get_range_by_name(*arguments)
                self.assertEqual(None if found is None else found.worksheet.name + "!" + found.address, expected)
        self.assertEqual([r.address for r in sheets.get_named_ranges()], ["B2", "C3:D4", "E5"])
        made = sheets.create_range("B2:C5", 1)
        self.assertEqual((made.worksheet.name, made.address), ("Two", "B2:C5"))
        made.value = 4
        self.assertEqual(sheets[1].duvov.get("C5").value, 4)
        with self.assertRaises(RuntimeError) as caught:
            sheets.create_range("A1,B2", 0)
        self.assertIn("System.ArgumentException", str(caught.exception))

    def test_a_cell_tells_the_category_of_its_number_format(self):
        N = t.NumberCategoryType
        cases = [("General", N.GENERAL), ("0.00", N.NUMBER), ("#,##0;[Red]-#,##0", N.NUMBER), ("0%", N.NUMBER),
                 ("@", N.TEXT), ("yyyy-mm-dd", N.DATE), ("m/d/yy h:mm", N.DATE), ("mmm", N.DATE),
                 ("h:mm:ss AM/PM", N.TIME), ("[h]:mm", N.TIME), ("# ?/?", N.FRACTION), ("0.00E+00", N.SCIENTIFIC),
                 ('"n"\\ 0', N.NUMBER)]
        cells = t.Workbook().worksheets[0].duvov
        self.assertEqual(cells.get("B1").number_category_type, N.GENERAL)
        for code, expected in cases:
            with self.subTest(code=code):
                cell = cells.get("A1")
                style = cell.get_style()
                style.custom = code
                cell.set_style(style)
                self.assertEqual(cell.number_category_type, expected)

    def test_the_worksheets_give_the_workbook_properties(self):
        wb = t.Workbook()
        wb.worksheets.built_in_document_properties.title = "Through the sheets"
        wb.worksheets.custom_document_properties.add("Kept", 3)
        self.assertEqual(wb.built_in_document_properties.title, "Through the sheets")
        self.assertEqual(wb.custom_document_properties.index_of("Kept"), 0)


PROBE = textwrap.dedent("""\
    import gc, sys
    import orvane.tabrix as t

    def rss():
        with open("/proc/self/statm") as f:
            return int(f.read().split()[1]) * 4096

    wb = t.Workbook()
    sheet = wb.worksheets[0]
    kind = sys.argv[1]
    area = t.CellArea.create_cell_area("B2", "C3")
    top10_format = [None]

    def cycle():
        if kind == "workbook":  # a workbook whose kept rule was read goes with its last reference
            book = t.Workbook()
            for row in range(200):
                book.worksheets[0].duvov.get(row, 0).put_value(row * 1.5)
            rules = book.worksheets[0].validations
            rules[rules.add(area)]
            return None
        if kind == "top10":  # a condition and its top-10 settings: two objects of one rule
            if top10_format[0] is None:
                formats = sheet.conditional_formattings
                top10_format[0] = formats[formats.add()]
                top10_format[0].add_area(area)
            rules = top10_format[0]
            i = rules.add_condition(t.FormatConditionType.TOP10)
            kept = rules[i], rules[i].top10
            rules.remove_condition(i)
            return kept
        if kind == "validation":
            rules = sheet.validations
            kept = rules[rules.add(area)]
        else:
            rules = sheet.conditional_formattings
            kept = rules[rules.add()]
            kept.add_area(area)
        del rules[0]
        return kept  # the deleted element's wrapper, held until the next cycle

    held = None
    for _ in range(200 if kind == "workbook" else 2000):
        held = cycle()
    gc.collect()
    before = rss()
    for _ in range(2000 if kind == "workbook" else 20000):
        held = cycle()
    gc.collect()
    print(rss() - before)
    """)


class DeletedElementsMemory(unittest.TestCase):
    def test_memory_of_deleted_rules_goes_with_their_last_wrapper(self):
        for kind in ("validation", "conditional format", "top10", "workbook"):
            with self.subTest(kind=kind):
                run = subprocess.run([sys.executable, "-c", PROBE, kind.split()[0]], stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, universal_newlines=True, timeout=300)
                self.assertEqual(run.returncode, 0, run.stderr)
                if "ASAN_OPTIONS" in os.environ:
                    continue  # the sanitizer keeps freed memory in quarantine; its leak check stands instead
                # Kept memory was 0.5-1 KB a cycle for a rule (10 MB here), a whole workbook for a
                # workbook (25 MB); allow for the allocator's slack.
                self.assertLess(int(run.stdout.split()[-1]), 3 * 1024 * 1024)


if __name__ == "__main__":
    unittest.main()
