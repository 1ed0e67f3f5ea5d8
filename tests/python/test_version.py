"""The module's version attributes and the version contract with the sibling packages, each import in
a fresh interpreter."""

import os
import unittest

from tests.python import support

STEP_ERROR = "One or more errors occurred while loading the module 'orvane.tabrix' (%d)"
DEPENDENCY = "Unable to import module dependencies. Cannot import the %s module. "


def lower_version(name, view):
    return DEPENDENCY % name + (
        "The %s module found has a version ('%s') that is lower than the referenced version of that module "
        "('22.12.0.0')." % (name, view))


def no_attribute(name, attribute):
    return DEPENDENCY % name + (
        "The %s module found does not have '%s' attribute to check version compatibility." % (name, attribute))


def above_threshold(name, view, threshold):
    return DEPENDENCY % name + (
        "The installed version of the module ('%s') is not compatible with the referenced vesion of the module "
        "('22.12.0.0'). The installed version of the module is not compatible with the module versions < '%s'. "
        "Update dendend module 'orvane.tabrix' to a latest version." % (view, threshold))


def capsule_error(capsule):
    return "can't import capsule '%s'" % capsule


# Imports the module and prints the outcome: "OK", or the ImportError and its chain of causes.
IMPORT_AND_REPORT = support.REPORT_IMPORT_ERROR + """
import sys
try:
    import orvane.tabrix
    print("OK")
except ImportError as error:
    report(error)
print("SIBLINGS:", " ".join(name for name in ("orvane.kernix", "orvane.pictora", "orvane.mirrex") if name in sys.modules))
"""

# (test controls, step code or None for success, the causes in order, each "<type> <text>" ("*" ends a
# prefix), ending where the chain ends)
CONTRACT_CASES = [
    # kernix, step -1008
    ("sibling_version=orvane.kernix:22.12.0.0:22.12.0.0", None, []),
    ("sibling_version=orvane.kernix:23.0.0.0:22.0.0.0", None, []),
    ("sibling_version=orvane.kernix:22.11.9.9", -1008, ["ImportError " + lower_version("orvane.kernix", "22.11.9.9")]),
    # numbers, not text: 22.9 is lower than 22.12
    ("sibling_version=orvane.kernix:22.9.0.0:22.6.0.0", -1008,
     ["ImportError " + lower_version("orvane.kernix", "22.9.0.0")]),
    ("sibling_version=orvane.kernix:23.0.0.0:22.12.0.1", -1008,
     ["ImportError " + above_threshold("orvane.kernix", "23.0.0.0", "22.12.0.1")]),
    ("sibling_no_attr=orvane.kernix:VERSION", -1008, ["ImportError " + no_attribute("orvane.kernix", "VERSION")]),
    ("sibling_no_attr=orvane.kernix:_BACKWARD_COMPATIBILITY_THRESHOLD", -1008,
     ["ImportError " + no_attribute("orvane.kernix", "BACKWARD_COMPATIBILITY_THRESHOLD")]),
    # attributes that are not version objects of the shared layout count as missing
    ("sibling_bad_attr=orvane.kernix:VERSION", -1008, ["ImportError " + no_attribute("orvane.kernix", "VERSION")]),
    ("sibling_bad_attr=orvane.kernix:VERSION@layout", -1008,
     ["ImportError " + no_attribute("orvane.kernix", "VERSION")]),
    ("sibling_bad_attr=orvane.kernix:_BACKWARD_COMPATIBILITY_THRESHOLD@layout", -1008,
     ["ImportError " + no_attribute("orvane.kernix", "BACKWARD_COMPATIBILITY_THRESHOLD")]),
    ("sibling_no_capsule=orvane.kernix._C_APIF", -1008,
     ["ImportError " + capsule_error("orvane.kernix._C_APIF"), "AttributeError *"]),
    ("sibling_fail_import=orvane.kernix", -1008, [
        "ImportError " + DEPENDENCY % "orvane.kernix" + "The module not found or errors occurred while initializing it.",
        "ImportError the orvane.kernix package refuses to be imported (ORVANE_STANDIN_CONTROL)"]),
    # pictora and mirrex, step -1009, which runs before kernix
    ("sibling_version=orvane.pictora:22.11.0.0;sibling_fail_import=orvane.kernix", -1009,
     ["ImportError " + lower_version("orvane.pictora", "22.11.0.0")]),
    ("sibling_version=orvane.mirrex:24.0.0.0:23.0.0.0", -1009,
     ["ImportError " + above_threshold("orvane.mirrex", "24.0.0.0", "23.0.0.0")]),
    ("sibling_bad_attr=orvane.mirrex:_BACKWARD_COMPATIBILITY_THRESHOLD", -1009,
     ["ImportError " + no_attribute("orvane.mirrex", "BACKWARD_COMPATIBILITY_THRESHOLD")]),
    ("sibling_no_capsule=orvane.pictora.printing._C_APIT_PrintPageEventArgs", -1009,
     ["ImportError " + capsule_error("orvane.pictora.printing._C_APIT_PrintPageEventArgs"), "AttributeError *"]),
    ("sibling_no_capsule=orvane.mirrex._C_APIT_Enum", -1009,
     ["ImportError " + capsule_error("orvane.mirrex._C_APIT_Enum"), "AttributeError *"]),
    ("sibling_fail_import=orvane.pictora.imaging", -1009, [
        "ImportError " + DEPENDENCY % "orvane.pictora" + "The module not found or errors occurred while initializing it.",
        "ImportError the orvane.pictora.imaging package refuses to be imported (ORVANE_STANDIN_CONTROL)"]),
]


def causes(lines):
    return [line[len("CAUSE: "):] for line in lines if line.startswith("CAUSE: ")]


class VersionContract(unittest.TestCase):
    def run_import(self, control):
        result = support.run_python(IMPORT_AND_REPORT, env={"ORVANE_STANDIN_CONTROL": control})
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.splitlines()

    def assert_causes(self, got, expected):
        self.assertEqual(len(got), len(expected), got)
        for line, want in zip(got, expected):
            if want.endswith("*"):
                self.assertTrue(line.startswith(want[:-1]), line)
            else:
                self.assertEqual(line, want)

    def test_siblings_accepted_and_refused(self):
        for control, code, expected_causes in CONTRACT_CASES:
            with self.subTest(control=control):
                lines = self.run_import(control)
                if code is None:
                    self.assertEqual(lines[0], "OK", lines)
                    continue
                self.assertEqual(lines[0], "IMPORT: " + STEP_ERROR % code, lines)
                self.assert_causes(causes(lines), expected_causes)

    def test_refused_sibling_stays_imported_and_stops_the_later_steps(self):
        # A pictora capsule missing: mirrex (same step) and kernix (next step) are never imported.
        lines = self.run_import("sibling_no_capsule=orvane.pictora._C_APITV1_Color")
        self.assertEqual(lines[0], "IMPORT: " + STEP_ERROR % -1009)
        self.assertEqual(lines[-1], "SIBLINGS: orvane.pictora")
        # kernix refused by its version: it stays imported in the interpreter.
        lines = self.run_import("sibling_version=orvane.kernix:1.0.0.0")
        self.assertEqual(lines[0], "IMPORT: " + STEP_ERROR % -1008)
        self.assertEqual(lines[-1], "SIBLINGS: orvane.kernix orvane.pictora orvane.mirrex")


# The exported pointers and the capsule slots they come from.
EXPORTED_SLOTS = [
    ("PyShCastOpResult_New", "orvane.kernix._C_APIF", 0),
    ("wrpPyl_convcaps_py_to_clr_52DA2AC5_Color", "orvane.pictora._C_APITV1_Color", 0),
    ("wrpPyl_convcaps_clr_to_py_52DA2AC5_Color", "orvane.pictora._C_APITV1_Color", 1),
    ("wrpPyl_convcaps_py_to_clr_AB15B619_PrinterSettings", "orvane.pictora.printing._C_APIT_PrinterSettings", 0),
    ("wrpPyl_convcaps_py_to_clr_290B7100_PrintPageEventArgs", "orvane.pictora.printing._C_APIT_PrintPageEventArgs", 0),
    ("wrpPyl_convcaps_py_to_clr_A73C31DF_ImageFormat", "orvane.pictora.imaging._C_APIT_ImageFormat", 0),
    ("wrpPyl_convcaps_clr_to_py_A73C31DF_ImageFormat", "orvane.pictora.imaging._C_APIT_ImageFormat", 1),
    ("wrpPyl_convcaps_clr_to_py_9AEB81BC_Size", "orvane.pictora._C_APITV1_Size", 1),
    ("wrpPyl_convcaps_py_to_clr_EDE1485C_PointF", "orvane.pictora._C_APITV1_PointF", 0),
    ("wrpPyl_convcaps_clr_to_py_EDE1485C_PointF", "orvane.pictora._C_APITV1_PointF", 1),
    ("wrpPyl_convcaps_clr_to_py_359C4ED8_Object", "orvane.mirrex._C_APIT_Object", 1),
    ("wrpPyl_trancaps_py_to_clr_359C4ED8_Object", "orvane.mirrex._C_APIT_Object", 2),
    ("wrpPyl_convcaps_clr_to_py_C08ECFAB_Type", "orvane.mirrex._C_APIT_Type", 1),
    ("wrpPyl_trancaps_py_to_clr_C08ECFAB_Type", "orvane.mirrex._C_APIT_Type", 2),
    ("wrpPyl_convcaps_clr_to_py_738AFABA_Enum", "orvane.mirrex._C_APIT_Enum", 1),
]

# Prints, for each exported pointer, "<name> <state>": "slot" when it holds its capsule slot, "null", or
# "wrong".
READ_EXPORTS = """
import ctypes, os
slots = %r
try:
    import orvane.tabrix
except ImportError:
    pass
import orvane.kernix, orvane.pictora, orvane.mirrex
capsule_import = ctypes.pythonapi.PyCapsule_Import
capsule_import.restype = ctypes.c_void_p
capsule_import.argtypes = [ctypes.c_char_p, ctypes.c_int]
module = ctypes.CDLL(os.environ["EXTENSION"])
for name, capsule, slot in slots:
    value = ctypes.c_void_p.in_dll(module, name).value
    try:
        expected = (ctypes.c_void_p * 3).from_address(capsule_import(capsule.encode(), 0))[slot]
    except AttributeError:  # a capsule the test controls removed
        expected = None
    print(name, "null" if value is None else "slot" if value == expected else "wrong")
"""


class ExportedConverters(unittest.TestCase):
    def read_exports(self, control=None):
        env = {"EXTENSION": support.extension_path()}
        if control:
            env["ORVANE_STANDIN_CONTROL"] = control
        result = support.run_python(READ_EXPORTS % (EXPORTED_SLOTS,), env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        return dict(line.split() for line in result.stdout.splitlines())

    def test_every_pointer_holds_its_capsule_slot(self):
        states = self.read_exports()
        self.assertEqual(states, {name: "slot" for name, _, _ in EXPORTED_SLOTS})

    def test_pointers_stored_before_a_missing_capsule_stay_stored(self):
        states = self.read_exports("sibling_no_capsule=orvane.pictora.imaging._C_APIT_ImageFormat")
        stored = {"wrpPyl_convcaps_py_to_clr_52DA2AC5_Color", "wrpPyl_convcaps_clr_to_py_52DA2AC5_Color",
                  "wrpPyl_convcaps_py_to_clr_AB15B619_PrinterSettings",
                  "wrpPyl_convcaps_py_to_clr_290B7100_PrintPageEventArgs"}
        self.assertEqual(states, {name: "slot" if name in stored else "null" for name, _, _ in EXPORTED_SLOTS})


# Checks the version attributes of the imported module; prints "done".
VERSION_CHECKS = """
import ctypes
import orvane.tabrix as tabrix

V, T = tabrix.VERSION, tabrix._BACKWARD_COMPATIBILITY_THRESHOLD
version_type = tabrix._ModuleVersionType

def fnv1a(*numbers):
    value = 2166136261
    for number in numbers:
        for byte in (number & 0xFFFFFFFF).to_bytes(4, "little"):
            value = ((value ^ byte) * 16777619) & 0xFFFFFFFF
    value = value - (1 << 32) if value & 0x80000000 else value
    return -2 if value == -1 else value

def raises(error, action):
    try:
        action()
    except error:
        return True
    return False

assert type(V) is version_type and type(T) is version_type
assert (version_type.__module__, version_type.__name__) == ("orvane.tabrix", "_ModuleVersionType")
assert version_type.__basicsize__ == 40 and version_type.__itemsize__ == 0
for value, numbers, view in ((V, (23, 2, 0, 0), "23.2.0.0"), (T, (22, 6, 0, 0), "22.6.0.0")):
    assert (value.major, value.minor, value.patch, value.sub) == numbers
    assert tuple((ctypes.c_int32 * 4).from_address(id(value) + 16)) == numbers
    assert ctypes.c_void_p.from_address(id(value) + 32).value == id(value.view)
    assert value.view == view and type(value.view) is str
    assert str(value) == view
    assert repr(value) == "<orvane.tabrix._ModuleVersionType: %s>" % view, repr(value)
    assert hash(value) == fnv1a(*numbers), (hash(value), fnv1a(*numbers))

assert V == V and not (V != V) and V <= V and V >= V and not (V < V)
assert V > T and V >= T and T < V and T <= V and V != T and not (V == T)
assert sorted([V, T, V]) == [T, V, V]
assert len({V, T, V}) == 2
# other objects do not compare: == is False, ordering raises
for other in ((23, 2, 0, 0), "23.2.0.0", 23, None):
    assert not (V == other) and V != other
    assert raises(TypeError, lambda: V < other)
    assert raises(TypeError, lambda: other >= V)
import orvane.kernix
assert orvane.kernix.VERSION.view == V.view and V != orvane.kernix.VERSION

for name in ("major", "minor", "patch", "sub", "view"):
    assert raises(AttributeError, lambda: setattr(V, name, 1)), name
assert raises(AttributeError, lambda: setattr(V, "extra", 1))
assert raises(TypeError, version_type)
assert raises(TypeError, lambda: type("Sub", (version_type,), {}))
print("done")
"""


class ModuleVersion(unittest.TestCase):
    def test_version_attributes(self):
        result = support.run_python(VERSION_CHECKS)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.split(), ["done"])


if __name__ == "__main__":
    unittest.main()
