"""What the comparisons of edits with LibreOffice share: whether its Python bridge runs here, the
source workbook of the copies, and cells named and found in areas as both sides read them."""

import os
import shutil
import subprocess

import orvane.pictora as pictora
import orvane.tabrix as t

from tests.python.file_support import SYSTEM_PYTHON, system_env

SOFFICE = shutil.which("soffice")

VALIDATION_NAMES = {int(t.ValidationType.ANY_VALUE): "ANY", int(t.ValidationType.WHOLE_NUMBER): "WHOLE",
                    int(t.ValidationType.DECIMAL): "DECIMAL", int(t.ValidationType.LIST): "LIST",
                    int(t.ValidationType.DATE): "DATE", int(t.ValidationType.TIME): "TIME",
                    int(t.ValidationType.TEXT_LENGTH): "TEXT_LEN", int(t.ValidationType.CUSTOM): "CUSTOM"}


def source_book(path):
    """A1:C4 holds numbers, texts, formulas (relative and absolute), a bold number with a top border
    and a format of its own, notes (one on a blank cell), a merge, a validation over A1:B3 and a rule
    over C1:C3; the destination around E2 holds a value with a note and two values of its own."""
    wb = t.Workbook()
    ws = wb.worksheets.get(0)
    c = ws.duvov
    for name, value in [("A1", 1), ("B1", "text"), ("B2", 2.5), ("A3", "x"), ("C3", 7), ("A4", "merged"),
                        ("E2", 99), ("F4", "keep"), ("G3", 5)]:
        c.get(name).put_value(value)
    for name, formula in [("C1", "=A1*2"), ("C2", "=SUM(A1:B2)"), ("C4", "=$A$1+1")]:
        c.get(name).formula = formula
    style = c.get("A1").get_style()
    style.font.is_bold = True
    style.custom = "0.000"
    style.set_border(t.BorderType.TOP_BORDER, t.CellBorderType.THIN, pictora.Color.from_argb(255, 0, 0, 0))
    c.get("A1").set_style(style)
    c.create_range("A4:B4").merge()
    for name, note in [("A2", "on a blank"), ("A3", "note x"), ("E2", "old note")]:
        ws.comments[ws.comments.add(name)].note = note
    v = ws.validations[ws.validations.add(t.CellArea.create_cell_area("A1", "B3"))]
    v.type = t.ValidationType.WHOLE_NUMBER
    v.operator = t.OperatorType.BETWEEN
    v.formula1, v.formula2 = "0", "100"
    rules = ws.conditional_formattings[ws.conditional_formattings.add()]
    rules.add_area(t.CellArea.create_cell_area("C1", "C3"))
    rules.add_condition(t.FormatConditionType.CELL_VALUE, t.OperatorType.GREATER_THAN, "1", None)
    wb.save(path)


def covered(cell, areas):
    r, c = cell
    return any(a.start_row <= r <= a.end_row and a.start_column <= c <= a.end_column for a in areas)


def uno_available():
    if not SOFFICE or not os.path.exists(SYSTEM_PYTHON):
        return False
    return subprocess.run([SYSTEM_PYTHON, "-c", "import uno"], env=system_env(), stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def cell_name(r, c):
    return "%s%d" % (chr(ord("A") + c), r + 1)
