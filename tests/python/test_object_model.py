"""The object model under every bound type, run directly through the test-only _tabrix_objmodel module
over the stand-in object service: host binding and type validity, the wrapper slots, the type map and
its run-time typed results, the descriptors and method objects, and the module-init pattern."""

import contextlib
import ctypes
import enum
import gc
import io
import json
import os
import sys
import unittest
import weakref

from tests.python import clr_side, support

V = ctypes.c_void_p

THROW_TO_STRING, NULL_TO_STRING, THROW_HASH, THROW_EQUALS = 1, 2, 4, 8
ASSEMBLY = "WrpInterop.Orvane.Tabrix"
MISSING = -2146233069  # 0x80131513, as the module prints it


def testmods_folder():
    return os.environ.get("TABRIX_TESTMODS") or os.path.join(
        clr_side.ROOT, "build", "testmods", "python%d.%d" % sys.version_info[:2])


def setUpModule():
    global om, side, lib, free_instance, tree
    side = clr_side.clr_side()
    folder = testmods_folder()
    if folder not in sys.path:
        sys.path.insert(0, folder)
    import _tabrix_objmodel
    om = _tabrix_objmodel
    lib = ctypes.PyDLL(clr_side.ASSEMBLY)
    lib.tabrix_test_new_record.restype = V
    lib.tabrix_test_new_record.argtypes = [ctypes.c_char_p, ctypes.c_int32, ctypes.c_char_p, ctypes.c_int32,
                                           ctypes.c_int64, ctypes.c_uint32]
    lib.tabrix_test_type_key.restype = ctypes.c_int64
    lib.tabrix_test_type_key.argtypes = [V]
    lib.tabrix_test_type_name_calls.restype = ctypes.c_int64
    lib.tabrix_test_type_name_calls.argtypes = []
    free_instance = side.delegate(clr_side.EXCHANGE, "FreeInstance", None, V)
    # The tree registers its classes in the type map and gives them their marks.
    tree = om.build()


def record(type_name, text="", hash_code=0, key=0, flags=0, value_type=False):
    """A new handle of a stand-in test record."""
    handle = lib.tabrix_test_new_record(type_name.encode(), int(value_type), text.encode(), hash_code, key, flags)
    assert handle is not None
    return handle


def type_key(handle):
    return lib.tabrix_test_type_key(handle)


def name_calls():
    return lib.tabrix_test_type_name_calls()


def released(handle):
    return side.is_disposed(handle) == -1


@contextlib.contextmanager
def captured_stderr():
    """What is written as unraisable lands in sys.stderr on every interpreter."""
    kept, sys.stderr = sys.stderr, io.StringIO()
    try:
        yield sys.stderr
    finally:
        sys.stderr = kept


class LiveHandles(unittest.TestCase):
    def setUp(self):
        gc.collect()
        self.live_at_start = side.live_handles()

    def assertLive(self, delta):
        gc.collect()
        self.assertEqual(side.live_handles() - self.live_at_start, delta)


# ---- host binding and validity ----------------------------------------------------------------

VALIDITY_PROBE = """
import json, sys
sys.path.insert(0, %r)
import orvane.tabrix
import _tabrix_objmodel as om

def outcome(call):
    try:
        call()
    except TypeError as error:
        cause = error.__cause__
        return [str(error), None if cause is None else [type(cause).__name__, str(cause)],
                error.__context__ is cause]
    return "ok"

new = lambda cls: (lambda: cls.__new__(cls))
print(json.dumps({
    "hosts": {which: om.host_report(which) for which in "ABC"},
    "alpha": [outcome(new(om.Alpha)) for _ in range(2)],
    "alpha_hook": outcome(lambda: om.Alpha._is_assignable(None)),
    "beta": outcome(new(om.Beta)),
    "gamma": outcome(new(om.Gamma)),
    "gamma_first": om.Gamma._first(3, 4) if outcome(new(om.Gamma)) == "ok" else None,
}))
"""


def host_message(letter, method, status):
    return ("While initializing the host for the 'Orvane.Lynkfab.Interop.TestHost%s (Assembly=%s)' type, an "
            "error occurred - Method '%s' not found (error=%d)" % (letter, ASSEMBLY, method, status))


def run_validity(refusals):
    control = ";".join("refuse=Orvane.Lynkfab.Interop.TestHost%s" % refusal for refusal in refusals)
    result = support.run_python(VALIDITY_PROBE % testmods_folder(), env={"ORVANE_STANDIN_CONTROL": control})
    if result.returncode != 0:
        raise AssertionError(result.stderr)
    return json.loads(result.stdout)


CHAINED = "one or more refereced type is not initialized"


class HostValidity(unittest.TestCase):
    def test_first_and_last_method_missing(self):
        # A: its first method refused with a negative status; B: its last method with the runtime's.
        result = run_validity(["A:First@-5", "B:Last"])
        a_message, b_message = host_message("A", "First", -5), host_message("B", "Last", MISSING)
        self.assertEqual(result["hosts"]["A"], [True, a_message, [False, False, False]])
        self.assertEqual(result["hosts"]["B"], [True, b_message, [True, True, False]])
        self.assertEqual(result["hosts"]["C"], [False, "", [True, True, True]])
        # The type's own failure is not chained, even though a dependency failed too; the same
        # message comes on every use and from every entry point.
        self.assertEqual(result["alpha"], [[a_message, None, True]] * 2)
        self.assertEqual(result["alpha_hook"], [a_message, None, True])
        self.assertEqual(result["beta"], [b_message, None, True])
        self.assertEqual(result["gamma"], "ok")
        self.assertEqual(result["gamma_first"], 304)

    def test_dependency_failures_are_chained(self):
        cases = [
            (["B:Second"], "B", host_message("B", "Second", MISSING)),
            (["C:Last@0x80070002"], "C", host_message("C", "Last", -2147024894)),
            # Both dependencies failing: the first in order is reported.
            (["B:First", "C:First"], "B", host_message("B", "First", MISSING)),
        ]
        for refusals, failing, message in cases:
            with self.subTest(refusals=refusals):
                result = run_validity(refusals)
                self.assertFalse(result["hosts"]["A"][0])
                self.assertEqual(result["alpha"], [[CHAINED, ["TypeError", message], True]] * 2)
                self.assertEqual(result["alpha_hook"], [CHAINED, ["TypeError", message], True])
                own = result["beta"] if failing == "B" else result["gamma"]
                self.assertEqual(own, [message, None, True])


class HostForwarders(unittest.TestCase):
    def test_arguments_and_results_pass_unchanged(self):
        for a, b, expected in [(3, 4, 304), (-7, 5, -695), (0, -1, -1)]:
            self.assertEqual(om.Gamma._first(a, b), expected)

    def test_predicate_error_propagates(self):
        # A CLR error left pending by the predicate is raised, not answered as False.
        circle = om.Circle.__new__(om.Circle)  # a null handle
        with self.assertRaises(RuntimeError) as caught:
            om.Alpha._is_assignable(circle)
        self.assertIn("System.NullReferenceException", str(caught.exception))
        live = om.wrap(record("Orvane.Tabrix.Tests.Predicate"), om.Circle)
        self.assertIs(om.Alpha._is_assignable(live), True)
        self.assertIs(om.Alpha._is_assignable(object()), False)

    def test_usable_type_without_constructor(self):
        self.assertIsNone(om.handle_of(om.Alpha.__new__(om.Alpha)))
        with self.assertRaises(TypeError) as caught:
            om.Alpha()
        self.assertEqual(str(caught.exception), "type has no available constructor")
        with self.assertRaises(TypeError):
            class Derived(om.Circle):  # noqa: F841  (no wrapper type is an acceptable base)
                pass


# ---- the wrapper slots ----------------------------------------------------------------------------

class WrapperLifetime(LiveHandles):
    def test_handle_released_once_when_the_wrapper_dies(self):
        for cls, value_type in [(om.Circle, False), (om.Spot, True)]:
            with self.subTest(cls=cls.__name__):
                handle = record("Orvane.Tabrix.Tests.Life" + cls.__name__, value_type=value_type)
                wrapper = om.wrap(handle, cls)
                self.assertEqual(om.handle_of(wrapper), handle)
                self.assertLive(1)
                with captured_stderr() as errors:
                    del wrapper
                    self.assertLive(0)
                self.assertEqual(errors.getvalue(), "")  # no second release
                self.assertTrue(released(handle))

    def test_failed_new_releases_the_handle(self):
        handle = record("Orvane.Tabrix.Tests.Life")
        with self.assertRaises(RuntimeError) as caught:
            om.wrap(handle, om.Refuser)
        self.assertEqual(str(caught.exception), "no wrapper today")
        self.assertTrue(released(handle))
        self.assertLive(0)

    def test_declared_class_result(self):
        self.assertIsNone(om.wrap_declared(None, om.Circle))
        om.register("Orvane.Tabrix.Tests.Declared", om.Shape)
        wrapper = om.wrap_declared(record("Orvane.Tabrix.Tests.Declared"), om.Circle)
        self.assertIs(type(wrapper), om.Circle)  # no run-time lookup

    def test_failed_release_is_unraisable_and_keeps_a_pending_error(self):
        handle = record("Orvane.Tabrix.Tests.Life")
        free_instance(handle)
        with captured_stderr() as errors:
            pending = om.dealloc_with_pending(handle, om.Circle)
        self.assertIsInstance(pending, ValueError)
        self.assertEqual(str(pending), "kept")
        self.assertIn("System.InvalidOperationException", errors.getvalue())


class WrapperSlots(LiveHandles):
    def wrapper(self, cls=None, text="", hash_code=0, key=0, flags=0, type_name=None):
        value_type = cls is om.Spot
        type_name = type_name or ("Orvane.Tabrix.Tests.SlotValue" if value_type else "Orvane.Tabrix.Tests.Slot")
        return om.wrap(record(type_name, text, hash_code, key, flags, value_type), cls or om.Circle)

    def test_string_form(self):
        for cls in (om.Circle, om.Spot):
            with self.subTest(cls=cls.__name__):
                shown = self.wrapper(cls, text="a r\u00e9cord \U0001F600")
                self.assertEqual(repr(shown), "a r\u00e9cord \U0001F600")
                self.assertEqual(str(shown), repr(shown))
                silent = self.wrapper(cls, flags=NULL_TO_STRING)
                self.assertEqual(repr(silent), "<%s object at %#x>" % (cls.__module__ + "." + cls.__name__,
                                                                        id(silent)))
                failing = self.wrapper(cls, flags=THROW_TO_STRING)
                with self.assertRaises(RuntimeError) as caught:
                    repr(failing)
                self.assertIn("System.FormatException", str(caught.exception))

    def test_string_form_keeps_a_pending_error(self):
        text, pending = om.repr_with_pending(self.wrapper(text="fine"))
        self.assertEqual((text, type(pending), str(pending)), ("fine", ValueError, "kept"))
        with captured_stderr() as errors:
            text, pending = om.repr_with_pending(self.wrapper(flags=THROW_TO_STRING))
        self.assertEqual((text, type(pending)), (None, ValueError))
        self.assertIn("FormatCallbackException", errors.getvalue())
        self.assertIn("System.FormatException", errors.getvalue())

    def test_hash(self):
        cases = [(5, 5), (0, 0), (-1, -2), (-2, -2), (2 ** 31 - 1, 2 ** 31 - 1), (-2 ** 31, -2 ** 31)]
        for cls in (om.Circle, om.Spot):
            for code, expected in cases:
                with self.subTest(cls=cls.__name__, code=code):
                    self.assertEqual(hash(self.wrapper(cls, hash_code=code)), expected)
            with self.assertRaises(RuntimeError):
                hash(self.wrapper(cls, flags=THROW_HASH))

    def test_equality_goes_through_the_clr_side(self):
        for cls in (om.Circle, om.Spot):
            with self.subTest(cls=cls.__name__):
                a, b, c = (self.wrapper(cls, key=k) for k in (1, 1, 2))
                self.assertEqual((a == b, a != b, a == c, a != c), (True, False, False, True))
                self.assertFalse(a == None)  # noqa: E711  (a null handle passed to Equals)
                with self.assertRaises(TypeError):
                    a < b  # noqa: B015

    def test_equality_without_a_clr_call(self):
        # Equals raises on the CLR side, so each case that answers did not call it.
        touchy = self.wrapper(flags=THROW_EQUALS)
        self.assertTrue(touchy == touchy)
        self.assertFalse(touchy != touchy)

        class Fake(object):
            _orvane_clr_host = None  # a mark on a Python class does not make a wrapper

        for other in (1, "text", Fake(), om.Gamma):
            with self.subTest(other=other):
                self.assertFalse(touchy == other)
                self.assertTrue(touchy != other)
        with self.assertRaises(RuntimeError):
            touchy == self.wrapper(key=3)  # noqa: B015

    def test_same_object_equal_and_same_hash(self):
        handle = side.new_object("System.Object")
        boxer = side.delegate(clr_side.EXCHANGE, "BoxStcTarget", V, V)
        first, second = om.wrap(handle, om.Circle), om.wrap(boxer(handle), om.Circle)
        self.assertNotEqual(om.handle_of(first), om.handle_of(second))
        self.assertEqual(first, second)
        self.assertEqual(hash(first), hash(second))

    def test_get_type(self):
        for cls, type_name in [(om.Circle, "Orvane.Tabrix.Tests.Typed"), (om.Spot, "Orvane.Tabrix.Tests.TypedValue")]:
            with self.subTest(cls=cls.__name__):
                clr_type = self.wrapper(cls, type_name=type_name).get_type()
                self.assertEqual((type(clr_type).__module__, type(clr_type).__name__), ("orvane.mirrex", "Type"))
                self.assertEqual(side.type_object_name(om.mirrex_handle(clr_type)), type_name)
        with self.assertRaises(RuntimeError) as caught:
            om.Circle.__new__(om.Circle).get_type()
        self.assertIn("System.NullReferenceException", str(caught.exception))

    def test_recognising_the_module_objects(self):
        circle, spot = self.wrapper(), self.wrapper(om.Spot)
        self.assertEqual([om.is_this_module(o) for o in (circle, spot, 1, object(), om.Circle)], [0, 1, None, None, None])
        self.assertEqual([om.is_this_module_object(o) for o in (circle, spot)], [True, False])

    def test_handle_converters_honour_only_wrapper_types(self):
        circle, spot = self.wrapper(), self.wrapper(om.Spot)
        self.assertEqual(om.gen_handle(circle), (0, om.handle_of(circle)))
        self.assertEqual(om.gen_handle(spot), (1, om.handle_of(spot)))
        self.assertEqual(om.ref_handle(circle), om.handle_of(circle))
        self.assertIs(om.ref_handle(spot), False)

        class Fake(object):
            _orvane_clr_host = None

        class FakeStruct(object):
            _orvane_clr_host = Ellipsis

        mirrex_type = circle.get_type()  # a sibling object of the wrapper layout, but unmarked
        for other in (Fake(), FakeStruct(), mirrex_type, 7):
            with self.subTest(other=type(other).__name__):
                self.assertIsNone(om.gen_handle(other))
                self.assertIs(om.ref_handle(other), False)
        self.assertEqual(om.gen_handle(None), (-1, None))

    def test_length_and_iteration_capabilities(self):
        class Sized(object):
            def __len__(self):
                return 0

        class Indexed(object):
            def __getitem__(self, index):
                raise IndexError(index)

        cases = [([], True, True), ({}, True, True), ("ab", True, True), (iter([]), False, True),
                 (Sized(), True, False), (Indexed(), False, True), (1, False, False), (self.wrapper(), False, False)]
        for obj, length, iterable in cases:
            with self.subTest(obj=type(obj).__name__):
                self.assertEqual((om.has_length(obj), om.has_iter(obj)), (length, iterable))


# ---- the type map ---------------------------------------------------------------------------------

class TypeMap(LiveHandles):
    serial = 0

    def fresh_type(self, registered=None):
        """A CLR type name no lookup has seen yet, registered for `registered` when given."""
        TypeMap.serial += 1
        name = "Orvane.Tabrix.Tests.Run%d_%s" % (TypeMap.serial, self._testMethodName)
        if registered is not None:
            om.register(name, registered)
        return name

    def new(self, type_name, value_type=False, key=0):
        handle = record(type_name, value_type=value_type, key=key)
        return handle, type_key(handle)

    def test_module_classes_are_registered(self):
        for name, cls in [("Circle", om.Circle), ("Shape", om.Shape), ("Spot", om.Spot), ("Static", om.Static)]:
            self.assertIs(om.lookup("Orvane.Tabrix.Tests." + name), cls)
        self.assertIsNone(om.lookup("Orvane.Tabrix.Tests.IShapeLike"))
        name = self.fresh_type(om.Circle)
        om.register(name, om.Shape)
        self.assertIs(om.lookup(name), om.Shape)  # the later registration wins

    def test_interface_results_follow_the_implicit_interfaces(self):
        shape_name, spot_name, unknown = self.fresh_type(om.Shape), self.fresh_type(om.Spot), self.fresh_type()
        cases = [
            (shape_name, False, om.IShapeLike, om.Shape),  # Shape lists IShapeLike
            (shape_name, False, om.IListLike, om.IListLike),  # ... but not IListLike
            (spot_name, True, om.IListLike, om.Spot),
            (unknown, False, om.IShapeLike, om.IShapeLike),
        ]
        for type_name, value_type, declared, expected in cases:
            with self.subTest(type_name=type_name, declared=declared.__name__):
                handle, key = self.new(type_name, value_type)
                result = om.conv_ifc(handle, key, declared)
                self.assertIs(type(result), expected)
                self.assertEqual(om.handle_of(result), handle)
                del result
                self.assertLive(0)
        self.assertIsNone(om.conv_ifc(None, 0, om.IShapeLike))

    def test_record_lookups_ask_the_name_once_per_key(self):
        for registered in (om.Shape, None):  # a hit, and a miss that is remembered as well
            with self.subTest(registered=registered):
                type_name = self.fresh_type(registered)
                before = name_calls()
                results = [om.conv_ifc(*self.new(type_name) + (om.IShapeLike,)) for _ in range(3)]
                self.assertEqual(name_calls() - before, 1)
                self.assertEqual({type(r) for r in results}, {registered or om.IShapeLike})

    def test_write_callbacks(self):
        registered = self.fresh_type(om.Circle)
        before = name_calls()
        for _ in range(2):
            self.assertIs(type(om.write_tpo(*self.new(registered))), om.Circle)
            status, wrapper = om.try_write_tpo(*self.new(registered))
            self.assertEqual((status, type(wrapper)), (1, om.Circle))
            del wrapper
        self.assertEqual(name_calls() - before, 1)  # hits are cached

        unknown = self.fresh_type()
        before = name_calls()
        for _ in range(2):
            handle, key = self.new(unknown)
            with self.assertRaises(TypeError) as caught:
                om.write_tpo(handle, key)
            self.assertEqual(str(caught.exception), "unknown wrapper type")
            self.assertTrue(released(handle))
            handle, key = self.new(unknown)
            self.assertEqual(om.try_write_tpo(handle, key), (0, None))
            self.assertTrue(released(handle))
        self.assertEqual(name_calls() - before, 4)  # misses are not cached here

        refused = self.fresh_type(om.Refuser)
        handle, key = self.new(refused)
        with self.assertRaises(RuntimeError):
            om.try_write_tpo(handle, key)
        self.assertTrue(released(handle))
        self.assertLive(0)

    def test_collection_results(self):
        python_object = ["handed", "back"]
        # (converter, kind, registered type or None, declared, expected type)
        cases = [
            (om.conv_wps, 0, om.Shape, om.IShapeLike, om.Shape),
            (om.conv_wps, 0, om.Circle, om.IShapeLike, om.IShapeLike),  # Circle lists no interface
            (om.conv_wps, 1, om.Spot, om.IShapeLike, om.Spot),
            (om.conv_btp, 0, om.Circle, om.IListLike, om.IListLike),  # kind 0 takes the declared type
            (om.conv_btp, 1, om.Spot, om.IListLike, om.Spot),
            (om.conv_btp, 1, None, om.IListLike, om.IListLike),
            (om.conv_abs, 0, om.Circle, om.IShapeLike, om.Circle),  # no interface rule for streams
            (om.conv_abs, 1, om.Spot, om.IShapeLike, om.Spot),
            (om.conv_abs, 0, None, om.IShapeLike, om.IShapeLike),
        ]
        for convert, kind, registered, declared, expected in cases:
            with self.subTest(convert=convert.__name__, kind=kind, registered=registered):
                handle, key = self.new(self.fresh_type(registered), value_type=kind == 1)
                result = convert(kind, handle, key, declared)
                self.assertIs(type(result), expected)
                self.assertEqual(om.handle_of(result), handle)
                del result
                self.assertLive(0)
        for convert in (om.conv_wps, om.conv_btp, om.conv_abs):
            with self.subTest(convert=convert.__name__, kind=2):
                self.assertIs(convert(2, python_object, 0, om.IListLike), python_object)
                self.assertIsNone(convert(0, None, 0, om.IListLike))

    def test_value_enumerator_is_boxed_without_a_leak(self):
        type_name = self.fresh_type(om.Circle)  # registered, but Circle lists no interface
        value, key = self.new(type_name, value_type=True, key=7)
        result = om.conv_wps(1, value, key, om.IShapeLike)
        self.assertIs(type(result), om.IShapeLike)
        self.assertNotEqual(om.handle_of(result), value)
        self.assertTrue(released(value))  # the value handle is released once the box exists
        self.assertLive(1)
        self.assertEqual(result, om.wrap(record(type_name, value_type=True, key=7), om.Spot))
        del result
        self.assertLive(0)

    def test_variant_results(self):
        for code, expected in [(0, om.Circle), (1, om.Spot), (2, om.Spot)]:
            with self.subTest(code=code):
                handle = record("Orvane.Tabrix.Tests.Variant%d" % min(code, 1), value_type=code != 0)
                result = om.conv_vlarr(code, handle, om.Circle, om.Spot)
                self.assertIs(type(result), expected)
                self.assertEqual(om.handle_of(result), handle)
        self.assertIsNone(om.conv_vlarr(1, None, om.Circle, om.Spot))


# ---- descriptors and method objects ---------------------------------------------------------------

class Color(enum.IntEnum):
    RED = 1
    GREEN = 2


def setUpDescriptors():
    for name, form in [("get_type", "noargs"), ("take", "o"), ("call", "va")]:
        setattr(Color, name, om.instance_descr(Color, form))
    for name, form in [("_is_assignable", "o"), ("_type_of", "noargs"), ("_call", "va")]:
        setattr(Color, name, om.static_descr(Color, form))


class Descriptors(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        setUpDescriptors()

    def test_static_field(self):
        plain, documented = om.field_descr(om.Carrier), om.field_descr(om.Carrier, True)
        om.install(om.Carrier, "answer", plain)
        first = om.Carrier.answer
        self.assertEqual([om.Carrier.answer, om.Carrier().answer], [first + 1, first + 2])  # each read calls
        self.assertEqual(repr(plain), "<attribute 'answer' of '_tabrix_objmodel.Carrier' objects>")
        self.assertEqual((plain.__doc__, documented.__doc__), (None, "The answer, read anew."))
        with self.assertRaises(TypeError) as caught:
            plain.__get__(None, 5)
        self.assertEqual(str(caught.exception), "descriptor 'answer' needs a type, not 'int', as arg 2")
        self.assertIsInstance(plain.__get__(om.Carrier()), int)
        with self.assertRaises(TypeError):
            om.Carrier.answer = 1
        with self.assertRaises(TypeError):
            del om.Carrier.answer
        with self.assertRaises(AttributeError):
            om.Carrier().answer = 1
        self.assertIs(om.Carrier.__dict__["answer"], plain)

    def test_instance_method_through_a_member_and_the_class(self):
        self.assertEqual(Color.RED.get_type(), ("noargs", Color.RED))
        self.assertEqual(Color.get_type(Color.GREEN), ("noargs", Color.GREEN))
        self.assertEqual(Color.RED.take(5), ("o", Color.RED, 5))
        self.assertEqual(Color.take(Color.RED, 5), ("o", Color.RED, 5))
        self.assertEqual(Color.RED.call(1, k=2), ("va", Color.RED, (1,), {"k": 2}))
        self.assertEqual(Color.RED.call(), ("va", Color.RED, (), None))
        self.assertEqual(Color.call(Color.RED, 1, 2, 3), ("va", Color.RED, (1, 2, 3), None))
        self.assertEqual(Color.RED.get_type(**{}), ("noargs", Color.RED))

    def test_method_call_errors(self):
        doesnt_apply = "descriptor '%s' for 'Color' objects doesn't apply to a 'int' object"
        cases = [
            (lambda: Color.get_type(), "unbound method echo_noargs() needs a 'self' argument"),
            (lambda: Color.get_type(1), doesnt_apply % "echo_noargs"),
            (lambda: Color.get_type(Color.RED, 1), "echo_noargs() takes no arguments (1 given)"),
            (lambda: Color.RED.get_type(1), "echo_noargs() takes no arguments (1 given)"),
            (lambda: Color.RED.get_type(x=1), "echo_noargs() takes no keyword arguments"),
            (lambda: Color.RED.take(), "echo_o() takes exactly one argument (0 given)"),
            (lambda: Color.RED.take(1, x=1), "echo_o() takes no keyword arguments"),
            (lambda: Color.take(Color.RED), "echo_o() takes exactly one argument (0 given)"),
            (lambda: Color.take(Color.RED, 1, 2), "echo_o() takes exactly one argument (2 given)"),
            (lambda: Color.take(), "unbound method echo_o() needs a 'self' argument"),
            (lambda: Color.call(3, 1), doesnt_apply % "echo_va"),
            (lambda: Color._is_assignable(), "echo_o() takes exactly one argument (0 given)"),
            (lambda: Color._is_assignable(1, 2), "echo_o() takes exactly one argument (2 given)"),
            (lambda: Color.__dict__["get_type"].__get__(5, int), doesnt_apply % "echo_noargs"),
            (lambda: Color.__dict__["get_type"].__get__(None, 5),
             "descriptor 'echo_noargs' needs a type, not 'int', as arg 2"),
        ]
        for call, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(TypeError) as caught:
                    call()
                self.assertEqual(str(caught.exception), message)

    def test_static_method_is_one_object(self):
        self.assertIs(Color._is_assignable, Color.RED._is_assignable)
        self.assertEqual(Color._is_assignable(7), ("o", None, 7))
        self.assertEqual(Color.GREEN._type_of(), ("noargs", None))
        self.assertEqual(Color._call(1, k=2), ("va", None, (1,), {"k": 2}))
        self.assertEqual(repr(Color.__dict__["_is_assignable"]), "<method 'echo_o' of 'Color' objects>")

    def test_bound_method_objects(self):
        first, second, other = Color.RED.get_type, Color.RED.get_type, Color.GREEN.get_type
        self.assertIsNot(first, second)
        self.assertTrue(first == second and not first != second)
        self.assertEqual(hash(first), hash(second))
        self.assertTrue(first != other and not first == other)
        self.assertNotEqual(first, Color.RED.take)  # another C function
        self.assertEqual(Color.get_type, Color.get_type)  # unbound: both without instance
        self.assertFalse(first == 1)
        self.assertEqual(repr(first), "<extension method echo_noargs of Color object at %#x>" % id(Color.RED))
        self.assertEqual((first.__doc__, Color.RED.take.__doc__), ("Echoes its receiver.", None))
        self.assertIs(weakref.ref(first)(), first)
        self.assertTrue(gc.is_tracked(first))
        self.assertFalse(hasattr(first, "__self__"))

    def test_mixed_descriptor(self):
        mixed = om.mixed_descr(om.Carrier)
        om.install(om.Carrier, "mix", mixed)
        carrier = om.Carrier()
        self.assertEqual(om.Carrier.mix(), ("noargs", None))
        self.assertIs(om.Carrier.mix, om.Carrier.mix)
        self.assertEqual(carrier.mix(), ("other", carrier))
        self.assertEqual(repr(mixed), "<method 'echo_other' of '_tabrix_objmodel.Carrier' objects>")
        with self.assertRaises(TypeError):
            mixed.__get__(5, int)

    def test_descriptor_types(self):
        objects = [om.field_descr(om.Carrier), om.instance_descr(Color, "o"), om.static_descr(Color, "o"),
                   om.mixed_descr(om.Carrier), Color.RED.take]
        names = ["_FieldDescrType", "_InstanceMethodDescrType", "_StaticMethodDescrType", "_MixMethodDescrType",
                 "_MethodObjectType"]
        for obj, name in zip(objects, names):
            with self.subTest(name=name):
                self.assertEqual((type(obj).__module__, type(obj).__name__), ("orvane.tabrix", name))
                self.assertTrue(gc.is_tracked(obj))
                with self.assertRaises(TypeError):
                    type("Sub", (type(obj),), {})
                self.assertFalse(hasattr(type(obj), "__set__"))


# ---- the module-init pattern ----------------------------------------------------------------------

TREE = "_tabrix_objmodel.tree"


class ModuleInitPattern(unittest.TestCase):
    def test_tree(self):
        built = om.build()
        self.assertEqual(built.__name__, TREE)
        self.assertEqual(built.leaf.deep.__name__, TREE + ".leaf.deep")
        for name in (TREE, TREE + ".leaf", TREE + ".leaf.deep", TREE + ".sprout"):
            self.assertNotIn(name, sys.modules)
        own = {name for name in vars(built) if not name.startswith("__")}
        self.assertEqual(own, {"_FieldDescrType", "_MixMethodDescrType", "leaf", "sprout", "Color", "Circle",
                               "Shape", "Spot", "Static"})
        self.assertEqual(built._FieldDescrType.__name__, "_FieldDescrType")
        self.assertEqual(built._MixMethodDescrType.__name__, "_MixMethodDescrType")
        self.assertTrue(issubclass(built.Color, enum.IntEnum))
        self.assertEqual(int(built.Color.GREEN), 2)
        self.assertIs(built.Spot, om.Spot)

    def test_marks(self):
        cases = [(om.Circle, None, None), (om.Shape, None, {om.IShapeLike}), (om.Spot, Ellipsis, {om.IShapeLike, om.IListLike}),
                 (om.Static, None, None)]
        for cls, host, interfaces in cases:
            with self.subTest(cls=cls.__name__):
                own = cls.__dict__
                self.assertIs(own["_orvane_clr_host"], host)
                self.assertIs(own["_orvane_clr_castable_obj"], None)
                self.assertEqual(own.get("_additional_interfaces"), interfaces)
                self.assertEqual(own.get("_implicit_interfaces"), interfaces)
        self.assertEqual(type(om.Static.__dict__["answer"]).__name__, "_FieldDescrType")
        self.assertIsInstance(om.Static.answer, int)

    def test_failures(self):
        ti, mi = "Type initialization internal error", "Module initialization internal error"
        cases = [
            ("create", "%s (-1003) <%s>" % (mi, TREE), ValueError),
            # A failing child reports itself; its parent adds nothing.
            ("child_init", "%s (-1003) <%s.broken>" % (mi, TREE), ValueError),
            ("child_add", "%s (-1002) <%s,%s.sprout>" % (mi, TREE, TREE), UnicodeDecodeError),
            ("ready", "%s (-1015) <%s.Unreadyable>" % (ti, TREE), UnicodeDecodeError),
            ("enum_build", "%s (-1013) <%s.Color>" % (ti, TREE), ValueError),
            ("enum_add", "%s (-1014) <%s,%s.\ufffd>" % (ti, TREE, TREE), UnicodeDecodeError),
            ("class_add", "%s (-1014) <%s,%s.Circle>" % (ti, TREE, TREE), UnicodeDecodeError),
            ("additional", "%s (-1017) <%s.Shape>" % (ti, TREE), TypeError),
            ("implicit", "%s (-1018) <%s.Shape>" % (ti, TREE), TypeError),
            ("host", "%s (-1016) <%s.Circle>" % (ti, TREE), TypeError),
            ("castable", "%s (-1021) <%s.Circle>" % (ti, TREE), TypeError),
            ("installer", "%s (-1020) <%s.Static,answer>" % (ti, TREE), RuntimeError),
        ]
        for fault, message, cause in cases:
            with self.subTest(fault=fault):
                with self.assertRaises(ImportError) as caught:
                    om.build(fault)
                error = caught.exception
                self.assertEqual(str(error), message)
                self.assertIsInstance(error.__cause__, cause)
                self.assertIs(error.__context__, error.__cause__)
        # Types readied and marks set before a failure stay: the next build succeeds.
        self.assertIs(om.build().Circle, om.Circle)


if __name__ == "__main__":
    unittest.main()
