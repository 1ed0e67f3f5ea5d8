"""Helpers the tests over workbooks share: books saved, reopened and edited as packages, and the
warnings a load reports to a callback of the CLR side."""

import ctypes
import io
import json
import math
import zipfile

import orvane.tabrix as t

from tests.python import clr_side
from tests.python.file_support import TempFolder, repacked, run_openpyxl


class Files(TempFolder):
    """Books saved, reopened and edited as packages in the test's folder."""

    def reopened(self, book, name="saved.xlsx"):
        book.save(self.path(name))
        return t.Workbook(self.path(name))

    def edited(self, book, edits, name="edited.xlsx"):
        """The book saved, with parts replaced by edits[part](text) (a missing part is added)."""
        book.save(self.path("plain.xlsx"))
        with zipfile.ZipFile(self.path("plain.xlsx")) as z, \
                zipfile.ZipFile(self.path(name), "w", zipfile.ZIP_DEFLATED) as out:
            for item in z.infolist():
                data = z.read(item.filename)
                if item.filename in edits:
                    data = edits[item.filename](data.decode("utf-8")).encode("utf-8")
                out.writestr(item, data)
        return t.Workbook(self.path(name))


KINDS = {int(t.CellValueType.IS_NUMERIC): "n", int(t.CellValueType.IS_DATE_TIME): "n",
         int(t.CellValueType.IS_STRING): "s", int(t.CellValueType.IS_BOOL): "b", int(t.CellValueType.IS_ERROR): "e",
         int(t.CellValueType.IS_NULL): "s"}


def engine_value(cell):
    """A cell's value as [kind, value] (kind "n", "s", "b" or "e"; dates and times as their serials), as
    the typed values other programs' files read back are compared."""
    kind = KINDS[int(cell.type)]
    if kind == "n":
        return ["n", cell.double_value]
    if kind == "b":
        return ["b", bool(cell.bool_value)]
    return [kind, cell.string_value if kind == "e" else (cell.value or "")]


def same_value(a, b, rel_tol=1e-9, abs_tol=1e-12):
    """Whether two [kind, value] pairs are the same value, numbers within the tolerances."""
    if a[0] != b[0]:
        return False
    if a[0] == "n":
        return math.isclose(a[1], b[1], rel_tol=rel_tol, abs_tol=abs_tol)
    return a[1] == b[1]


def saved(edit_workbook=None):
    wb = t.Workbook()
    wb.worksheets.get(0).duvov.get("A1").value = "x"
    if edit_workbook:
        edit_workbook(wb)
    out = io.BytesIO()
    wb.save(out, t.SaveFormat.XLSX)
    return out.getvalue()


def in_part(part, old, new):
    def build():
        base = saved()
        return repacked(base, part, lambda body: body.replace(old, new, 1))
    return build


class OpenedFiles(TempFolder):
    """Packages written as bytes, opened, saved and read back by part, in the test's folder."""

    def opened(self, data, name="source.xlsx"):
        return t.Workbook(self.write(name, data))

    def saved(self, wb, name="saved.xlsx"):
        path = self.path(name)
        wb.save(path)
        return path

    def part(self, path, name):
        with zipfile.ZipFile(path) as z:
            return z.read(name).decode("utf-8")

    def openpyxl_values(self, path, refs):
        script = ("import json, sys, openpyxl\nws = openpyxl.load_workbook(sys.argv[1]).active\n"
                  "print(json.dumps([[repr(ws[r].value), ws[r].style] for r in sys.argv[2:]]))")
        return json.loads(run_openpyxl(script, path, *refs))


_lib = ctypes.PyDLL(clr_side.ASSEMBLY)
_lib.tabrix_test_set_warning_callback.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
_lib.tabrix_test_recorded_warnings.restype = ctypes.c_char_p
_lib.tabrix_test_recorded_warnings.argtypes = [ctypes.c_void_p]


def recorded(options, options_class="Orvane.Tabrix.LoadOptions"):
    """Gives `options` a warning callback of the CLR side that records what it gets; returns a function
    that lists the (WarningType, description) pairs recorded so far."""
    handle_of = clr_side.GenericArraySide.handle_of
    assert _lib.tabrix_test_set_warning_callback(handle_of(options), options_class.encode()) == 0
    callback = options.warning_callback

    def warnings():
        lines = _lib.tabrix_test_recorded_warnings(handle_of(callback)).decode().splitlines()
        return [(int(line.split(" ", 1)[0]), line.split(" ", 1)[1]) for line in lines]
    return warnings
