"""Type mark attributes, the handle converters that read them, and the chaining of error texts that are
never formats. Run directly on static test types of the test-only start-up probe."""

import unittest

from tests.python import clr_side


def setUpModule():
    global probe
    probe = clr_side.startup_probe()
    probe.intern()


KEYS = {"host": "_orvane_clr_host", "castable": "_orvane_clr_castable_obj",
        "additional": "_additional_interfaces", "implicit": "_implicit_interfaces",
        "external": "_external_ancestor"}


class MarkTestCase(unittest.TestCase):
    def setUp(self):
        # Static types keep what is stored in them: every test starts from unmarked types.
        self.clear_marks()
        self.addCleanup(self.clear_marks)

    @staticmethod
    def clear_marks():
        for type_ in (probe.Ref, probe.Struct, probe.Plain, probe.Derived, probe.InterfaceA, probe.InterfaceB):
            for key, name in KEYS.items():
                if name in type_.__dict__:
                    probe.set_raw(type_, key, None, True)


class HostMark(MarkTestCase):
    def test_reference_and_value_types(self):
        probe.set_host(probe.Ref, False)
        probe.set_host(probe.Struct, True)
        self.assertIs(probe.Ref._orvane_clr_host, None)
        self.assertIs(probe.Struct._orvane_clr_host, Ellipsis)
        ref, value = probe.Ref(0x1230), probe.Struct(0x4560)
        self.assertEqual(probe.is_refobj(ref), (True, False))
        self.assertEqual(probe.is_refobj(value), (False, False))
        self.assertEqual(probe.is_instance(ref), (True, 0))
        self.assertEqual(probe.is_instance(value), (True, 1))

    def test_no_mark_answers_false_and_leaves_the_flag(self):
        probe.set_host(probe.Ref, False)

        class PythonClass:
            _orvane_clr_host = None  # a class attribute of a Python class holds no handle

        for value in (probe.Plain(1), probe.Derived(1), 5, "text", PythonClass(), PythonClass, probe.Ref):
            with self.subTest(value=value):
                self.assertEqual(probe.is_refobj(value), (False, False))
                self.assertEqual(probe.is_instance(value), (False, -7))

    def test_other_values_do_not_count(self):
        for mark in (5, "None", True, (), frozenset()):
            with self.subTest(mark=mark):
                probe.set_raw(probe.Ref, "host", mark)
                self.assertEqual(probe.is_refobj(probe.Ref(1)), (False, False))
                self.assertEqual(probe.is_instance(probe.Ref(1)), (False, -7))

    def test_castable_and_external_ancestor(self):
        probe.set_castable(probe.Ref, None)
        probe.set_castable(probe.Struct, Ellipsis)
        self.assertIs(probe.Ref.__dict__["_orvane_clr_castable_obj"], None)
        self.assertIs(probe.Struct.__dict__["_orvane_clr_castable_obj"], Ellipsis)
        probe.set_external_ancestor(probe.Ref, probe.Plain)
        self.assertEqual(probe.has_external_ancestor(probe.Ref(1), probe.Plain), (True, False))
        self.assertEqual(probe.has_external_ancestor(probe.Ref(1), probe.Struct), (False, False))
        # Own dictionary only: the derived type does not inherit the mark.
        self.assertEqual(probe.has_external_ancestor(probe.Derived(1), probe.Plain), (False, False))
        self.assertEqual(probe.has_external_ancestor(5, probe.Plain), (False, False))


class InterfaceMarks(MarkTestCase):
    def test_sets_are_stored_and_replaced(self):
        probe.set_interfaces("additional", probe.Ref, probe.InterfaceA)
        probe.set_interfaces("implicit", probe.Ref, probe.InterfaceA, probe.InterfaceB)
        self.assertEqual(probe.Ref._additional_interfaces, {probe.InterfaceA})
        self.assertIs(type(probe.Ref._additional_interfaces), set)
        self.assertEqual(probe.Ref._implicit_interfaces, {probe.InterfaceA, probe.InterfaceB})
        probe.set_interfaces("additional", probe.Ref, probe.InterfaceB)
        self.assertEqual(probe.Ref._additional_interfaces, {probe.InterfaceB})
        probe.set_interfaces("additional", probe.Ref)
        self.assertEqual(probe.Ref._additional_interfaces, set())

    def test_membership(self):
        probe.set_interfaces("additional", probe.Ref, probe.InterfaceA)
        probe.set_interfaces("implicit", probe.Ref, probe.InterfaceB)
        ref = probe.Ref(1)
        self.assertEqual(probe.contains_additional(ref, probe.InterfaceA), (True, False))
        self.assertEqual(probe.contains_additional(ref, probe.InterfaceB), (False, False))
        self.assertEqual(probe.contains_implicit(probe.Ref, probe.InterfaceB), (True, False))
        self.assertEqual(probe.contains_implicit(probe.Ref, probe.InterfaceA), (False, False))
        # Own dictionary only.
        self.assertEqual(probe.contains_additional(probe.Derived(1), probe.InterfaceA), (False, False))
        self.assertEqual(probe.contains_implicit(probe.Derived, probe.InterfaceB), (False, False))
        self.assertEqual(probe.contains_additional(5, probe.InterfaceA), (False, False))

    def test_only_sets_count(self):
        class SetOfTypes(set):
            pass

        class Unhashable:
            __hash__ = None

        cases = [
            (frozenset({probe.InterfaceA}), False),
            ([probe.InterfaceA], False),
            ({probe.InterfaceA: 1}, False),
            (probe.InterfaceA, False),
            (SetOfTypes({probe.InterfaceA}), True),
        ]
        for mark, found in cases:
            with self.subTest(mark=mark):
                probe.set_raw(probe.Ref, "additional", mark)
                self.assertEqual(probe.contains_additional(probe.Ref(1), probe.InterfaceA), (found, False))
        # A membership test that fails is cleared and answers false.
        probe.set_raw(probe.Ref, "additional", {probe.InterfaceA})
        self.assertEqual(probe.contains_additional(probe.Ref(1), Unhashable()), (False, False))


class HandleConverters(MarkTestCase):
    def setUp(self):
        super().setUp()
        probe.set_host(probe.Ref, False)
        probe.set_host(probe.Struct, True)

    def test_reference_handle(self):
        self.assertEqual(probe.refobj_handle(probe.Ref(0xABC0)), 0xABC0)
        self.assertEqual(probe.refobj_handle(probe.Ref()), 0)
        for value in (probe.Struct(0xABC0), probe.Plain(0xABC0), probe.Derived(0xABC0), None, 5):
            with self.subTest(value=value):
                self.assertIsNone(probe.refobj_handle(value))

    def test_general_handle(self):
        # (value, allow None) -> (converted, code, payload), the record preset to code 9, payload 0x7777.
        cases = [
            (probe.Ref(0xA0), False, (True, 0, 0xA0)),
            (probe.Struct(0xB0), False, (True, 1, 0xB0)),
            (probe.Ref(0xA0), True, (True, 0, 0xA0)),
            (probe.Struct(0xB0), True, (True, 1, 0xB0)),
            (None, True, (True, 9, 0)),
            (None, False, (False, 9, 0x7777)),
            (probe.Plain(0xC0), True, (False, 9, 0x7777)),
            ("text", True, (False, 9, 0x7777)),
        ]
        for value, allow_none, expected in cases:
            with self.subTest(value=value, allow_none=allow_none):
                self.assertEqual(probe.gen_handle(value, allow_none), expected)


class ChainOrFormat(unittest.TestCase):
    TEXT = "100%s of %d items in %U"  # never used as a format

    def test_text_raised_as_it_stands(self):
        with self.assertRaises(ValueError) as caught:
            probe.chain_or_format(ValueError, self.TEXT)
        self.assertEqual(str(caught.exception), self.TEXT)
        self.assertIsNone(caught.exception.__cause__)
        self.assertIsNone(caught.exception.__context__)

    def test_chained_to_the_pending_error(self):
        pending = KeyError("first")
        with self.assertRaises(ImportError) as caught:
            probe.chain_or_format(ImportError, self.TEXT, pending)
        error = caught.exception
        self.assertEqual(str(error), self.TEXT)
        self.assertIs(error.__cause__, pending)
        self.assertIs(error.__context__, pending)
        self.assertTrue(error.__suppress_context__)


if __name__ == "__main__":
    unittest.main()
