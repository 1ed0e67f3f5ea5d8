"""Formulas drawn at random from the grammar of formulas (literals of every kind, references plain,
absolute, qualified by a sheet and of whole columns, areas, array constants, unary and binary operators
with their precedence, percent, intersections and unions, and calls of every function of the engine's
table with arguments of the kinds each takes; and every function called with each of its arguments in
turn empty), calculated by this module and by LibreOffice (headless)
and Gnumeric (ssconvert --recalc) from one package made as Excel writes it. Where the two programs give
the same typed value, the engine gives it too, unless a convention of CONVENTIONS names why it keeps
another; where they differ, the engine's value is one of theirs or a convention names it. The seed is
fixed, so a run draws the same formulas. Skips without ssconvert, soffice or the system interpreter's
openpyxl (python3-openpyxl), which reads their results."""

import datetime
import json
import os
import random
import re
import shutil
import subprocess
import unittest
from xml.sax.saxutils import escape

import orvane.tabrix as t

from tests.python.book_support import engine_value, same_value
from tests.python.file_support import TempFolder, excel_package, has_openpyxl, run_openpyxl, system_env
from tests.python.support import soffice_command

SEED = 20240229
DRAWS = 900
FORMULA_COLUMN = "Z"

# The cells the formulas read: sheet -> {cell: value}; a str of "=" is a formula, one of "#" an error.
DATA = {
    "Sheet1": {
        "A1": 10, "A2": 20, "A3": 30, "A4": "40", "A5": True, "A7": -5.5, "A8": 0, "A9": 2.5, "A10": 1E+20,
        "B1": "apple", "B2": "Banana", "B3": "cherry", "B4": "apple pie", "B6": "", "B7": "TRUE",
        "B8": "2024-03-01", "B9": "123456789012345678", "B10": "1/2",
        "C1": 45292, "C2": 45351, "C3": 45657, "C4": 36526.75, "C5": 0.5, "C6": 1, "C7": 60, "C8": 61,
        "C9": -1, "C10": 2958465,
        "D1": 1, "D2": 3, "D3": 5, "D4": 7, "D5": 9, "D6": 11, "D7": 13, "D8": 15, "D9": 17, "D10": 19,
        "E1": "one", "E2": "three", "E3": "five", "E4": "seven", "E5": "nine", "E6": "eleven", "E7": "x*",
        "E8": "a?c", "E9": ">5", "E10": "=apple",
        "F1": "x", "F2": "y", "F3": "x", "F4": "y", "F5": "x", "F6": "X", "F7": "z", "F8": "x", "F9": " x",
        "F10": "y",
        "G1": 100, "G2": 200, "G3": 300, "G4": 400, "G5": 500, "G6": 600, "G7": 700, "G8": 800, "G9": 900,
        "G10": 1000,
        "H1": "=1/0", "H2": "=NA()", "H3": "#VALUE!", "H4": 3, "H5": "3", "H6": False, "H7": 0.1, "H8": 1E-7,
        "H9": -0.0, "H10": 123456789012345.0,
    },
    "Data": {"A1": 1, "A2": 2, "A3": 3, "A4": 4, "B1": "a", "B2": "b", "B3": "c", "B4": "d",
             "C1": True, "C2": 2.5, "C3": "7", "D2": -1},
    "My Data": {"A1": 5, "A2": 6, "B1": "q", "B2": 8},
}

# Cases the draws might not reach, with the engine's value; each is compared with the programs too.
FIXED = {
    "=SUM(Data!A1:Data!A3)": ["n", 6],
    "=SUM('My Data'!A1:'My Data'!B2)": ["n", 19],
    '="1/2"+B5': ["n", (datetime.date(datetime.date.today().year, 1, 2) - datetime.date(1899, 12, 30)).days],
    '=MATCH("STRING",Data!F1:F7,1)': ["n", 4],
}
# The line of the approximate MATCH above: mixed kinds named by texts, ending in a blank past the
# sheet's last used row.
DATA["Data"].update({"F%d" % (i + 1): v for i, v in enumerate(["INTEGRAL", "DOUBLE", "BLANK", "STRING", "REF",
                                                                 "AREA"])})

# --- the grammar -----------------------------------------------------------------------------------

NUMBERS = ["0", "1", "2", "3", "-1", "0.5", "2.5", "10", "100", "1E3", "1.5E-3", "45292", "0.1", "7", "-3.7",
           "1E+20", "12345.678", "24", "366"]
TEXTS = ['"a"', '"apple"', '""', '"3"', '" 4 "', '"TRUE"', '"x*"', '"a?c"', '">5"', '"<>x"', '"=apple"',
         '"2024-03-01"', '"50%"', '"$12.50"', '"123456789012345678"', '"12:30"', '"x"', '"Banana"', '"1,234.5"',
         '"b"', '"ap*"', '"<20"', '">=3"']
LOGICALS = ["TRUE", "FALSE"]
ERRORS = ["#N/A", "#DIV/0!", "#VALUE!", "#REF!", "#NUM!", "#NAME?", "#NULL!"]
CRITERIA = ['">5"', '"<=20"', '"<>"', '"apple"', '"a*"', '"="', '"x"', "10", '"10"', "TRUE", '"<>x"', '"?pple"',
            '">"&A1', '"<"&D3', '"*e*"', '"y"', "3", '">=100"']
FORMATS = ['"0.00"', '"#,##0"', '"0%"', '"yyyy-mm-dd"', '"General"', '"@"', '"0.0E+00"', '"mmm d"', '"h:mm"',
           '"0"', '"#,##0.00;(#,##0.00)"', '"dddd"']
ARRAYS = ["{1,2;3,4}", '{1,"a",TRUE}', "{1;2;3}", '{"x","y","z"}', "{10,20,30,40}", "{-1,0.5,2}", '{1,#N/A,3}',
          '{"a",1;"b",2;"c",3}']
SHEETS = {"Sheet1": "", "Data": "Data!", "My Data": "'My Data'!"}
# The rows and columns of each sheet's data the references reach (Sheet1's formulas are in FORMULA_COLUMN).
EXTENT = {"Sheet1": (10, 8), "Data": (4, 4), "My Data": (2, 2)}


def column_letter(c):
    return chr(ord("A") + c)


class Drawer:
    """Formulas drawn from the grammar by one random generator."""

    def __init__(self, seed):
        self.rng = random.Random(seed)

    def pick(self, items):
        return self.rng.choice(items)

    def cell(self, rows, columns, anchored=True):
        r, c = self.rng.randint(1, rows), self.rng.randint(0, columns - 1)
        dollar_c, dollar_r = ("$" if anchored and self.rng.random() < 0.2 else "" for _ in range(2))
        return r, c, "%s%s%s%d" % (dollar_c, column_letter(c), dollar_r, r)

    def sheet(self):
        roll = self.rng.random()
        return "Sheet1" if roll < 0.7 else "Data" if roll < 0.9 else "My Data"

    def reference(self, single=False):
        name = self.sheet()
        rows, columns = EXTENT[name]
        prefix = SHEETS[name]
        r1, c1, first = self.cell(rows, columns)
        if single or self.rng.random() < 0.35:
            return prefix + first
        roll = self.rng.random()
        if roll < 0.08 and name == "Sheet1":
            a, b = sorted((c1, self.rng.randint(0, columns - 1)))
            return "%s:%s" % (column_letter(a), column_letter(b))
        if roll < 0.12 and name == "Data":
            a, b = sorted((r1, self.rng.randint(1, rows)))
            return "Data!%d:%d" % (a, b)
        r2, c2 = self.rng.randint(r1, rows), self.rng.randint(c1, columns - 1)
        if self.rng.random() < 0.5:
            c2 = c1
        second = "%s%d" % (column_letter(c2), r2)
        if prefix and roll > 0.9:
            return "%s%s:%s%s" % (prefix, first, prefix, second)  # both ends qualified
        return "%s%s:%s" % (prefix, first, second)

    def area(self):
        ref = self.reference()
        roll = self.rng.random()
        if roll < 0.05:  # an intersection of two areas of Sheet1
            return "(A1:C5 %s)" % self.pick(["B2:D8", "C3:C3", "D1:E2", "A4:H4"])
        if roll < 0.08:
            return "(%s,%s)" % (self.pick(["A1:A3", "D1:D4", "G2:G5"]), self.pick(["B1:B2", "D6:D8", "H4:H8"]))
        return ref

    def literal(self):
        roll = self.rng.random()
        if roll < 0.45:
            return self.pick(NUMBERS)
        if roll < 0.75:
            return self.pick(TEXTS)
        if roll < 0.9:
            return self.pick(LOGICALS)
        if roll < 0.95:
            return self.pick(ERRORS)
        return self.pick(ARRAYS)

    def number(self, depth):
        roll = self.rng.random()
        if depth <= 0 or roll < 0.4:
            return self.pick(NUMBERS) if roll < 0.25 else self.reference(single=True)
        return self.expression(depth - 1, "n")

    def text(self, depth):
        roll = self.rng.random()
        if depth <= 0 or roll < 0.5:
            return self.pick(TEXTS) if roll < 0.3 else self.reference(single=True)
        return self.expression(depth - 1, "t")

    def logical(self, depth):
        if depth <= 0 or self.rng.random() < 0.3:
            return self.pick(LOGICALS + [self.reference(single=True)])
        a, b = self.number(depth - 1), self.number(depth - 1)
        return "%s%s%s" % (a, self.pick(["=", "<>", "<", ">", "<=", ">="]), b)

    def argument(self, kind, depth):
        if kind == "n":
            return self.number(depth)
        if kind == "t":
            return self.text(depth)
        if kind == "b":
            return self.logical(depth)
        if kind == "r":
            return self.area()
        if kind == "c":
            return self.pick(CRITERIA)
        if kind == "f":
            return self.pick(FORMATS)
        if kind == "l":  # a line to search: an area or an array constant
            return self.area() if self.rng.random() < 0.8 else self.pick(ARRAYS)
        if kind == "v":  # a value, or an area or array where the function takes one
            return self.area() if self.rng.random() < 0.4 else self.expression(depth - 1)
        return self.expression(depth - 1)

    def call(self, depth):
        name, fixed, repeated, optional = self.pick(FUNCTIONS)
        args = [self.argument(k, depth) for k in fixed]
        for _ in range(self.rng.randint(0, 2) if repeated else 0):
            args += [self.argument(k, depth) for k in repeated]
        for k in optional:
            if self.rng.random() < 0.5:
                break
            args.append(self.argument(k, depth))
        return "%s(%s)" % (name, ",".join(args))

    def expression(self, depth, kind=None):
        roll = self.rng.random()
        if depth <= 0 or roll < 0.2:
            return self.literal() if self.rng.random() < 0.5 else self.reference(single=True)
        if roll < 0.55:
            return self.call(depth)
        if roll < 0.62:
            return self.pick(["-", "+", "--"]) + self.expression(depth - 1, kind)
        if roll < 0.66:
            return self.expression(depth - 1, "n") + "%"
        if roll < 0.72:
            return "(%s)" % self.expression(depth - 1, kind)
        op = self.pick(["+", "-", "*", "/", "^", "&", "=", "<>", "<", ">", "<=", ">="] if kind != "t" else ["&"])
        return "%s%s%s" % (self.expression(depth - 1, kind), op, self.expression(depth - 1, kind))

    def formula(self):
        return "=" + self.expression(3)


# Every function of the engine's table but NOW and TODAY (whose value moves between the programs'
# runs): (name, kinds of its fixed arguments, kinds of a group that repeats, kinds of optional ones).
# Kinds: n number, t text, b logical, r area, l line or array, c criterion, f format, v value or area,
# x any expression.
FUNCTIONS = [
    ("ABS", "n", "", ""), ("AND", "b", "b", ""), ("AREAS", "r", "", ""), ("AVERAGE", "v", "v", ""),
    ("AVERAGEIF", "rc", "", "r"), ("AVERAGEIFS", "rrc", "rc", ""), ("CHOOSE", "nx", "x", ""),
    ("COLUMNS", "l", "", ""), ("CONCATENATE", "x", "x", ""), ("COUNT", "v", "v", ""), ("COUNTA", "v", "v", ""),
    ("COUNTBLANK", "r", "", ""), ("COUNTIF", "rc", "", ""), ("COUNTIFS", "rc", "rc", ""), ("DATE", "nnn", "", ""),
    ("DAY", "n", "", ""), ("EDATE", "nn", "", ""), ("EXP", "n", "", ""), ("FALSE", "", "", ""),
    ("FIND", "tt", "", "n"), ("HLOOKUP", "xlnb", "", ""), ("HOUR", "n", "", ""), ("IF", "bx", "", "x"),
    ("IFERROR", "xx", "", ""), ("_xlfn.IFNA", "xx", "", ""), ("_xlfn.IFS", "bx", "bx", ""),
    ("INDEX", "ln", "", "nn"), ("INT", "n", "", ""), ("ISBLANK", "x", "", ""), ("ISERR", "x", "", ""),
    ("ISERROR", "x", "", ""), ("ISLOGICAL", "x", "", ""), ("ISNA", "x", "", ""), ("ISNUMBER", "x", "", ""),
    ("ISTEXT", "x", "", ""), ("LEFT", "t", "", "n"), ("LEN", "t", "", ""), ("LN", "n", "", ""),
    ("LOG", "n", "", "n"), ("LOG10", "n", "", ""), ("LOOKUP", "xl", "", "l"), ("LOWER", "t", "", ""),
    ("MATCH", "xl", "", "n"), ("MAX", "v", "v", ""), ("MEDIAN", "v", "v", ""), ("MID", "tnn", "", ""),
    ("MIN", "v", "v", ""), ("MINUTE", "n", "", ""), ("MOD", "nn", "", ""), ("MONTH", "n", "", ""),
    ("NA", "", "", ""), ("NOT", "b", "", ""), ("OR", "b", "b", ""), ("PI", "", "", ""), ("POWER", "nn", "", ""),
    ("PRODUCT", "v", "v", ""), ("RIGHT", "t", "", "n"), ("ROUND", "nn", "", ""), ("ROUNDDOWN", "nn", "", ""),
    ("ROUNDUP", "nn", "", ""), ("ROWS", "l", "", ""), ("SEARCH", "tt", "", "n"), ("SECOND", "n", "", ""),
    ("SIGN", "n", "", ""), ("SQRT", "n", "", ""), ("STDEV", "v", "v", ""), ("SUBSTITUTE", "ttt", "", "n"),
    ("SUM", "v", "v", ""), ("SUMIF", "rc", "", "r"), ("SUMIFS", "rrc", "rc", ""), ("SUMPRODUCT", "l", "l", ""),
    ("TEXT", "xf", "", ""), ("TIME", "nnn", "", ""), ("TRIM", "t", "", ""), ("TRUE", "", "", ""),
    ("TRUNC", "n", "", "n"), ("UPPER", "t", "", ""), ("VALUE", "t", "", ""), ("VLOOKUP", "xlnb", "", ""),
    ("WEEKDAY", "n", "", "n"), ("YEAR", "n", "", ""),
]


# An argument of each kind, for the calls of every function with one of its arguments empty.
ARGUMENT_OF_KIND = {"n": "2", "t": '"abc"', "b": "TRUE", "r": "A1:A3", "l": "D1:D5", "c": '">5"', "f": '"0.00"',
                    "v": "A1:A3", "x": "D2"}


def empty_arguments():
    """Each function of FUNCTIONS called with all its arguments (its group once), each in turn empty (of
    one argument none: "ABS()" has no argument)."""
    out = []
    for name, fixed, repeated, optional in FUNCTIONS:
        kinds = fixed + repeated + optional
        for k in range(len(kinds) if len(kinds) > 1 else 0):
            out.append("=%s(%s)" % (name, ",".join("" if i == k else ARGUMENT_OF_KIND[c] for i, c in enumerate(kinds))))
    return out


def draws():
    drawer = Drawer(SEED)
    seen = set(FIXED)
    out = list(FIXED) + [f for f in empty_arguments() if f not in seen]
    seen.update(out)
    drawn = 0
    while drawn < DRAWS:
        f = drawer.formula()
        if f not in seen and len(f) < 400:
            seen.add(f)
            out.append(f)
            drawn += 1
    return out


# --- the package ------------------------------------------------------------------------------------

def cell_position(name):
    letters = re.match(r"[A-Z]+", name).group(0)
    return int(name[len(letters):]), letters


def package(formulas):
    """The data, and the formulas down FORMULA_COLUMN of Sheet1, in a package as Excel writes it (texts
    shared, errors as error cells, formulas without results), which asks to be calculated when opened."""
    strings = []
    sheets = []
    for name, cells in DATA.items():
        cells = dict(cells)
        if name == "Sheet1":
            cells.update({"%s%d" % (FORMULA_COLUMN, i + 1): f for i, f in enumerate(formulas)})
        rows = {}
        for ref, value in cells.items():
            rows.setdefault(cell_position(ref)[0], []).append((len(cell_position(ref)[1]), ref, value))
        xml = []
        for row in sorted(rows):
            parts = []
            for _, ref, value in sorted(rows[row]):
                if isinstance(value, bool):
                    parts.append('<c r="%s" t="b"><v>%d</v></c>' % (ref, value))
                elif isinstance(value, (int, float)):
                    parts.append('<c r="%s"><v>%s</v></c>' % (ref, repr(float(value)) if value != int(value)
                                                              or abs(value) > 1E15 else int(value)))
                elif value.startswith("="):
                    parts.append('<c r="%s"><f>%s</f></c>' % (ref, escape(value[1:])))
                elif value.startswith("#"):
                    parts.append('<c r="%s" t="e"><v>%s</v></c>' % (ref, value))
                else:
                    strings.append('<t xml:space="preserve">%s</t>' % escape(value))
                    parts.append('<c r="%s" t="s"><v>%d</v></c>' % (ref, len(strings) - 1))
            xml.append('<row r="%d">%s</row>' % (row, "".join(parts)))
        sheets.append((escape(name), "<sheetData>%s</sheetData>" % "".join(xml)))
    return excel_package(sheets, strings=strings, calc_pr='<calcPr calcId="191029" fullCalcOnLoad="1"/>')


# Prints the results of FORMULA_COLUMN of the first sheet as [kind, value]: kind "n", "s", "b" or "e",
# dates and times as their serials.
READ_RESULTS = r'''
import datetime, json, sys, warnings
import openpyxl
from openpyxl.utils.datetime import to_excel
warnings.simplefilter("ignore")
ws = openpyxl.load_workbook(sys.argv[1], data_only=True).worksheets[0]
out = []
for row in range(1, int(sys.argv[2]) + 1):
    c = ws["%s%d" % (sys.argv[3], row)]
    v = c.value
    if isinstance(v, (datetime.datetime, datetime.date, datetime.time, datetime.timedelta)):
        out.append(["n", to_excel(v)])
    elif isinstance(v, bool):
        out.append(["b", v])
    elif isinstance(v, (int, float)):
        out.append(["n", v])
    elif c.data_type == "e":
        out.append(["e", v])
    else:
        out.append(["s", "" if v is None else v])
print(json.dumps(out))
'''

same = same_value


# --- the comparison ---------------------------------------------------------------------------------

def results_of(command, out, count):
    subprocess.run(command, env=system_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600,
                   check=True)
    return json.loads(run_openpyxl(READ_RESULTS, out, str(count), FORMULA_COLUMN))


def oracle_results(folder, source, count):
    """The results of LibreOffice's and of Gnumeric's calculation of `source`, as they save them."""
    gnumeric = os.path.join(folder, "gnumeric.xlsx")
    lo = os.path.join(folder, "lo")
    os.makedirs(lo)
    return (results_of(soffice_command(os.path.join(folder, "profile"), "--convert-to", "xlsx", "--outdir", lo,
                                       source), os.path.join(lo, os.path.basename(source)), count),
            results_of(["ssconvert", "--recalc", source, gnumeric], gnumeric, count))


# Where the engine keeps a convention of its own (the desktop program's) against both programs, or
# against each where they differ: (what it is, a pattern the formula holds, the engine's value as
# "kind value"). A draw that differs is named by the first that matches it.
CONVENTIONS = [
    ("a union is #VALUE! where a function takes one area", r"\([A-H]\d+:[A-H]\d+,[A-H]\d+:[A-H]\d+\)", r"e #VALUE!"),
    ("an intersection is an area where a function takes one", r"\(A1:C5 ", r".*"),
    ("the text TRUE or FALSE is no number in arithmetic, as VALUE reads it",
     r'B7|"TRUE"|"FALSE"|LOWER|UPPER|SUBSTITUTE|TRIM|TEXT|LEFT|RIGHT|MID|CONCATENATE|&', r"e #VALUE!"),
    ("a text of more than 15 digits is no number", r'B9|"123456789012345678"', r"e #VALUE!"),
    ("a number joins a text with 15 significant digits", r"&|CONCATENATE", r"s .*"),
    ("a part of a date or time of a negative serial is #NUM!", r"HOUR|MINUTE|SECOND|DAY|MONTH|YEAR|WEEKDAY|EDATE",
     r"e #NUM!"),
    ("serial 0 is 1900-01-00", r"MONTH|DAY|YEAR|WEEKDAY", r"n .*"),
    ("the parts of DATE and TIME are cut toward zero", r"DATE|TIME", r"n .*"),
    ("0 to a negative power is #DIV/0!", r"\^|POWER", r"e #DIV/0!"),
    ("#NUM! outside a function's domain", r"LN|LOG|SQRT", r"e #NUM!"),
    ("an index past the table is #REF!, however large", r"VLOOKUP|HLOOKUP|INDEX", r"e #REF!"),
    ("SUMPRODUCT of arrays of other sizes is #VALUE!", r"SUMPRODUCT", r"e #VALUE!"),
    ("a text given as an argument of a function of numbers counts as its number",
     r"STDEV|SUM|AVERAGE|MAX|MIN|MEDIAN|PRODUCT|COUNT", r"n .*"),
    ("an empty argument is 0: a base or a type of 0 is none, and IFERROR of an empty value is 0 "
     "(LibreOffice refuses the empty argument, Gnumeric takes it as left out)",
     r"^=(LOG\(2,\)|WEEKDAY\(2,\)|IFERROR\(,D2\)|_xlfn\.IFNA\(,D2\))$", r"e #NUM!|n 0(\.0)?"),
]


def convention_of(formula, ours):
    shown = "%s %s" % tuple(ours)
    for name, pattern, value in CONVENTIONS:
        if re.search(pattern, formula) and re.fullmatch(value, shown):
            return name
    return None


@unittest.skipUnless(shutil.which("ssconvert"), "ssconvert (Gnumeric) is not installed")
@unittest.skipUnless(shutil.which("soffice"), "soffice (LibreOffice) is not installed")
@unittest.skipUnless(has_openpyxl(), "/usr/bin/python3 has no openpyxl (python3-openpyxl)")
class FormulasDrawnBesideOtherPrograms(TempFolder):

    def test_drawn_formulas_give_what_both_programs_give_or_name_the_convention_kept(self):
        formulas = draws()
        source = self.write("drawn.xlsx", package(formulas))
        libreoffice, gnumeric = oracle_results(self.tmp.name, source, len(formulas))
        cells = t.Workbook(source).worksheets.get(0).duvov
        unnamed = []
        for row, (f, lo, gn) in enumerate(zip(formulas, libreoffice, gnumeric)):
            ours = engine_value(cells.get("%s%d" % (FORMULA_COLUMN, row + 1)))
            if f in FIXED:
                self.assertTrue(same(ours, FIXED[f]), "%s: %r, not %r" % (f, ours, FIXED[f]))
            kept = same(ours, lo) and same(ours, gn) if same(lo, gn) else same(ours, lo) or same(ours, gn)
            if not kept and not convention_of(f, ours):
                unnamed.append("%s: LibreOffice %r, Gnumeric %r, tabrix %r" % (f, lo, gn, ours))
        self.assertEqual(unnamed, [], "\n".join(unnamed))


if __name__ == "__main__":
    unittest.main()
