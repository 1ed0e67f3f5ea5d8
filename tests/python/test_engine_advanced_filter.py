"""Worksheet.advanced_filter over the engine: the rows of a list a criteria range lets through, shown
in place or copied with the header, each criteria row one set of conditions, and unique records."""

import unittest

import orvane.tabrix as t

from tests.python.support import clr_error

LIST = [("Item", "Kind", "Price"), ("Tea", "drink", 3), ("Coffee", "drink", 5), ("Cake", "food", 4),
        ("Coffee", "drink", 5), ("Toast", "food", 2), ("Drip", "drinks", 6)]


def book(criteria):
    """The list in A1:C7, the criteria rows from F1 on."""
    wb = t.Workbook()
    ws = wb.worksheets.get(0)
    cells = ws.duvov
    for r, row in enumerate(LIST):
        for c, v in enumerate(row):
            cells.get(r, c).put_value(v)
    for r, row in enumerate(criteria):
        for c, v in enumerate(row):
            if v is not None:
                cells.get(r, 5 + c).put_value(v)
    return wb, ws, cells


def area(criteria):
    return "F1:%s%d" % ("FGH"[len(criteria[0]) - 1], len(criteria))


class AdvancedFilter(unittest.TestCase):
    # (criteria rows, the items of the rows let through)
    CASES = [
        ([("Kind",), ("drink",)], ["Tea", "Coffee", "Coffee", "Drip"]),  # a text begins the texts
        ([("Kind",), ("=drink",)], ["Tea", "Coffee", "Coffee"]),
        ([("price", "Kind"), (">3", "dr")], ["Coffee", "Coffee", "Drip"]),  # labels in any case; AND
        ([("Price",), ("<3",), (6,)], ["Toast", "Drip"]),  # OR of the rows
        ([("Item", "Price"), ("C*e", None)], ["Coffee", "Cake", "Coffee"]),
        ([("Price",), (None,)], ["Tea", "Coffee", "Cake", "Coffee", "Toast", "Drip"]),  # holds always
    ]

    def test_in_place_hides_the_other_rows(self):
        for criteria, items in self.CASES:
            with self.subTest(criteria=criteria):
                _, ws, cells = book(criteria)
                cells.hide_row(2)  # shown again when it passes
                ws.advanced_filter(True, "A1:C7", area(criteria), None, False)
                shown = [LIST[r][0] for r in range(1, 7) if not cells.is_row_hidden(r)]
                self.assertEqual(shown, items)
                self.assertFalse(cells.is_row_hidden(0))

    def test_copy_to_writes_the_header_and_the_rows_and_unique_drops_repeats(self):
        criteria = [("Kind",), ("drink",)]
        wb, ws, cells = book(criteria)
        other = wb.worksheets.add("Out")
        ws.advanced_filter(False, "$A$1:$C$7", "Sheet1!" + area(criteria), "'Out'!B2", True)
        out = [[other.duvov.get(r, c).value for c in range(1, 4)] for r in range(1, 6)]
        self.assertEqual(out, [["Item", "Kind", "Price"], ["Tea", "drink", 3], ["Coffee", "drink", 5],
                               ["Drip", "drinks", 6], [None, None, None]])
        self.assertEqual([cells.is_row_hidden(r) for r in range(7)], [False] * 7)

    def test_bad_ranges_are_refused(self):
        criteria = [("Kind",), ("drink",)]
        _, ws, _ = book(criteria)
        for args, text in [((True, "A1:C1", "F1:F2", None, False), "no row below its header"),
                           ((True, "A1:C7", "F1:F1", None, False), "no criteria"),
                           ((True, "Nowhere!A1:C7", "F1:F2", None, False), "Nowhere"),
                           ((False, "A1:C7", "F1:F2", None, False), "ArgumentNullException")]:
            with self.subTest(args=args):
                self.assertIn(text, clr_error(self, ws.advanced_filter, *args))
        ws.duvov.get("H1").put_value("Colour")
        ws.duvov.get("H2").put_value("red")
        self.assertIn("\"Colour\" names no column", clr_error(self, ws.advanced_filter, True, "A1:C7", "H1:H2",
                                                              None, False))


if __name__ == "__main__":
    unittest.main()
