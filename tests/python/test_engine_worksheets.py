"""Worksheets over the engine: the collection's members and list protocol, name rules, order and the
active sheet, visibility, panes, sheet protection with passwords, removed sheets."""

import unittest

import orvane.tabrix as t
from tests.python.support import clr_error


def names(sheets):
    out, i = [], 0
    while True:
        try:
            out.append(sheets.get(i).name)
        except RuntimeError:
            return out
        i += 1


class Collection(unittest.TestCase):
    def setUp(self):
        self.wb = t.Workbook()
        self.sheets = self.wb.worksheets

    def test_add_names_new_sheets(self):
        s = self.sheets
        self.assertEqual(s.add(), 1)
        self.assertEqual(s.add(t.SheetType.WORKSHEET), 2)
        data = s.add("Data")
        self.assertIsInstance(data, t.Worksheet)
        self.assertEqual(data, s.get(3))
        self.assertEqual(names(s), ["Sheet1", "Sheet2", "Sheet3", "Data"])
        self.assertIn("NotSupportedException", clr_error(self, s.add, t.SheetType.CHART))
        self.assertIn("System.ArgumentException", clr_error(self, s.add, 77))

    def test_name_rules(self):
        s = self.sheets
        refused = [
            ("", "System.ArgumentException"),
            ("x" * 32, "System.ArgumentException"),
            ("a/b", "System.ArgumentException"),
            ("a\\b", "System.ArgumentException"),
            ("a?", "System.ArgumentException"),
            ("a*", "System.ArgumentException"),
            ("[a]", "System.ArgumentException"),
            ("a:b", "System.ArgumentException"),
            ("'a", "System.ArgumentException"),
            ("a'", "System.ArgumentException"),
            ("SHEET1", "System.InvalidOperationException"),
            (None, "System.ArgumentNullException"),
        ]
        other = s.add("Other")
        for name, error in refused:
            with self.subTest(name=name):
                self.assertIn(error, clr_error(self, s.add, name))
                self.assertIn(error, clr_error(self, setattr, other, "name", name))
                self.assertEqual(names(s), ["Sheet1", "Other"])  # nothing changed
        for name in ("x" * 31, "Zoë's sheet", "Q1 2024", "a'b"):
            with self.subTest(accepted=name):
                self.assertEqual(s.add(name).name, name)
        ws = s.get(0)
        ws.name = "sheet1"  # its own name in another case
        self.assertEqual(ws.name, "sheet1")

    def test_remove_by_name(self):
        s = self.sheets
        s.add("Data")
        kept = s.get(0)
        s.remove_at("DATA")
        self.assertEqual(names(s), ["Sheet1"])
        self.assertIn("System.ArgumentException", clr_error(self, s.remove_at, "Data"))
        self.assertIn("InvalidOperationException", clr_error(self, s.remove_at, "Sheet1"))
        self.assertEqual(kept.name, "Sheet1")

    def test_objects_of_a_removed_sheet_raise(self):
        s = self.sheets
        gone = s.add("Gone")
        cells, protection = gone.duvov, gone.protection
        s.remove_at("Gone")
        for name, call in [("name", lambda: gone.name), ("index", lambda: gone.index),
                           ("duvov", lambda: gone.duvov), ("cells", lambda: cells.__class__ and gone.duvov),
                           ("protect", lambda: gone.protect(t.ProtectionType.ALL)),
                           ("verify_password", lambda: protection.verify_password("x"))]:
            with self.subTest(member=name):
                self.assertIn("InvalidOperationException", clr_error(self, call))
        again = s.add("Gone")
        self.assertNotEqual(again, gone)
        self.assertEqual(again.index, 1)

    def test_every_sheet_is_a_worksheet(self):
        ws = self.sheets.get(0)
        self.assertEqual(ws.type, t.SheetType.WORKSHEET)
        ws.type = t.SheetType.WORKSHEET
        self.assertIn("NotSupportedException", clr_error(self, setattr, ws, "type", t.SheetType.CHART))
        self.assertEqual(ws.type, t.SheetType.WORKSHEET)

    def test_copies_swaps_and_moves(self):
        s = self.sheets
        first = s.get(0)
        first.freeze_panes(3, 2, 3, 2)
        first.protect(t.ProtectionType.ALL, "pw", None)
        self.assertEqual(s.add_copy("Sheet1"), 1)
        self.assertEqual(s.add_copy(0), 2)
        self.assertEqual(names(s), ["Sheet1", "Sheet1 (2)", "Sheet1 (3)"])
        copy = s.get(1)
        self.assertNotEqual(copy, first)
        self.assertEqual(copy.get_freezed_panes([], [], [], []), True)
        self.assertIs(copy.protection.verify_password("pw"), True)
        self.assertIn("ArgumentOutOfRangeException", clr_error(self, s.add_copy, 5))
        self.assertIn("System.ArgumentException", clr_error(self, s.add_copy, "Nope"))

        s.swap_sheet(0, 2)
        self.assertEqual(names(s), ["Sheet1 (3)", "Sheet1 (2)", "Sheet1"])
        self.assertEqual(first.index, 2)
        first.move_to(0)
        self.assertEqual(names(s), ["Sheet1", "Sheet1 (3)", "Sheet1 (2)"])
        self.assertIn("ArgumentOutOfRangeException", clr_error(self, first.move_to, 3))

    def test_copy_into_a_sheet_of_another_workbook(self):
        other = t.Workbook().worksheets.get(0)
        other.freeze_panes("B2", 1, 1)
        target = self.sheets.get(0)
        target.copy(other)
        rows = []
        self.assertIs(target.get_freezed_panes(rows, [], [], []), True)
        self.assertEqual(rows, [1])
        self.assertEqual(target.name, "Sheet1")  # the name stays
        self.assertIn("ArgumentNullException", clr_error(self, target.copy, None))

    def test_active_sheet_follows(self):
        s = self.sheets
        s.add("B")
        s.add("C")
        s.active_sheet_index = 2
        self.assertEqual(s.active_sheet_name, "C")
        s.get("C").move_to(0)
        self.assertEqual((s.active_sheet_index, s.active_sheet_name), (0, "C"))
        s.active_sheet_name = "b"
        self.assertEqual(s.active_sheet_index, 2)
        s.remove_at("B")
        self.assertEqual(s.active_sheet_index, 1)
        self.assertIn("ArgumentOutOfRangeException", clr_error(self, setattr, s, "active_sheet_index", 2))
        self.assertIn("System.ArgumentException", clr_error(self, setattr, s, "active_sheet_name", "Z"))

    def test_index_of_and_last_index_of(self):
        s = self.sheets
        s.add("B")
        b, foreign = s.get(1), t.Workbook().worksheets.get(0)
        cases = [
            (s.index_of, (b, 0), 1), (s.index_of, (b, 2), -1), (s.index_of, (b, 0, 1), -1),
            (s.index_of, (foreign, 0), -1), (s.index_of, (None, 0), -1),
            (s.last_index_of, (b,), 1), (s.last_index_of, (b, 0), -1), (s.last_index_of, (b, 1, 1), 1),
        ]
        for method, args, expected in cases:
            with self.subTest(method=method.__name__, args=len(args)):
                self.assertEqual(method(*args), expected)
        self.assertIn("ArgumentOutOfRangeException", clr_error(self, s.index_of, b, 3))


@unittest.skipUnless(hasattr(t.WorksheetCollection, "__len__"), "the typed list protocol is not built")
class ListProtocol(unittest.TestCase):
    def setUp(self):
        self.wb = t.Workbook()
        self.sheets = self.wb.worksheets
        for name in ("B", "C", "D"):
            self.sheets.add(name)

    def test_reading(self):
        s = self.sheets
        self.assertEqual(len(s), 4)
        self.assertEqual([w.name for w in s], ["Sheet1", "B", "C", "D"])
        self.assertEqual(s[-1], s.get(3))
        self.assertEqual([w.name for w in s[1:3]], ["B", "C"])
        self.assertIn(s.get("C"), s)

    def test_deleting_removes_sheets(self):
        s = self.sheets
        del s[1]
        popped = s.pop()
        self.assertIsInstance(popped, t.Worksheet)
        self.assertIn("has been removed", clr_error(self, lambda: popped.name))  # gone with its sheet
        self.assertEqual([w.name for w in s], ["Sheet1", "C"])
        del s[0:1]
        self.assertEqual([w.name for w in s], ["C"])
        with self.assertRaises(RuntimeError):
            del s[0]  # the last sheet stays
        with self.assertRaises(RuntimeError):
            s.clear()
        self.assertEqual(len(s), 1)

    def test_handles_kept_to_a_removed_sheet_raise_naming_it(self):
        ws = self.sheets.get("C")
        cells, setup, cell, area = ws.duvov, ws.page_setup, ws.duvov.get(1, 1), ws.duvov.create_range("A1:B2")
        cell.put_value(5)
        self.sheets.remove_at("C")
        for read in (lambda: ws.name, lambda: cells.get(0, 0).value, lambda: setup.orientation, lambda: cell.value,
                     lambda: area.value, lambda: ws.duvov):
            self.assertIn('The worksheet "C" has been removed from its workbook', clr_error(self, read))
        self.sheets.add("C")  # a new sheet of the name is another one
        self.assertIsNone(self.sheets.get("C").duvov.get(1, 1).value)
        self.assertIn("has been removed", clr_error(self, lambda: cells.get(1, 1).value))

    def test_adding_a_sheet_object_is_refused(self):
        s = self.sheets
        for call in (lambda: s.append(s[0]), lambda: s.insert(0, s[1]), lambda: s.__setitem__(0, s[1])):
            with self.assertRaises(RuntimeError) as caught:
                call()
            self.assertIn("NotSupportedException", caught.exception.args[0])
        with self.assertRaises(RuntimeError):
            s += [s[0]]
        self.assertEqual(len(self.wb.worksheets), 4)

    def test_reverse_moves_sheets_and_sort_is_refused(self):
        s = self.sheets
        first = s[0]
        s.active_sheet_index = 1
        s.reverse()
        self.assertEqual([w.name for w in s], ["D", "C", "B", "Sheet1"])
        self.assertEqual((first.index, s.active_sheet_name), (3, "B"))
        with self.assertRaises(RuntimeError):
            s.sort()  # sheets have no order of their own
        with self.assertRaises(ValueError):
            s.sort(key=lambda w: w.name)
        self.assertEqual([w.name for w in s], ["D", "C", "B", "Sheet1"])


class CellWatches(unittest.TestCase):
    def test_add_by_position_and_name(self):
        ws = t.Workbook().worksheets.get(0)
        watches = ws.cell_watches
        self.assertEqual(watches, ws.cell_watches)
        self.assertEqual([watches.add(1, 2), watches.add("B5"), watches.add("c2")], [0, 1, 0])  # C2 is watched once
        self.assertEqual([(w.row, w.column, w.cell_name) for w in ws.cell_watches], [(1, 2, "C2"), (4, 1, "B5")])
        for args, error in [((-1, 0), "ArgumentOutOfRangeException"), ((0, 16384), "ArgumentOutOfRangeException"),
                            (("ZZZZ1",), "ArgumentOutOfRangeException"), (("1A",), "System.ArgumentException"),
                            ((None,), "ArgumentNullException")]:
            with self.subTest(args=args):
                self.assertIn(error, clr_error(self, watches.add, *args))
        self.assertEqual(len(watches), 2)

    def test_a_watch_keeps_row_column_and_name_together(self):
        watch = t.CellWatch()
        self.assertEqual((watch.row, watch.column, watch.cell_name), (0, 0, "A1"))
        watch.cell_name = "D10"
        self.assertEqual((watch.row, watch.column), (9, 3))
        watch.row = 1.9
        watch.column = 0
        self.assertEqual(watch.cell_name, "A2")
        self.assertIn("ArgumentOutOfRangeException", clr_error(self, setattr, watch, "row", 1048576))
        self.assertIn("System.ArgumentException", clr_error(self, setattr, watch, "cell_name", "A0"))
        self.assertEqual(watch.cell_name, "A2")
        made = t.CellWatchCollection()
        self.assertEqual(made.add("A2"), 0)
        made.append(watch)
        self.assertEqual(made.add(1, 0), 0)
        self.assertEqual(len(made), 2)

    def test_watches_follow_their_cells(self):
        ws = t.Workbook().worksheets.get(0)
        watches = ws.cell_watches
        for name in ("B5", "C2", "D9"):
            watches.add(name)
        watches.append(None)
        made = t.CellWatch()
        made.cell_name = "E3"
        watches.append(made)
        ws.duvov.insert_rows(2, 3)       # B5 and D9 move down, C2 stays
        ws.duvov.delete_rows(1, 1)       # C2 goes
        ws.duvov.insert_columns(0, 2)
        ws.duvov.delete_columns(5, 1, True)  # column F, where D9 went
        self.assertEqual([w.cell_name if w is not None else None for w in ws.cell_watches], ["D7", None, "F5"])
        self.assertEqual(made.cell_name, "F5")


class Visibility(unittest.TestCase):
    def test_hide_and_show(self):
        wb = t.Workbook()
        s = wb.worksheets
        s.add("B")
        first = s.get(0)
        first.is_visible = False
        self.assertEqual((first.is_visible, first.visibility_type), (False, t.VisibilityType.HIDDEN))
        self.assertEqual(s.active_sheet_index, 1)  # the active sheet moved to a visible one
        first.visibility_type = t.VisibilityType.VERY_HIDDEN
        self.assertEqual(first.visibility_type, t.VisibilityType.VERY_HIDDEN)
        last = s.get(1)
        self.assertIn("InvalidOperationException", clr_error(self, setattr, last, "is_visible", False))
        last.set_visible(False, True)  # errors ignored: the last visible sheet stays visible
        self.assertIs(last.is_visible, True)
        self.assertIn("System.ArgumentException", clr_error(self, setattr, last, "visibility_type", 9))
        first.set_visible(True, False)
        self.assertEqual(first.visibility_type, t.VisibilityType.VISIBLE)


class Panes(unittest.TestCase):
    def test_freeze_and_unfreeze(self):
        ws = t.Workbook().worksheets.get(0)

        def state():
            lists = [[], [], [], []]
            frozen = ws.get_freezed_panes(*lists)
            return [frozen] + [l[0] for l in lists]

        self.assertEqual(state(), [False, 0, 0, 0, 0])
        self.assertEqual(ws.pane_state, t.PaneStateType.NORMAL)
        for args, expected in [((3, 2, 3, 2), [True, 3, 2, 3, 2]), (("C4", 3, 0), [True, 3, 2, 3, 0]),
                               (("b2", 1, 1), [True, 1, 1, 1, 1])]:
            with self.subTest(args=args):
                ws.freeze_panes(*args)
                self.assertEqual(state(), expected)
                self.assertEqual(ws.pane_state, t.PaneStateType.FROZEN)
        lists = [[7], [7], [7], [7]]
        self.assertIs(ws.get_freezed_panes(*lists), True)
        self.assertEqual(lists, [[1], [1], [1], [1]])  # the input values are replaced
        ws.un_freeze_panes()
        self.assertEqual(state(), [False, 0, 0, 0, 0])
        self.assertEqual(ws.pane_state, t.PaneStateType.NORMAL)

    def test_pane_collection_of_frozen_panes(self):
        ws = t.Workbook().worksheets.get(0)
        self.assertIsNone(ws.get_panes())
        ws.freeze_panes("C5", 4, 2)
        panes = ws.get_panes()
        self.assertEqual(panes, ws.get_panes())
        self.assertEqual((panes.first_visible_row_of_bottom_pane, panes.first_visible_column_of_right_pane), (4, 2))
        panes.first_visible_row_of_bottom_pane = 10
        rows = []
        ws.get_freezed_panes(rows, [], [], [])
        self.assertEqual(rows, [10])
        self.assertIn("ArgumentOutOfRangeException",
                      clr_error(self, setattr, panes, "first_visible_column_of_right_pane", -1))
        ws.un_freeze_panes()
        self.assertIsNone(ws.get_panes())

    def test_bad_positions_change_nothing(self):
        ws = t.Workbook().worksheets.get(0)
        ws.freeze_panes(1, 1, 1, 1)
        for args, error in [((-1, 0, 1, 1), "ArgumentOutOfRangeException"),
                            ((0, 16384, 1, 1), "ArgumentOutOfRangeException"),
                            ((2, 2, -1, 1), "ArgumentOutOfRangeException"),
                            (("1A", 1, 1), "System.ArgumentException"),
                            ((None, 1, 1), "ArgumentNullException")]:
            with self.subTest(args=args):
                self.assertIn(error, clr_error(self, ws.freeze_panes, *args))
                rows = []
                ws.get_freezed_panes(rows, [], [], [])
                self.assertEqual(rows, [1])


class SheetProtection(unittest.TestCase):
    def setUp(self):
        self.ws = t.Workbook().worksheets.get(0)
        self.p = self.ws.protection

    def test_round_trip_with_a_password(self):
        ws, p = self.ws, self.p
        self.assertEqual((ws.is_protected, p.is_protected_with_password, p.get_password_hash()), (False, False, 0))
        ws.protect(t.ProtectionType.ALL, "s3cret", None)
        self.assertEqual((ws.is_protected, p.is_protected_with_password), (True, True))
        self.assertIsNone(p.password)  # never given back
        self.assertNotEqual(p.get_password_hash(), 0)
        self.assertEqual([p.verify_password(x) for x in ("s3cret", "S3CRET", "", None)], [True, False, False, False])
        for wrong in ("x", None):
            with self.subTest(wrong=wrong):
                text = clr_error(self, ws.unprotect, wrong)
                self.assertIn("TabrixException", text)
                self.assertNotIn("s3cret", text)
        self.assertIn("TabrixException", clr_error(self, ws.unprotect))
        self.assertIs(ws.is_protected, True)
        ws.unprotect("s3cret")
        self.assertEqual((ws.is_protected, p.is_protected_with_password, p.get_password_hash()), (False, False, 0))

    def test_protecting_again_takes_the_old_password(self):
        ws, p = self.ws, self.p
        ws.protect(t.ProtectionType.CONTENTS, "one", None)
        self.assertIn("TabrixException", clr_error(self, ws.protect, t.ProtectionType.ALL, "two", "bad"))
        self.assertIn("TabrixException", clr_error(self, ws.protect, t.ProtectionType.ALL))
        ws.protect(t.ProtectionType.ALL, "two", "one")
        self.assertEqual((p.verify_password("one"), p.verify_password("two")), (False, True))

    def test_without_password_and_through_the_settings(self):
        ws, p = self.ws, self.p
        ws.protect(t.ProtectionType.ALL)
        self.assertEqual((ws.is_protected, p.is_protected_with_password), (True, False))
        ws.unprotect()
        self.assertIs(ws.is_protected, False)
        p.password = "via settings"
        self.assertIs(p.is_protected_with_password, True)
        self.assertIs(p.verify_password("via settings"), True)
        self.assertNotIn("via settings", repr(p) + str(p))
        p.allow_sorting = True  # the other settings keep what is set
        self.assertIs(ws.protection.allow_sorting, True)
        self.assertIn("System.ArgumentException", clr_error(self, ws.protect, 42))


class AllowEditRanges(unittest.TestCase):
    def test_add_and_read_back(self):
        ws = t.Workbook().worksheets.get(0)
        ranges = ws.allow_edit_ranges
        self.assertEqual(ranges, ws.allow_edit_ranges)
        self.assertEqual(ranges.add("Inputs", 1, 0, 4, 2), 0)
        self.assertEqual(ranges.add("More", 7, 7, 7, 7), 1)
        first = ws.allow_edit_ranges[0]
        area = first.cell_area
        self.assertEqual((first.name, area.start_row, area.start_column, area.end_row, area.end_column),
                         ("Inputs", 1, 0, 4, 2))
        first.name = "Entry"
        first.add_area(9, 0, 9, 3)
        self.assertEqual((ranges[0].name, ranges[0].cell_area.end_row), ("Entry", 4))
        for args, error in [(("x", 3, 0, 1, 0), "System.ArgumentException"),
                            (("", 0, 0, 0, 0), "System.ArgumentException"),
                            ((None, 0, 0, 0, 0), "ArgumentNullException"),
                            (("x", 0, 0, 1048576, 0), "ArgumentOutOfRangeException")]:
            with self.subTest(args=args):
                self.assertIn(error, clr_error(self, ranges.add, *args))
        self.assertEqual(len(ranges), 2)

    def test_ranges_follow_their_cells(self):
        ws = t.Workbook().worksheets.get(0)
        ranges = ws.allow_edit_ranges
        ranges.add("Inputs", 1, 1, 4, 2)  # B2:C5
        ranges.add("Row", 7, 0, 7, 3)
        row = ranges[1]
        row.add_area(9, 0, 9, 0)
        ws.duvov.insert_rows(3, 2)        # inside Inputs: it grows
        ws.duvov.delete_rows(9, 1)        # the first area of Row goes, its second moves up
        ws.duvov.delete_columns(0, 1, True)  # and goes: so does Row
        area = ranges[0].cell_area
        self.assertEqual([r.name for r in ranges], ["Inputs"])
        self.assertEqual((area.start_row, area.start_column, area.end_row, area.end_column), (1, 0, 6, 1))
        self.assertEqual(row.cell_area.start_row, 10)  # a range that went keeps its cells

    def test_password_is_kept_as_a_digest(self):
        ranges = t.Workbook().worksheets.get(0).allow_edit_ranges
        ranges.add("Inputs", 0, 0, 1, 1)
        r = ranges[0]
        self.assertIs(r.is_protected_with_password, False)
        r.password = "range pw"
        self.assertIsNone(r.password)
        self.assertIs(ranges[0].is_protected_with_password, True)
        self.assertNotIn("range pw", repr(r) + str(r))
        r.password = None
        self.assertIs(r.is_protected_with_password, False)


if __name__ == "__main__":
    unittest.main()
