"""What the generated members hand to their delegates, seen from the CLR side: each case runs in an
interpreter of its own over the recording stand-in of the interop assembly (tests/bindings), which
logs the calls of chosen Workbook, TabrixHelper and enumeration delegates with their arguments and
forwards them to the staged assembly. Also the failures of a host that cannot bind, and of an
enumeration whose values the CLR side cannot give."""

import json
import os
import sys
import unittest

from tests.python import clr_side, support

MISSING = -2146233069  # 0x80131513 as the module prints it
WORKBOOK_CLASS = "WrpNs_Orvane.WrpNs_Tabrix.WrpCs_Workbook_8390C5AB"
BINDING = ("While initializing the host for the '%s (Assembly=WrpInterop.Orvane.Tabrix)' type, an error occurred "
           "- Method '%s' not found (error=%d)")


def recorder_folder():
    testmods = os.environ.get("TABRIX_TESTMODS") or os.path.join(
        clr_side.ROOT, "build", "testmods", "python%d.%d" % sys.version_info[:2])
    return os.path.join(os.path.dirname(testmods), "recorder")


PRELUDE = """
import ctypes, gc, io, json, os, sys, tempfile
import orvane.tabrix as t
rec = ctypes.PyDLL(%r)
rec.recorder_take_log.restype = ctypes.c_char_p
real = ctypes.PyDLL(%r)
real.tabrix_test_live_handles.restype = ctypes.c_int64
def take():
    return rec.recorder_take_log().decode().splitlines()
def live():
    gc.collect()
    return real.tabrix_test_live_handles()
def error(call, *args, **kwargs):
    try:
        call(*args, **kwargs)
    except BaseException as e:
        return [type(e).__name__] + list(e.args)
    return None
out = {}
"""


def run_recorded(code, env=None):
    """Runs `code` over the recording assembly; returns the dict it leaves in `out`."""
    folder = recorder_folder()
    prelude = PRELUDE % (os.path.join(folder, "tabrix", "WrpInterop.Orvane.Tabrix.so"), clr_side.ASSEMBLY)
    full_env = {"NETCORE_WRAPPER_ASSEMBLY_DIR_orvane": folder, "TABRIX_RECORDER_TARGET": clr_side.ASSEMBLY}
    full_env.update(env or {})
    result = support.run_python(prelude + code + "\nprint(json.dumps(out))\n", env=full_env)
    if result.returncode != 0:
        raise AssertionError("recorded run failed:\n" + result.stdout + result.stderr)
    return json.loads(result.stdout.splitlines()[-1])


def run_failing_import(env):
    """Imports the module in an interpreter of its own; the chain of the ImportError, first to last cause."""
    result = support.run_python("""
import json
try:
    import orvane.tabrix
    chain = None
except ImportError as e:
    chain, cause = [], e
    while cause is not None:
        chain.append([type(cause).__name__, str(cause)])
        cause = cause.__cause__
print(json.dumps(chain))
""", env=env)
    if result.returncode != 0:
        raise AssertionError(result.stdout + result.stderr)
    return json.loads(result.stdout.splitlines()[-1])


class OverloadSelection(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.out = run_recorded("""
folder = tempfile.TemporaryDirectory()  # the files the engine opens and saves
os.chdir(folder.name)
t.Workbook().save("a.xlsx")
take()
t.Workbook(); t.Workbook(3); t.Workbook(t.FileFormatType.CSV); t.Workbook("a.xlsx"); t.Workbook(io.BytesIO())
t.Workbook(file="a.xlsx", load_options=None); t.Workbook(stream=io.BytesIO(), load_options=None); t.Workbook(1.7)
out["ctors"] = take()
out["ctor_error"] = error(t.Workbook, object())
wb = t.Workbook(); take()
wb.save("a"); wb.save(file_name="a"); error(wb.save, "a", 5); wb.save("a", None); error(wb.save, io.BytesIO(), 3)
wb.save(stream=io.BytesIO(), save_options=None); wb.save(file_name="a", save_options=None)
out["save"] = take()
out["mixed"] = [error(wb.save, "a", save_options=None), error(t.Workbook.save, wb, "a"),
                error(wb.save, *["a"], **{"save_options": None}), error(wb.save, "a", **{})]
out["mixed_log"] = take()
out["bad_keywords"] = [error(wb.save, "a", file_name="b"), error(wb.save, nope=1),
                       error(wb.save, "a", None, save_options=None)]
out["bad_keywords_log"] = take()
out["too_many"] = error(wb.save, "a", 1, 2)
out["save_one_int"] = error(wb.save, 1)
out["save_one_int_again"] = error(wb.save, 1)
out["after_errors"] = take()
import decimal
replace_args = (("x", 1.5), ("x", 2), ("x", decimal.Decimal("2.5")), (2.5, None), (True, 1), (1, True),
                ("x", "y"), ("x", "y", None), ("x", ["a"], False), ("x", (1.5,), True), ("x", 2 ** 40))
for args in replace_args:
    wb.replace(*args)
out["replace"] = take()
for args in replace_args * 2:  # the same shapes again, more of them than a group keeps
    wb.replace(*args)
out["replace_again"] = take()
wb.calculate_formula(); wb.calculate_formula(True); wb.calculate_formula(False, None); wb.calculate_formula(None)
out["calculate"] = take()
class Boom(Exception):
    pass
class Trap:
    @property
    def __class__(self):
        raise Boom("converter failed")
out["propagates"] = error(wb.replace, 1, Trap())
out["propagates_log"] = take()
wb.default_style = None; wb.file_name = "n"
out["setters"] = take()
# An Int32 property at and past its bounds, of one digit and more, and what is no int.
for value in (0, -7, 2 ** 30 - 1, 2 ** 30, -2 ** 30, 2 ** 31 - 1, -2 ** 31, 2.9):
    wb.file_format = value
out["int_setter"] = take()
out["int_setter_errors"] = [error(setattr, wb, "file_format", v) for v in (2 ** 31, -2 ** 31 - 1, "3", None, True)]
out["int_setter_errors"].append(error(delattr, wb, "file_format"))
out["int_setter_errors_log"] = take()
""")

    def test_constructors_by_argument_kind(self):
        self.assertEqual(self.out["ctors"], [
            "ctor_000_Workbook()", "ctor_001_Workbook(3)", "ctor_001_Workbook(%d)" % self.csv(),
            "ctor_002_Workbook('a.xlsx')", "ctor_003_Workbook(v2)", "ctor_004_Workbook('a.xlsx', null)",
            "ctor_005_Workbook(v2, null)", "ctor_001_Workbook(1)"])
        kind, messages = self.out["ctor_error"]
        self.assertEqual(kind, "TypeError")
        self.assertEqual(len(messages), 6)
        self.assertIn("can't build Stream from 'object'", messages[3])

    def csv(self):
        sys.path.insert(0, os.path.join(clr_side.ROOT, "codegen"))
        import apidesc
        members = apidesc.load().type("Orvane.Tabrix.FileFormatType").members
        return [m.value for m in members if m.clr == "Csv"][0]

    def test_save_selects_by_kind_and_keyword(self):
        self.assertEqual(self.out["save"], [
            "call_001_Save(h, 'a')", "call_001_Save(h, 'a')", "call_000_Save(h, 'a', 5)", "call_002_Save(h, 'a', null)",
            "call_003_Save(h, v2, 3)", "call_004_Save(h, v2, null)", "call_002_Save(h, 'a', null)"])

    def test_positional_and_keyword_arguments_together(self):
        self.assertEqual(self.out["mixed"], [None] * 4)
        self.assertEqual(self.out["mixed_log"], [
            "call_002_Save(h, 'a', null)", "call_001_Save(h, 'a')", "call_002_Save(h, 'a', null)",
            "call_001_Save(h, 'a')"])
        for kind, messages in self.out["bad_keywords"]:
            self.assertEqual(kind, "TypeError")
            self.assertTrue(messages)
        self.assertEqual(self.out["bad_keywords_log"], [])

    def test_no_signature_fits(self):
        kind, messages = self.out["too_many"]
        self.assertEqual(kind, "TypeError")
        self.assertEqual(len(messages), 5)
        for m in messages:
            self.assertRegex(m, r"takes at most [12] arguments? \(3 given\)")
        kind, messages = self.out["save_one_int"]
        self.assertEqual(messages, ["can't build String from 'int'"] * 3 + ["can't build Stream from 'int'"] * 2)
        self.assertEqual(self.out["save_one_int_again"], self.out["save_one_int"])
        self.assertEqual(self.out["after_errors"], [])

    def test_strict_then_lenient(self):
        self.assertEqual(self.out["replace"], [
            "call_002_Replace(h, 'x', 1.5d)",   # the Double overload, though the Int32 one comes first
            "call_001_Replace(h, 'x', 2)",
            "call_001_Replace(h, 'x', 2)",      # no signature takes a Decimal strictly: the lenient pass
            "call_007_Replace(h, 2, v0)",       # a float still reaches an int-only signature
            "call_006_Replace(h, True, v6)",    # exact bool to the Boolean overload
            "call_007_Replace(h, 1, v5)",
            "call_000_Replace(h, 'x', 'y')",
            "call_008_Replace(h, 'x', 'y', null)",
            "call_003_Replace(h, 'x', v2, False)",
            "call_003_Replace(h, 'x', v3, True)",
            "call_002_Replace(h, 'x', 1.09951e+12d)",  # past the Int32 range: the next signature that fits
        ])
        self.assertEqual(self.out["replace_again"], self.out["replace"] * 2)

    def test_calculate_formula(self):
        self.assertEqual(self.out["calculate"], [
            "call_000_CalculateFormula(h)", "call_001_CalculateFormula(h, True)",
            "call_002_CalculateFormula(h, False, v0null)", "call_003_CalculateFormula(h, null)"])

    def test_only_argument_errors_skip_a_signature(self):
        self.assertEqual(self.out["propagates"], ["Boom", "converter failed"])
        self.assertEqual(self.out["propagates_log"], [])

    def test_setters(self):
        self.assertEqual(self.out["setters"], ["set_DefaultStyle(h, null)", "set_FileName(h, 'n')"])
        self.assertEqual(self.out["int_setter"], [
            "set_FileFormat(h, %d)" % v for v in (0, -7, 2 ** 30 - 1, 2 ** 30, -2 ** 30, 2 ** 31 - 1, -2 ** 31, 2)])
        self.assertEqual(self.out["int_setter_errors"], [
            ["OverflowError", "value too big to convert to 'Int32'"],
            ["OverflowError", "value too small to convert to 'Int32'"],
            ["TypeError", "can't build 'Int32' from 'str'"], ["TypeError", "can't build 'Int32' from 'NoneType'"],
            ["TypeError", "can't build 'Int32' from 'bool'"],
            ["TypeError", "can't delete attribute 'file_format' of 'orvane.tabrix.Workbook' objects"]])
        self.assertEqual(self.out["int_setter_errors_log"], [])


class RefListsAndResults(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.out = run_recorded("""
take()
h = t.TabrixHelper
row, col = [], [7, "keep"]
out["first"] = [h.cell_name_to_index("B3", row, col), list(row), list(col)]
h.cell_name_to_index(cell_name="C4", row=row, column=col)
out["second"] = [list(row), list(col)]
out["raised"] = error(h.cell_name_to_index, "raise", row, col)
out["after_raise"] = [row, col]
out["none_first"] = [h.cell_name_to_index("D5", [None], [])]
out["bad_item"] = error(h.cell_name_to_index, "E6", ["x"], [])
out["log"] = take()
wb = t.Workbook()
m = wb.interrupt_monitor
out["declared"] = type(m).__name__
cast = t.InterruptMonitor._cast_to(m)
out["cast_to"] = [cast.status != 0, type(cast.value).__name__, cast.value == m]
out["cast_as_other"] = t.Cell._cast_as(m).status
out["narrowed_member"] = cast.value.is_interruption_requested
# A Title object from the CLR side, wrapped as its registered type by the object write callback.
V = ctypes.c_void_p
real.tabrix_test_new_bound_object.restype = V
real.tabrix_test_type_key.restype = ctypes.c_int64
real.tabrix_test_handed_over.restype = V
handle = real.tabrix_test_new_bound_object(b"Orvane.Tabrix.Charts.Title")
tables = (V * 9).from_address(real.tabrix_test_handed_over(b"SetPyStaticCallbacks"))
write = (V * 1).from_address(tables[1])[0]
title = ctypes.PYFUNCTYPE(ctypes.py_object, V, ctypes.c_int64)(write)(handle, real.tabrix_test_type_key(V(handle)))
take()
out["title"] = [type(title).__name__, title.characters(), title.characters(2, length=3)]
out["title_log"] = take()
out["title_error"] = error(title.characters, "a")
""")

    def test_ref_lists(self):
        self.assertEqual(self.out["first"], [None, [10], [27, "keep"]])  # appended; item 0 replaced
        self.assertEqual(self.out["second"], [[20], [47, "keep"]])
        self.assertEqual(self.out["raised"], ["RuntimeError", "Proxy error(System.ArgumentException): bad cell name"])
        self.assertEqual(self.out["after_raise"], [[20], [47, "keep"]])
        self.assertEqual(self.out["none_first"], [None])
        self.assertEqual(self.out["bad_item"], ["TypeError", "can't build 'Int32' from 'str'"])
        self.assertEqual(self.out["log"], [
            "call_000_CellNameToIndex('B3', 0, 7)", "call_000_CellNameToIndex('C4', 10, 27)",
            "call_000_CellNameToIndex('raise', 20, 47)", "call_000_CellNameToIndex('D5', 0, 0)"])

    def test_inherited_overloads(self):
        # Title's own signature first, then the one of its base ChartTextFrame, on the same object.
        self.assertEqual(self.out["title"], ["Title", None, None])
        self.assertEqual(self.out["title_log"], ["call_000_Characters(h)", "call_000_Characters(h, 2, 3)"])
        kind, messages = self.out["title_error"]
        self.assertEqual(len(messages), 2)

    def test_base_class_result_narrowed(self):
        self.assertEqual(self.out["declared"], "AbstractInterruptMonitor")
        self.assertEqual(self.out["cast_to"], [True, "InterruptMonitor", True])
        self.assertEqual(self.out["cast_as_other"], 0)
        self.assertIs(self.out["narrowed_member"], False)


class Handles(unittest.TestCase):
    def test_second_init_and_failing_constructor(self):
        out = run_recorded("""
folder = tempfile.TemporaryDirectory()
os.chdir(folder.name)
t.Workbook().save("a.xlsx")
wb = t.Workbook()
before = live()
wb.__init__("a.xlsx")
out["reinit"] = live() - before
os.environ["TABRIX_RECORDER_RAISE"] = "ctor_002_Workbook"
out["failing"] = error(wb.__init__, "b.xlsx")
out["failing_leak"] = live() - before
out["still_usable"] = repr(wb)
out["new_failing"] = error(t.Workbook, "c.xlsx")
out["new_failing_leak"] = live() - before
os.environ.pop("TABRIX_RECORDER_RAISE")
del wb
out["released"] = live() - before
""")
        self.assertEqual(out["reinit"], 0)  # the first handle released for the second
        self.assertEqual(out["failing"], ["RuntimeError", "Proxy error(System.InvalidOperationException): recorded failure"])
        self.assertEqual(out["failing_leak"], 0)
        self.assertEqual(out["still_usable"], "Orvane.Tabrix.Workbook")
        self.assertEqual(out["new_failing"][0], "RuntimeError")
        self.assertEqual(out["new_failing_leak"], 0)
        self.assertEqual(out["released"], -1)


class Enumerations(unittest.TestCase):
    def test_member_values_come_from_the_clr_side(self):
        out = run_recorded("""
out["all"] = [int(t.AccessCacheOptions.ALL), t.AccessCacheOptions(77).name]
out["log"] = take()
""", env={"TABRIX_RECORDER_ALL": "77"})
        self.assertEqual(out["all"], [77, "ALL"])

    def test_clr_error_while_reading_a_value_fails_the_import(self):
        chain = run_failing_import({"NETCORE_WRAPPER_ASSEMBLY_DIR_orvane": recorder_folder(),
                                    "TABRIX_RECORDER_TARGET": clr_side.ASSEMBLY, "TABRIX_RECORDER_RAISE": "getsa_All"})
        self.assertEqual(chain, [
            ["ImportError", "One or more errors occurred while loading the module 'orvane.tabrix' (-1006)"],
            ["ImportError", "Type initialization internal error (-1013) <orvane.tabrix.AccessCacheOptions>"],
            ["RuntimeError", "Proxy error(System.InvalidOperationException): recorded failure"]])

    def test_missing_member_getter_fails_the_import(self):
        interop = "WrpNs_Orvane.WrpNs_Tabrix.WrpCs_AccessCa_5B60C0B7"
        chain = run_failing_import({"ORVANE_STANDIN_CONTROL": "refuse=%s:getsa_All@0x80131513" % interop})
        self.assertEqual(chain, [
            ["ImportError", "One or more errors occurred while loading the module 'orvane.tabrix' (-1006)"],
            ["ImportError", "Type initialization internal error (-1013) <orvane.tabrix.AccessCacheOptions>"],
            ["ImportError", "enum type 'orvane.tabrix.AccessCacheOptions' is not initialized"],
            ["TypeError", BINDING % (interop, "getsa_All", MISSING)]])


class HiddenDelegate(unittest.TestCase):
    def test_only_the_type_fails_on_first_use(self):
        code = """
import gc, json
import orvane.tabrix as t
import ctypes
real = ctypes.PyDLL(%r)
real.tabrix_test_live_handles.restype = ctypes.c_int64
def error(call, *args):
    try:
        call(*args)
    except TypeError as e:
        return [str(e), type(e.__cause__).__name__ if e.__cause__ else None, str(e.__cause__) if e.__cause__ else None]
    return None
out = {}
out["new"] = [error(t.Workbook), error(t.Workbook)]
out["hooks"] = [error(t.Workbook._type_of), error(t.Workbook._cast_to, None), error(t.Workbook._is_assignable, None)]
designer = t.WorkbookDesigner()
gc.collect(); before = real.tabrix_test_live_handles()
out["result"] = error(getattr, designer, "workbook")
gc.collect(); out["result_leak"] = real.tabrix_test_live_handles() - before
out["argument_none"] = designer.__setattr__("workbook", None)
out["other_types"] = [repr(t.CellArea()), repr(t.CustomImplementationFactory())]
out["derived"] = error(t.InterruptMonitor)
out["static"] = [error(getattr, t.TabrixHelper, "dpi"), error(t.TabrixHelper.set_dpi, 1.0),
                 error(t.TabrixHelper.get_version)]
print(json.dumps(out))
""" % clr_side.ASSEMBLY
        refused = ";".join([
            "refuse=%s:call_001_Save@0x80131513" % WORKBOOK_CLASS,
            "refuse=WrpNs_Orvane.WrpNs_Tabrix.WrpCs_Abstract_%s:btp_CastAs@-5" % self.interop_tag(
                "Orvane.Tabrix.AbstractInterruptMonitor"),
            "refuse=WrpNs_Orvane.WrpNs_Tabrix.WrpCs_TabrixHe_68546835:setsa_DPI@0x80131513",
        ])
        result = support.run_python(code, env={"ORVANE_STANDIN_CONTROL": refused})
        self.assertEqual(result.returncode, 0, result.stderr)
        out = json.loads(result.stdout.splitlines()[-1])
        own = [BINDING % (WORKBOOK_CLASS, "call_001_Save", MISSING), None, None]
        self.assertEqual(out["new"], [own, own])
        self.assertEqual(out["hooks"], [own, own, own])
        self.assertEqual(out["result"], own)
        self.assertEqual(out["result_leak"], 0)
        self.assertEqual(out["other_types"], ["Orvane.Tabrix.CellArea", "Orvane.Tabrix.CustomImplementationFactory"])
        base = "WrpNs_Orvane.WrpNs_Tabrix.WrpCs_Abstract_%s" % self.interop_tag("Orvane.Tabrix.AbstractInterruptMonitor")
        self.assertEqual(out["derived"], ["one or more refereced type is not initialized", "TypeError",
                                          BINDING % (base, "btp_CastAs", -5)])
        helper = [BINDING % ("WrpNs_Orvane.WrpNs_Tabrix.WrpCs_TabrixHe_68546835", "setsa_DPI", MISSING), None, None]
        self.assertEqual(out["static"], [helper, helper, helper])

    def interop_tag(self, name):
        sys.path.insert(0, os.path.join(clr_side.ROOT, "codegen"))
        import apidesc
        return apidesc.load().type(name).interop


if __name__ == "__main__":
    unittest.main()
