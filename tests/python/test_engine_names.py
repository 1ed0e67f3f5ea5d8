"""Defined names, hyperlinks and comments over the engine from Python: adding, reading, changing and
removing them, names resolving in formulas, and hyperlinks and comments moving with their cells."""

import datetime
import json
import os
import tempfile
import unittest

import orvane.tabrix as t
from tests.python.support import clr_error
from tests.python.file_support import has_openpyxl, run_openpyxl

# The texts of a saved sheet's notes as openpyxl reads them.
NOTES_SCRIPT = r'''
import json, sys
import openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps({c.coordinate: c.comment.text for row in ws.iter_rows() for c in row if c.comment}))
'''


class Names(unittest.TestCase):
    def setUp(self):
        self.wb = t.Workbook()
        self.sheets = self.wb.worksheets
        self.names = self.sheets.names
        self.cells = self.sheets.get(0).duvov

    def add(self, text, refers_to):
        name = self.names.get(self.names.add(text))
        name.refers_to = refers_to
        return name

    def test_names_resolve_in_formulas(self):
        self.cells.import_array([1, 2, 3], 0, 0, True)
        self.add("Items", "=Sheet1!$A$1:$A$3")
        self.add("Tax", "=0.2")
        cell = self.cells.get("C1")
        cell.formula = "=SUM(Items)*(1+Tax)"
        self.assertAlmostEqual(cell.value, 7.2)
        self.names.get("Tax").refers_to = "=0.5"
        self.assertAlmostEqual(cell.value, 9)
        self.assertEqual(self.names.get("items").get_range().address, "A1:A3")

    def test_name_properties(self):
        name = self.add("Total", "=Sheet1!$B$2")
        self.assertEqual((name.text, name.full_text, name.sheet_index), ("Total", "Total", 0))
        self.assertEqual(name.r1c1_refers_to, "=Sheet1!R2C2")
        name.r1c1_refers_to = "=Sheet1!R3C3"
        self.assertEqual(name.refers_to, "=Sheet1!$C$3")
        name.comment = "the total"
        name.is_visible = False
        self.assertEqual((name.comment, name.is_visible), ("the total", False))
        name.text = "GrandTotal"
        self.assertEqual(name.text, "GrandTotal")
        self.assertIsNone(self.names.get("Total"))
        self.assertEqual(self.names.get("GrandTotal"), name)
        message = clr_error(self, setattr, name, "sheet_index", 1)
        self.assertIn("NotSupportedException", message)
        self.assertIn("Name.SheetIndex", message)

    def test_sheet_scoped_names(self):
        self.sheets.add("Data")
        local = self.add("Data!Local", "=Data!$A$1")
        self.assertEqual((local.full_text, local.sheet_index), ("Data!Local", 2))
        self.assertIsNone(self.names.get("Local"))
        self.assertEqual(self.names.get("Data!Local"), local)
        self.sheets.swap_sheet(0, 1)
        self.assertEqual((local.full_text, local.sheet_index), ("Data!Local", 1))
        self.sheets.remove_at("Data")
        self.assertIn("InvalidOperationException", clr_error(self, getattr, local, "text"))

    def test_chains_of_names_evaluate_as_deep_as_formulas_nest(self):
        # Each name the next one plus one, the last 1: 256 deep evaluates, one more is too deep.
        for length, expected in ((256, 256), (257, "#NUM!")):
            wb = t.Workbook()
            names = wb.worksheets.names
            for i in range(1, length + 1):
                names.get(names.add("Step_%d" % i)).refers_to = "=Step_%d+1" % (i + 1) if i < length else "=1"
            cell = wb.worksheets.get(0).duvov.get("A1")
            cell.formula = "=Step_1"
            self.assertEqual(cell.value, expected)

    def test_bad_names_are_refused(self):
        self.add("Taken", "=1")
        cases = [("1abc", "ArgumentException"), ("A1", "ArgumentException"), ("has space", "ArgumentException"),
                 ("", "ArgumentException"), ("taken", "Exception"), ("Nowhere!x", "ArgumentException"),
                 (None, "ArgumentNullException")]
        for text, error in cases:
            with self.subTest(text=text):
                self.assertIn(error, clr_error(self, self.names.add, text))
        self.assertEqual(len(self.names), 1)
        self.assertIn("ArgumentException", clr_error(self, setattr, self.names.get("Taken"), "refers_to", "=SUM(("))
        self.assertEqual(self.names.get("Taken").refers_to, "=1")

    def test_names_follow_inserted_rows_and_go_when_removed(self):
        name = self.add("Spot", "=Sheet1!$A$2:$B$3")
        self.cells.insert_rows(0, 2)
        self.assertEqual(name.refers_to, "=Sheet1!$A$4:$B$5")
        self.assertEqual(self.names.index_of(name, 0), 0)
        del self.names[0]
        self.assertEqual(len(self.names), 0)
        self.assertIn("InvalidOperationException", clr_error(self, getattr, name, "refers_to"))


    def test_name_objects_follow_their_names_as_others_go_and_come(self):
        names = [self.add("Item%d" % i, "=Sheet1!$A$%d" % (i + 1)) for i in range(4)]
        del self.names[1]  # the names after it move up one place
        self.names.get(self.names.add("ITEM1")).refers_to = "=Sheet1!$C$1"  # the same text again, last
        self.assertEqual([n.refers_to for n in names], ["=Sheet1!$A$1", "=Sheet1!$C$1", "=Sheet1!$A$3", "=Sheet1!$A$4"])
        self.assertEqual([self.names.index_of(n, 0) for n in names], [0, 3, 1, 2])
        del self.names[0]
        self.assertIn("InvalidOperationException", clr_error(self, getattr, names[0], "refers_to"))
        self.assertEqual(names[2].refers_to, "=Sheet1!$A$3")

class Hyperlinks(unittest.TestCase):
    def setUp(self):
        self.sheet = t.Workbook().worksheets.get(0)
        self.links = self.sheet.hyperlinks
        self.cells = self.sheet.duvov

    def test_add_read_change_and_kinds(self):
        cases = [
            (lambda: self.links.add(0, 0, 1, 1, "https://example.org"), "A1", t.TargetModeType.EXTERNAL),
            (lambda: self.links.add("B2", 2, 1, "mailto:a@b.c"), "B2:B3", t.TargetModeType.EMAIL),
            (lambda: self.links.add("C1", "D2", "Sheet1!A1", "go", "tip"), "C1:D2", t.TargetModeType.CELL_REFERENCE),
            (lambda: self.links.add(5, 0, 1, 1, "/tmp/file.txt"), "A6", t.TargetModeType.FILE_PATH),
        ]
        for i, (add, where, kind) in enumerate(cases):
            with self.subTest(where=where):
                self.assertEqual(add(), i)
                link = self.links[i]
                a = link.area
                self.assertEqual(self.cells.create_range(a.start_row, a.start_column, a.end_row - a.start_row + 1,
                                                         a.end_column - a.start_column + 1).address, where)
                self.assertEqual(link.link_type, kind)
        self.assertEqual((self.links[2].text_to_display, self.links[2].screen_tip), ("go", "tip"))
        link = self.links[0]
        link.address = "https://other.example"
        link.text_to_display = "Other"
        self.assertEqual((self.links[0].address, self.links[0].text_to_display), ("https://other.example", "Other"))

    def test_links_move_with_cells_and_are_removed(self):
        self.links.add("B2", 1, 1, "https://a.example")
        self.links.add("B5", 1, 1, "https://b.example")
        self.cells.insert_rows(0, 3)
        self.cells.insert_columns(0, 1)
        self.assertEqual([(l.area.start_row, l.area.start_column) for l in self.links], [(4, 2), (7, 2)])
        self.cells.delete_rows(4, 1)
        self.assertEqual(len(self.links), 1)
        self.assertEqual(self.links[0].address, "https://b.example")
        first = self.links[0]
        first.delete()
        self.assertEqual(len(self.links), 0)
        self.assertIn("InvalidOperationException", clr_error(self, getattr, first, "address"))

    def test_bad_links_change_nothing(self):
        cases = [
            (self.links.add, (0, 0, 0, 1, "x")),
            (self.links.add, (1048576, 0, 1, 1, "x")),
            (self.links.add, ("1A", 1, 1, "x")),
            (self.links.add, ("B2", "A1", "x", None, None)),
            (self.links.add, (0, 0, 1, 1, None)),
        ]
        for call, args in cases:
            with self.subTest(args=args):
                self.assertIn("Exception", clr_error(self, call, *args))
        self.assertEqual(len(self.links), 0)


class Comments(unittest.TestCase):
    def setUp(self):
        self.sheet = t.Workbook().worksheets.get(0)
        self.comments = self.sheet.comments
        self.cells = self.sheet.duvov

    def test_add_and_read_through_the_cell(self):
        self.assertEqual(self.comments.add(1, 2), 0)
        self.assertEqual(self.comments.add("A1"), 1)
        comment = self.cells.get("C2").comment
        comment.note = "check this"
        comment.author = "Ann"
        comment.is_visible = True
        again = self.comments[0]
        self.assertEqual((again.row, again.column, again.note, again.author, again.is_visible), (1, 2, "check this", "Ann", True))
        self.assertIsNone(self.cells.get("B2").comment)
        self.assertIn("Exception", clr_error(self, self.comments.add, "C2"))
        self.assertEqual(len(self.comments), 2)

    def test_comments_move_with_cells_and_are_removed(self):
        self.comments.add("B2")
        self.comments.add("D4")
        self.cells.insert_rows(1, 1)
        self.cells.delete_columns(0, 1, True)
        self.assertEqual([(c.row, c.column) for c in self.comments], [(2, 0), (4, 2)])
        self.assertIsNotNone(self.cells.get("A3").comment)
        self.comments.remove_at("A3")
        self.comments.remove_at(4, 2)
        self.assertEqual(len(self.comments), 0)
        cases = [(self.comments.remove_at, ("A3",), "ArgumentException"),
                 (self.comments.remove_at, ("3A",), "ArgumentException"),
                 (self.comments.add, (0, 16384), "ArgumentOutOfRangeException")]
        for call, args, error in cases:
            with self.subTest(args=args):
                self.assertIn(error, clr_error(self, call, *args))


class ThreadedComments(unittest.TestCase):
    def setUp(self):
        self.wb = t.Workbook()
        self.sheet = self.wb.worksheets.get(0)
        self.comments = self.sheet.comments
        self.authors = self.wb.worksheets.threaded_comment_authors
        self.ann = self.authors[self.authors.add("Ann", "ann@example.org", "AD")]
        self.bob = self.authors[self.authors.add("Bob", None, None)]

    def test_threads_grow_and_read_back(self):
        before = datetime.datetime.now() - datetime.timedelta(days=1)
        self.assertEqual(self.comments.add_threaded_comment("B2", "first", self.ann), 0)
        self.assertEqual(self.comments.add_threaded_comment(1, 1, "reply", self.bob), 0)
        thread = self.comments.get_threaded_comments(1, 1)
        self.assertEqual(thread.add("again", self.ann), 2)
        self.assertEqual([(c.notes, c.author.name) for c in thread], [("first", "Ann"), ("reply", "Bob"), ("again", "Ann")])
        self.assertEqual((thread[0].row, thread[0].column), (1, 1))
        self.assertGreater(thread[0].created_time, before)
        comment = self.sheet.duvov.get("B2").comment
        self.assertTrue(comment.is_threaded_comment)
        self.assertEqual(len(comment.threaded_comments), 3)
        self.assertFalse(self.comments[self.comments.add("C3")].is_threaded_comment)
        self.assertIsNone(self.comments.get_threaded_comments("D4"))
        stamp = datetime.datetime(2024, 5, 6, 7, 8, 9)
        thread[1].created_time = stamp
        thread[1].notes = "edited"
        thread[1].author = self.ann
        self.assertEqual((thread[1].created_time, thread[1].notes, thread[1].author), (stamp, "edited", self.ann))

    def test_threads_move_with_their_cell_and_follow_their_authors(self):
        self.comments.add_threaded_comment("A1", "note", self.ann)
        self.sheet.duvov.insert_rows(0, 2)
        self.sheet.duvov.insert_columns(0, 1)
        thread = self.comments.get_threaded_comments("B3")
        self.assertEqual(thread[0].notes, "note")
        self.ann.name = "Anna"
        self.assertEqual(thread[0].author.name, "Anna")
        self.assertEqual(self.authors.current_person, None)
        self.authors.current_person = self.bob
        self.assertEqual(self.authors.current_person, self.bob)
        del thread[0]
        self.assertEqual(len(thread), 0)
        self.sheet.duvov.delete_rows(2, 1)
        self.assertEqual(len(self.comments), 0)

    @unittest.skipUnless(has_openpyxl(), "/usr/bin/python3 has no openpyxl (python3-openpyxl)")
    def test_a_saved_thread_shows_in_its_note_and_reads_back_as_set(self):
        # (cell, the thread's entries, the comment's own note, the note programs that read notes show)
        cases = [
            ("A1", [("first", self.ann), ("reply", self.bob)], "", "Ann: first\nBob: reply"),
            ("B2", [("only", self.bob)], "its own note", "its own note"),
        ]
        for cell, entries, note, shown in cases:
            self.comments.add_threaded_comment(cell, entries[0][0], entries[0][1])
            for text, author in entries[1:]:
                self.comments.get_threaded_comments(cell).add(text, author)
            if note:
                self.sheet.duvov.get(cell).comment.note = note
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "threads.xlsx")
            self.wb.save(path)
            self.assertEqual(json.loads(run_openpyxl(NOTES_SCRIPT, path)), {cell: shown for cell, _, _, shown in cases})
            for saved in ("once", "twice"):
                back = t.Workbook(path)
                comments = back.worksheets.get(0).comments
                for cell, entries, note, _ in cases:
                    with self.subTest(cell=cell, saved=saved):
                        thread = comments.get_threaded_comments(cell)
                        self.assertEqual([(c.notes, c.author.name) for c in thread],
                                         [(text, author.name) for text, author in entries])
                        self.assertEqual(back.worksheets.get(0).duvov.get(cell).comment.note, note)
                back.save(path)

    def test_bad_threaded_comments_change_nothing(self):
        other = t.Workbook().worksheets.threaded_comment_authors
        stranger = other[other.add("Eve", "", "")]
        cases = [
            (self.comments.add_threaded_comment, ("A1", "x", None), "ArgumentNullException"),
            (self.comments.add_threaded_comment, ("A1", None, self.ann), "ArgumentNullException"),
            (self.comments.add_threaded_comment, ("A1", "x", stranger), "ArgumentException"),
            (self.comments.add_threaded_comment, (0, 16384, "x", self.ann), "ArgumentOutOfRangeException"),
            (self.authors.add, ("", "", ""), "ArgumentException"),
        ]
        for call, args, error in cases:
            with self.subTest(args=args):
                self.assertIn(error, clr_error(self, call, *args))
        self.assertEqual(len(self.comments), 0)
        self.assertEqual(len(self.authors), 2)


if __name__ == "__main__":
    unittest.main()
