"""Members keep what they report: each checked through another path (a save and reopen, openpyxl's
reading of the save, a related member)."""

import datetime
import io
import json
import os
import re
import shutil
import subprocess
import unittest

import orvane.pictora as pictora
import orvane.tabrix as t

from tests.python.book_support import recorded
from tests.python.support import clr_error, soffice_command
from tests.python.file_support import Oracles, excel_package, has_openpyxl, run_openpyxl, system_env

# What openpyxl reads of the first sheet: number formats and values of A1:A3, the validations.
OPENPYXL_SCRIPT = r'''
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
cells = {c: [ws[c].number_format, str(ws[c].value)] for c in ("A1", "A2", "A3")}
validations = [[v.type, v.formula1, str(v.sqref)] for v in ws.data_validations.dataValidation]
print(json.dumps({"cells": cells, "validations": validations}))
'''


def reopened(wb):
    out = io.BytesIO()
    wb.save(out, t.SaveFormat.XLSX)
    return t.Workbook(io.BytesIO(out.getvalue()))


class CellValues(Oracles):
    def test_dates_and_times_put_without_a_style_show_the_same_after_a_save(self):
        wb = t.Workbook()
        cells = wb.worksheets.get(0).duvov
        cells.get("A1").put_value(datetime.datetime(2024, 2, 29, 13, 45, 30))
        cells.get("A2").put_value(datetime.time(6, 30))
        cells.get("A3").value = datetime.datetime(2024, 3, 1)
        shown = [cells.get(c).string_value for c in ("A1", "A2", "A3")]
        self.assertEqual(shown, ["2/29/2024 13:45", "6:30:00", "3/1/2024"])
        self.assertEqual(cells.get("A2").double_value, 6.5 / 24)
        back = reopened(wb).worksheets.get(0).duvov
        self.assertEqual([back.get(c).string_value for c in ("A1", "A2", "A3")], shown)
        self.assertEqual(back.get("A2").double_value, 6.5 / 24)
        if has_openpyxl():
            path = self.path("dates.xlsx")
            wb.save(path)
            got = json.loads(run_openpyxl(OPENPYXL_SCRIPT, path))["cells"]
            self.assertEqual(got, {"A1": ["m/d/yy h:mm", "2024-02-29 13:45:30"], "A2": ["h:mm:ss", "06:30:00"],
                                   "A3": ["mm-dd-yy", "2024-03-01 00:00:00"]})


class Validations(Oracles):
    def test_a_literal_list_is_the_quoted_list(self):
        wb = t.Workbook()
        sheet = wb.worksheets.get(0)
        rules = sheet.validations
        for place, text, kept in [("A1:A3", "Yes,No", '"Yes,No"'), ("B1", "=$D$1:$D$2", "$D$1:$D$2"),
                                  ("C1", 'say "hi",x', '"say ""hi"",x"'), ("E1", '"a,b"', '"a,b"')]:
            first, last = (place.split(":") + [place])[:2]
            v = rules[rules.add(t.CellArea.create_cell_area(first, last))]
            v.type = t.ValidationType.LIST
            v.formula1 = text
            self.assertEqual(v.formula1, kept)
        cells = sheet.duvov
        for cell, value, item in [("A2", "no", "No"), ("C1", 'say "hi"', 'say "hi"'), ("E1", "b", "b")]:
            cells.get(cell).put_value(value)
            self.assertEqual(cells.get(cell).get_validation_value(), True, cell)
        cells.get("A3").put_value("maybe")
        self.assertEqual(cells.get("A3").get_validation_value(), False)
        if has_openpyxl():
            path = self.path("lists.xlsx")
            wb.save(path)
            got = json.loads(run_openpyxl(OPENPYXL_SCRIPT, path))["validations"]
            self.assertEqual(sorted(got), [["list", '"Yes,No"', "A1:A3"], ["list", '"a,b"', "E1"],
                                           ["list", '"say ""hi"",x"', "C1"], ["list", "$D$1:$D$2", "B1"]])

    def test_items_given_before_the_list_kind_are_the_list(self):
        wb = t.Workbook()
        sheet = wb.worksheets.get(0)
        rules = sheet.validations
        cases = [("A1", "Yes,No", '"Yes,No"'), ("B1", "=$D$1:$D$2", "$D$1:$D$2"), ("C1", "1,2,3", '"1,2,3"'),
                 ("E1", '"a,b"', '"a,b"')]
        for cell, text, kept in cases:
            v = rules[rules.add(t.CellArea.create_cell_area(cell, cell))]
            v.formula1 = text
            v.type = t.ValidationType.LIST
            self.assertEqual(v.formula1, kept, cell)
            v.type = t.ValidationType.LIST  # the kind set again changes nothing
            self.assertEqual(v.formula1, kept, cell)
        cells = sheet.duvov
        for cell, value, valid in [("A1", "No", True), ("A1", "Maybe", False), ("C1", "2", True)]:
            cells.get(cell).put_value(value)
            self.assertEqual(cells.get(cell).get_validation_value(), valid, (cell, value))
        if has_openpyxl():
            path = self.path("lists.xlsx")
            wb.save(path)
            got = json.loads(run_openpyxl(OPENPYXL_SCRIPT, path))["validations"]
            self.assertEqual(sorted(got), sorted(["list", kept, cell] for cell, _, kept in cases))

# The differential formats of the first sheet's rules, as openpyxl reads them: [bold, fill colour].
RULES_SCRIPT = r'''
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
got = []
for area, rules in ws.conditional_formatting._cf_rules.items():
    for r in rules:
        got.append([str(area.sqref), bool(r.dxf and r.dxf.font and r.dxf.font.b)])
print(json.dumps(sorted(got)))
'''

# What the differential formats of the first sheet's rules set of these, as openpyxl reads them.
DXF_SCRIPT = r'''
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
got = []
for r in [r for rules in ws.conditional_formatting._cf_rules.values() for r in rules]:
    font = r.dxf.font
    read = {"format": r.dxf.numFmt.formatCode if r.dxf.numFmt else None, "u": font and font.u,
            "vertAlign": font and font.vertAlign, "sz": font and font.sz, "name": font and font.name}
    got.append({k: v for k, v in read.items() if v is not None})
print(json.dumps(got))
'''


class ConditionalFormats(Oracles):
    def rules(self, sheet, area):
        formats = sheet.conditional_formattings
        rules = formats[formats.add()]
        first, last = area.split(":")
        rules.add_area(t.CellArea.create_cell_area(first, last))
        return rules

    def test_a_rules_style_is_its_own(self):
        wb = t.Workbook()
        rules = self.rules(wb.worksheets.get(0), "A1:A5")
        rule = rules[rules.add_condition(t.FormatConditionType.CELL_VALUE, t.OperatorType.GREATER_THAN, "3", None)]
        rule.style.font.is_bold = True
        style = rule.style
        self.assertTrue(style.font.is_bold)
        style.font.is_italic = True  # a style read from the rule is the rule's
        self.assertTrue(rule.style.font.is_italic)
        if has_openpyxl():
            path = self.path("rule.xlsx")
            wb.save(path)
            self.assertEqual(json.loads(run_openpyxl(RULES_SCRIPT, path)), [["A1:A5", True]])

    def test_what_a_rules_style_sets_reopens(self):
        U = t.FontUnderlineType
        # (what is set on the rule's style, its value, what openpyxl reads of the saved rule)
        cases = [("number", 10, {"format": "0.00%"}), ("number", 14, {"format": "m/d/yyyy"}),
                 ("custom", "0.0#", {"format": "0.0#"}), ("font.underline", U.DOUBLE, {"u": "double"}),
                 ("font.underline", U.DOUBLE_ACCOUNTING, {"u": "doubleAccounting"}),
                 ("font.is_superscript", True, {"vertAlign": "superscript"}), ("font.size", 20, {"sz": 20.0}),
                 ("font.name", "Arial", {"name": "Arial"})]

        def member(style, path):
            *parts, name = path.split(".")
            for part in parts:
                style = getattr(style, part)
            return style, name

        wb = t.Workbook()
        rules = self.rules(wb.worksheets.get(0), "A1:A5")
        for path, value, _ in cases:
            rule = rules[rules.add_condition(t.FormatConditionType.CELL_VALUE, t.OperatorType.GREATER_THAN, "3", None)]
            setattr(*member(rule.style, path), value)
        back = reopened(wb).worksheets.get(0).conditional_formattings[0]
        self.assertEqual([getattr(*member(back[i].style, path)) for i, (path, _, _) in enumerate(cases)],
                         [value for _, value, _ in cases])
        if has_openpyxl():
            path = self.path("rules.xlsx")
            wb.save(path)
            self.assertEqual(json.loads(run_openpyxl(DXF_SCRIPT, path)), [read for _, _, read in cases])

    def test_rules_of_a_text_or_a_period_read_after_a_save_as_made(self):
        C = t.FormatConditionType
        wb = t.Workbook()
        sheet = wb.worksheets.get(0)
        for row, value in enumerate(["abc", "cd", None]):
            if value is not None:
                sheet.duvov.get(row, 0).put_value(value)
        rules = self.rules(sheet, "A1:A3")
        for kind, settings in [(C.CONTAINS_TEXT, {"text": "ab"}), (C.BEGINS_WITH, {"text": "c"}),
                               (C.TIME_PERIOD, {"time_period": t.TimePeriodType.LAST_WEEK}), (C.CONTAINS_BLANKS, {})]:
            rule = rules[rules.add_condition(kind)]
            for name, value in settings.items():
                setattr(rule, name, value)
        made = [(r.type, r.text, r.formula1, r.formula2) for r in (rules[i] for i in range(rules.count))]
        back = reopened(wb).worksheets.get(0)
        got = back.conditional_formattings[0]
        self.assertEqual([(r.type, r.text, r.formula1, r.formula2) for r in (got[i] for i in range(got.count))], made)
        # What the rule holds follows its text.
        got[0].text = "cd"
        got[0].style.font.is_bold = True
        self.assertEqual([back.duvov.get(r, 0).get_display_style().font.is_bold for r in range(3)], [False, True, False])

    def test_the_display_style_applies_the_rules_that_hold(self):
        C, O = t.FormatConditionType, t.OperatorType
        wb = t.Workbook()
        sheet = wb.worksheets.get(0)
        cells = sheet.duvov
        for row, values in enumerate([(5, "apple", 1), (2, "pear", 0), (4, "grape", 1), (None, None, None)]):
            for column, value in enumerate(values):
                if value is not None:
                    cells.get(row, column).put_value(value)

        def add(area, *arguments, **settings):
            rules = self.rules(sheet, area)
            rule = rules[rules.add_condition(*arguments)]
            for name, value in settings.items():
                setattr(rule, name, value)
            return rule

        bold = add("A1:A4", C.CELL_VALUE, O.GREATER_THAN, "3", None, priority=2)
        bold.style.font.is_bold = True
        between = add("A1:A4", C.CELL_VALUE, O.BETWEEN, "4", "2", priority=1)
        between.style.font.is_italic = True
        between.style.font.is_bold = False
        text = add("B1:B4", C.CONTAINS_TEXT, text="ap")
        text.style.font.is_bold = True
        # Relative to the rule's first cell: the row's C is 1.
        expression = add("B1:B4", C.EXPRESSION, O.NONE, "=$C1=1", None, priority=9)
        expression.style.font.is_italic = True
        shown = [(cells.get(r, c).get_display_style().font.is_bold, cells.get(r, c).get_display_style().font.is_italic)
                 for r in range(4) for c in range(2)]
        self.assertEqual(shown, [(True, False), (True, True),     # 5 > 3; "apple" has "ap", C1 is 1
                                 (False, True), (False, False),   # 2 is between; "pear" neither
                                 (True, True), (True, True),      # 4: between sets italic first, bold from "> 3"
                                 (False, False), (False, False)])  # blank: none holds
        self.assertFalse(cells.get("A1").get_style().font.is_bold)
        # A rule that stops ends the search.
        between.stop_if_true = True
        self.assertEqual(cells.get("A3").get_display_style().font.is_bold, False)

    def test_rules_that_rank_their_range_show_in_the_display_style(self):
        C = t.FormatConditionType
        wb = t.Workbook()
        sheet = wb.worksheets.get(0)
        cells = sheet.duvov
        for row, value in enumerate([5, 1, 5, 3, "x", "X"]):
            cells.get(row, 0).put_value(value)
        cells.get("A8").formula = "=2+1"  # outside the rules' range, which holds a blank A7

        def rule(kind, part, **settings):
            rules = self.rules(sheet, "A1:A7")
            made = rules[rules.add_condition(kind)]
            for owner, name, value in settings.get("set", []):
                setattr(getattr(made, owner), name, value)
            setattr(made.style.font, part, True)

        rule(C.DUPLICATE_VALUES, "is_bold")
        rule(C.UNIQUE_VALUES, "is_italic")
        rule(C.TOP10, "is_strikeout", set=[("top10", "rank", 1)])
        rule(C.ABOVE_AVERAGE, "is_superscript", set=[("above_average", "is_above_average", False)])
        parts = ("is_bold", "is_italic", "is_strikeout", "is_superscript")

        def shown(cells):
            return [[p[3:5] for p in parts if getattr(cells.get(r, 0).get_display_style().font, p)] for r in range(8)]

        # Duplicates: 5 twice, "x" and "X" (texts ignoring case, as Excel compares them, where LibreOffice
        # tells them apart); the top 1 is both 5s; below the average of 3.5: 1 and 3.
        want = [["bo", "st"], ["it", "su"], ["bo", "st"], ["it", "su"], ["bo"], ["bo"], [], []]
        self.assertEqual(shown(cells), want)
        # Read from a file, the same.
        self.assertEqual(shown(reopened(wb).worksheets.get(0).duvov), want)

    def test_rules_that_rank_numbers_mark_the_cells_libreoffice_marks(self):
        if not shutil.which("soffice"):
            self.skipTest("soffice (LibreOffice) is not installed")
        C = t.FormatConditionType
        kinds = [(C.DUPLICATE_VALUES, []), (C.UNIQUE_VALUES, []), (C.TOP10, [("rank", 2)]),
                 (C.TOP10, [("rank", 1), ("is_bottom", True)]), (C.TOP10, [("rank", 50), ("is_percent", True)]),
                 (C.ABOVE_AVERAGE, []), (C.ABOVE_AVERAGE, [("is_above_average", False)]),
                 (C.ABOVE_AVERAGE, [("is_above_average", False), ("is_equal_average", True)])]
        values = [5, 1, 5, 3, 9, -4, 3]
        wb = t.Workbook()
        sheet = wb.worksheets.get(0)
        cells = sheet.duvov
        # A column a rule: the same numbers in each, the rule over its own column.
        for column, (kind, settings) in enumerate(kinds):
            for row, value in enumerate(values):
                cells.get(row, column).put_value(value)
            rules = self.rules(sheet, "%s1:%s7" % ("ABCDEFGH"[column], "ABCDEFGH"[column]))
            rule = rules[rules.add_condition(kind)]
            owner = rule.top10 if kind == C.TOP10 else rule.above_average
            for name, value in settings:
                setattr(owner, name, value)
            rule.style.font.is_bold = True
        engine = [["b" if cells.get(r, c).get_display_style().font.is_bold else "." for c in range(len(kinds))]
                  for r in range(len(values))]
        source = self.path("ranked.xlsx")
        wb.save(source)
        subprocess.run(soffice_command(self.path("profile"), "--convert-to", "html", "--outdir", self.path("html"), source),
                       env=system_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=180, check=True)
        with open(os.path.join(self.path("html"), "ranked.html"), encoding="utf-8", errors="replace") as f:
            rows = re.findall(r"<tr>(.*?)</tr>", f.read(), re.S)
        office = [["b" if "<b>" in cell else "." for cell in re.findall(r"<td[^>]*>(.*?)</td>", row, re.S)] for row in rows]
        self.assertEqual(engine, office[:len(values)])


class Settings(unittest.TestCase):
    def test_memory_setting_reaches_sheets_added_later(self):
        wb = t.Workbook()
        wb.settings.memory_setting = t.MemorySetting.MEMORY_PREFERENCE
        added = wb.worksheets.get(wb.worksheets.add())
        self.assertEqual(added.duvov.memory_setting, t.MemorySetting.MEMORY_PREFERENCE)
        self.assertEqual(wb.worksheets.get(0).duvov.memory_setting, t.MemorySetting.MEMORY_PREFERENCE)
        wb.settings.memory_setting = t.MemorySetting.NORMAL
        self.assertEqual([wb.worksheets.get(i).duvov.memory_setting for i in range(2)], [t.MemorySetting.NORMAL] * 2)
        options = t.LoadOptions()
        options.memory_setting = t.MemorySetting.MEMORY_PREFERENCE
        out = io.BytesIO()
        wb.save(out, t.SaveFormat.XLSX)
        loaded = t.Workbook(io.BytesIO(out.getvalue()), options)
        self.assertEqual(loaded.settings.memory_setting, t.MemorySetting.MEMORY_PREFERENCE)
        self.assertEqual(loaded.worksheets.get(loaded.worksheets.add()).duvov.memory_setting,
                         t.MemorySetting.MEMORY_PREFERENCE)


class Protection(unittest.TestCase):
    def test_a_protected_sheet_with_editable_contents_reopens_so(self):
        wb = t.Workbook()
        sheet = wb.worksheets.get(0)
        sheet.protect(t.ProtectionType.ALL)
        sheet.protection.is_editing_contents_allowed = True
        back = reopened(wb).worksheets.get(0)
        self.assertTrue(back.is_protected)
        got = back.protection
        self.assertEqual((got.is_editing_contents_allowed, got.is_editing_objects_allowed,
                          got.is_editing_scenarios_allowed), (True, False, False))
        # Locking none of the three is no protection a file holds: refused, the setting unchanged.
        sheet.protect(t.ProtectionType.CONTENTS)
        message = clr_error(self, setattr, sheet.protection, "is_editing_contents_allowed", True)
        self.assertIn("NotSupportedException", message)
        self.assertIn("Protection.is_editing_contents_allowed", message)
        self.assertFalse(sheet.protection.is_editing_contents_allowed)
        sheet.unprotect()
        self.assertFalse(reopened(wb).worksheets.get(0).is_protected)

    def test_a_shared_workbook_is_refused(self):
        wb = t.Workbook()
        message = clr_error(self, setattr, wb.settings, "shared", True)
        self.assertIn("NotSupportedException", message)
        self.assertIn("WorkbookSettings.Shared", message)
        wb.settings.shared = False
        self.assertFalse(wb.settings.shared)


class Outline(unittest.TestCase):
    def test_rows_of_a_collapsed_group_read_collapsed(self):
        cells = t.Workbook().worksheets.get(0).duvov
        cells.group_rows(1, 3, True)
        self.assertEqual([cells.rows[i].is_collapsed for i in range(6)], [False, True, True, True, False, False])
        cells.rows[2].is_collapsed = False
        self.assertEqual([cells.rows[i].is_collapsed for i in range(5)], [False] * 5)
        self.assertEqual([cells.is_row_hidden(i) for i in range(1, 4)], [False] * 3)
        cells.rows[3].is_collapsed = True
        self.assertEqual([cells.is_row_hidden(i) for i in range(1, 4)], [True] * 3)
        self.assertIn("Row 5 is not in a group.", clr_error(self, setattr, cells.rows[4], "is_collapsed", False))
        cells.group_columns(2, 3, True)
        self.assertEqual([cells.columns.get_column_by_index(i).is_collapsed for i in range(5)], [False, False, True, True, False])
        message = clr_error(self, setattr, cells.columns.get_column_by_index(4), "is_collapsed", False)
        self.assertIn("Column E is not in a group.", message)


# What openpyxl reads of the first sheet's cell watches, and of the fill of A1.
OPENPYXL_WATCHES_FILL = r'''
import json, sys, zipfile, openpyxl
from openpyxl.worksheet.cell_watch import CellWatches
from openpyxl.xml.functions import fromstring
path = sys.argv[1]
tree = fromstring(zipfile.ZipFile(path).read("xl/worksheets/sheet1.xml"))
found = tree.find("{http://schemas.openxmlformats.org/spreadsheetml/2006/main}cellWatches")
watches = [w.r for w in CellWatches.from_tree(found).cellWatch] if found is not None else []
fill = openpyxl.load_workbook(path).worksheets[0]["A1"].fill
print(json.dumps({"watches": watches, "fill": [fill.patternType, fill.fgColor.rgb, fill.bgColor.rgb]}))
'''


class KeptInFiles(Oracles):
    def test_a_watch_put_in_another_sheets_list_leaves_the_first_sheets(self):
        wb = t.Workbook()
        first, second = wb.worksheets.get(0).cell_watches, wb.worksheets.add("S2").cell_watches
        first.add("B2")
        watch = first[0]
        second.append(watch)  # now the second sheet's watch
        watch.cell_name = "C3"
        self.assertEqual([w.cell_name for w in second], ["C3"])
        self.assertEqual([w.cell_name for w in first], ["B2"])
        self.assertIsNot(first[0], watch)

    def test_cell_watches_reopen_as_the_sheet_holds_them(self):
        wb = t.Workbook()
        ws = wb.worksheets.get(0)
        watches = ws.cell_watches
        watches.add("B3")
        watches.add(4, 2)
        watches.append(None)
        moved = watches[0]
        moved.cell_name = "D4"          # a watch the list gave is the sheet's
        made = t.CellWatch()
        made.cell_name = "A9"
        watches.append(made)            # one put in the list is the sheet's too
        made.column = 5                 # F9
        watches.append(t.CellWatch())   # A1
        watches.add("A1")               # watched once
        ws.duvov.insert_rows(0, 1)
        ws.duvov.delete_rows(9, 1)      # F10 goes: the watch keeps its last cell
        expected = ["D5", "C6", "A2"]
        self.assertEqual([w.cell_name for w in watches if w is not None], expected)
        self.assertEqual((moved.cell_name, made.cell_name), ("D5", "F10"))
        path = self.path("watches.xlsx")
        wb.save(path)
        back = t.Workbook(path).worksheets.get(0)
        self.assertEqual([w.cell_name for w in back.cell_watches], expected)
        copy = wb.worksheets.get(wb.worksheets.add_copy(0))
        self.assertEqual([w.cell_name for w in copy.cell_watches if w is not None], expected)
        copy.cell_watches[0].cell_name = "Z1"  # the copy's own
        self.assertEqual(watches[0].cell_name, "D5")
        if has_openpyxl():
            self.assertEqual(json.loads(run_openpyxl(OPENPYXL_WATCHES_FILL, path))["watches"], expected)

    def test_a_files_watches_of_no_cell_are_left_out(self):
        path = self.path("excel.xlsx")
        with open(path, "wb") as f:
            f.write(excel_package([("Sheet1", '<sheetData/><cellWatches><cellWatch r="B2"/><cellWatch r="1A"/>'
                                              '<cellWatch/><cellWatch r="XFE1"/><cellWatch r="B2"/>'
                                              '<cellWatch r="$C$3"/></cellWatches>')]))
        options = t.LoadOptions()
        warnings = recorded(options)
        self.assertEqual([w.cell_name for w in t.Workbook(path, options).worksheets.get(0).cell_watches], ["B2", "C3"])
        left_out = 'sheet "Sheet1": the cell watch %s is no cell of the sheet and is left out'
        self.assertEqual([text for kind, text in warnings() if kind == t.WarningType.INVALID_DATA],
                         [left_out % 'r="1A"', left_out % "without a cell", left_out % 'r="XFE1"'])

    def test_the_colours_of_a_fill_without_a_pattern_reopen(self):
        wb = t.Workbook()
        cell = wb.worksheets.get(0).duvov.get("A1")
        style = cell.get_style()
        style.foreground_color = pictora.Color.from_argb(0xFFFF0000)
        style.background_color = pictora.Color.from_argb(0xFF00FF00)
        cell.set_style(style)
        path = self.path("fill.xlsx")
        wb.save(path)
        back = t.Workbook(path).worksheets.get(0).duvov.get("A1").get_style()
        self.assertEqual((back.pattern, back.foreground_color.to_argb(), back.background_color.to_argb()),
                         (t.BackgroundType.NONE, 0xFFFF0000, 0xFF00FF00))
        if has_openpyxl():
            self.assertEqual(json.loads(run_openpyxl(OPENPYXL_WATCHES_FILL, path))["fill"],
                             [None, "FFFF0000", "FF00FF00"])

    def test_the_colours_of_a_patterned_fill_reopen(self):
        theme = t.ThemeColorType
        # (pattern, foreground, background): an ARGB, a (theme colour, tint) or None (no colour set)
        cases = [(t.BackgroundType.SOLID, 0xFFFF0000, 0xFF112233),
                 (t.BackgroundType.SOLID, None, (theme.ACCENT2, -0.4)),
                 (t.BackgroundType.GRAY50, (theme.ACCENT1, 0.2), (theme.ACCENT2, -0.4)),
                 (t.BackgroundType.DIAGONAL_STRIPE, 0xFF00FF00, 0xFF0000FF)]

        def put(style, member, value):
            if isinstance(value, tuple):
                setattr(style, member + "_theme_color", t.ThemeColor(*value))
            elif value is not None:
                setattr(style, member + "_color", pictora.Color.from_argb(value))

        def read(style, member):
            kept = getattr(style, member + "_theme_color")
            if kept is not None:
                return (kept.color_type, round(kept.tint, 6))
            return getattr(style, member + "_color").to_argb() or None

        wb = t.Workbook()
        cells = wb.worksheets.get(0).duvov
        for row, (pattern, foreground, background) in enumerate(cases):
            cell = cells.get(row, 0)
            style = cell.get_style()
            style.pattern = pattern
            put(style, "foreground", foreground)
            put(style, "background", background)
            cell.set_style(style)
        path = self.path("fills.xlsx")
        wb.save(path)
        back = t.Workbook(path).worksheets.get(0).duvov
        styles = [back.get(r, 0).get_style() for r in range(len(cases))]
        self.assertEqual([(s.pattern, read(s, "foreground"), read(s, "background")) for s in styles],
                         [(int(p), f, b) for p, f, b in cases])
        if has_openpyxl():
            def as_read(c):
                return None if c is None else "%08X" % c if isinstance(c, int) else [int(c[0]), c[1]]
            self.assertEqual(json.loads(run_openpyxl(OPENPYXL_FILLS, path)), [[as_read(f), as_read(b)] for _, f, b in cases])


# What openpyxl reads of the fills of A1:A4: each colour as its ARGB, [theme, tint] or None.
OPENPYXL_FILLS = r'''
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
def colour(c):
    if c.type == "theme":
        return [c.theme, round(c.tint, 6)]
    return None if c.type == "indexed" or c.rgb == "00000000" else c.rgb
print(json.dumps([[colour(ws.cell(r, 1).fill.fgColor), colour(ws.cell(r, 1).fill.bgColor)] for r in range(1, 5)]))
'''

# What openpyxl reads of B1:B3 of the first sheet: the formulas, a shared one as each cell's own.
OPENPYXL_FORMULAS = r'''
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps([ws["B%d" % r].value for r in range(1, 4)]))
'''


class SharedFormulas(Oracles):
    def test_a_shared_formula_reopens_shared(self):
        excel = excel_package([("Sheet1", "<sheetData>" + "".join(
            '<row r="%d"><c r="A%d"><v>%d</v></c><c r="B%d">%s<v>%d</v></c></row>'
            % (r, r, r, r, '<f t="shared" ref="B1:B3" si="0">A1*10</f>' if r == 1 else '<f t="shared" si="0"/>', r * 10)
            for r in range(1, 4)) + "</sheetData>")])
        made = t.Workbook()
        cells = made.worksheets.get(0).duvov
        for r in range(3):
            cells.get(r, 0).put_value(r + 1)
        cells.get("B1").set_shared_formula("=A1*10", 3, 1)
        cells.get("C1").formula = "=A1+1"
        expected = ["=A1*10", "=A2*10", "=A3*10"]
        for name, source in [("made", None), ("excel", excel)]:
            with self.subTest(source=name):
                if source is None:
                    path = self.path("made.xlsx")
                    made.save(path)
                else:
                    path = self.write("excel.xlsx", source)
                back = t.Workbook(path).worksheets.get(0).duvov
                self.assertEqual([(back.get(r, 1).is_shared_formula, back.get(r, 1).formula, back.get(r, 1).value)
                                  for r in range(3)], [(True, f, (r + 1) * 10.0) for r, f in enumerate(expected)])
                if source is None:
                    self.assertEqual((back.get("C1").is_shared_formula, back.get("C1").formula), (False, "=A1+1"))
                again = self.path(name + "-again.xlsx")
                t.Workbook(path).save(again)
                self.assertEqual([t.Workbook(again).worksheets.get(0).duvov.get(r, 1).is_shared_formula for r in range(3)],
                                 [True] * 3)
                if has_openpyxl():
                    self.assertEqual(json.loads(run_openpyxl(OPENPYXL_FORMULAS, again)), expected)


if __name__ == "__main__":
    unittest.main()
