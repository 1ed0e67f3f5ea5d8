"""Data validations and conditional formats reach the file and come back: what Python sets is what
openpyxl reads from the saved file, and the rules of a file other programs made (openpyxl, Gnumeric,
LibreOffice where installed) read the same after the engine opened and saved it. What the engine
keeps no model of (colour scales, data bars, icon sets) and what the writer refuses are named in
warnings, never dropped without a word."""

import json
import unittest

import orvane.tabrix as t

from tests.python.book_support import recorded
from tests.python.file_support import CONVERTERS, Oracles, needs_openpyxl, run_openpyxl
from tests.python.support import clr_error


# Prints the validations and conditional formats of the first sheet as openpyxl reads them. An
# absent operator is the format's default, "between"; colours lose their alpha, which the engine
# writes opaque.
READ_SCRIPT = r'''
import json, sys, warnings
import openpyxl
warnings.simplefilter("ignore")
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
def rgb(c):
    return c.rgb[-6:] if c is not None and isinstance(c.rgb, str) else None
dvs = []
for dv in ws.data_validations.dataValidation:
    dvs.append({"sqref": str(dv.sqref), "type": dv.type, "operator": dv.operator or "between",
                "formula1": dv.formula1, "formula2": dv.formula2, "allow_blank": bool(dv.allow_blank),
                "hide_dropdown": bool(dv.showDropDown), "show_input": bool(dv.showInputMessage),
                "show_error": bool(dv.showErrorMessage), "prompt_title": dv.promptTitle, "prompt": dv.prompt,
                "error_title": dv.errorTitle, "error": dv.error, "error_style": dv.errorStyle or "stop"})
cfs = []
for area, rules in ws.conditional_formatting._cf_rules.items():
    for r in rules:
        d = r.dxf
        font = d.font if d is not None else None
        fill = d.fill if d is not None else None
        cfs.append({"sqref": str(area.sqref), "type": r.type, "operator": r.operator, "formula": list(r.formula),
                    "stop": bool(r.stopIfTrue), "text": r.text, "rank": r.rank, "percent": bool(r.percent),
                    "bottom": bool(r.bottom), "above": r.aboveAverage, "std_dev": r.stdDev,
                    "bold": bool(font.b) if font is not None else None,
                    "italic": bool(font.i) if font is not None else None,
                    "color": rgb(font.color) if font is not None else None,
                    "fill": rgb(fill.bgColor) if fill is not None else None})
cfs.sort(key=lambda c: (c["sqref"], c["type"], c["formula"]))
print(json.dumps({"validations": dvs, "formats": cfs}))
'''

# Rules of each kind, as openpyxl writes them.
MAKE_SCRIPT = r'''
import sys, openpyxl
from openpyxl.worksheet.datavalidation import DataValidation
from openpyxl.formatting.rule import CellIsRule, ColorScaleRule, FormulaRule, Rule
from openpyxl.styles import Font, PatternFill
from openpyxl.styles.differential import DifferentialStyle
wb = openpyxl.Workbook()
ws = wb.active
for i in range(1, 11):
    ws.cell(i, 1, i)
dv = DataValidation(type="whole", operator="between", formula1="1", formula2="10", allow_blank=True,
                    showErrorMessage=True, errorTitle="Bad", error="1 to 10", errorStyle="warning",
                    promptTitle="Count", prompt="a count", showInputMessage=True)
dv.add("A1:A10")
dv.add("C1")
ws.add_data_validation(dv)
listed = DataValidation(type="list", formula1='"red,green,blue"', showDropDown=True)
listed.add("B1:B5")
ws.add_data_validation(listed)
custom = DataValidation(type="custom", formula1="ISNUMBER(D1)", showErrorMessage=True)
custom.add("D1:D3")
ws.add_data_validation(custom)
dated = DataValidation(type="date", operator="greaterThan", formula1="45000")
dated.add("I1")
ws.add_data_validation(dated)
bold = DifferentialStyle(font=Font(bold=True))
ws.conditional_formatting.add("A1:A10", CellIsRule(operator="greaterThan", formula=["5"], font=Font(bold=True, color="9C0006"),
                                                   fill=PatternFill(bgColor="FFC7CE", fill_type="solid")))
ws.conditional_formatting.add("A1:A10 C1:C5", FormulaRule(formula=["MOD(A1,2)=0"], font=Font(italic=True), stopIfTrue=True))
ws.conditional_formatting.add("A1:A10", CellIsRule(operator="between", formula=["2", "4"], font=Font(color="0000FF")))
ws.conditional_formatting.add("E1:E9", Rule(type="top10", rank=3, percent=True, bottom=True, dxf=bold))
ws.conditional_formatting.add("F1:F9", Rule(type="aboveAverage", aboveAverage=False, stdDev=2, dxf=bold))
ws.conditional_formatting.add("G1:G9", Rule(type="containsText", operator="containsText", text="ab",
                                            formula=['NOT(ISERROR(SEARCH("ab",G1)))'], dxf=bold))
ws.conditional_formatting.add("H1:H9", ColorScaleRule(start_type="min", start_color="FF0000", end_type="max",
                                                      end_color="00FF00"))
wb.save(sys.argv[1])
'''


def area(name):
    first, _, last = name.partition(":")
    return t.CellArea.create_cell_area(first, last or first)


def names(areas):
    return sorted("%d,%d:%d,%d" % (a.start_row, a.start_column, a.end_row, a.end_column) for a in areas)


# What a rule's type does not read: LibreOffice writes these attributes at their defaults on every
# rule (and a formula in top-10 and average rules, which read none); the engine keeps only what the
# type reads.
UNREAD_BY_TYPE = {
    "above": lambda kind: kind != "aboveAverage",
    "rank": lambda kind: kind != "top10",
    "text": lambda kind: kind not in ("containsText", "notContainsText", "beginsWith", "endsWith"),
    "formula": lambda kind: kind in ("top10", "aboveAverage"),
}


def read_by_type(rule):
    return dict((key, None if key in UNREAD_BY_TYPE and UNREAD_BY_TYPE[key](rule["type"]) else value)
                for key, value in rule.items())


class Rules(Oracles):
    maxDiff = None

    def read(self, path):
        return json.loads(run_openpyxl(READ_SCRIPT, path))

    def saved(self, book, name="saved.xlsx", options=None):
        path = self.path(name)
        if options is None:
            book.save(path)
        else:
            book.save(path, options)
        return path

    @needs_openpyxl
    def test_validations_set_from_python_are_what_openpyxl_reads(self):
        V, O, A = t.ValidationType, t.OperatorType, t.ValidationAlertType
        plain = {"operator": "between", "formula1": None, "formula2": None, "allow_blank": True, "hide_dropdown": False,
                 "show_input": True, "show_error": True, "prompt_title": None, "prompt": None, "error_title": None,
                 "error": None, "error_style": "stop"}
        # areas, settings, what openpyxl reads beyond `plain`
        cases = [
            (["A1:A10"], {"type": V.WHOLE_NUMBER, "operator": O.BETWEEN, "formula1": "=1", "formula2": "10"},
             {"type": "whole", "formula1": "1", "formula2": "10"}),
            (["B2"], {"type": V.DECIMAL, "operator": O.GREATER_OR_EQUAL, "formula1": "0.5", "ignore_blank": False},
             {"type": "decimal", "operator": "greaterThanOrEqual", "formula1": "0.5", "allow_blank": False}),
            (["C1:C5", "E1:E2"], {"type": V.LIST, "formula1": '"red,green,blue"', "in_cell_drop_down": False,
                                  "input_title": "Colour", "input_message": "one of three",
                                  "error_title": "No", "error_message": "not a colour <&>", "alert_style": A.INFORMATION},
             {"type": "list", "formula1": '"red,green,blue"', "hide_dropdown": True, "prompt_title": "Colour",
              "prompt": "one of three", "error_title": "No", "error": "not a colour <&>", "error_style": "information"}),
            # openpyxl reads the absent flags of messages shown as set; the engine reads them back below.
            (["D1"], {"type": V.LIST, "formula1": "=$A$1:$A$10", "show_input": False, "show_error": False},
             {"type": "list", "formula1": "$A$1:$A$10"}),
            (["F1:F3"], {"type": V.DATE, "operator": O.LESS_THAN, "formula1": "DATE(2025,1,1)", "alert_style": A.WARNING},
             {"type": "date", "operator": "lessThan", "formula1": "DATE(2025,1,1)", "error_style": "warning"}),
            (["G1"], {"type": V.TEXT_LENGTH, "operator": O.NOT_BETWEEN, "formula1": "2", "formula2": "5"},
             {"type": "textLength", "operator": "notBetween", "formula1": "2", "formula2": "5"}),
            (["H1:H2"], {"type": V.CUSTOM, "formula1": "=ISNUMBER(H1)"}, {"type": "custom", "formula1": "ISNUMBER(H1)"}),
        ]
        book = t.Workbook()
        validations = book.worksheets.get(0).validations
        for areas, settings, _ in cases:
            v = validations[validations.add(area(areas[0]))]
            for extra in areas[1:]:
                v.add_area(area(extra))
            for name, value in settings.items():
                setattr(v, name, value)
        path = self.saved(book)
        got = self.read(path)["validations"]
        expected = []
        for areas, _, read in cases:
            row = dict(plain, sqref=" ".join(areas))
            row.update(read)
            expected.append(row)
        self.assertEqual(got, expected)
        # The engine reads what it wrote (formulas without their "=").
        back = t.Workbook(path).worksheets.get(0).validations
        self.assertEqual(len(back), len(cases))
        for v, (_, settings, _) in zip(back, cases):
            for name, value in settings.items():
                self.assertEqual(getattr(v, name), value.lstrip("=") if isinstance(value, str) else value, name)

    @needs_openpyxl
    def test_conditional_formats_set_from_python_are_what_openpyxl_reads(self):
        C, O = t.FormatConditionType, t.OperatorType
        plain = {"operator": None, "formula": [], "stop": False, "text": None, "rank": None, "percent": False,
                 "bottom": False, "above": None, "std_dev": None, "bold": True, "italic": False, "color": None,
                 "fill": None}
        # area, add_condition's arguments, settings, what openpyxl reads beyond `plain`
        cases = [
            ("A1:A10", (C.CELL_VALUE, O.GREATER_THAN, "=5", None), {},
             {"type": "cellIs", "operator": "greaterThan", "formula": ["5"]}),
            ("B1:B10", (C.CELL_VALUE, O.BETWEEN, "1", "=$Z$1"), {"stop_if_true": True},
             {"type": "cellIs", "operator": "between", "formula": ["1", "$Z$1"], "stop": True}),
            ("C1:C10", (C.EXPRESSION,), {"formula1": "=MOD(ROW(),2)=0"},
             {"type": "expression", "formula": ["MOD(ROW(),2)=0"]}),
            ("D1:D10", (C.CONTAINS_TEXT,), {"text": "ab"}, {"type": "containsText", "operator": "containsText",
                                                           "text": "ab", "formula": ['NOT(ISERROR(SEARCH("ab",D1)))']}),
            ("E1:E10", (C.BEGINS_WITH,), {"text": "x"}, {"type": "beginsWith", "operator": "beginsWith", "text": "x",
                                                        "formula": ['LEFT(E1,1)="x"']}),
            ("F1:F10", (C.CONTAINS_BLANKS,), {}, {"type": "containsBlanks", "formula": ["LEN(TRIM(F1))=0"]}),
            ("G1:G10", (C.CONTAINS_ERRORS,), {}, {"type": "containsErrors", "formula": ["ISERROR(G1)"]}),
            ("H1:H10", (C.DUPLICATE_VALUES,), {}, {"type": "duplicateValues"}),
            ("I1:I10", (C.TOP10,), {}, {"type": "top10", "rank": 10}),
            ("J1:J10", (C.ABOVE_AVERAGE,), {}, {"type": "aboveAverage"}),
            ("K1:K10", (C.TIME_PERIOD,), {"time_period": t.TimePeriodType.LAST_7_DAYS},
             {"type": "timePeriod", "formula": ["AND(TODAY()-ROUNDDOWN(K1,0)<=6,ROUNDDOWN(K1,0)<=TODAY())"]}),
        ]
        book = t.Workbook()
        formats = book.worksheets.get(0).conditional_formattings
        for name, arguments, settings, _ in cases:
            rules = formats[formats.add()]
            rules.add_area(area(name))
            rule = rules[rules.add_condition(*arguments)]
            for attribute, value in settings.items():
                setattr(rule, attribute, value)
            style = rule.style
            style.font.is_bold = True
            rule.style = style
        # A fill and a colour of the differential style, and one rule over two areas.
        rules = formats[formats.add()]
        self.assertEqual(list(rules.add(area("L1:L5"), C.CELL_VALUE, O.EQUAL, '"yes"', None)), [0, 0])
        self.assertEqual(rules.add_area(area("N1:N5")), 1)
        rule = rules[0]
        style = rule.style
        style.pattern = t.BackgroundType.SOLID
        style.foreground_argb_color = 0xFFC7CE - 0x1000000  # opaque
        rule.style = style
        got = self.read(self.saved(book))["formats"]
        expected = []
        for name, _, _, read in cases:
            row = dict(plain, sqref=name)
            row.update(read)
            expected.append(row)
        expected.append(dict(plain, sqref="L1:L5 N1:N5", type="cellIs", operator="equal", formula=['"yes"'],
                             bold=None, italic=None, fill="FFC7CE"))
        for row in got:
            row.pop("color")
        for row in expected:
            row.pop("color")
        self.assertEqual(got, sorted(expected, key=lambda c: (c["sqref"], c["type"], c["formula"])))

    @needs_openpyxl
    def test_rules_of_files_other_programs_made_read_the_same_after_a_round_trip(self):
        source = self.path("made.xlsx")
        run_openpyxl(MAKE_SCRIPT, source)
        sources = [("openpyxl", source)]
        for name, program, command in CONVERTERS:
            try:
                sources.append((name, self.through(name, program, command, source)))
            except unittest.SkipTest:
                pass
        for name, path in sources:
            with self.subTest(made_by=name):
                before = self.read(path)
                options = t.LoadOptions()
                warnings = recorded(options)
                book = t.Workbook(path, options)
                after = self.read(self.saved(book, name + ".xlsx"))
                kept = [f for f in before["formats"] if f["type"] not in ("colorScale", "dataBar", "iconSet")]
                self.assertEqual(after["validations"], before["validations"])
                self.assertEqual([read_by_type(f) for f in after["formats"]], [read_by_type(f) for f in kept])
                dropped = [text for kind, text in warnings() if "colorScale" in text]
                self.assertEqual(len(dropped), len(before["formats"]) - len(kept))
                for text in dropped:
                    self.assertIn("is not kept: a save leaves it out", text)
        # The openpyxl file as the bound classes read it.
        sheet = t.Workbook(source).worksheets.get(0)
        first = sheet.validations[0]
        self.assertEqual((first.type, first.operator, first.formula1, first.formula2, first.alert_style),
                         (t.ValidationType.WHOLE_NUMBER, t.OperatorType.BETWEEN, "1", "10", t.ValidationAlertType.WARNING))
        self.assertEqual([(a.start_row, a.start_column, a.end_row, a.end_column) for a in first.areas],
                         [(0, 0, 9, 0), (0, 2, 0, 2)])
        self.assertEqual(sheet.validations.get_validation_in_cell(3, 1), sheet.validations[1])
        rules = sheet.conditional_formattings[0]
        self.assertEqual((rules.range_count, rules.count), (1, 2))
        self.assertEqual((rules[0].type, rules[0].operator, rules[0].formula1), (t.FormatConditionType.CELL_VALUE,
                                                                                 t.OperatorType.GREATER_THAN, "5"))
        self.assertTrue(rules[0].style.font.is_bold)

    @needs_openpyxl
    def test_rule_formulas_and_link_places_follow_inserted_and_deleted_rows_and_columns(self):
        source = self.path("made.xlsx")
        run_openpyxl(MAKE_SCRIPT, source)
        book = t.Workbook(source)
        sheet = book.worksheets.get(0)
        sheet.hyperlinks.add("K1", 1, 1, "#Sheet!D2")
        other = book.worksheets.add("Other")
        listed = other.validations[other.validations.add(area("A1"))]
        listed.type = t.ValidationType.LIST
        listed.formula1 = "=Sheet!$D$2:$D$4"
        cells = sheet.duvov
        cells.insert_rows(0, 2)
        cells.delete_columns(1, 1, True)  # B: the list of B1:B5 goes, C:I come one column nearer
        self.assertEqual(sheet.hyperlinks[0].address, "Sheet!C4")  # the location a file keeps
        self.assertEqual(listed.formula1, "Sheet!$C$4:$C$6")
        got = self.read(self.saved(book))
        self.assertEqual([(v["sqref"], v["formula1"]) for v in got["validations"]],
                         [("A3:A12 B3", "1"), ("C3:C5", "ISNUMBER(C3)"), ("H3", "45000")])
        self.assertEqual([(f["sqref"], f["formula"]) for f in got["formats"] if f["type"] != "cellIs"],
                         [("A3:A12 B3:B7", ["MOD(A3,2)=0"]), ("D3:D11", []), ("E3:E11", []),
                          ("F3:F11", ["NOT(ISERROR(SEARCH(\"ab\",F3)))"])])

    def test_a_rule_that_loses_its_first_cell_keeps_its_formula_for_the_cells_left(self):
        S = t.ShiftType
        # (first cell, last cell, formula, edit, areas left, formula for the first of them)
        cases = [
            ("C1", "C3", "D1>0", lambda c: c.delete_rows(0, 1), ["0,2:1,2"], "D1>0"),
            ("C1", "E1", "C2>0", lambda c: c.delete_columns(2, 1, True), ["0,2:0,3"], "C2>0"),
            ("C1", "C3", "D1>0", lambda c: c.delete_range(0, 2, 0, 2, S.LEFT), ["1,2:2,2"], "D2>0"),
            ("C1", "C3", "D1>0", lambda c: c.delete_range(0, 2, 0, 3, S.UP), ["0,2:1,2"], "D1>0"),
            ("C1", "C3", "D1>0", lambda c: c.delete_range(2, 2, 2, 2, S.LEFT), ["0,2:1,2"], "D1>0"),
            ("C2", "C3", "D2>0", lambda c: c.insert_rows(0, 1), ["2,2:3,2"], "D3>0"),
        ]
        for first, last, formula, edit, areas, moved in cases:
            book = t.Workbook()
            sheet = book.worksheets.get(0)
            v = sheet.validations[sheet.validations.add(area(first + ":" + last))]
            v.type = t.ValidationType.CUSTOM
            v.formula1 = "=" + formula
            f = sheet.conditional_formattings[sheet.conditional_formattings.add()]
            f.add_area(area(first + ":" + last))
            f.add_condition(t.FormatConditionType.EXPRESSION, t.OperatorType.NONE, "=" + formula, None)
            edit(sheet.duvov)
            with self.subTest(first=first, formula=formula, areas=areas):
                self.assertEqual((names(v.areas), v.formula1), (areas, moved))
                self.assertEqual((names(f.get_cell_area(i) for i in range(f.range_count)), f[0].formula1),
                                 (areas, moved))

    def test_areas_taken_out_split_the_rules_they_cut(self):
        book = t.Workbook()
        sheet = book.worksheets.get(0)
        validations = sheet.validations
        v = validations[validations.add(area("A1:C3"))]
        validations.remove_a_cell(1, 1)
        self.assertEqual(sorted((a.start_row, a.start_column, a.end_row, a.end_column) for a in v.areas),
                         [(0, 0, 0, 2), (1, 0, 1, 0), (1, 2, 1, 2), (2, 0, 2, 2)])
        self.assertIsNone(validations.get_validation_in_cell(1, 1))
        # A copy of the sheet has rules of its own.
        copy = book.worksheets.get(book.worksheets.add_copy(0))
        self.assertEqual(len(copy.validations[0].areas), 4)
        validations.remove_area(area("A1:C3"))
        self.assertEqual((len(validations), len(copy.validations)), (0, 1))
        formats = sheet.conditional_formattings
        rules = formats[formats.add()]
        rules.add_area(area("A1:A4"))
        self.assertTrue(rules.remove_area(0, 0, 2, 1))
        self.assertEqual((rules.get_cell_area(0).start_row, rules.get_cell_area(0).end_row), (2, 3))
        with self.assertRaises(RuntimeError) as caught:
            rules.get_cell_area(1)
        self.assertIn("System.ArgumentOutOfRangeException", caught.exception.args[0])
        with self.assertRaises(RuntimeError) as caught:
            rules.add_condition(99)
        self.assertIn("System.ArgumentException", caught.exception.args[0])

    def test_cells_taken_out_of_a_rule_leave_its_formula_as_the_others_read_it(self):
        # A rule reading the cell beside each of its cells: where its first cell is taken out, the
        # formula is written for the first cell left.
        def validation(v, f):
            return names(v.areas), v.formula1

        def rule(v, f):
            return names(f.get_cell_area(i) for i in range(f.range_count)), f[0].formula1

        cases = [
            # the rule's areas, the removal, what is read of the rule, its areas left and formula
            (["A1:A3"], lambda s, v, f: v.remove_a_cell(0, 0), validation, ["1,0:2,0"], "B2>0"),
            (["A1:A3"], lambda s, v, f: v.remove_area(area("A2")), validation, ["0,0:0,0", "2,0:2,0"], "B1>0"),
            (["A1:A3"], lambda s, v, f: v.remove_areas([area("A1"), area("A2")]), validation, ["2,0:2,0"], "B3>0"),
            # Moved once, to the cell left: not through A1 on the way, where B1 has no row four above.
            (["A5", "A1", "A8"], lambda s, v, f: v.remove_areas([area("A5"), area("A1")]), validation, ["7,0:7,0"],
             "B4>0"),
            (["A1:B2"], lambda s, v, f: s.validations.remove_a_cell(0, 0), validation, ["0,1:0,1", "1,0:1,1"], "C1>0"),
            (["A1:A4"], lambda s, v, f: f.remove_area(0, 0, 2, 1), rule, ["2,0:3,0"], "B3>0"),
            (["A1:A2", "C5"], lambda s, v, f: f.remove_area(0), rule, ["4,2:4,2"], "D5>0"),
            (["A1:A4"], lambda s, v, f: s.conditional_formattings.remove_area(0, 0, 1, 1), rule, ["1,0:3,0"], "B2>0"),
        ]
        for areas, remove, read, left, formula in cases:
            with self.subTest(areas=areas, left=left):
                sheet = t.Workbook().worksheets.get(0)
                v = sheet.validations[sheet.validations.add(area(areas[0]))]
                v.type = t.ValidationType.CUSTOM
                v.formula1 = "=B1>0"
                f = sheet.conditional_formattings[sheet.conditional_formattings.add()]
                for a in areas:
                    f.add_area(area(a))
                    if a != areas[0]:
                        v.add_area(area(a))
                f.add_condition(t.FormatConditionType.EXPRESSION, t.OperatorType.NONE, "=B1>0", None)
                remove(sheet, v, f)
                self.assertEqual(read(v, f), (left, formula))

    def test_a_rule_no_file_can_say_gives_a_save_warning_and_a_text_too_long_is_refused(self):
        book = t.Workbook()
        validations = book.worksheets.get(0).validations
        v = validations[validations.add(area("A1"))]
        v.type = t.ValidationType.WHOLE_NUMBER
        v.operator = t.OperatorType.GREATER_THAN
        v.formula1 = "0"
        self.assertIn("Validation.InputTitle: The input title is 40 units long; a file holds at most 32",
                      clr_error(self, setattr, v, "input_title", "x" * 40))  # the format holds 32 units
        formats = book.worksheets.get(0).conditional_formattings
        rules = formats[formats.add()]
        rules.add(area("B1:B2"), t.FormatConditionType.CELL_VALUE, t.OperatorType.EQUAL, None, None)
        v.input_title = "x" * 32
        options = t.OoxmlSaveOptions()
        warnings = recorded(options, "Orvane.Tabrix.SaveOptions")
        path = self.saved(book, options=options)
        self.assertEqual(warnings(), [
            (t.WarningType.LIMITATION, 'sheet "Sheet1": a conditional format of B1:B2 without a formula is not kept'),
        ])
        back = t.Workbook(path).worksheets.get(0)
        self.assertEqual((len(back.validations), back.validations[0].input_title, len(back.conditional_formattings)),
                         (1, "x" * 32, 0))


if __name__ == "__main__":
    unittest.main()
