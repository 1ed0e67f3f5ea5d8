"""The runtime start-up step of the module entry: binding of the exchange and object services, the
hand-over of the callbacks, and the module the entry returns. Each start-up in a fresh interpreter."""

import ast
import os
import shutil
import sys
import tempfile
import unittest

from tests.python import clr_side, support

EXCHANGE = "Orvane.Lynkfab.Interop.ExchangeHost"
OBJECT = "Orvane.Lynkfab.Interop.ObjectHost"
MISSING_METHOD = -2146233069  # 0x80131513
TYPE_LOAD = -2146233054  # 0x80131522


def binding_message(cls, method, status):
    return ("While initializing the host for the '%s (Assembly=WrpInterop.Orvane.Tabrix)' type, an error "
            "occurred - Method '%s' not found (error=%d)" % (cls, method, status))


class StartupTestCase(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="tabrix-startup-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.log = os.path.join(self.tmp, "hosting.log")

    def run_ok(self, code, *directives):
        env = {"ORVANE_STANDIN_CONTROL": ";".join(("log=" + self.log,) + directives)}
        result = support.run_python(code, env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result

    def log_lines(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return f.read().splitlines()

    def service_calls(self):
        """Delegate requests of the two services and the hand-over, in order: ('bind', class, method,
        status) and ('handover', method)."""
        calls = []
        for line in self.log_lines():
            words = line.split()
            if words[0] == "create_delegate" and words[2] in (EXCHANGE, OBJECT):
                calls.append(("bind", words[2].rsplit(".", 1)[1], words[3], int(words[4])))
            elif words[0] == "handover":
                calls.append(("handover", words[1]))
        return calls


class ServiceBinding(StartupTestCase):
    """A service class that lacks a method fails the import with -1007, chained to the TypeError of
    the binding message; the interpreter goes on."""

    CODE = support.REPORT_IMPORT_ERROR + """
for attempt in (1, 2):
    try:
        import orvane.tabrix
        print("LOADED")
    except ImportError as error:
        report(error)
        cause = error.__cause__
        print("CHAINED:", cause is error.__context__, error.__suppress_context__)
print("ALIVE")
"""

    CASES = [
        # refusals, class and method named, status
        (["%s:BoxStcTarget@0x80131513" % EXCHANGE], EXCHANGE, "BoxStcTarget", MISSING_METHOD),
        # Both string builders missing: the unraisable one binds first.
        (["%s:SetPyStrBuilderCallback@0x80131513" % EXCHANGE,
          "%s:SetPyUnraisableStrBuilderCallback@0x80131513" % EXCHANGE],
         EXCHANGE, "SetPyUnraisableStrBuilderCallback", MISSING_METHOD),
        (["%s@0x80131522" % EXCHANGE], EXCHANGE, "GetTypeName", TYPE_LOAD),
        # Never called by the module, bound all the same.
        (["%s:IsTypeOf@0x80131513" % OBJECT], OBJECT, "IsTypeOf", MISSING_METHOD),
        (["%s:Dispose@-5" % OBJECT], OBJECT, "Dispose", -5),
    ]

    def test_missing_service_methods(self):
        for refusals, cls, method, status in self.CASES:
            with self.subTest(refusals=refusals):
                if os.path.exists(self.log):
                    os.remove(self.log)
                out = self.run_ok(self.CODE, *["refuse=" + r for r in refusals]).stdout.splitlines()
                failure = [
                    "IMPORT: One or more errors occurred while loading the module 'orvane.tabrix' (-1007)",
                    "CAUSE: TypeError " + binding_message(cls, method, status),
                    "CHAINED: True True",
                ]
                # A second attempt runs the start-up again and fails the same way: the object service
                # keeps the state of its one binding.
                self.assertEqual(out, failure + failure + ["ALIVE"])

    def test_binding_stops_at_the_first_missing_method(self):
        self.run_ok(self.CODE, "refuse=%s:InitServices@0x80131513" % EXCHANGE)
        calls = self.service_calls()
        # Two attempts, each up to the refused method; nothing is handed over, no object method bound.
        attempt = [("bind", "ExchangeHost", m, 0) for m in clr_side.EXCHANGE_METHODS[:13]]
        attempt.append(("bind", "ExchangeHost", "InitServices", MISSING_METHOD))
        self.assertEqual(calls, attempt + attempt)

    def test_object_service_binds_once_after_the_handover(self):
        self.run_ok(self.CODE, "refuse=%s:GetStcType@0x80131513" % OBJECT)
        calls = self.service_calls()
        object_binds = [c for c in calls if c[:2] == ("bind", "ObjectHost")]
        self.assertEqual([c[2] for c in object_binds], clr_side.OBJECT_METHODS[:10])
        # Both attempts bind the exchange service and hand over; the object service is bound once.
        self.assertEqual(sum(c == ("handover", "InitServices") for c in calls), 2)
        self.assertLess(calls.index(("handover", "InitServices")), calls.index(object_binds[0]))


class Handover(StartupTestCase):
    def test_binding_and_handover_order(self):
        self.run_ok("import orvane.tabrix")
        expected = ([("bind", "ExchangeHost", m, 0) for m in clr_side.EXCHANGE_METHODS] +
                    [("handover", m) for m in clr_side.HANDOVER] +
                    [("bind", "ObjectHost", m, 0) for m in clr_side.OBJECT_METHODS])
        self.assertEqual(self.service_calls(), expected)

    def test_handed_over_pointers_and_tables(self):
        code = """
import ctypes, orvane.tabrix
from tests.python import clr_side
side = clr_side.clr_side()
print(side.handover_log().decode())
for method in clr_side.HANDOVER[:-1]:
    print(method, side.handed_over(method.encode()) is not None)
static = side.pointers(side.handed_over(b"SetPyStaticCallbacks"), 9)
print("static", len(set(static)), None in static)
print("read slot 0", side.pointers(static[0], 1)[0] is not None)
generic = side.pointers(side.handed_over(b"SetPyGenericCallbacks"), 178)
print("generic", len(set(generic)), None in generic)
api = side.pointers(side.handed_over(b"SetPyObjApiCallbacks"), 3)
print("obj api", None in api)
"""
        result = support.run_python(code, env={"PYTHONPATH": support.STAGE + os.pathsep + clr_side.ROOT})
        self.assertEqual(result.returncode, 0, result.stderr)
        out = result.stdout.splitlines()
        self.assertEqual(out[0], ",".join(clr_side.HANDOVER))
        self.assertEqual(out[1:10], ["%s True" % m for m in clr_side.HANDOVER[:-1]])
        self.assertEqual(out[10:], ["static 9 False", "read slot 0 True", "generic 178 False", "obj api False"])


class RootModule(unittest.TestCase):
    def test_module_and_exported_data(self):
        code = """
import ctypes, sys, orvane.tabrix as m
print(m.__name__, type(m).__name__)
print(sorted(n for n in vars(m) if not n.startswith("__")))
lib = ctypes.CDLL(m.__file__)
print(ctypes.c_char_p.in_dll(lib, "HostNotReady").value.decode())
print(ctypes.c_char_p.in_dll(lib, "OrvaneDomainName").value.decode())
print(ctypes.c_void_p.in_dll(lib, "PyShCastOpResult_New").value is not None)
for name in %r:
    value = ctypes.py_object.in_dll(lib, name).value
    print(name, repr(value), value is sys.intern(value))
""" % [name for name, _ in IDENTIFIERS]
        result = support.run_python(code)
        self.assertEqual(result.returncode, 0, result.stderr)
        out = result.stdout.splitlines()
        self.assertEqual(out[0], "orvane.tabrix module")
        # The version pair and its type, beside the module tree (test_bindings.py checks the tree).
        self.assertLessEqual({"VERSION", "_BACKWARD_COMPATIBILITY_THRESHOLD", "_ModuleVersionType"},
                             set(ast.literal_eval(out[1])))
        self.assertEqual(out[2:5], ["CLR Host is not ready", "OrvaneCLRHostDomain", "True"])
        self.assertEqual(out[5:], ["%s %r True" % pair for pair in IDENTIFIERS])

    def test_collector_left_as_it_was(self):
        # The cyclic collector waits while the tree is built; the import leaves it on or off, and the
        # objects a process froze itself frozen (the tree then stays in the generations).
        code = """
import gc
if not %r: gc.disable()
can_freeze = hasattr(gc, "freeze")
if %r and can_freeze:
    gc.freeze()
before = gc.get_freeze_count() if can_freeze else 0
import orvane.tabrix
print(gc.isenabled(), (gc.get_freeze_count() if can_freeze else 0) == before)
"""
        for enabled in (True, False):
            for frozen in (False, True):
                with self.subTest(enabled=enabled, frozen=frozen):
                    result = support.run_python(code % (enabled, frozen))
                    self.assertEqual((result.returncode, result.stdout.split()), (0, [str(enabled), "True"]),
                                     result.stderr)

    @unittest.skipUnless(sys.version_info >= (3, 8), "gc.get_objects takes a generation from 3.8")
    def test_tree_lands_in_the_oldest_generation(self):
        # No young collection walks the tree after the import: it is in the oldest generation at once.
        code = """
import gc, orvane.tabrix as m
print(len(gc.get_objects(0)) < 500, any(o is m.SaveFormat for o in gc.get_objects(2)),
      any(o is m.charts.ChartType for o in gc.get_objects(2)))
"""
        result = support.run_python(code)
        self.assertEqual((result.returncode, result.stdout.split()), (0, ["True"] * 3), result.stderr)


IDENTIFIERS = [
    ("PyWrpIdStr_Empty", ""), ("PyWrpIdRawIo_Write", "write"), ("PyWrpIdRawIo_ReadInto", "readinto"),
    ("PyWrpIdRawIo_Seek", "seek"), ("PyWrpIdRawIo_Flush", "flush"), ("PyWrpIdRawIo_Close", "close"),
    ("PyWrpIdRawIo_Closed", "closed"), ("PyWrpIdRawIo_Readable", "readable"),
    ("PyWrpIdRawIo_Writable", "writable"), ("PyWrpIdRawIo_Seekable", "seekable"), ("PyWrpIdRawIo_Tell", "tell"),
    ("PyWrpIdMarkattr_OrvaneClrHost", "_orvane_clr_host"),
    ("PyWrpIdMarkattr_OrvaneClrCastableObj", "_orvane_clr_castable_obj"),
    ("PyWrpIdMarkattr_ExternalAncestor", "_external_ancestor"),
    ("PyWrpIdMarkattr_AdditionalInterfaces", "_additional_interfaces"),
    ("PyWrpIdMarkattr_ImplicitInterfaces", "_implicit_interfaces"), ("PyWrpIdTypeName_IntEnum", "IntEnum"),
    ("PyWrpIdTypeName_Enum", "Enum"), ("PyWrpIdTypeName_Uuid", "UUID"), ("PyWrpIdTypeName_Decimal", "Decimal"),
    ("PyWrpIdTypeName_DecimalTuple", "DecimalTuple"), ("PyWrpIdTypeName_RawIOBase", "RawIOBase"),
    ("PyWrpIdTypeName_BufferedIOBase", "BufferedIOBase"), ("PyWrpIdTypeName_BufferStream", "BufferStream"),
    ("PyWrpIdTypeName_DateTime", "datetime"), ("PyWrpIdTypeName_TimeZone", "timezone"),
    ("PyWrpIdUuid_BytesLe", "bytes_le"), ("PyWrpIdDecimal_Exponent", "exponent"), ("PyWrpIdDecimal_Sign", "sign"),
    ("PyWrpIdDecimal_Digits", "digits"), ("PyWrpIdDecimal_AsTuple", "as_tuple"),
    ("PyWrpIdDateTime_Tzinfo", "tzinfo"), ("PyWrpIdDateTime_UtcOffset", "utcoffset"),
    ("PyWrpIdDateTime_Utc", "utc"), ("PyWrpIdList_Extend", "extend"), ("PyWrpIdList_Pop", "pop"),
    ("PyWrpIdList_Clear", "clear"), ("PyWrpIdList_Remove", "remove"), ("PyWrpIdList_Index", "index"),
    ("PyWrpIdTraceBack_FormatException", "format_exception"),
    ("PyWrpIdTraceBack_FormatExceptionOnly", "format_exception_only"),
    ("PyWrpIdTraceBack_FormatExceptionWarning", "FormatCallbackException"),
    ("PyWrpIdTraceBack_Unknown", "<unknown>"), ("PyWrpIdType_Qualname", "__qualname__"),
    ("PyWrpIdWeakref_Finalize", "finalize"), ("PyWrpIdOwn_Version", "VERSION"),
    ("PyWrpIdOwn_BackwardCompatibilityThreshold", "_BACKWARD_COMPATIBILITY_THRESHOLD"),
    ("PyWrpIdCastMeth_TypeOf", "_type_of"), ("PyWrpIdCastMeth_AsUniEnum", "_as_uni_enum"),
]


if __name__ == "__main__":
    unittest.main()
