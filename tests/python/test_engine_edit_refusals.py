"""An edit completes or changes nothing: each operation is made to refuse at its last step (a formula
that outgrows the limit where it lands last, an array formula in the way of the last cell) and the
workbook saved after the refusal is the one saved before it, part for part."""

import io
import unittest
import zipfile

import orvane.tabrix as t

from tests.python.support import clr_error


def long_formula(reference, units):
    """A formula of `units` units (with its '=') reading `reference`, of sums of ones, so that no
    chain of operators runs deep."""
    total = "+SUM(" + ",".join(["1"] * 150) + ")"
    text = "=" + reference
    while len(text) + len(total) + 3 <= units:
        text += total
    if (units - len(text)) % 2:
        text += "+11"
    while len(text) < units:
        text += "+1"
    return text


def saved_parts(wb):
    out = io.BytesIO()
    wb.save(out, t.SaveFormat.XLSX)
    with zipfile.ZipFile(io.BytesIO(out.getvalue())) as z:
        return {name: z.read(name) for name in z.namelist() if name != "docProps/core.xml"}


def book():
    """Sheet1: A1:A4 numbers, B1 bold text, C5:C6 an array formula; Sheet2: a placeholder."""
    wb = t.Workbook()
    ws = wb.worksheets.get(0)
    cells = ws.duvov
    for r in range(4):
        cells.get(r, 0).put_value(r + 1)
    cells.get("B1").put_value("a,b,c")
    style = cells.get("B1").get_style()
    style.font.is_bold = True
    cells.get("B1").set_style(style)
    cells.get("C5").set_array_formula("={1;2}", 2, 1)
    other = wb.worksheets.add("Two").duvov
    other.get("A1").put_value("[v]")
    return wb, cells, other


def replace_values(wb, cells, other):
    cells.get("C4").put_value("[v]")  # Sheet1's placeholder can be filled, Two's last one cannot
    other.get("C4").put_value("[v]")
    other.get("C5").set_array_formula("={1;2}", 2, 1)
    return lambda: wb.replace("[v]", ["x", "y"], True)


def auto_fill(wb, cells, other):
    cells.get("D1").formula = long_formula("D9998", 8193)  # 8,192 units; reads D10000 in D3: one more
    return lambda: cells.create_range("D1").auto_fill(cells.create_range("D1:D3"))


def range_value(wb, cells, other):
    return lambda: setattr(cells.create_range("C3:C5"), "value", [[7], [8], [9]])


def range_put_value(wb, cells, other):
    return lambda: cells.create_range("C3:C5").put_value("12", True, True)


def text_to_columns(wb, cells, other):
    cells.get("B2").put_value("x,y")
    cells.get("B4").put_value("p,q,r,s")
    cells.get("B5").put_value("m,n")  # the last row splits into C5, a cell of C5:C6
    options = t.TxtLoadOptions()
    options.separator = ","
    return lambda: cells.text_to_columns(0, 1, 5, options)


def remove_duplicates(wb, cells, other):
    cells.get("A4").put_value(3)  # rows 3 and 4 are duplicates, but the area holds C5:C6
    return lambda: cells.remove_duplicates(0, 0, 5, 4)


def remove_duplicates_moving_a_formula(wb, cells, other):
    for r, v in enumerate(["x", "x", "x", "x", "y", "z"]):
        cells.get(r, 6).put_value(v)
    # G5:G6 move up to G2:G3, and H6's formula with them: its H3 goes off the sheet as #REF!, three
    # units more than the 8,190 it has.
    cells.get("H6").formula = long_formula("H3", 8191)
    return lambda: cells.remove_duplicates(0, 6, 5, 7)


def clear_contents(wb, cells, other):
    return lambda: cells.clear_contents(0, 0, 4, 2)  # its last row cuts C5:C6


def import_array_list(wb, cells, other):
    return lambda: cells.import_array_list(["p", "q", "r", "s", "t"], 0, 2, True)  # the last in C5


def import_array(wb, cells, other):
    return lambda: cells.import_array(["p", "q", "r", "s", "t"], 0, 2, True)  # the last in C5


def import_object_array(wb, cells, other):
    return lambda: cells.import_object_array([[1, 2, 3], [4, 5, 6]], 4, 1, True)  # [4, 5, 6] down C5


def import_formula_array(wb, cells, other):
    return lambda: cells.import_formula_array(["=A1", "x", long_formula("A1", 8194)], 9, 0, False)


def import_csv(wb, cells, other):
    line = b"1,2,3\n4,5,6\n"  # the last field lands in C6, a cell of C5:C6
    return lambda: cells.import_csv(io.BytesIO(line), ",", True, 4, 0)


def union(wb, address):
    return wb.worksheets.create_union_range(address, 0)


def union_value(wb, cells, other):
    return lambda: setattr(union(wb, "A1:A2,D1,C6"), "value", 9)  # the last area in C5:C6


def union_put_value(wb, cells, other):
    return lambda: union(wb, "A1:A2,D1,I1:J600000").put_value("12", True, True)  # the last too large


def union_merge(wb, cells, other):
    return lambda: union(wb, "D1:E2,D4:E4,B6:C7").merge()  # the last area cuts C5:C6


def range_merge(wb, cells, other):
    return lambda: cells.create_range("B6:C7").merge()  # cuts C5:C6


def duvov_merge(wb, cells, other):
    return lambda: cells.merge(4, 1, 1, 2)  # B5:C5, a cell of C5:C6


def union_set_style(wb, cells, other):
    style = cells.get("B1").get_style()
    return lambda: union(wb, "A1:A2,D1,I1:J600000").set_style(style)  # the last too large


def move_range(wb, cells, other):
    cells.get("E1").formula = long_formula("E2", 8192)  # 8,191 units; reads E1048576 where it lands
    return lambda: cells.move_range(t.CellArea.create_cell_area("E1", "E2"), 1048574, 4)


def range_move_to(wb, cells, other):
    return lambda: cells.create_range("A1:A2").move_to(5, 2)  # onto C6, a cell of C5:C6


def insert_cut_duvov(wb, cells, other):
    formats = wb.worksheets.get(0).conditional_formattings
    rules = formats[formats.add()]
    rules.add_area(t.CellArea.create_cell_area("E1", "E1"))
    rule = rules[rules.add_condition(t.FormatConditionType.EXPRESSION)]
    rule.set_formula1(long_formula("F1", 8193), False, False)  # 8,192 units; reads H100 from G100
    cells.get("E1").put_value(5)
    return lambda: cells.insert_cut_duvov(cells.create_range("E1"), 99, 6, t.ShiftType.RIGHT)


def copy_columns_repeated(wb, cells, other):
    other.get("C5").set_array_formula("={1,2}", 1, 2)  # the last of three copies of column A cuts it
    return lambda: other.copy_columns(cells, 0, 1, 0, 3)


class EditRefusals(unittest.TestCase):
    CASES = [
        ("Workbook.replace of values", replace_values, "array formula"),
        ("Range.auto_fill", auto_fill, "at most 8,192"),
        ("Range.value", range_value, "array formula"),
        ("Range.put_value", range_put_value, "array formula"),
        ("Duvov.text_to_columns", text_to_columns, "array formula"),
        ("Duvov.remove_duplicates", remove_duplicates, "array formula"),
        ("Duvov.remove_duplicates moving a formula", remove_duplicates_moving_a_formula, "at most 8,192"),
        ("Duvov.clear_contents", clear_contents, "array formula"),
        ("Duvov.import_array_list", import_array_list, "array formula"),
        ("Duvov.import_csv", import_csv, "array formula"),
        ("Duvov.import_array", import_array, "array formula"),
        ("Duvov.import_object_array", import_object_array, "array formula"),
        ("Duvov.import_formula_array", import_formula_array, "at most 8,192"),
        ("UnionRange.value", union_value, "array formula"),
        ("UnionRange.put_value", union_put_value, "too large"),
        ("UnionRange.merge", union_merge, "array formula"),
        ("Range.merge", range_merge, "array formula"),
        ("Duvov.merge", duvov_merge, "array formula"),
        ("UnionRange.set_style", union_set_style, "at most 1048576"),
        ("Duvov.move_range", move_range, "at most 8,192"),
        ("Range.move_to", range_move_to, "array formula"),
        ("Duvov.copy_columns repeated", copy_columns_repeated, "array formula"),
        ("Duvov.insert_cut_duvov", insert_cut_duvov, "at most 8,192"),
    ]

    def test_a_refused_edit_leaves_the_saved_workbook_as_it_was(self):
        for name, prepare, text in self.CASES:
            with self.subTest(name):
                wb, cells, other = book()
                edit = prepare(wb, cells, other)
                before = saved_parts(wb)
                self.assertIn(text, clr_error(self, edit))
                after = saved_parts(wb)
                self.assertEqual(sorted(after), sorted(before))
                for part in before:
                    self.assertEqual(after[part], before[part], part)


class RefusedNumbers(unittest.TestCase):
    """A number out of its range is refused by the range, in the unit the number is given in, and the
    number as given: never its expansion to hundreds of digits, nor a rounding that meets the rule."""

    def test_the_value_is_named_as_given(self):
        wb = t.Workbook()
        ws = wb.worksheets[0]
        cases = [
            # what is set, the value, the refusal
            (lambda v: setattr(ws.page_setup, "left_margin", v), 1e301, "A margin must be 0 to 124.46 centimetres, not 1E+301."),
            (lambda v: setattr(ws.page_setup, "top_margin_inch", v), -1e-7, "A margin must be 0 to 49 inches, not -1E-07."),
            (lambda v: setattr(wb.create_style().font, "double_size", v), 1e301,
             "A font size must be above 0 and at most 409 points, not 1E+301"),
            (lambda v: ws.duvov.set_column_width(0, v), 255.00000000000003,
             "A column width must be between 0 and 255, not 255.00000000000003"),
            (lambda v: ws.duvov.set_row_height(0, v), float("inf"), "A row height must be between 0 and 409, not Infinity"),
            (lambda v: setattr(wb.settings, "window_width", v), 1e301, "The window's width must be 0 to 4294967295, not 1E+301."),
        ]
        for set_value, value, refusal in cases:
            with self.subTest(refusal):
                self.assertIn(refusal, clr_error(self, set_value, value))


if __name__ == "__main__":
    unittest.main()
