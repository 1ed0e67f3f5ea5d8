"""Number format codes drawn at random from their grammar (sections with and without conditions,
colours, digit placeholders of every kind mixed, fractions, exponents, dates, times and elapsed units,
quoted and escaped text, spaces and fills) with values drawn to meet them, shown by this module in a
cell and through TEXT, and by LibreOffice (over its Python bridge) and Gnumeric (ssconvert) from the
same package. Wherever a program shows another text than the engine, a convention of CONVENTIONS
names what the engine keeps instead (the two programs agreeing, the engine's own; differing, where
it departs from each). The draws are seeded, so a failure names its code and value; the cases of
FIXED are drawn first. Skips without ssconvert, soffice or the system interpreter's uno
(python3-uno); the cases of FIXED are also shown without them."""

import csv
import json
import os
import random
import re
import shutil
import subprocess
import tempfile
import unittest
from fractions import Fraction
from xml.sax.saxutils import escape

import orvane.tabrix as t

from tests.python.file_support import SYSTEM_PYTHON, excel_package, number_format_styles, system_env
from tests.python.lo_support import uno_available

SEED = "number formats"
DRAWS = 800

# (code, value, what a cell and TEXT show): each once a fault of the engine's, shown so by both programs
# (but a fixed denominator of a fraction of nothing, blanked as Excel's export shows: see CONVENTIONS).
FIXED = [
    ('[Black]#;[>=0][ss];"-"', 59, "59"),
    ('[=0]# ?/?;_)#0;"nil"', 7, "nil"),
    ('[>1E3]#,#.?#;[Cyan]"at "mm:ss.0;,##0.0##%', 3.14159, ",314.159%"),
    ('[=0]# ?/?;_)#0;"nil"', -10, " 10"),
    ("#,##0 ?/2", 45292.999988, "45,293    "),
    ('0 0/3" in"', 7, "7 0/3 in"),
    ("# ?/2", 0.001, "0    "),
    ("#.0?0", 100, "100.0 0"),
    ('"It was "[h]" [yes, "h"] hours and "mm:ss', 3.14159, "It was 75 [yes, 75] hours and 23:53"),
    ("#E+0", 0, "0E+0"),
    ("##0.##?E-#0$", 0.00197, "1.97 E-3$"),
    ("0 ##?/8", 1.08932853, "1 1/8"),
    ("+? #/?", 13453, "+13453   "),
    ("#,##0 #?/8", 44597, "44,597    "),
    ("?/##0", 0.5, "1/2"),
    ("?/0?#", 0.5, "1/02 "),
    (",0?,?#", 4.263444, ",0,  4"),
    ("#,?0?.0", 0, " 0 .0"),
    ('"at "0 ?#/##', 0, "at 0   "),
    ('"x"%', -0.002, "x%"),
]

LO_SCRIPT = r'''
import json, sys
sys.path.insert(0, sys.argv[3])
import uno
from lo_edits import close, connect, prop

office, ctx, desktop = connect(sys.argv[1])
try:
    doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(sys.argv[2]), "_blank", 0, (prop("Hidden", True),))
    doc.calculateAll()
    sheet = doc.getSheets().getByIndex(0)
    rows = int(sys.argv[4])
    print(json.dumps([[sheet.getCellByPosition(c, r).getString() for c in (0, 1)] for r in range(rows)]))
    doc.close(True)
finally:
    close(office, desktop)
'''

# Pieces of the grammar.
COLOURS = ["[Red]", "[Blue]", "[Cyan]", "[Black]", "[Green]", "[Magenta]", "[White]", "[Yellow]", "[Color10]"]
OPERATORS = ["<", ">", "=", "<=", ">=", "<>"]
CONDITION_NUMBERS = [0, 1, -1, 10, 100, 1000, "1E3", 0.5, -10]
TEXTS = ['" in"', '"nil"', '"at "', '" kg"', '"-"', '"x"', '\\x', '\\-', "$", "-", "(", ")", " ", "_)", "_-", "_(",
         "* ", "*-", '" m/s"', "+"]


def digits(rnd, n, kinds="0#?"):
    return "".join(rnd.choice(kinds) for _ in range(n))


def number_body(rnd):
    """A number: integer placeholders (grouped or not), decimals, a percent, scaling commas, an exponent."""
    whole = digits(rnd, rnd.randint(0, 4))
    if rnd.random() < 0.3:
        whole = rnd.choice(["#,##0", "#,###", "#,##?", "?,???", "0,000", "#,#"])
    elif len(whole) > 1 and rnd.random() < 0.2:
        at = rnd.randint(1, len(whole) - 1)
        whole = whole[:at] + "," + whole[at:]
    if rnd.random() < 0.15:
        whole = "," + whole
    body = whole
    if rnd.random() < 0.6 or not whole:
        body += "." + digits(rnd, rnd.randint(0, 4))
    if rnd.random() < 0.15 and body[-1] != ".":
        body += ","
    elif rnd.random() < 0.2 and whole.strip(","):
        body += rnd.choice(["E+", "E-"]) + rnd.choice(["0", "00", "#0", "000"])
    elif rnd.random() < 0.2:
        body += "%"
    return body


def fraction_body(rnd):
    whole = rnd.choice(["", "# ", "0 ", "? ", "#,##0 ", "#"])
    numerator = digits(rnd, rnd.randint(1, 3))
    denominator = rnd.choice(["?" * rnd.randint(1, 3), digits(rnd, rnd.randint(1, 3)),
                              str(rnd.choice([2, 3, 4, 8, 16, 100]))])
    return whole + numerator + "/" + denominator


DATE_PIECES = ["yyyy", "yy", "m", "mm", "mmm", "mmmm", "d", "dd", "ddd", "dddd"]
ELAPSED = ["[h]", "[hh]", "[m]", "[mm]", "[s]", "[ss]"]


def date_body(rnd):
    kind = rnd.random()
    if kind < 0.3:
        parts = rnd.sample(DATE_PIECES, rnd.randint(1, 3))
        return rnd.choice(["-", "/", " ", '" "']).join(parts)
    if kind < 0.6:
        body = rnd.choice(["h", "hh"]) + ":mm" + rnd.choice(["", ":ss", ":ss.0", ":ss.00"])
        return body + rnd.choice(["", "", " AM/PM", " A/P"])
    unit = rnd.choice(ELAPSED)
    tail = {"h": [":mm", ":mm:ss", ":mm:ss.0", ""], "m": [":ss", ":ss.00", ""], "s": ["", ".00", ".0"]}
    body = unit + rnd.choice(tail[unit[1]])
    if unit == "[h]" and rnd.random() < 0.4:
        body = '"It was "' + body + '" [yes, "h"] hours and "mm:ss'
    return body


def section(rnd, conditioned):
    out = ""
    colour = rnd.choice(COLOURS) if rnd.random() < 0.3 else ""
    condition = "[%s%s]" % (rnd.choice(OPERATORS), rnd.choice(CONDITION_NUMBERS)) if conditioned else ""
    out += colour + condition if rnd.random() < 0.7 else condition + colour
    kind = rnd.random()
    if kind < 0.45:
        body = number_body(rnd)
    elif kind < 0.6:
        body = fraction_body(rnd)
    elif kind < 0.85:
        body = date_body(rnd)
    elif kind < 0.93:
        body = rnd.choice(['"nil"', '"-"', '"zero"'])
    else:
        body = "General"
    if rnd.random() < 0.35:
        body = rnd.choice(TEXTS) + body
    if rnd.random() < 0.35:
        body += rnd.choice(TEXTS)
    return out + body


def draw_code(rnd):
    count = rnd.choice([1, 1, 2, 2, 3, 3, 4])
    conditioned = rnd.random() < 0.4 and count > 1
    sections = [section(rnd, conditioned and i < 2 and (i == 0 or rnd.random() < 0.6)) for i in range(min(count, 3))]
    if count == 4:
        sections.append(rnd.choice(["@", '"t:"@', '@" kg"', "[Red]@", "_-@_-"]))
    return ";".join(sections)


def draw_value(rnd, code):
    """A value of a kind that meets the code: a condition's number or next to it, a date, a size. A
    code with dates takes days after February 1900 (whose 29th the programs count differently) or
    times, never negative."""
    numbers = [float(n) for n in re.findall(r"\[[<>=]+(-?[0-9.E]+)\]", code)]
    if re.search("[ymdhs]", unquoted(code)) or re.search(r"\[(h+|m+|s+)\]", code.lower()):
        if re.search("[yd]|mmm", unquoted(code)):
            return round(rnd.uniform(61, 50000), rnd.choice([0, 3, 6]))
        return round(rnd.uniform(0, 5), rnd.choice([3, 6]))
    kind = rnd.random()
    if numbers and kind < 0.35:
        v = rnd.choice(numbers) + rnd.choice([0, 0, 1, -1, 0.5, -0.5])
    elif kind < 0.45:
        v = 0
    elif kind < 0.6:
        v = round(rnd.uniform(40000, 46000), rnd.choice([0, 2, 6]))
    elif kind < 0.75:
        v = round(rnd.uniform(0, 4), rnd.choice([3, 5, 8]))
    else:
        v = round(10 ** rnd.uniform(-3, 7), rnd.choice([0, 1, 3, 5]))
    if rnd.random() < 0.3:
        v = -v
    return v if v != int(v) or abs(v) > 2 ** 53 else int(v)


def draws():
    rnd = random.Random(SEED)
    out = [(code, value) for code, value, _ in FIXED]
    while len(out) < DRAWS:
        code = draw_code(rnd)
        out.append((code, draw_value(rnd, code)))
    return out


def text_formula(row, code):
    return 'TEXT(A%d,"%s")' % (row + 1, code.replace('"', '""'))


def package(cases):
    """Column A: each value in a cell format of its code; column B: TEXT of it by the same code."""
    rows = []
    for row, (code, value) in enumerate(cases, start=1):
        text = escape(text_formula(row - 1, code))
        rows.append('<row r="%d"><c r="A%d" s="%d"><v>%r</v></c><c r="B%d" t="str"><f>%s</f></c></row>'
                    % (row, row, row, value, row, text))
    styles = number_format_styles([code for code, _ in cases])
    return excel_package([("Sheet1", "<sheetData>%s</sheetData>" % "".join(rows))], styles=styles)


def gnumeric_texts(source, folder, rows):
    out = os.path.join(folder, "gnumeric.csv")
    subprocess.run(["ssconvert", "--recalc", "-T", "Gnumeric_stf:stf_assistant", "-O",
                    "format=preserve separator=, quoting-mode=auto", source, out], env=system_env(),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300, check=True)
    with open(out, newline="", encoding="utf-8") as f:
        # Gnumeric writes a minus sign as U+2212.
        read = [[c.replace("\u2212", "-") for c in row] + ["", ""] for row in csv.reader(f)]
    return [row[:2] for row in read] + [["", ""]] * (rows - len(read))


def libreoffice_texts(source, folder, rows):
    r = subprocess.run([SYSTEM_PYTHON, "-c", LO_SCRIPT, os.path.join(folder, "profile"), source,
                        os.path.dirname(os.path.abspath(__file__)), str(rows)], env=system_env(),
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True, timeout=600)
    if r.returncode != 0:
        raise AssertionError(r.stderr)
    return json.loads(r.stdout.strip().splitlines()[-1])


def engine_texts(source, cases):
    cells = t.Workbook(source).worksheets.get(0).duvov
    for r, (code, _) in enumerate(cases):
        # Set again: a workbook opened trusts the results its file holds, which this one has none of.
        cells.get(r, 1).formula = "=" + text_formula(r, code)
    return [[cells.get(r, 0).string_value, cells.get(r, 1).string_value] for r in range(len(cases))]


def rendered(cases):
    """Per case, per way (a cell, TEXT): the engine's, LibreOffice's and Gnumeric's texts."""
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "formats.xlsx")
        with open(source, "wb") as f:
            f.write(package(cases))
        ours = engine_texts(source, cases)
        lo = libreoffice_texts(source, folder, len(cases))
        gnumeric = gnumeric_texts(source, folder, len(cases))
    return [[(ours[i][w], lo[i][w], gnumeric[i][w]) for w in (0, 1)] for i in range(len(cases))]


NUMBER = r"-?[0-9]+\.?[0-9]*(?:E[+-]?[0-9]+)?"


def number_of(text):
    try:
        return float(text)
    except ValueError:
        return None


def shows_value(shown, value):
    """Whether a program showed the value itself, or an error: what it shows of a code it refuses."""
    n = number_of(shown)
    return shown.startswith(("Err:", "#FMT")) or (n is not None and abs(n - value) <= 1e-9 * max(1, abs(value)))


def numbers_apart(ours, theirs):
    """Texts alike but for numbers of a few more or fewer digits, the engine's in 11 characters."""
    a, b = re.findall(NUMBER, ours), re.findall(NUMBER, theirs)
    return (re.sub(NUMBER, "#", ours) == re.sub(NUMBER, "#", theirs) and len(a) == len(b) and
            all(len(x) <= 11 and abs(float(x) - float(y)) <= 1e-4 * abs(float(y)) for x, y in zip(a, b)))


def digits_apart(ours, theirs):
    """Texts of one length that differ in digits alone."""
    return len(ours) == len(theirs) and all(a == b or (a.isdigit() and b.isdigit()) for a, b in zip(ours, theirs))


def fraction_error(text, value):
    """How far the fraction a text shows ("1 2/3", "5/3") is from the value, or None."""
    m = re.search(r"(?:([0-9]+)\s+)?([0-9]+)/([0-9]+)", text)
    if not m or int(m.group(3)) == 0:
        return None
    return abs(int(m.group(1) or 0) + int(m.group(2)) / int(m.group(3)) - abs(value))


def nearer_fraction(ours, theirs, value):
    a, b = fraction_error(ours, value), fraction_error(theirs, value)
    return a is not None and b is not None and a <= b


def convergent_fraction(text, value):
    """Whether the fraction a text shows ("1 2/3", "5/3") is a convergent of the continued fraction of
    the value's 15 significant digits (or of their fractional part)."""
    m = re.search(r"([0-9]+)/([0-9]+)", text)
    if not m:
        return False
    shown = (int(m.group(1)), int(m.group(2)))
    x = Fraction("%.15g" % abs(value))
    for y in (x, x - int(x)):
        h0, h1, k0, k1 = 0, 1, 1, 0
        while k1 <= shown[1]:
            a = y.numerator // y.denominator
            h0, h1, k0, k1 = h1, a * h1 + h0, k1, a * k1 + k0
            if (h1, k1) == shown:
                return True
            if y == a:
                break
            y = 1 / (y - a)
    return False


def without(text, characters):
    return "".join(c for c in text if c not in characters)


def unquoted(code):
    return re.sub(r'"[^"]*"|\[[^]]*\]|\\.|_.|\*.', "", code).lower()


def conditional(code):
    return re.search(r"\[(<|>|=)", code) is not None


def scientific(code):
    return re.search("E[+-]", unquoted(code).upper()) is not None


def without_fill(code):
    filled = set(re.findall(r"\*(.)", re.sub(r'"[^"]*"', "", code)))
    return lambda text: "".join(c for c in text if c not in filled and not c.isspace() and c != "\u200b")


# Where a program shows another text than the engine: the convention the engine keeps, the program
# it departs from (both: LibreOffice and Gnumeric alike) and when it holds, given the code, the value,
# the engine's text and the program's.
CONVENTIONS = [
    ("a fraction of nothing blanks a fixed denominator's digits too, as Excel's export of number_format.xlsm "
     "shows (the programs may drop them)", "both",
     lambda code, value, ours, theirs: re.search(r"/[0-9]", code) is not None and len(ours) > len(theirs) and
     without(ours, " ") == without(theirs, " ")),
    ("General fits 11 characters, as Excel (LibreOffice shows 15 digits, Gnumeric fits the column)", "both",
     lambda code, value, ours, theirs: ("general" in code.lower() or conditional(code)) and numbers_apart(ours, theirs)),
    ("a serial before 1 is in January 1900, as Excel (the programs show December 1899)", "both",
     lambda code, value, ours, theirs: value < 1 and re.search("[dm]", unquoted(code)) is not None),
    ("a code LibreOffice refuses shows as its grammar says (LibreOffice shows the value, or Err:502)",
     "LibreOffice", lambda code, value, ours, theirs: shows_value(theirs, value)),
    ("a time shows rounded to its last unit, A/P as the code writes it (LibreOffice cuts the time and writes a/p)",
     "LibreOffice", lambda code, value, ours, theirs: re.search("[hms]", unquoted(code)) is not None and
     digits_apart(ours.lower(), theirs.lower())),
    ("a '#' among the decimals shows nothing even before a '0' or '?' (LibreOffice a zero)", "LibreOffice",
     lambda code, value, ours, theirs: re.search(r"\.[0?]*#+[#?]*[0?]", code) is not None and
     len(theirs) > len(ours) and without(ours, "0") == without(theirs, "0")),
    ("an exponent shows a digit for each '0' it has, none for a '#' (LibreOffice one more or fewer)", "LibreOffice",
     lambda code, value, ours, theirs: scientific(code) and without(ours, "0") == without(theirs, "0")),
    ("whole digits without integer placeholders show before the point (LibreOffice before any text)", "LibreOffice",
     lambda code, value, ours, theirs: sorted(ours) == sorted(theirs)),
    ("a section without placeholders shows a negative's sign and no number (LibreOffice the number, no sign)",
     "LibreOffice", lambda code, value, ours, theirs: not re.search("[0-9]", ours) and
     without(ours, "-.") == without(theirs, "-.0123456789")),
    ("a zero goes past a section of [>0] (LibreOffice takes it there when the next has no condition)",
     "LibreOffice", lambda code, value, ours, theirs: value == 0 and "[>0]" in code),
    ("a fraction of nothing vanishes unless its numerator holds a '0' (LibreOffice shows it for a '0' in the "
     "denominator too)", "LibreOffice",
     lambda code, value, ours, theirs: re.search("/[#?0]*0", code) is not None and "0/1" in theirs),
    ("a vanished fraction leaves a space for each place but a fixed denominator's (LibreOffice none of a '#' "
     "numerator's)", "LibreOffice", lambda code, value, ours, theirs: "/" in code and without(ours, " ") == without(theirs, " ")),
    ("a code Gnumeric refuses shows as its grammar says (Gnumeric shows nothing, or #VALUE!)", "Gnumeric",
     lambda code, value, ours, theirs: theirs in ("", "#VALUE!")),
    ("a fraction pads no further than its placeholders (Gnumeric pads each part)", "Gnumeric",
     lambda code, value, ours, theirs: "/" in code and without(ours, " ") == without(theirs, " ")),
    ("a fraction is as near with its denominator's digits (Gnumeric may find one further)", "Gnumeric",
     lambda code, value, ours, theirs: "/" in code and nearer_fraction(ours, theirs, value)),
    ("a fraction is the last convergent of the value's continued fraction that its denominator's digits "
     "hold, as Excel's export of number_format.xlsm shows (123.456 under ??/?? as 26/57); the programs find "
     "the nearest", "both",
     lambda code, value, ours, theirs: "/" in code and convergent_fraction(ours, value) and
     fraction_error(theirs, value) is not None),
    ("a '?' past the digits is a space, a '#' nothing, a comma only between digits, a zero mantissa its digit "
     "(Gnumeric a zero in the last place, commas among spaces, none in a mantissa)", "Gnumeric",
     lambda code, value, ours, theirs: without(ours, "0 ,") == without(theirs, "0 ,")),
    ("a number is rounded on its decimal digits, as Excel (Gnumeric rounds the binary value)", "Gnumeric",
     lambda code, value, ours, theirs: digits_apart(ours, theirs) or digits_apart(without(ours, ","), without(theirs, ","))),
    ("whole digits show without integer placeholders (Gnumeric drops them)", "Gnumeric",
     lambda code, value, ours, theirs: re.sub(r"[0-9]+(?=\.)", "", ours, count=1) == theirs),
    ("a negative's sign stands before a section's text (Gnumeric puts it at the number General shows)",
     "Gnumeric", lambda code, value, ours, theirs: "general" in code.lower() and value < 0 and
     numbers_apart(without(ours, "-"), without(theirs, "-"))),
    ("a negative shown as zero shows no sign (Gnumeric keeps it)", "Gnumeric",
     lambda code, value, ours, theirs: value < 0 and theirs.startswith("-") and not re.search("[1-9]", ours) and
     departure(code, value, ours, theirs[1:], "Gnumeric") is not None),
]

# Departures that other ones may come with: the convention, the program, where it holds (given the
# code) and the text without what it changes.
NORMALISED = [
    ("a fill shows nothing (Gnumeric repeats its character)", "Gnumeric", lambda code: "*" in code, without_fill),
    ("a leading space shows (LibreOffice drops it)", "LibreOffice", lambda code: True,
     lambda code: lambda text: text.lstrip(" ")),
    ("a point after the integer shows (LibreOffice drops it)", "LibreOffice", lambda code: True,
     lambda code: lambda text: re.sub(r"\.(?![0-9])", "", text)),
    ("a section a condition chooses shows the sign by its place (LibreOffice by the condition)", "LibreOffice",
     conditional, lambda code: lambda text: text.lstrip("-")),
    ("a section a condition chooses shows the sign by its place (Gnumeric by the condition)", "Gnumeric",
     conditional, lambda code: lambda text: text.lstrip("-")),
]


def departure(code, value, ours, theirs, program):
    """The conventions that name why the engine's text is not the program's; None where none does."""
    names = []
    for _ in range(2):
        for name, departs_from, holds in CONVENTIONS:
            if departs_from in ("both", program) and holds(code, value, ours, theirs):
                return names + [name]
        if names:
            return None
        for name, departs_from, applies, normaliser in NORMALISED:
            if departs_from == program and applies(code):
                ours, theirs = normaliser(code)(ours), normaliser(code)(theirs)
                names.append(name)
        if ours == theirs:
            return names or None
    return None


class FoundNumberFormats(unittest.TestCase):

    def test_codes_once_shown_wrong_show_as_both_programs_show_them(self):
        cells = t.Workbook().worksheets.get(0).duvov
        for row, (code, value, shown) in enumerate(FIXED):
            with self.subTest(code=code, value=value):
                cell = cells.get(row, 0)
                cell.put_value(value)
                style = cell.get_style()
                style.custom = code
                cell.set_style(style)
                cells.get(row, 1).formula = "=" + text_formula(row, code)
                self.assertEqual(cell.string_value, shown)
                self.assertEqual(cells.get(row, 1).value, shown)


@unittest.skipUnless(shutil.which("ssconvert") and uno_available(),
                     "ssconvert (Gnumeric) or soffice with python3-uno (LibreOffice) is not installed")
class DrawnNumberFormatsBesideOtherPrograms(unittest.TestCase):

    def test_drawn_codes_show_as_each_program_shows_them_or_name_the_convention_kept(self):
        cases = draws()
        for (code, value), ways in zip(cases, rendered(cases)):
            for way, (ours, lo, gnumeric) in zip(("cell", "TEXT"), ways):
                for program, theirs in (("LibreOffice", lo), ("Gnumeric", gnumeric)):
                    if ours != theirs:
                        with self.subTest(code=code, value=value, way=way, program=program):
                            self.assertIsNotNone(departure(code, value, ours, theirs, program),
                                                 "the engine shows %r, %s %r" % (ours, program, theirs))


if __name__ == "__main__":
    unittest.main()
