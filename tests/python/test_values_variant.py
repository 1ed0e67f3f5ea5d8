"""Untyped (variant) values: the code chosen for each kind of Python value, in the order of the tests,
and the payload handed over, through the probe."""

import array
import collections
import datetime as dt
import decimal
import enum
import os
import unittest
import uuid

from tests.modules.values_support import CaseTableMixin, Raises, probe
from tests.python import support

P = probe()
UNKNOWN = Raises(TypeError, "unknown variant type")


class Color(enum.IntEnum):
    RED = 1


class StrSub(str):
    pass


class BytesSub(bytes):
    pass


class ByteArraySub(bytearray):
    pass


class FloatSub(float):
    pass


class DateTimeSub(dt.datetime):
    pass


class ListSub(list):
    pass


class TupleSub(tuple):
    pass


class DerivedRefWrapper(P.RefWrapper):
    """A Python subclass: the host mark sits on its base only, so it is not a CLR wrapper."""


class Word(object):
    """A host mark on classes written in Python, each instance holding an object where a wrapper holds
    its handle: whatever the mark's form, the word is never sent as a handle."""
    __slots__ = ("word",)

    def __init__(self):
        self.word = object()


class MarkedRef(Word):
    __slots__ = ()
    _orvane_clr_host = None


class MarkedValue(Word):
    __slots__ = ()
    _orvane_clr_host = Ellipsis


class MarkedProperty(Word):
    __slots__ = ()
    _orvane_clr_host = property(lambda self: None)


class NoneDescriptor(object):
    def __get__(self, instance, owner):
        return None

    def __set__(self, instance, value):
        raise AttributeError("read-only")


class MarkedDescriptor(Word):
    __slots__ = ()
    _orvane_clr_host = NoneDescriptor()


class MarkedMeta(type):
    _orvane_clr_host = None


MarkedByMetaclass = MarkedMeta("MarkedByMetaclass", (Word,), {"__slots__": ()})


class RaisingClass(object):
    @property
    def __class__(self):
        raise RuntimeError("no class today")


Point = collections.namedtuple("Point", "x y")


class VariantCodes(CaseTableMixin, unittest.TestCase):
    def test_codes_in_test_order(self):
        def code_and_payload(value):
            code, payload = P.variant(value)
            if code in (1, 2):
                return code, payload  # the handle
            self.assertIs(payload, value)  # the object itself, not a copy
            return code

        self.run_cases(code_and_payload, [
            (None, 0),
            (P.RefWrapper(0x1234), (1, 0x1234)),
            (P.StructWrapper(0x5678), (2, 0x5678)),
            ("text", 3), (StrSub("s"), 3), ("", 3),
            (b"x", 4), (BytesSub(b"x"), 4), (bytearray(b"x"), 4), (ByteArraySub(b"x"), 4), (memoryview(b"x"), 4),
            (True, 5), (False, 5),
            (1, 6), (2 ** 100, 6), (Color.RED, 6),
            (1.5, 7), (FloatSub(0.5), 7),
            (decimal.Decimal("1.5"), 8),
            (decimal.Decimal("1.5").as_tuple(), 9),  # a tuple subclass, tested before tuples
            (dt.datetime(2024, 1, 1), 10), (DateTimeSub(2024, 1, 1), 10),  # before date, which it also is
            (dt.date(2024, 1, 1), 11),
            (dt.time(12), 12),
            (dt.timedelta(1), 13),
            (uuid.UUID(int=1), 14),
            ([], 15), ([1, "a"], 15),
            ((), 16), ((1,), 16),
        ])

    def test_unknown_values(self):
        self.run_cases(P.variant, [
            (Point(1, 2), UNKNOWN),
            (ListSub(), UNKNOWN),
            (TupleSub(), UNKNOWN),
            (set(), UNKNOWN),
            ({}, UNKNOWN),
            (array.array("b", b"x"), UNKNOWN),
            (object(), UNKNOWN),
            (1j, UNKNOWN),
            (P.RefWrapper(0), UNKNOWN),  # a wrapper whose handle is still null
            (P.StructWrapper(0), UNKNOWN),
            (DerivedRefWrapper(0x10), UNKNOWN),
            (P.UnmarkedWrapper(0x10), UNKNOWN),
            (RaisingClass(), Raises(RuntimeError, "no class today")),
        ])

    def test_a_python_class_is_never_a_wrapper(self):
        marked = [MarkedRef(), MarkedValue(), MarkedProperty(), MarkedDescriptor(), MarkedByMetaclass()]
        self.assertIsNone(MarkedByMetaclass._orvane_clr_host)
        self.run_cases(P.variant, [(value, UNKNOWN) for value in marked] + [
            (MarkedRef, UNKNOWN),  # the class itself
            (DerivedRefWrapper(0x10), UNKNOWN),
        ])

    def test_a_marked_python_object_is_not_put_in_a_cell(self):
        # Through the module proper: the same TypeError, and the cell keeps its value; a real wrapper
        # does reach the CLR side, whose refusal names its type.
        import orvane.tabrix as t
        cells = t.Workbook().worksheets.get(0).duvov
        cell = cells.get("A1")
        cell.value = 5
        for value in (MarkedRef(), MarkedValue(), MarkedProperty(), MarkedDescriptor(), MarkedByMetaclass()):
            with self.subTest(value=type(value).__name__):
                with self.assertRaisesRegex(TypeError, "^unknown variant type$"):
                    cell.value = value
                self.assertEqual(cell.value, 5)
        with self.assertRaisesRegex(RuntimeError, "A value of type Orvane.Tabrix.Cell cannot be put in a cell"):
            cell.value = cells.get("B1")
        with self.assertRaisesRegex(TypeError, "not an acceptable base type"):
            type("CellSubclass", (t.Cell,), {})

    def test_unknown_to_clr_takes_the_handle_untested(self):
        self.assertEqual(P.unknown_to_clr(P.RefWrapper(0x42)), (1, 0x42))
        self.assertEqual(P.unknown_to_clr(P.UnmarkedWrapper(0x43)), (1, 0x43))

    def test_standard_types_are_imported_only_when_needed(self):
        # decimal cannot be imported in this process: the earlier kinds still convert, the later ones
        # fail with the import error (and so do integer arguments that need decimal).
        code = """
            import sys
            sys.path.insert(0, %r)
            sys.modules["decimal"] = None
            import _tabrix_probe as P
            print(P.variant(None), P.variant(True), P.variant(7), P.variant(2.5), P.arg("Int32", 3.5))
            for call in (lambda: P.variant("x"), lambda: P.arg("Int32", "x"), lambda: P.arg("Decimal", 1)):
                try:
                    call()
                except ImportError as error:
                    print(type(error).__name__, error, "<-", isinstance(error.__cause__, ImportError))
        """ % os.path.dirname(P.__file__)
        result = support.run_python(code)
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.splitlines()
        self.assertEqual(lines[0], "(0, None) (5, True) (6, 7) (7, 2.5) 3")
        expected = ("ImportError Unable to import the specified module decimal. The module not found or errors "
                    "occurred while initializing it. <- True")
        self.assertEqual(lines[1:], [expected] * 3)

    def test_an_imported_standard_module_is_read_from_sys_modules(self):
        # A finished import is taken from sys.modules without the import machinery (the spy on
        # __import__ sees nothing); a module still initializing, an entry that is not a module and a
        # missing or replaced entry go through the full import. Attributes are read anew each time.
        code = """
            import builtins, datetime, decimal, sys, types, uuid
            sys.path.insert(0, %r)
            import _tabrix_probe as P
            real_import, asked = builtins.__import__, []
            def spy(name, *args, **kwargs):
                asked.append(name)
                return real_import(name, *args, **kwargs)
            def run(value):
                del asked[:]
                builtins.__import__ = spy
                try:
                    result = P.variant(value)[0]
                except ImportError:
                    result = "ImportError"
                finally:
                    builtins.__import__ = real_import
                print(result, sorted(set(asked) & {"datetime", "decimal", "uuid"}))
            class Fake(object):
                pass
            decimal.__spec__._initializing = True
            run("x")
            decimal.__spec__._initializing = False
            run("x")
            run(datetime.date(2020, 1, 1))
            decimal.Decimal, real = Fake, decimal.Decimal
            run(Fake())
            decimal.Decimal = real
            sys.modules["uuid"] = types.SimpleNamespace(UUID=Fake)
            run(Fake())
            class Lazy(types.ModuleType):
                UUID = property(lambda self: Fake)
            sys.modules["uuid"] = lazy = Lazy("uuid")
            lazy.__dict__["UUID"] = str  # the property wins, as for any attribute read
            run(Fake())
            sys.modules["uuid"] = uuid
            del sys.modules["decimal"]
            run("x")
            sys.modules["datetime"] = None
            run("x")
            sys.modules["datetime"] = datetime
            run(datetime.date(2020, 1, 1))
        """ % os.path.dirname(P.__file__)
        result = support.run_python(code)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.splitlines(), [
            "3 ['decimal']", "3 []", "11 []", "8 []", "14 ['uuid']", "14 []", "3 ['decimal']",
            "ImportError ['datetime']", "11 []",
        ])

    def test_changes_between_calls_are_seen(self):
        # After repeated calls, each change is seen on the next one: an entry of sys.modules or of a
        # module's dict, a module made an instance of a subclass, the datetime capsule replaced, and a
        # metaclass whose __instancecheck__ decides.
        code = """
            import abc, datetime, decimal, sys, types, uuid
            sys.path.insert(0, %r)
            import _tabrix_probe as P
            def run(value):
                for _ in range(3):
                    try:
                        result = P.variant(value)[0]
                    except Exception as error:
                        result = type(error).__name__
                print(result, end=" ")
            class Fake(object):
                pass
            class Checked(type):
                def __instancecheck__(cls, value):
                    return isinstance(value, str)
            class Registered(abc.ABC):
                pass
            Registered.register(str)
            run("x"); run(Fake())
            other = types.ModuleType("uuid")
            other.UUID = Fake
            sys.modules["uuid"] = other
            run(Fake())
            other.UUID = uuid.UUID
            run(Fake())
            class Lazy(types.ModuleType):
                UUID = property(lambda self: Fake)
            other.__class__ = Lazy
            run(Fake())
            sys.modules["uuid"] = uuid
            run(Fake())
            decimal.DecimalTuple, real = Fake, decimal.DecimalTuple
            run(Fake())
            decimal.DecimalTuple = Checked("ByCheck", (), {})
            run("x"); run(b"x")
            decimal.DecimalTuple = Registered
            run("x"); run([])
            decimal.DecimalTuple = str
            run("x"); run(1j)
            decimal.DecimalTuple = real
            run("x")
            datetime.datetime_CAPI, capi = None, datetime.datetime_CAPI
            run("x")
            datetime.datetime_CAPI = capi
            run("x")
            print()
        """ % os.path.dirname(P.__file__)
        result = support.run_python(code)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.split(), [
            "3", "TypeError", "14", "TypeError", "14", "TypeError", "9", "9", "4", "9", "15", "9", "TypeError",
            "3", "AttributeError", "3",
        ])

    def test_answers_of_exact_builtins_follow_their_standard_types(self):
        # An exact str, list, tuple, datetime, date, time and timedelta, converted again and again,
        # see each change of what they are tested against: the sys.modules entry, its class and its
        # dict.
        code = """
            import sys, types, uuid
            sys.path.insert(0, %r)
            import _tabrix_probe as P
            def run(*values):
                for value in values * 3:
                    try:
                        result = P.variant(value)[0]
                    except Exception as error:
                        result = type(error).__name__
                    print(result, end=" ")
            run("x", [], ())
            other = types.ModuleType("uuid")
            other.UUID = list
            sys.modules["uuid"] = other
            run("x", [], ())
            class Lazy(types.ModuleType):
                UUID = property(lambda self: tuple)
            other.__class__ = Lazy
            run([], ())
            other.__class__ = types.ModuleType
            del other.UUID
            run(())
            sys.modules["uuid"] = uuid
            run("x", [], ())
            import datetime
            moment = datetime.datetime(2024, 1, 2, 3, 4)
            run(moment, moment.date(), moment.time(), datetime.timedelta(1))
            other.UUID = datetime.datetime
            sys.modules["uuid"] = other
            run(moment, moment.date())
            other.UUID = datetime.date
            run(moment, moment.date(), moment.time())
            sys.modules["uuid"] = uuid
            run(moment, moment.date(), moment.time(), datetime.timedelta(1))
            print()
        """ % os.path.dirname(P.__file__)
        result = support.run_python(code)
        self.assertEqual(result.returncode, 0, result.stderr)
        runs = [["3", "15", "16"], ["3", "14", "16"], ["15", "14"], ["ImportError"], ["3", "15", "16"],
                ["10", "11", "12", "13"], ["14", "11"], ["14", "14", "12"], ["10", "11", "12", "13"]]
        self.assertEqual(result.stdout.split(), [code for run in runs for code in run * 3])


if __name__ == "__main__":
    unittest.main()
