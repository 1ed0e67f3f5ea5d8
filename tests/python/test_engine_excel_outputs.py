"""Excel's own outputs as the oracle: the cells of files Excel saved, with what its CSV exports show for
each and the results it cached for each formula (tests/python/excel_outputs/cells.json, copied from a
public collection of test files: see NOTICE.md there). Each file's cells are put back into a package as
Excel writes it (values, number formats, defined names; the formulas of functions the engine knows
without their results, the others with Excel's), opened and calculated. Every cell shows the text
Excel's export shows and every formula gives Excel's result, or CONVENTIONS names the difference and
Excel's evidence; a convention that no longer meets a difference fails too."""

import json
import os
import re
import unittest
from xml.sax.saxutils import escape

import orvane.tabrix as t

from tests.python.book_support import engine_value, same_value
from tests.python.file_support import TempFolder, cell_format_styles, excel_package

FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "excel_outputs", "cells.json")
BUILT_IN = range(0, 50)



def in_code_page(text, encoding):
    """The text as an export in a single-byte code page writes it: a character it lacks as "_" (one for
    each UTF-16 unit)."""
    out = []
    for c in text:
        try:
            c.encode(encoding)
            out.append(c)
        except UnicodeEncodeError:
            out.append("_" * (2 if ord(c) > 0xFFFF else 1))
    return "".join(out)


def calls_unknown(record, known):
    return "f" in record and not functions_called(record["f"]) <= known


# Where the engine shows or calculates other than Excel's outputs: (what the engine keeps and why,
# Excel's evidence, where it holds: (file, sheet, cell, "shown" or "result", ours, Excel's texts or
# result, the cell's record, the functions the engine knows) -> bool). Each must meet a difference.
CONVENTIONS = [
    ("built-in format 14 is the short date m/d/yyyy (and 22 its date and time), as Windows' US setting "
     "shows it; Excel for Mac's export shows its own m/d/yy",
     "ErrorTypes.xlsx RawErrors!A12 exported as 10/11/14",
     lambda f, s, r, w, ours, excel, rec, known: w == "shown" and rec.get("fmt") in (14, 22) and
     re.sub(r"^(\d+/\d+/)\d\d(\d\d)", r"\1\2", ours) in excel),
    ("a date or time before the first day shows as #######; Excel's export fills the column's width with #",
     "number_format.xlsm ImpliedNegative!B12 exported as a run of #",
     lambda f, s, r, w, ours, excel, rec, known: w == "shown" and set(ours) == {"#"} and
     all(set(e) == {"#"} for e in excel)),
    ("every character shows; the export writes one its code page lacks as _",
     "sushi.xlsx Sheet1!A1 (a sushi emoji) exported as __",
     lambda f, s, r, w, ours, excel, rec, known: w == "shown" and
     (in_code_page(ours, "ascii") in excel or in_code_page(ours, "cp1252") in excel)),
    ("a line break in a text is LF; Excel for Mac's export writes it CR",
     "interview.xlsx interview!C13 exported with CR",
     lambda f, s, r, w, ours, excel, rec, known: w == "shown" and ours.replace("\n", "\r") in excel),
    ("TODAY and NOW (and what reads them) give the time of the calculation, not the time Excel saved",
     "formula_stress_test.xlsx Date!B7 cached 41399, exported as 12/13/13 (2011) and 3/26/17 (2016)",
     lambda f, s, r, w, ours, excel, rec, known: (f, s, r) in {
         ("formula_stress_test.xlsx", "Date", "B6"), ("formula_stress_test.xlsx", "Date", "B7"),
         ("threaded_comments_none.xlsx", "Sheet1", "B2"), ("threaded_comments_none.xlsx", "Sheet1", "C2"),
         ("threaded_comments_none.xlsx", "Sheet1", "C4")}),
    ("a function the engine does not know keeps the result the file caches (and a formula over it reads "
     "that); the export shows Excel's calculation anew: volatile RAND and RANDBETWEEN, the macros "
     "Dofmt, DoFmt and NumFmt",
     "formula_stress_test.xlsx Math!B46 =RAND() cached 0.161040023, exported as 0.624510119",
     lambda f, s, r, w, ours, excel, rec, known: w == "shown" and (
         calls_unknown(rec, known) or (f, s) == ("number_format_russian.xlsm", "ImpliedNegative") and
         rec.get("f", "").startswith("E"))),
    ("[$-F800] and [$-F400] codes show as written; Excel's export shows the system's long date and "
     "time in their place",
     "number_format.xlsm 2011!B28 [$-F800]dddd, mmmm dd, yyyy exported as Sunday, January 1, 1900",
     lambda f, s, r, w, ours, excel, rec, known: w == "shown" and
     re.search(r"\[\$-F[48]00\]", rec.get("code", "")) is not None),
    ("HH[M] and HH[MM] (LibreOffice's) show hours and elapsed minutes; Excel's export shows General",
     "LONumbers.xlsx Sheet1!D20 of 12.3 exported as 12.3",
     lambda f, s, r, w, ours, excel, rec, known: w == "shown" and rec.get("code") in ("HH[M]", "HH[MM]")),
]

def load_fixture():
    with open(FIXTURE, encoding="utf-8") as f:
        return json.load(f)


def functions_called(formula):
    return set(re.findall(r"([A-Za-z_][A-Za-z0-9_.]*)\(", re.sub(r'"[^"]*"', '""', formula)))


def known_functions(names):
    """The names of functions the engine's table holds: a call of any other calculates to #NAME?, while
    a known one gives its value or refuses the count of its arguments."""
    cell = t.Workbook().worksheets.get(0).duvov.get("A1")
    known = set()
    for name in sorted(names):
        try:
            cell.formula = "=%s()" % name
        except RuntimeError:
            known.add(name)
            continue
        if cell.string_value != "#NAME?":
            known.add(name)
    return known


def cell_xml(ref, record, style, strings, with_result):
    attributes = ' r="%s"' % ref + (' s="%d"' % style if style else "")
    formula = ""
    if "f" in record:
        array = ' t="array" ref="%s"' % record["array"] if "array" in record else ""
        formula = "<f%s>%s</f>" % (array, escape(record["f"]))
    if "f" in record and not with_result:
        return "<c%s>%s</c>" % (attributes, formula)
    if "s" in record:
        if "f" in record:
            return '<c%s t="str">%s<v>%s</v></c>' % (attributes, formula, escape(record["s"]))
        strings.append('<t xml:space="preserve">%s</t>' % escape(record["s"]))
        return '<c%s t="s"><v>%d</v></c>' % (attributes, len(strings) - 1)
    if "b" in record:
        return '<c%s t="b">%s<v>%d</v></c>' % (attributes, formula, record["b"])
    if "e" in record:
        return '<c%s t="e">%s<v>%s</v></c>' % (attributes, formula, escape(record["e"]))
    if "d" in record:
        return '<c%s t="d"><v>%s</v></c>' % (attributes, escape(record["d"]))
    if "n" in record:
        return "<c%s>%s<v>%s</v></c>" % (attributes, formula, repr(record["n"]))
    return "<c%s>%s</c>" % (attributes, formula)


def place(ref):
    letters = re.match(r"[A-Z]+", ref).group(0)
    column = 0
    for ch in letters:
        column = column * 26 + ord(ch) - 64
    return int(ref[len(letters):]), column


def package_of(book, known):
    """The book's cells in a package as Excel writes it; a formula of functions the engine knows goes
    without its result."""
    strings, formats, sheets = [], [], []
    for sheet in book["sheets"]:
        rows = {}
        for ref, record in sheet["cells"].items():
            if not any(k in record for k in ("n", "s", "b", "e", "d", "f")):
                continue
            key = (record.get("fmt", 0), record.get("code"))
            if key == (0, None):
                style = 0
            else:
                if key not in formats:
                    formats.append(key)
                style = formats.index(key) + 1
            with_result = "f" not in record or not functions_called(record["f"]) <= known
            rows.setdefault(place(ref)[0], []).append((place(ref)[1], ref, record, style, with_result))
        xml = "".join('<row r="%d">%s</row>' % (r, "".join(cell_xml(ref, record, style, strings, with_result)
                                                           for _, ref, record, style, with_result in sorted(cells)))
                      for r, cells in sorted(rows.items()))
        sheets.append((escape(sheet["name"], {'"': "&quot;"}), "<sheetData>%s</sheetData>" % xml))
    names = "".join('<definedName name="%s"%s>%s</definedName>' % (
        escape(name), ' localSheetId="%d"' % scope if scope >= 0 else "", escape(refers))
        for name, refers, scope in book["names"])
    return excel_package(sheets, strings=strings, styles=cell_format_styles(formats),
                         workbook_extra='<workbookPr date1904="1"/>' if book["date1904"] else "",
                         calc_pr=("<definedNames>%s</definedNames>" % names if names else "") + '<calcPr calcId="191029"/>')


def excel_result(record):
    for kind in ("n", "s", "b", "e"):
        if kind in record:
            return kind, record[kind]
    return "s", ""


def differences(fixture, folder):
    """Every cell whose shown text or formula result is not Excel's: (file, sheet, cell, "shown" or
    "result", ours, Excel's, the cell's record), the functions the engine knows, and the count of
    cells and of formulas compared."""
    names = set()
    for book in fixture.values():
        for sheet in book["sheets"]:
            for record in sheet["cells"].values():
                names |= functions_called(record.get("f", ""))
    known = known_functions(names)
    found, shown_count, formula_count = [], 0, 0
    for file_name, book in sorted(fixture.items()):
        path = os.path.join(folder, re.sub(r"[^A-Za-z0-9_.-]", "_", file_name) + ".xlsx")
        with open(path, "wb") as f:
            f.write(package_of(book, known))
        wb = t.Workbook(path)
        wb.calculate_formula()
        for index, sheet in enumerate(book["sheets"]):
            cells = wb.worksheets.get(index).duvov
            for ref, record in sorted(sheet["cells"].items()):
                cell = cells.get(ref)
                if "f" in record and book["by_excel"] and functions_called(record["f"]) <= known:
                    formula_count += 1
                    ours, theirs = tuple(engine_value(cell)), excel_result(record)
                    if not same_value(ours, theirs, rel_tol=1e-12, abs_tol=1e-300):
                        found.append((file_name, sheet["name"], ref, "result", ours, theirs, record))
                texts = {record[k] for k in ("shown2016", "shown2011") if k in record}
                if texts:
                    shown_count += 1
                    if cell.string_value not in texts:
                        found.append((file_name, sheet["name"], ref, "shown", cell.string_value, sorted(texts),
                                      record))
    return found, known, shown_count, formula_count


def convention_of(difference, known):
    for convention in CONVENTIONS:
        if convention[2](*difference, known):
            return convention
    return None


class ExcelOutputs(TempFolder):

    def test_cells_show_what_excel_exports_and_formulas_give_its_results(self):
        found, known, shown_count, formula_count = differences(load_fixture(), self.tmp.name)
        self.assertGreater(shown_count, 9000)
        self.assertGreater(formula_count, 1500)
        unnamed = ["%s %s!%s %s: ours %r, Excel's %r" % d[:6] for d in found if convention_of(d, known) is None]
        self.assertEqual(unnamed, [], "\n".join(unnamed))
        met = {convention_of(d, known) for d in found}
        self.assertEqual([c[0] for c in CONVENTIONS if c not in met], [], "conventions no difference meets")


if __name__ == "__main__":
    unittest.main()
